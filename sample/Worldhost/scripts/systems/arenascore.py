# Script singleton "arenascore": the server keeps its Instance and calls its methods.
import recorder


class ArenaScore(recorder.Recorder):
    def addArenaRecord(self, record):
        return self.record(("addArenaRecord", record), None)

    def getArenaRecord(self, playerName):
        return self.record(("getArenaRecord", playerName), [])

    def sendArenaDanChange(self, player, dan):
        return self.record(("sendArenaDanChange", player, dan), None)


Instance = ArenaScore()
