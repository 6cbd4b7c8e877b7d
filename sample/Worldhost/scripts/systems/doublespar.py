# Script singleton "doublespar": the server keeps its Instance and calls its methods.


class DoubleSpar(object):
    pass


Instance = DoubleSpar()
