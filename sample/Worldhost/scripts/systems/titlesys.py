# Script singleton "titlesys": the server keeps its Instance and calls its methods.
import recorder


class TitleSys(recorder.Recorder):
    def getCurTitle(self, player):
        return self.record("getCurTitle", (player,), 0)

    def __init__(self):
        super(TitleSys, self).__init__()
        # Players whose title buffs the server asked for, in order. The sample grants none.
        self.asked = []

    def callTitleBuff(self, player):
        self.asked.append(player)


Instance = TitleSys()
