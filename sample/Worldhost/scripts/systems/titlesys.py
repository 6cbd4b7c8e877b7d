# Script singleton "titlesys": the server keeps its Instance and calls its methods.
import recorder


class TitleSys(recorder.Recorder):
    def getCurTitle(self, player):
        return self.record("getCurTitle", (player,), 0)


Instance = TitleSys()
