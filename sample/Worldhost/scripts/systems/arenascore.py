# Script singleton "arenascore": the server keeps its Instance and calls its methods.


class ArenaScore(object):
    pass


Instance = ArenaScore()
