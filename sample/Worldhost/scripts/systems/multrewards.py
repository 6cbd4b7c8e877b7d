# Script singleton "multrewards": the server keeps its Instance and calls its methods.
import recorder


class MultRewards(recorder.Recorder):
    def getDungeonMuit(self, dungeonId):
        return self.record(("getDungeonMuit", dungeonId), 1)


Instance = MultRewards()
