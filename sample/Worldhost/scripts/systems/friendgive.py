# Script singleton "friendgive": the server keeps its Instance and calls its methods.
import recorder


class FriendGive(recorder.Recorder):
    def getFriendGiveData(self, player):
        return self.record(("getFriendGiveData", player), None)


Instance = FriendGive()
