# Script singleton "commReward": the server keeps its Instance and calls its methods.


class CommReward(object):
    pass


Instance = CommReward()
