# Script singleton "titlesys": the server keeps its Instance and calls its methods.


class TitleSys(object):
    pass


Instance = TitleSys()
