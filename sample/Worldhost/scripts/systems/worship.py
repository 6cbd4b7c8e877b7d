# Script singleton "worship": the server keeps its Instance and calls its methods.
import recorder


class Worship(recorder.Recorder):
    def addWorshipPoint(self, player):
        return self.record(("addWorshipPoint", player), False)


Instance = Worship()
