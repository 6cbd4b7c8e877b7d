# Script singleton "guildscience": the server keeps its Instance and calls its methods.


class GuildScience(object):
    def __init__(self):
        # Players whose guild-science buffs the server asked for, in order. The sample
        # grants no buff.
        self.asked = []

    def getGuildSciNormalBuff(self, player):
        self.asked.append(player)


Instance = GuildScience()
