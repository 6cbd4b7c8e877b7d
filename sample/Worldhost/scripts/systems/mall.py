# Script singleton "mall": the server keeps its Instance and calls its methods.


class Mall(object):
    pass


Instance = Mall()
