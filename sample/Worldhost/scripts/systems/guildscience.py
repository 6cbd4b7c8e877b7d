# Script singleton "guildscience": the server keeps its Instance and calls its methods.
import recorder


class GuildScience(recorder.Recorder):
    def onBuyGuildBattle(self, player, buyNum):
        return self.record("onBuyGuildBattle", (player, buyNum), None)

    def getGuildBattleTopOne(self):
        return self.record("getGuildBattleTopOne", (), "")

    def __init__(self):
        super(GuildScience, self).__init__()
        # Players whose guild-science buffs the server asked for, in order. The sample
        # grants no buff.
        self.asked = []

    def getGuildSciNormalBuff(self, player):
        self.asked.append(player)


Instance = GuildScience()
