# A walk through everything the built-in modules offer: every MMain function and every
# method of the player, role, item, shop, pet, guild, guild member, map and dungeon twins,
# called on live objects of the asking player (an unbound twin where the world holds no such
# object for him). Each answer is kept as a line "label<TAB>answer" in the order of the
# calls and written to "survey.txt" in the world's working folder.
import MMain
import MPlayer
import MRole
import MItem
import MShop
import MPet
import MGuild
import MGuildMember
import MMap
import MDungeon

# Kinds and places of the sample data that the walk uses.
MATERIAL_TYPE = 5
MATERIAL_ID = 55010001
OTHER_MATERIAL_ID = 55020001
ROLE_ID = 1001
TOWN_MAP = 10000
FIRST_DUNGEON = 10101
OUTPUT = "survey.txt"


def show(value):
    # An answer as text that does not depend on object addresses: twins by their class.
    if value is None or isinstance(value, (bool, int, float, str)):
        return repr(value)
    if isinstance(value, list):
        return "[" + ", ".join([show(v) for v in value]) + "]"
    if isinstance(value, tuple):
        return "(" + ", ".join([show(v) for v in value]) + ("," if len(value) == 1 else "") + ")"
    if isinstance(value, dict):
        keys = sorted(value.keys())
        return "{" + ", ".join([show(k) + ": " + show(value[k]) for k in keys]) + "}"
    return "<" + type(value).__name__ + ">"


class Survey(object):
    def __init__(self):
        self.answers = []

    def call(self, label, function, *args):
        try:
            answer = show(function(*args))
        except Exception as error:
            answer = "raised " + type(error).__name__
        self.answers.append((label, answer))

    def write(self):
        out = open(OUTPUT, "w")
        for label, answer in self.answers:
            out.write(label + "\t" + answer + "\n")
        out.close()

    # The whole walk for one player; answers the number of calls made.
    def run(self, player):
        del self.answers[:]
        self.main(player)
        self.playerMethods(player)
        self.roleMethods(player)
        self.itemMethods(player)
        self.otherTwins(player)
        self.write()
        return len(self.answers)

    def main(self, p):
        c = self.call
        name = p.getName()
        uuid = p.getUUID()
        # Queries and creation.
        c("getAllPlayers", lambda: p in MMain.getAllPlayers())
        c("getPlayer", lambda: MMain.getPlayer(p.getIndex()) is p)
        c("getPlayerByUUID", lambda: MMain.getPlayerByUUID(uuid) is p)
        c("getPlayerByName", lambda: MMain.getPlayerByName(name) is p)
        c("getPlayerByAccount", lambda: MMain.getPlayerByAccount(p.getAccount().upper(), 3) is p)
        c("getPlayerNameByUUID", lambda: MMain.getPlayerNameByUUID(uuid) == name)
        c("getPlayerUUIDByName", lambda: MMain.getPlayerUUIDByName(name) == uuid)
        c("createPlayer", lambda: self.keep("extra", MMain.createPlayer("svy-extra", "SvyExtra", 3)))
        c("deletePlayer", lambda: MMain.deletePlayer(self.kept["extra"]))
        c("deletePlayer unbinds", lambda: self.kept["extra"].isValid())
        c("createItem", lambda: self.keep("item", MMain.createItem(MATERIAL_TYPE, MATERIAL_ID, 3)))
        c("createItem 0", MMain.createItem, MATERIAL_TYPE, MATERIAL_ID, 0)
        # A loose item's twin belongs to the script alone: the lookups find no twin to give.
        c("getItem loose", MMain.getItem, self.kept["item"].getIndex())
        c("getItemByUUID loose", MMain.getItemByUUID, self.kept["item"].getUUID())
        c("getItemName", MMain.getItemName, MATERIAL_TYPE, MATERIAL_ID)
        c("getItemQuality", MMain.getItemQuality, MATERIAL_TYPE, MATERIAL_ID)
        c("createRole", lambda: self.keep("role", MMain.createRole(ROLE_ID)))
        c("invokeRole", MMain.invokeRole, p, 1)
        c("invokePet", MMain.invokePet, p, 1)
        c("getRole loose", MMain.getRole, self.kept["role"].getIndex())
        c("getRoleByUUID loose", MMain.getRoleByUUID, self.kept["role"].getUUID())
        c("getDungeon", lambda: MMain.getDungeon(FIRST_DUNGEON).getID())
        c("getDungeonName", MMain.getDungeonName, FIRST_DUNGEON)
        c("getMap", lambda: MMain.getMap(TOWN_MAP).getID())
        c("getAllMaps", lambda: sorted([m.getID() for m in MMain.getAllMaps()]))
        c("getTalkNpcName", MMain.getTalkNpcName, -1)
        c("isTalkNpcValid", MMain.isTalkNpcValid, -1)
        c("getShop", MMain.getShop, -1)
        c("getAllShops", lambda: len(MMain.getAllShops()))
        c("getGuild", MMain.getGuild, -1)
        c("getGuildByName", MMain.getGuildByName, "no such guild")
        # Messages and settings.
        c("sendTextProtocol", MMain.sendTextProtocol, p, "survey-ping", [1, "two"])
        c("getSetting", MMain.getSetting, "survey")
        c("setSetting", MMain.setSetting, "survey", [1, 2])
        c("getSetting again", MMain.getSetting, "survey")
        c("openMenu", MMain.openMenu, p, 1, "Survey", [["A"], ["B"]])
        c("openMenu npc", lambda: p.__dict__.get("t_CurMenuNpcID"))
        c("sendSysMessage", MMain.sendSysMessage, p, "sys")
        c("sendCenterMessage", MMain.sendCenterMessage, p, "center")
        c("sendBoxMessage", MMain.sendBoxMessage, p, "box")
        c("sendHorseMessage", MMain.sendHorseMessage, "horse")
        c("sendAdvancedHorseMessage", MMain.sendAdvancedHorseMessage, "advanced")
        c("sendSingleHorseMessage", MMain.sendSingleHorseMessage, p, "single")
        c("sendAllSysMessage", MMain.sendAllSysMessage, "all")
        c("sendAllSysMessageEx", MMain.sendAllSysMessageEx, "all ex", p)
        c("sendTaskNotify", MMain.sendTaskNotify, p, 1, 1, 0, 0)
        c("sendDungeonNotify", MMain.sendDungeonNotify, p, FIRST_DUNGEON, 1)
        c("sendBattleNotify", MMain.sendBattleNotify, p)
        c("sendTaskList", MMain.sendTaskList, p, [])
        c("sendGuildNotice", MMain.sendGuildNotice, -1, 1, p)
        c("notifyModified", MMain.notifyModified, p, 1, 0, p.getMoney())
        c("loadOfflinePlayer", MMain.loadOfflinePlayer, "no such player", self.onLoaded, None)
        c("getSkillName", MMain.getSkillName, -1)
        c("getRoleName", MMain.getRoleName, ROLE_ID)
        c("addItemToPlayer", MMain.addItemToPlayer, p, self.kept["item"])
        c("addItemToPlayer placed", lambda: p.hasItem(self.kept["item"]))
        c("getItem", lambda: MMain.getItem(self.kept["item"].getIndex()) is self.kept["item"])
        c("getItemByUUID",
          lambda: MMain.getItemByUUID(self.kept["item"].getUUID()) is self.kept["item"])
        # Event logs.
        c("dbLog", MMain.dbLog, p, 99, 1, 2, 3, 4, "survey")
        for function, args in LOGS:
            c(function, getattr(MMain, function), p, *args)
        # Activities, configuration and helpers.
        c("registerActivity", MMain.registerActivity, 999, None)
        c("registerGuildActivity", MMain.registerGuildActivity, 999, None)
        c("notifyActivityInfo", MMain.notifyActivityInfo, p, 999)
        c("reloadActivityConfig", MMain.reloadActivityConfig, 999, "nowhere")
        c("reloadAllActivityConfig", MMain.reloadAllActivityConfig)
        c("setWorldChatLevel", MMain.setWorldChatLevel, 0)
        c("getBuyNum", MMain.getBuyNum, -1, 0)
        c("isDoubleReward", MMain.isDoubleReward, -1)
        c("getAllDoubleReward", MMain.getAllDoubleReward)
        c("buildTime", MMain.buildTime, "2026;1;2")
        c("convertMagicAttribute", MMain.convertMagicAttribute, "Defense")
        c("genUUID", lambda: len(MMain.genUUID()))
        c("hashStr2ID", MMain.hashStr2ID, "abc")
        c("httpRankAward", MMain.httpRankAward)
        # Player actions.
        c("addPlayerPurchasedGoldMoney", MMain.addPlayerPurchasedGoldMoney, p, 10)
        c("movePlayerToMap", MMain.movePlayerToMap, p, TOWN_MAP, 1)
        c("movePlayerToMap placed", lambda: MMain.getMap(TOWN_MAP).getPlayerLine(p))
        c("enterScene", MMain.enterScene, p, TOWN_MAP)
        c("leaveScene", MMain.leaveScene, p, TOWN_MAP)
        c("leaveScene left", lambda: MMain.getMap(TOWN_MAP).isPlayerInMap(p))
        c("finishScene", MMain.finishScene, p, FIRST_DUNGEON, 3)
        c("completeTask", MMain.completeTask, p, 1, 1)
        c("handlePlayerDayChange", MMain.handlePlayerDayChange, p)
        c("kickPlayer", MMain.kickPlayer, "no such player")
        c("quitGuild", MMain.quitGuild, p)
        c("sendMail", MMain.sendMail, {"RecvUUID": uuid, "RecvName": name, "ValidTime": 0,
                                       "Head": "survey", "Body": "body", "Res": [(1, 5)],
                                       "Items": []})
        c("sendMail missing key", MMain.sendMail, {"RecvUUID": uuid})
        c("getFriendNum", MMain.getFriendNum, name)
        c("getFriends", MMain.getFriends, name)
        c("getFriend", MMain.getFriend, name)
        c("getArenaRank", MMain.getArenaRank, "no such player")
        c("getAllArenaData", lambda: type(MMain.getAllArenaData()).__name__)
        c("getStoneNumInPlayer", MMain.getStoneNumInPlayer, p)
        c("getItemNumInPlayer", MMain.getItemNumInPlayer, p, 13)
        c("mydebug", MMain.mydebug, None)
        c("getGuildScienceBuff", MMain.getGuildScienceBuff, p, [(1, 5)])
        c("getTitleAttr", MMain.getTitleAttr, p, [], [(1, 5)])
        c("refreshScienceAttr", MMain.refreshScienceAttr, p)
        c("refreshTitleAttrToPlayer", MMain.refreshTitleAttrToPlayer, p)
        c("getInvitationCount", MMain.getInvitationCount, p)
        c("commitInvitation", MMain.commitInvitation, p, "", "")
        c("checkInvitationCode", MMain.checkInvitationCode, p, "no such code")
        c("editInvitation", MMain.editInvitation, "context", "link", "name")
        # Battle relay: the game is not known until the broker link's next step.
        c("rtStartGame", lambda: type(MMain.rtStartGame(1, 1)).__name__)
        c("rtPlayerJoinGame", MMain.rtPlayerJoinGame, -1, 1, uuid, [], [])
        c("rtPlayerQuitGame", MMain.rtPlayerQuitGame, -1, uuid)
        c("rtPlayerRevive", MMain.rtPlayerRevive, -1, uuid)
        c("rtPlayerBuff", MMain.rtPlayerBuff, -1, uuid, 1, 10, 5)
        c("rtShowRevive", MMain.rtShowRevive, p, "killer", "guild", 10, 5)
        c("rtEndGame", MMain.rtEndGame, -1)

    def onLoaded(self, loaded, extra):
        pass

    def keep(self, key, value):
        if not hasattr(self, "kept"):
            self.kept = {}
        self.kept[key] = value
        return value

    def playerMethods(self, p):
        c = self.call
        c("P.isValid", p.isValid)
        c("P.getIndex", lambda: p.getIndex() >= 0)
        c("P.getOldServerID", p.getOldServerID)
        c("P.getUUID", lambda: len(p.getUUID()))
        c("P.getAccount", lambda: p.getAccount().startswith("hm_"))
        c("P.setAccount", p.setAccount, p.getAccount())
        c("P.getName", lambda: p.getName() == MMain.getPlayerNameByUUID(p.getUUID()))
        c("P.setName", p.setName, p.getName())
        c("P.getGuildName", p.getGuildName)
        c("P.setGuildName", p.setGuildName, "")
        c("P.getClientID", lambda: p.getClientID() >= 0)
        c("P.setClientID", p.setClientID, p.getClientID())
        for counter in COUNTERS:
            getter = getattr(p, "get" + counter)
            before = getter()
            c("P.set" + counter, getattr(p, "set" + counter), before + 2)
            c("P.add" + counter, getattr(p, "add" + counter), -2)
            c("P.get" + counter, lambda: getter() == before)
        c("P.getSceneID", lambda: p.getSceneID() > 0)
        c("P.setSceneID", p.setSceneID, p.getSceneID())
        c("P.getSceneTime", lambda: p.getSceneTime() >= 0)
        c("P.setSceneTime", p.setSceneTime, p.getSceneTime())
        c("P.getBattleID", p.getBattleID)
        c("P.setBattleID", p.setBattleID, p.getBattleID())
        role = MMain.getRole(p.getCurRole())
        c("P.hasRole", p.hasRole, role)
        c("P.hasRoleByID", p.hasRoleByID, role.getID())
        c("P.hasRoleByUUID", p.hasRoleByUUID, role.getUUID())
        c("P.getCurRole", lambda: p.getCurRole() == role.getIndex())
        c("P.addRole", p.addRole, self.kept["role"])
        c("P.getTopRole", p.getTopRole)
        c("getRole", lambda: MMain.getRole(self.kept["role"].getIndex()) is self.kept["role"])
        c("getRoleByUUID",
          lambda: MMain.getRoleByUUID(self.kept["role"].getUUID()) is self.kept["role"])
        c("P.getRoleByID", lambda: p.getRoleByID(ROLE_ID) is self.kept["role"])
        c("P.getRoleByUUID", lambda: p.getRoleByUUID(role.getUUID()) is role)
        c("P.getRoleList", lambda: len(p.getRoleList()))
        item = self.kept["item"]
        c("P.hasItem", p.hasItem, item)
        c("P.hasItemByType", p.hasItemByType, MATERIAL_TYPE, MATERIAL_ID)
        c("P.hasItemByIDPrefix", p.hasItemByIDPrefix, MATERIAL_TYPE, MATERIAL_ID // 1000)
        c("P.hasItemByUUID", p.hasItemByUUID, item.getUUID())
        c("P.isBagLocked", p.isBagLocked, 0)
        c("P.setBagLocked", p.setBagLocked, 0, False)
        c("P.getBagFreeSpace", lambda: p.getBagFreeSpace() > 0)
        more = MMain.createItem(MATERIAL_TYPE, MATERIAL_ID, 2)
        c("P.addItem", lambda: p.addItem(more)[1] is item)
        c("P.getItemNum", p.getItemNum, MATERIAL_TYPE, MATERIAL_ID)
        last = MMain.createItem(MATERIAL_TYPE, OTHER_MATERIAL_ID, 1)
        free = [i for i in range(200) if not p.isBagLocked(i) and p.getItem(i) is None]
        c("P.addItemByBagIndex", p.addItemByBagIndex, last, free[0])
        c("P.getItem", lambda: p.getItem(free[0]) is last)
        c("P.moveItem", p.moveItem, free[0], free[1])
        c("P.getItem moved", lambda: p.getItem(free[1]) is last)
        c("P.getItemByType", lambda: p.getItemByType(MATERIAL_TYPE, MATERIAL_ID) is item)
        c("P.getItemByIDPrefix", lambda: p.getItemByIDPrefix(MATERIAL_TYPE, MATERIAL_ID // 1000) is item)
        c("P.removeItemOnly", p.removeItemOnly, last)
        c("P.removeItemOnlyByUUID", p.removeItemOnlyByUUID, "no such uuid")
        c("P.removeItemAndDestroy", p.removeItemAndDestroy, MATERIAL_TYPE, MATERIAL_ID, 1)
        c("P.sortBag", p.sortBag)
        c("P.canAddToBag", p.canAddToBag, [(MATERIAL_TYPE, MATERIAL_ID, 1)])
        c("P.canAddSingleToBag", p.canAddSingleToBag, MATERIAL_TYPE, MATERIAL_ID, 1)
        c("P.addGift", p.addGift, 7)
        c("P.getGift", p.getGift)
        c("P.clearLastGift", p.clearLastGift)
        c("P.resetDungeon", p.resetDungeon)
        c("P.setBuyNum", p.setBuyNum, 1, 4)
        c("P.addBuyNum", p.addBuyNum, 1, 1)
        c("P.getBuyNum", p.getBuyNum, 1)
        c("P.getBattlePoint", lambda: p.getBattlePoint() > 0)
        c("P.getForbiddenLogin", p.getForbiddenLogin)
        c("P.setForbiddenLogin", p.setForbiddenLogin, p.getForbiddenLogin())
        c("P.getForbiddenChat", p.getForbiddenChat)
        c("P.setForbiddenChat", p.setForbiddenChat, p.getForbiddenChat())
        c("P.saveToDB", p.saveToDB)
        c("P.getPetBattleBuf", lambda: type(p.getPetBattleBuf()).__name__)

    def roleMethods(self, p):
        c = self.call
        r = MMain.getRole(p.getCurRole())
        c("R.isValid", r.isValid)
        c("R.getIndex", lambda: r.getIndex() == p.getCurRole())
        c("R.getUUID", lambda: len(r.getUUID()))
        c("R.getPlayerUUID", lambda: r.getPlayerUUID() == p.getUUID())
        c("R.getID", lambda: r.getID() > 0)
        c("R.getName", r.getName)
        c("R.getJob", r.getJob)
        c("R.setJob", r.setJob, r.getJob())
        weapon = r.getEquipment(0)
        c("R.getEquipment", lambda: weapon.getPosition())
        c("R.removeEquipment", r.removeEquipment, 0)
        c("R.setEquipment", r.setEquipment, weapon)
        c("R.getBattlePoint", lambda: r.getBattlePoint() > 0)
        c("R.getMinCasketInfoLevel", r.getMinCasketInfoLevel)
        c("R.modifyMagicAttribute", r.modifyMagicAttribute, 1, 0)
        c("R.saveToDB", r.saveToDB)

    def itemMethods(self, p):
        c = self.call
        i = self.kept["item"]
        c("I.getIndex", lambda: i.getIndex() >= 0)
        c("I.getUUID", lambda: len(i.getUUID()))
        c("I.getNum", i.getNum)
        c("I.setNum", i.setNum, 4)
        c("I.changeNum", i.changeNum, 1)
        c("I.getNum changed", i.getNum)
        c("I.getAvailableTime", i.getAvailableTime)
        c("I.setAvailableTime", i.setAvailableTime, i.getAvailableTime())
        c("I.isAvailable", i.isAvailable)
        c("I.getStatus", i.getStatus)
        c("I.setStatus", i.setStatus, i.getStatus())
        c("I.getPosition", i.getPosition)
        c("I.setPosition", i.setPosition, i.getPosition())
        c("I.getRoleUUID", i.getRoleUUID)
        c("I.getPlayerUUID", lambda: i.getPlayerUUID() == p.getUUID())
        c("I.getItemType", i.getItemType)
        c("I.getItemSubType", i.getItemSubType)
        c("I.getID", i.getID)
        c("I.getName", i.getName)
        c("I.getLevelLimitation", i.getLevelLimitation)
        c("I.getMaxNum", i.getMaxNum)
        c("I.getJobLimitation", i.getJobLimitation)
        c("I.getSellPrice", i.getSellPrice)
        c("I.getQuality", i.getQuality)
        c("I.getSpar", i.getSpar)
        c("I.getSuitID", i.getSuitID)
        c("I.getSpecialID", i.getSpecialID)
        # The item classes of the scripts define doUse(player) themselves.
        c("I.doUse", MItem.ItemProxy.doUse, i)
        c("I.saveToDB", i.saveToDB)

    def otherTwins(self, p):
        c = self.call
        shops = MMain.getAllShops()
        s = shops[0] if shops else MShop.ShopProxy()
        c("S.isValid", s.isValid)
        c("S.getID", s.getID)
        c("S.getName", s.getName)
        c("S.setName", s.setName, s.getName())
        c("S.getTalkNpcID", s.getTalkNpcID)
        c("S.setTalkNpcID", s.setTalkNpcID, s.getTalkNpcID())
        c("S.getCommodityNum", s.getCommodityNum)
        c("S.getCommodity", s.getCommodity, 0)
        c("S.getAllCommodities", s.getAllCommodities)
        pet = MPet.PetProxy()
        for method, args in PET_METHODS:
            c("Pet." + method, getattr(pet, method), *args)
        g = MMain.getGuildByName(p.getGuildName()) or MGuild.GuildProxy()
        for method, args in GUILD_METHODS:
            c("G." + method, getattr(g, method), *args)
        member = MGuildMember.GuildMemberProxy()
        for method, args in MEMBER_METHODS:
            c("GM." + method, getattr(member, method), *args)
        MMain.enterScene(p, TOWN_MAP)
        m = MMain.getMap(TOWN_MAP)
        c("Map.isValid", m.isValid)
        c("Map.getID", m.getID)
        c("Map.getName", m.getName)
        c("Map.setName", m.setName, m.getName())
        c("Map.getLevelLimitation", m.getLevelLimitation)
        c("Map.isNormalMap", m.isNormalMap)
        c("Map.getWidth", m.getWidth)
        c("Map.getHeight", m.getHeight)
        c("Map.setWidth", m.setWidth, m.getWidth())
        c("Map.setHeight", m.setHeight, m.getHeight())
        c("Map.getStartX", m.getStartX)
        c("Map.getStartY", m.getStartY)
        c("Map.setStartX", m.setStartX, m.getStartX())
        c("Map.setStartY", m.setStartY, m.getStartY())
        c("Map.getMaxPlayersPerLine", m.getMaxPlayersPerLine)
        c("Map.setMaxPlayersPerLine", m.setMaxPlayersPerLine, m.getMaxPlayersPerLine())
        c("Map.isPlayerInMap", m.isPlayerInMap, p)
        c("Map.getPlayerLine", m.getPlayerLine, p)
        c("Map.getLinePlayers", lambda: p in m.getLinePlayers(m.getPlayerLine(p)))
        c("Map.isTalkNpcInMap", m.isTalkNpcInMap, -1)
        c("Map.addTalkNpc", m.addTalkNpc, -1)
        c("Map.getAllTalkNpc", lambda: len(m.getAllTalkNpc()))
        d = MMain.getDungeon(FIRST_DUNGEON)
        c("D.isValid", d.isValid)
        c("D.getID", d.getID)
        c("D.getName", d.getName)
        c("D.setName", d.setName, d.getName())
        for field in DUNGEON_FIELDS:
            value = getattr(d, "get" + field)()
            c("D.get" + field, lambda: value)
            c("D.set" + field, getattr(d, "set" + field), value)


# The event-log wrappers and their arguments after the player.
LOGS = [
    ("dbLogTaskAddMoney", (5, 40)), ("dbLogTaskAddGoldMoney", (5, 6)),
    ("dbLogTaskAddItem", (5, 4, 400, 2)), ("dbLogTaskAddVitality", (5, 7)),
    ("dbLogTaskAddExperience", (5, 8)), ("dbLogTaskAddEnergy", (5, 2)),
    ("dbLogTaskAddSpar", (5, 1)), ("dbLogGiftAddMoney", (6, 41)),
    ("dbLogGiftAddGoldMoney", (6, 9)), ("dbLogGiftAddItem", (6, 4, 401, 3)),
    ("dbLogGiftAddEnergy", (6, 2)), ("dbLogGiftAddSpar", (6, 1)), ("dbLogUseGift", (7,)),
    ("dbLogActivityAddMoney", (8, 42)), ("dbLogActivityAddGoldMoney", (8, 9)),
    ("dbLogActivityAddPurchasedGoldMoney", (8, 3)), ("dbLogActivityAddItem", (8, 5, 500, 1)),
    ("dbLogActivityAddVitality", (8, 7)), ("dbLogActivityAddExperience", (8, 8)),
    ("dbLogActivityAddEnergy", (8, 2)), ("dbLogActivityAddSpar", (8, 1)),
    ("dbLogActivityAddVigor", (8, 2)), ("dbLogActivityUseMoney", (8, 40)),
    ("dbLogActivityUseGoldMoney", (8, 9)), ("dbLogActivityUseItem", (8, 5, 500, 1)),
    ("dbLogActivityUseVitality", (8, 7)), ("dbLogActivityUseEnergy", (8, 2)),
    ("dbLogActivityUseSpar", (8, 1)), ("dbLogActivityUseVigor", (8, 1)),
    ("dbLogTaskAccepted", (5,)), ("dbLogTaskCompleted", (6,)),
    ("dbLogGuildBuddha", (1, 2, 3)), ("dbLogGuildMiZang", (4, 1)),
    ("dbLogGuildMiZangFight", (1, 20101, 30, 40)), ("dbLogGuildArena", (1, 2, 3, 4)),
    ("dbLogGuildAcution", (2, 3, 4, 5)), ("dbLogGuildBattle", (1, 2, 3, 4)),
    ("dbLogGuildScience", (9, 11, 1, 3, 50, 60)), ("dbLogActivityAddGuildExp", (3, 100)),
]

# The player's counters (get, set and add of each).
COUNTERS = ["Vitality", "Vigor", "Experience", "Level", "VipLevel", "Money", "GoldMoney",
            "GoldMoneyPurchased", "Energy", "Spar", "CreateTime", "LoginTime", "LogoutTime",
            "PlayedTime", "ArenaPoint", "BossPoint"]

PET_METHODS = [("isValid", ()), ("getIndex", ()), ("getUUID", ()), ("getPlayerUUID", ()),
               ("getID", ()), ("getName", ()), ("getJob", ()), ("setJob", (1,)),
               ("getQuality", ()), ("getBattlePoint", ()), ("getLevel", ()),
               ("setLevel", (1,)), ("saveToDB", ())]

GUILD_METHODS = [("getIndex", ()), ("getName", ()), ("setName", ("x",)),
                 ("getMasterName", ()), ("setMasterName", ("x",)), ("getLevel", ()),
                 ("setLevel", (1,)), ("getRank", ()), ("setRank", (1,)),
                 ("getExperience", ()), ("setExperience", (1,)), ("addExperience", (1,)),
                 ("getAnnouncement", ()), ("setAnnouncement", ("x",)), ("getMember", ("x",)),
                 ("getAllMembers", ()), ("getAllMembersByRank", ()), ("getAllMembersNum", ()),
                 ("removeMember", ("x",)), ("getApplicationsNum", ()),
                 ("removeApplication", ("x",)), ("getAllEventsNum", ()),
                 ("addBuildGuildProgress", (1,)), ("saveToDB", ()), ("getBattle", ()),
                 ("setBattle", (1,)), ("addBattle", (1,)), ("getBattleAuc", ()),
                 ("setBattleAuc", (1,)), ("addBattleAuc", (1,)), ("updatePost", ())]

MEMBER_METHODS = [("getName", ()), ("getGuildName", ()), ("getPost", ()), ("setPost", (1,)),
                  ("getJoinTime", ()), ("setJoinTime", (1,)), ("getLogoutTime", ()),
                  ("setLogoutTime", (1,)), ("getLevel", ()), ("setLevel", (1,)),
                  ("getVipLevel", ()), ("setVipLevel", (1,)), ("getIcon", ()),
                  ("setIcon", (1,)), ("getMeritorious", ()), ("setMeritorious", (1,)),
                  ("addMeritorious", (1,)), ("isGotReward", (1,)), ("setGotReward", (1,)),
                  ("getGotRewardTime", ()), ("setGotRewardTime", (1,)), ("saveToDB", ())]

DUNGEON_FIELDS = ["BattleID", "LevelLimitation", "PreTask", "VitalityNeeded", "RewardMoney",
                  "RewardExperience", "RewardID", "DungeonType", "DungeonDegree", "Count",
                  "MinTime"]

Instance = Survey()
