# Script singleton "guildscience": the server keeps its Instance and calls its methods.
import recorder


class GuildScience(recorder.Recorder):
    def onBuyGuildBattle(self, player, buyNum):
        return self.record("onBuyGuildBattle", (player, buyNum), None)

    def getGuildBattleTopOne(self):
        return self.record("getGuildBattleTopOne", (), "")


Instance = GuildScience()
