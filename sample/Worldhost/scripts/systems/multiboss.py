# Script singleton "multiboss": the server keeps its Instance and calls its methods.


class MultiBoss(object):
    pass


Instance = MultiBoss()
