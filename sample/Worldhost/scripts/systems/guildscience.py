# Script singleton "guildscience": the server keeps its Instance and calls its methods.
import MMain
import recorder


class GuildScience(recorder.Recorder):
    def onBuyGuildBattle(self, player, buyNum):
        return self.record(("onBuyGuildBattle", player, buyNum), None)

    def getGuildBattleTopOne(self):
        return self.record(("getGuildBattleTopOne",), "")

    def __init__(self):
        super(GuildScience, self).__init__()
        # Players whose guild-science buffs the server asked for, in order.
        self.asked = []
        # The (attribute, amount) pairs every player gets; the sample grants none.
        self.buffs = []

    def getGuildSciNormalBuff(self, player):
        self.asked.append(player)
        recorder.keepNewest(self.asked)
        MMain.getGuildScienceBuff(player, self.buffs)


Instance = GuildScience()
