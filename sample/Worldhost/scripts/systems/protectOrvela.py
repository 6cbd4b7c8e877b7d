# Script singleton "protectOrvela": the server keeps its Instance and calls its methods.


class ProtectOrvela(object):
    pass


Instance = ProtectOrvela()
