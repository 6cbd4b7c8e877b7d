# Script singleton "achievement": the server keeps its Instance and calls its methods.


class Achievement(object):
    pass


Instance = Achievement()
