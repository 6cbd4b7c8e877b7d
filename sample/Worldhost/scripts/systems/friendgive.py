# Script singleton "friendgive": the server keeps its Instance and calls its methods.


class FriendGive(object):
    pass


Instance = FriendGive()
