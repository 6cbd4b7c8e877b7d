# Script singleton "titlesys": the server keeps its Instance and calls its methods.


class TitleSys(object):
    def __init__(self):
        # Players whose title buffs the server asked for, in order. The sample grants none.
        self.asked = []

    def callTitleBuff(self, player):
        self.asked.append(player)


Instance = TitleSys()
