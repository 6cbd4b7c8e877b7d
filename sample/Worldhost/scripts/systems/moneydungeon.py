# Script singleton "moneydungeon": the server keeps its Instance and calls its methods.
import recorder


class MoneyDungeon(recorder.Recorder):
    def addPoint(self, player):
        return self.record(("addPoint", player), False)

    def decPoint(self, player):
        return self.record(("decPoint", player), False)


Instance = MoneyDungeon()
