# Script singleton "commReward": the server keeps its Instance and calls its methods.
import recorder


class CommReward(recorder.Recorder):
    def calReward(self, commonRewardID, extra):
        return self.record(("calReward", commonRewardID, extra), [])

    def getAtlasLoot(self, id):
        return self.record(("getAtlasLoot", id), [])

    def getLootItem(self, id):
        return self.record(("getLootItem", id), [])


Instance = CommReward()
