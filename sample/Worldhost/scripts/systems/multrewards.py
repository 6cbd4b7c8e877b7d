# Script singleton "multrewards": the server keeps its Instance and calls its methods.


class MultRewards(object):
    pass


Instance = MultRewards()
