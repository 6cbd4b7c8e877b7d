# Script singleton "eighteen": the server keeps its Instance and calls its methods.


class Eighteen(object):
    pass


Instance = Eighteen()
