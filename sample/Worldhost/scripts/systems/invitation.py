# Script singleton "invitation": the server keeps its Instance and calls its methods.


class Invitation(object):
    pass


Instance = Invitation()
