# Script singleton "eighteen": the server keeps its Instance and calls its methods.
import recorder


class Eighteen(recorder.Recorder):
    def addPoint(self, player):
        return self.record(("addPoint", player), False)


Instance = Eighteen()
