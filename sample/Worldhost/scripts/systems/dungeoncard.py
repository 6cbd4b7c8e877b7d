# Script singleton "dungeoncard": the server keeps its Instance and calls its methods.


class DungeonCard(object):
    pass


Instance = DungeonCard()
