# Script singleton "protectOrvela": the server keeps its Instance and calls its methods.
import recorder


class ProtectOrvela(recorder.Recorder):
    def getCount(self, player):
        return self.record(("getCount", player), 0)

    def addPoint(self, player):
        return self.record(("addPoint", player), False)


Instance = ProtectOrvela()
