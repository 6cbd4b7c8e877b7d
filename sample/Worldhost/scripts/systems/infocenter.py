# Script singleton "infocenter": the server keeps its Instance and calls its methods.


class InfoCenter(object):
    pass


Instance = InfoCenter()
