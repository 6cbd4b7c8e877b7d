# Script singleton "worship": the server keeps its Instance and calls its methods.


class Worship(object):
    pass


Instance = Worship()
