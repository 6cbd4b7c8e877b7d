# Script singleton "maintask": the server keeps its Instance and calls its methods.
import recorder


class MainTask(recorder.Recorder):
    def getDungeonStar(self, player, dungeonID):
        return self.record(("getDungeonStar", player, dungeonID), 0)

    def getDungeonCount(self, player, dungeonID):
        return self.record(("getDungeonCount", player, dungeonID), 0)

    def getDungeonPPH(self, player, dungeonID):
        return self.record(("getDungeonPPH", player, dungeonID), 0)

    def setDungeonPPH(self, player, dungeonID, hit):
        return self.record(("setDungeonPPH", player, dungeonID, hit), None)

    def isLockDungeon(self, player, dungeonID):
        return self.record(("isLockDungeon", player, dungeonID), False)

    def getDungeonReset(self, player, dungeonID):
        return self.record(("getDungeonReset", player, dungeonID), 0)

    def resetDungeon(self, player, id):
        return self.record(("resetDungeon", player, id), False)

    def buildDungeonList(self, player, battleID):
        return self.record(("buildDungeonList", player, battleID), [])

    def buildBossDungeonList(self):
        return self.record(("buildBossDungeonList",), [])

    def getBattleRewardOver(self, player, battleID):
        return self.record(("getBattleRewardOver", player, battleID), [])

    def getBattleReward(self, player, battleID, degree, stage):
        return self.record(("getBattleReward", player, battleID, degree, stage), 0)

    def getLostLootDesc(self):
        return self.record(("getLostLootDesc",), "")

    def buildTaskList(self, player):
        return self.record(("buildTaskList", player), [])

    def completeTask(self, player, taskID):
        return self.record(("completeTask", player, taskID), False)

    # The first-draw flags live in the player's twin state (saved with him): type 0 the
    # item draw for gold money, 1 the pet draw; a player who has not drawn yet gets True.
    def isFirstLottery(self, player, type):
        answer = self.record(("isFirstLottery", player, type), None)
        if answer is not None:
            return answer
        flags = _lotteryFlags(player)
        return flags is not None and flags.get(type, True)

    def setFirstLottery(self, player, type, isFirst):
        self.record(("setFirstLottery", player, type, isFirst), None)
        flags = _lotteryFlags(player)
        if flags is not None:
            flags[type] = bool(isFirst)

    def sendItemHorseMsg(self, player, items):
        return self.record(("sendItemHorseMsg", player, items), None)

    def isPlayerPurchased(self, player):
        return self.record(("isPlayerPurchased", player), False)

    def setJoinGuildCD(self, player):
        return self.record(("setJoinGuildCD", player), None)

    def getJoinGuildCD(self, player):
        return self.record(("getJoinGuildCD", player), False)

    def getBuildProgress(self, guild):
        return self.record(("getBuildProgress", guild), 0)

    def setBuildProgress(self, guild, value):
        return self.record(("setBuildProgress", guild, value), None)

    def resetBuildInfo(self, guild):
        return self.record(("resetBuildInfo", guild), None)

    def getBuildTimes(self, guild, uuid, type):
        return self.record(("getBuildTimes", guild, uuid, type), 0)

    def setBuildTimes(self, guild, uuid, type):
        return self.record(("setBuildTimes", guild, uuid, type), None)

    def getGuildRefuseMailDesc(self, guildName):
        return self.record(("getGuildRefuseMailDesc", guildName), "")

    def getGuildRewardMailDesc(self, guildName, rewardtype):
        return self.record(("getGuildRewardMailDesc", guildName, rewardtype), "")

    def notifyAddFriend(self, player, name):
        return self.record(("notifyAddFriend", player, name), None)

    def processArenaReward(self, ranks):
        return self.record(("processArenaReward", ranks), None)

    def winArenaNo1(self, player):
        return self.record(("winArenaNo1", player), None)

    def getArenaTop(self, start):
        return self.record(("getArenaTop", start), [])

    def addArenaMaxRankReward(self, player, up, upReward):
        return self.record(("addArenaMaxRankReward", player, up, upReward), None)

    def notifyTopRank(self, response):
        return self.record(("notifyTopRank", response), None)


def _lotteryFlags(player):
    attrs = getattr(player, "attrs", None)
    if not isinstance(attrs, dict):
        return None
    return attrs.setdefault("firstLottery", {})


Instance = MainTask()
