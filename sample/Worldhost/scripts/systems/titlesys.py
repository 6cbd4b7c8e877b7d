# Script singleton "titlesys": the server keeps its Instance and calls its methods.
import MMain
import recorder


class TitleSys(recorder.Recorder):
    def getCurTitle(self, player):
        return self.record(("getCurTitle", player), 0)

    def __init__(self):
        super(TitleSys, self).__init__()
        # Players whose title buffs the server asked for, in order.
        self.asked = []
        # The (attribute, percentage) pairs of the titles worn; the sample grants none.
        self.onBuffs = []

    def callTitleBuff(self, player):
        self.asked.append(player)
        recorder.keepNewest(self.asked)
        MMain.getTitleAttr(player, [], self.onBuffs)


Instance = TitleSys()
