# Script singleton "multiboss": the server keeps its Instance and calls its methods.
import recorder


class MultiBoss(recorder.Recorder):
    def getPvECount(self, player):
        return self.record(("getPvECount", player), 0)

    def doPvE(self, player):
        return self.record(("doPvE", player), None)

    def addPvE(self, player):
        return self.record(("addPvE", player), False)


Instance = MultiBoss()
