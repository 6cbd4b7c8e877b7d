# Script singleton "dungeoncard": the server keeps its Instance and calls its methods.
import recorder


class DungeonCard(recorder.Recorder):
    def initCardReward(self, player, commonRewardID):
        return self.record(("initCardReward", player, commonRewardID), [])


Instance = DungeonCard()
