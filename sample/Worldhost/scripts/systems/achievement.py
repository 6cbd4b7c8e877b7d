# Script singleton "achievement": the server keeps its Instance and calls its methods.
import recorder


class Achievement(recorder.Recorder):
    def getAchievements(self, player):
        return self.record(("getAchievements", player), [])

    def chanting(self, player, achiID):
        return self.record(("chanting", player, achiID), None)


Instance = Achievement()
