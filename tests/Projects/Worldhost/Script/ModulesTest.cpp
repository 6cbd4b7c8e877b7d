/*
 * Fixes what the server offers its Python scripts: the names in the modules and classes and their
 * order, the answers of proxies with nothing behind them, and the effect of script calls on
 * players, items, roles and log records. The name tables are compared in full, so adding, removing
 * or moving a binding means changing a table at the same place. The other tests mostly run
 * statements on the Python twin of a pooled object and check the result from either side. Several
 * depend on who holds a Python reference, so their del statements are part of the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/python.hpp>
#include <map>
#include <string>
#include <vector>

#include "Projects/Worldhost/Items/Shop.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

// The names a module or class defines, in definition order (dunder names left out).
std::vector<std::string> namesOf(const bp::object& holder) {
    std::vector<std::string> names;
    // The keys are copied into a list because a dictionary's key view cannot be indexed. Their
    // order is the order of definition only because the dictionary keeps insertion order.
    bp::list keys(holder.attr("__dict__").attr("keys")());
    for (bp::ssize_t i = 0; i < bp::len(keys); ++i) {
        std::string name = bp::extract<std::string>(keys[i]);
        // rfind() with position 0 can match only at the very start, so this drops names that begin
        // with two underscores and keeps names that merely contain them.
        if (name.rfind("__", 0) != 0) names.push_back(name);
    }
    return names;
}

// The first 51 of the 138 names of MMain. The two tables below follow directly, and the three are
// joined before the comparison, so the place of a name counts as much as its spelling.
const std::vector<std::string> kMainQueries = {
    "getAllPlayers", "getPlayer", "getPlayerByUUID", "getPlayerByName", "getPlayerByAccount",
    "getPlayerNameByUUID", "getPlayerUUIDByName", "createPlayer", "deletePlayer", "createItem",
    "getItem", "getItemByUUID", "getItemName", "getItemQuality", "createRole", "invokeRole",
    "invokePet", "getRole", "getRoleByUUID", "getDungeon", "getDungeonName", "getMap",
    "getAllMaps", "getTalkNpcName", "isTalkNpcValid", "getShop", "getAllShops", "getGuild",
    "getGuildByName", "sendTextProtocol", "getSetting", "setSetting", "openMenu",
    "sendSysMessage", "sendCenterMessage", "sendBoxMessage", "sendHorseMessage",
    "sendAdvancedHorseMessage", "sendSingleHorseMessage", "sendAllSysMessage",
    "sendAllSysMessageEx", "sendTaskNotify", "sendDungeonNotify", "sendBattleNotify",
    "sendTaskList", "sendGuildNotice", "notifyModified", "loadOfflinePlayer", "getSkillName",
    "getRoleName", "addItemToPlayer"};

// The next 80 names of MMain: the log writers first, then the functions that act on the server.
const std::vector<std::string> kMainLogsAndActions = {
    "dbLog", "dbLogTaskAddMoney", "dbLogTaskAddGoldMoney", "dbLogTaskAddItem",
    "dbLogTaskAddVitality", "dbLogTaskAddExperience", "dbLogTaskAddEnergy", "dbLogTaskAddSpar",
    "dbLogGiftAddMoney", "dbLogGiftAddGoldMoney", "dbLogGiftAddItem", "dbLogGiftAddEnergy",
    "dbLogGiftAddSpar", "dbLogUseGift", "dbLogActivityAddMoney", "dbLogActivityAddGoldMoney",
    "dbLogActivityAddPurchasedGoldMoney", "dbLogActivityAddItem", "dbLogActivityAddVitality",
    "dbLogActivityAddExperience", "dbLogActivityAddEnergy", "dbLogActivityAddSpar",
    "dbLogActivityAddVigor", "dbLogActivityUseMoney", "dbLogActivityUseGoldMoney",
    "dbLogActivityUseItem", "dbLogActivityUseVitality", "dbLogActivityUseEnergy",
    "dbLogActivityUseSpar", "dbLogActivityUseVigor", "dbLogTaskAccepted", "dbLogTaskCompleted",
    "dbLogGuildBuddha", "dbLogGuildMiZang", "dbLogGuildMiZangFight", "dbLogGuildArena",
    "dbLogGuildAcution", "dbLogGuildBattle", "dbLogGuildScience", "dbLogActivityAddGuildExp",
    "registerActivity", "registerGuildActivity", "notifyActivityInfo", "reloadActivityConfig",
    "reloadAllActivityConfig", "setWorldChatLevel", "getBuyNum", "isDoubleReward",
    "getAllDoubleReward", "buildTime", "convertMagicAttribute", "genUUID", "hashStr2ID",
    "httpRankAward", "addPlayerPurchasedGoldMoney", "movePlayerToMap", "enterScene",
    "leaveScene", "finishScene", "completeTask", "handlePlayerDayChange", "kickPlayer",
    "quitGuild", "sendMail", "getFriendNum", "getFriends", "getFriend", "getArenaRank",
    "getAllArenaData", "getStoneNumInPlayer", "getItemNumInPlayer", "mydebug",
    "getGuildScienceBuff", "getTitleAttr", "refreshScienceAttr", "refreshTitleAttrToPlayer",
    "getInvitationCount", "commitInvitation", "checkInvitationCode", "editInvitation"};

// The battle relay's names, which follow the others in their table's order.
const std::vector<std::string> kMainRelay = {"rtStartGame",      "rtEndGame",
                                             "rtPlayerJoinGame", "rtPlayerQuitGame",
                                             "rtPlayerRevive",   "rtPlayerBuff",
                                             "rtShowRevive"};

// The methods of the player proxy in order of definition. Many counters come as a get, set and add
// group, but some values lack one of the three, so a gap here is not a slip.
const std::vector<std::string> kPlayerMethods = {
    "isValid", "getIndex", "getOldServerID", "getUUID", "getAccount", "setAccount", "getName",
    "setName", "getGuildName", "setGuildName", "getClientID", "setClientID", "getVitality",
    "setVitality", "addVitality", "getVigor", "setVigor", "addVigor", "getExperience",
    "setExperience", "addExperience", "getLevel", "setLevel", "addLevel", "getVipLevel",
    "setVipLevel", "addVipLevel", "getMoney", "setMoney", "addMoney", "getGoldMoney",
    "setGoldMoney", "addGoldMoney", "getGoldMoneyPurchased", "setGoldMoneyPurchased",
    "addGoldMoneyPurchased", "getEnergy", "setEnergy", "addEnergy", "getSpar", "setSpar",
    "addSpar", "getCreateTime", "setCreateTime", "addCreateTime", "getLoginTime",
    "setLoginTime", "addLoginTime", "getLogoutTime", "setLogoutTime", "addLogoutTime",
    "getPlayedTime", "setPlayedTime", "addPlayedTime", "getArenaPoint", "setArenaPoint",
    "addArenaPoint", "getBossPoint", "setBossPoint", "addBossPoint", "getSceneID", "setSceneID",
    "getSceneTime", "setSceneTime", "getBattleID", "setBattleID", "hasRole", "hasRoleByID",
    "hasRoleByUUID", "getCurRole", "addRole", "getTopRole", "getRoleByID", "getRoleByUUID",
    "getRoleList", "hasItem", "hasItemByType", "hasItemByIDPrefix", "hasItemByUUID",
    "isBagLocked", "setBagLocked", "getBagFreeSpace", "addItem", "addItemByBagIndex",
    "removeItemAndDestroy", "removeItemOnly", "removeItemOnlyByUUID", "getItem",
    "getItemByType", "getItemByIDPrefix", "getItemNum", "moveItem", "sortBag", "canAddToBag",
    "canAddSingleToBag", "addGift", "getGift", "clearLastGift", "resetDungeon", "getBuyNum",
    "setBuyNum", "addBuyNum", "getBattlePoint", "getForbiddenLogin", "setForbiddenLogin",
    "getForbiddenChat", "setForbiddenChat", "saveToDB", "getPetBattleBuf"};

}  // namespace

// The sample scripts with one player, Alice, reachable as mPlayer in C++ and as "player" in
// scripts. No map set and no guild set exist here, and some tests rely on what the functions then
// answer.
class ModulesTest : public ScriptFixture {
protected:
    void SetUp() override {
        startSample();
        mPlayerIndex = mPlayers->addBlankPlayer(1, "uuid-1", "alice-acc", "Alice");
        ASSERT_NE(mPlayerIndex, -1);
        mPlayer = mPlayers->getPlayer(mPlayerIndex);
        bind("player", mPlayer->getPyObject());
        // The modules are imported into the test's namespace, so the expressions below can name
        // them directly.
        run("import MMain, MPlayer, MRole, MItem, MShop, MPet, MGuild, MGuildMember, MMap, "
            "MDungeon");
    }
    void TearDown() override {
        // A test's log observer refers to a vector local to that test, which is gone by now. It
        // has to be removed before the base fixture shuts down, as a record written then would
        // reach it.
        setDbLogObserver(nullptr);
        ScriptFixture::TearDown();
    }
    int intOf(const std::string& expression) { return bp::extract<int>(eval(expression)); }
    bool boolOf(const std::string& expression) { return bp::extract<bool>(eval(expression)); }
    std::string textOf(const std::string& expression) {
        std::string text;
        fromPyText(eval(expression), text);
        return text;
    }
    // Comparing the Python text of a value keeps apart what an extraction could blur, such as
    // None, False, 0 and the empty string.
    std::string reprOf(const std::string& expression) { return textOf("repr(" + expression + ")"); }
    // Whether the statement raises a script error (which it leaves behind it).
    bool raises(const std::string& statement) {
        // The statement is pasted into an indented block, so it has to be a single line. The error
        // is caught in the script and reaches C++ only as the flag.
        run("try:\n    " + statement + "\n    _raised = False\nexcept Exception:\n    _raised = True");
        return boolOf("_raised");
    }

    Engine::Int32 mPlayerIndex = -1;
    Player* mPlayer = nullptr;
};

TEST_F(ModulesTest, ModulesHoldExactlyTheirNamesInOrder) {
    std::vector<std::string> expected = kMainQueries;
    expected.insert(expected.end(), kMainLogsAndActions.begin(), kMainLogsAndActions.end());
    expected.insert(expected.end(), kMainRelay.begin(), kMainRelay.end());
    // Checks the tables themselves: 51 + 80 + 7 = 138. A name lost from both a table and the
    // module would otherwise go unnoticed.
    EXPECT_EQ(expected.size(), 138u);
    EXPECT_EQ(namesOf(eval("MMain")), expected);

    EXPECT_EQ(namesOf(eval("MPlayer.PlayerProxy")), kPlayerMethods);
    EXPECT_EQ(namesOf(eval("MRole.RoleProxy")),
              (std::vector<std::string>{"isValid", "getIndex", "getUUID", "getPlayerUUID",
                                        "getID", "getName", "getJob", "setJob", "getEquipment",
                                        "setEquipment", "removeEquipment", "getBattlePoint",
                                        "getMinCasketInfoLevel", "modifyMagicAttribute",
                                        "saveToDB"}));
    EXPECT_EQ(namesOf(eval("MItem")), (std::vector<std::string>{"ItemProxy", "ItemType"}));
    EXPECT_EQ(namesOf(eval("MItem.ItemProxy")),
              (std::vector<std::string>{
                  "getIndex", "getUUID", "getNum", "setNum", "changeNum", "getAvailableTime",
                  "setAvailableTime", "isAvailable", "getStatus", "setStatus", "getPosition",
                  "setPosition", "getRoleUUID", "getPlayerUUID", "getItemType", "getItemSubType",
                  "getID", "getName", "getLevelLimitation", "getMaxNum", "getJobLimitation",
                  "getSellPrice", "getQuality", "getSpar", "getSuitID", "getSpecialID", "doUse",
                  "saveToDB"}));
    EXPECT_EQ(namesOf(eval("MShop.ShopProxy")),
              (std::vector<std::string>{"isValid", "getID", "getName", "setName", "getTalkNpcID",
                                        "setTalkNpcID", "getCommodityNum", "getCommodity",
                                        "getAllCommodities"}));
    EXPECT_EQ(namesOf(eval("MPet.PetProxy")),
              (std::vector<std::string>{"isValid", "getIndex", "getUUID", "getPlayerUUID",
                                        "getID", "getName", "getJob", "setJob", "getQuality",
                                        "getBattlePoint", "getLevel", "setLevel", "saveToDB"}));
    // The enumeration's members convert to the numbers the C++ side uses, with -1 for an unknown
    // type.
    EXPECT_EQ(intOf("int(MItem.ItemType.Box)"), 3);
    EXPECT_EQ(intOf("int(MItem.ItemType.Unknown)"), -1);

    EXPECT_EQ(namesOf(eval("MGuild")), std::vector<std::string>{"GuildProxy"});
    EXPECT_EQ(namesOf(eval("MGuild.GuildProxy")),
              (std::vector<std::string>{
                  "getIndex", "getName", "setName", "getMasterName", "setMasterName", "getLevel",
                  "setLevel", "getRank", "setRank", "getExperience", "setExperience",
                  "addExperience", "getAnnouncement", "setAnnouncement", "getMember",
                  "getAllMembers", "getAllMembersByRank", "getAllMembersNum", "removeMember",
                  "getApplicationsNum", "removeApplication", "getAllEventsNum",
                  "addBuildGuildProgress", "saveToDB", "getBattle", "setBattle", "addBattle",
                  "getBattleAuc", "setBattleAuc", "addBattleAuc", "updatePost"}));
    EXPECT_EQ(namesOf(eval("MGuildMember")), std::vector<std::string>{"GuildMemberProxy"});
    EXPECT_EQ(namesOf(eval("MGuildMember.GuildMemberProxy")),
              (std::vector<std::string>{
                  "getName", "getGuildName", "getPost", "setPost", "getJoinTime", "setJoinTime",
                  "getLogoutTime", "setLogoutTime", "getLevel", "setLevel", "getVipLevel",
                  "setVipLevel", "getIcon", "setIcon", "getMeritorious", "setMeritorious",
                  "addMeritorious", "isGotReward", "setGotReward", "getGotRewardTime",
                  "setGotRewardTime", "saveToDB"}));
    EXPECT_EQ(namesOf(eval("MMap")), std::vector<std::string>{"MapProxy"});
    EXPECT_EQ(namesOf(eval("MMap.MapProxy")),
              (std::vector<std::string>{
                  "isValid", "getID", "getName", "setName", "getLevelLimitation", "isNormalMap",
                  "getWidth", "getHeight", "setWidth", "setHeight", "getStartX", "getStartY",
                  "setStartX", "setStartY", "getMaxPlayersPerLine", "setMaxPlayersPerLine",
                  "isPlayerInMap", "getPlayerLine", "getLinePlayers", "isTalkNpcInMap",
                  "addTalkNpc", "getAllTalkNpc"}));
    EXPECT_EQ(namesOf(eval("MDungeon")), std::vector<std::string>{"DungeonProxy"});
    EXPECT_EQ(namesOf(eval("MDungeon.DungeonProxy")),
              (std::vector<std::string>{
                  "isValid", "getID", "getName", "setName", "getBattleID", "setBattleID",
                  "getLevelLimitation", "setLevelLimitation", "getPreTask", "setPreTask",
                  "getVitalityNeeded", "setVitalityNeeded", "getRewardMoney",
                  "getRewardExperience", "setRewardMoney", "setRewardExperience", "getRewardID",
                  "setRewardID", "getDungeonType", "setDungeonType", "getDungeonDegree",
                  "setDungeonDegree", "getCount", "setCount", "getMinTime", "setMinTime"}));
}

TEST_F(ModulesTest, UnboundProxiesAnswerTheirNeutralValues) {
    // Proxies made from a script have no object behind them, which is the same state a twin falls
    // into when its object is gone.
    run("p = MPlayer.PlayerProxy()\nr = MRole.RoleProxy()\ni = MItem.ItemProxy()\n"
        "s = MShop.ShopProxy()\npet = MPet.PetProxy()\ng = MGuild.GuildProxy()\n"
        "gm = MGuildMember.GuildMemberProxy()\nm = MMap.MapProxy()\nd = MDungeon.DungeonProxy()");
    struct Case {
        const char* expression;
        const char* repr;
    };
    // The neutral values are not uniform, and scripts may depend on each. A missing index is -1
    // for players, items and guilds but 0 for roles and pets; a missing id is -1 for most kinds
    // but 0 for a dungeon. A list may be None, as for roles and guild members, or empty, as for
    // commodities. An unbound player's bag counts as locked.
    const Case cases[] = {
        {"p.isValid()", "False"},          {"p.getIndex()", "-1"},
        {"p.getOldServerID()", "-1"},      {"p.getAccount()", "''"},
        {"p.getMoney()", "0"},             {"p.getBossPoint()", "0"},
        {"p.getClientID()", "0"},          {"p.getRoleList()", "None"},
        {"p.isBagLocked(3)", "True"},      {"p.addItem(None)", "(False, None)"},
        {"p.getGift()", "-1"},             {"p.getPetBattleBuf()", "None"},
        {"p.canAddToBag([])", "False"},    {"p.getRoleByID(1)", "None"},
        {"r.isValid()", "False"},          {"r.getIndex()", "0"},
        {"r.getID()", "-1"},               {"r.getJob()", "-1"},
        {"r.getEquipment(0)", "None"},     {"r.setEquipment(None)", "0"},
        {"r.getMinCasketInfoLevel()", "1000"}, {"r.getPlayerUUID()", "''"},
        {"i.getIndex()", "-1"},            {"i.getNum()", "0"},
        {"i.getAvailableTime()", "-1"},    {"i.isAvailable()", "False"},
        {"i.getPosition()", "-1"},         {"i.getItemType()", "-1"},
        {"i.getMaxNum()", "0"},            {"i.doUse()", "False"},
        {"hasattr(i, 'isValid')", "False"}, {"s.isValid()", "False"},
        {"s.getID()", "-1"},               {"s.getTalkNpcID()", "-1"},
        {"s.getCommodity(0)", "None"},     {"s.getAllCommodities()", "[]"},
        {"pet.getIndex()", "0"},           {"pet.getID()", "-1"},
        {"pet.getQuality()", "-1"},        {"pet.getLevel()", "0"},
        {"g.getIndex()", "-1"},            {"g.getName()", "''"},
        {"g.getRank()", "-1"},             {"g.getLevel()", "0"},
        {"g.getMember('x')", "None"},      {"g.getAllMembers()", "None"},
        {"g.getAllMembersByRank()", "None"}, {"g.removeMember('x')", "False"},
        {"g.getBattleAuc()", "0"},         {"hasattr(g, 'isValid')", "False"},
        {"gm.getName()", "''"},            {"gm.getPost()", "-1"},
        {"gm.isGotReward(1)", "0"},        {"gm.getMeritorious()", "0"},
        {"hasattr(gm, 'isValid')", "False"}, {"m.isValid()", "False"},
        {"m.getID()", "-1"},               {"m.getWidth()", "0"},
        {"m.isPlayerInMap(player)", "False"}, {"m.getPlayerLine(player)", "-1"},
        {"m.getLinePlayers(1)", "[]"},     {"m.getAllTalkNpc()", "{}"},
        {"d.isValid()", "False"},          {"d.getID()", "0"},
        {"d.getPreTask()", "-1"},          {"d.getRewardID()", "-1"},
        {"d.getDungeonType()", "-1"},      {"d.getCount()", "-1"},
        {"d.getMinTime()", "-1"},          {"d.getBattleID()", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reprOf(c.expression), c.repr) << c.expression;
    }
    // Changes on unbound proxies do nothing and raise nothing.
    run("p.setMoney(5)\np.setName('x')\nr.setJob(2)\ni.setNum(3)\ns.setName('x')\npet.setLevel(2)\n"
        "g.setLevel(3)\ngm.setPost(1)\nm.setWidth(5)\nd.setCount(2)");
}

// A shop's name keeps at most 255 bytes and never a part of a character.
TEST_F(ModulesTest, AShopNameIsCutAtACharacterBoundary) {
    Shop shop(11);
    bind("shop", shop.getPyObject());
    struct Case {
        const char* mName;  // a Python expression
        std::string mKept;
    };
    // The accented letter takes 2 bytes and the euro sign 3. After 254 letters the first would end
    // at byte 256 and is dropped whole; after 253 it ends at exactly 255 and is kept. The euro
    // sign after 253 letters would reach 256 and is dropped.
    const Case cases[] = {
        {"'a' * 300", std::string(255, 'a')},
        {"'a' * 254 + '\\u00e9'", std::string(254, 'a')},
        {"'a' * 253 + '\\u00e9'", std::string(253, 'a') + "\xc3\xa9"},
        {"'a' * 253 + '\\u20ac'", std::string(253, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The backslashes are doubled in the table, so it is Python that turns the escape into a
        // character.
        run(std::string("shop.setName(") + c.mName + ")");
        EXPECT_EQ(c.mKept, shop.getName());
    }
}

TEST_F(ModulesTest, PlayerCountersAndTextsReachThePlayer) {
    run("player.setMoney(100)\nplayer.addMoney(-30)\nplayer.setBossPoint(7)\n"
        "player.setGuildName('Guild')\nplayer.setGuildName(None)\nplayer.setSceneID(20101)");
    // Set to 100, then changed by -30: the add method takes negative amounts too.
    EXPECT_EQ(mPlayer->getMoney(), 70);
    EXPECT_EQ(mPlayer->getSingleBossPoint(), 7);
    EXPECT_STREQ(mPlayer->getGuildName(), "Guild") << "None changes nothing";
    EXPECT_EQ(intOf("player.getSceneID()"), 20101);
    run("player.setMoney(-5)");
    EXPECT_EQ(mPlayer->getMoney(), 0) << "counters stay at or above 0";
    // An integer outside Int32 and a text for an int are refused by the binding.
    EXPECT_TRUE(raises("player.setMoney(2**40)"));
    EXPECT_TRUE(raises("player.setMoney('5')"));
    EXPECT_TRUE(raises("player.setName(5)"));
    EXPECT_EQ(mPlayer->getMoney(), 0);
    // Slots outside the bag count as locked and hold nothing, so a script's bad index raises no
    // error.
    EXPECT_TRUE(boolOf("player.isBagLocked(-1)"));
    EXPECT_TRUE(boolOf("player.isBagLocked(300)"));
    EXPECT_EQ(reprOf("player.getItem(300)"), "None");
    // With a player behind the proxy, an empty list of items fits; the unbound proxy answers False
    // to the same question.
    EXPECT_TRUE(boolOf("player.canAddToBag([])"));
    EXPECT_TRUE(raises("player.canAddToBag([(1, 2)])"));
}

TEST_F(ModulesTest, AddItemMergesTakesASlotOrIsRefused) {
    // The last argument is the largest stack, 10, which decides between merging and a new slot
    // below.
    addItemKind(5, 50000001, 10);
    // Two slots are opened, so the bag has room for exactly two stacks.
    mPlayer->setBagLocked(0, false);
    mPlayer->setBagLocked(1, false);
    // addItem() answers with a pair: whether it worked, and the item that now holds what was
    // added. That is the passed item when it took a slot and the older stack when it was merged.
    run("first = MMain.createItem(5, 50000001, 4)\nok, held = player.addItem(first)");
    EXPECT_TRUE(boolOf("ok and held is first")) << "a free slot takes the item itself";
    const int firstIndex = intOf("first.getIndex()");
    // Drops the script's references. If the bag did not keep the item alive, it would vanish from
    // the pool here.
    run("del first, held");
    EXPECT_NE(mItems->getItem(firstIndex), nullptr) << "a placed item holds its own twin";

    run("more = MMain.createItem(5, 50000001, 3)\nok, held = player.addItem(more)");
    EXPECT_TRUE(boolOf("ok"));
    EXPECT_EQ(intOf("held.getIndex()"), firstIndex) << "merged into the stack";
    // 4 + 3 = 7, which is within the stack of 10.
    EXPECT_EQ(intOf("held.getNum()"), 7);
    EXPECT_EQ(intOf("more.getIndex()"), -1) << "the merged item is gone";
    EXPECT_EQ(intOf("player.getItemNum(5, 50000001)"), 7);

    // The stack has room for 3 more: 5 go to the second slot, then the bag is full.
    run("big = MMain.createItem(5, 50000001, 5)\nok, held = player.addItem(big)");
    // 7 + 5 would be 12, more than a stack holds. The item is not split; it goes whole into the
    // second slot, leaving stacks of 7 and 5.
    EXPECT_TRUE(boolOf("ok and held is big"));
    // 9 fits on neither stack and no slot is free, so the item is refused as a whole.
    run("last = MMain.createItem(5, 50000001, 9)\nrefused = player.addItem(last)");
    EXPECT_EQ(reprOf("refused"), "(False, None)");
    EXPECT_NE(intOf("last.getIndex()"), -1) << "a refused item stays loose";
    // The index is read while the twin is still alive, so the pool can be asked for it after the
    // twin is dropped.
    const int lastIndex = intOf("last.getIndex()");
    run("del last");
    EXPECT_EQ(mItems->getItem(lastIndex), nullptr) << "and leaves the pool when dropped";

    // MMain.addItemToPlayer takes the same road.
    mPlayer->setBagLocked(2, false);
    run("given = MMain.createItem(5, 50000001, 2)\nMMain.addItemToPlayer(player, given)");
    // 7 + 5 + 2 = 14. The 2 were merged although a third slot had just been opened, so an existing
    // stack is preferred to a free slot.
    EXPECT_EQ(intOf("player.getItemNum(5, 50000001)"), 14);
    EXPECT_EQ(intOf("given.getIndex()"), -1) << "merged: the passed twin is unbound";
    // Missing arguments are passed over without an error.
    run("MMain.addItemToPlayer(None, None)");
}

TEST_F(ModulesTest, AnItemThatHasAPlaceOrAnotherOwnerStaysWhereItIs) {
    addItemKind(Item::IMT_Armor, 20000001);
    addItemKind(Item::IMT_Stone, 70000001);
    addItemKind(5, 50000001);
    for (Engine::Int32 slot = 0; slot < 4; ++slot) mPlayer->setBagLocked(slot, false);
    Role* role = mRoles->getRole(mRoles->addRole(1001, nullptr));
    ASSERT_NE(role, nullptr);
    role->setLevel(30);
    role->initCasketInfo();
    // Readies the weapon's first casket slot, into which the stone is set further down.
    role->invokeStone(Role::EP_Weapon, 0);
    ASSERT_TRUE(mPlayer->addRole(role->getIndex()));
    Player* bob = mPlayers->getPlayer(mPlayers->addBlankPlayer(1, "uuid-2", "bob-acc", "Bob"));
    ASSERT_NE(bob, nullptr);
    bob->setBagLocked(0, false);
    // Makes an item and puts it straight into a given bag slot, so it starts out with an owner and
    // a place.
    auto make = [this](Engine::Int32 type, Engine::Int32 id, Player* owner, Engine::Int32 slot) {
        Item* item =
            mItems->getItem(mItems->createItem(static_cast<Item::ItemType>(type), id, nullptr));
        if (item == nullptr) {
            ADD_FAILURE() << "no item of " << id;
            return item;
        }
        EXPECT_TRUE(owner->addItemByBagIndex(item->getIndex(), slot));
        return item;
    };
    Item* bagged = make(5, 50000001, mPlayer, 0);
    Item* worn = make(Item::IMT_Armor, 20000001, mPlayer, 1);
    worn->setItemSubType(Item::IST_Clothes);
    // Wearing the armor takes it out of bag slot 1, which the stone then uses in the same way
    // before it goes into the casket.
    ASSERT_EQ(Err_Ok, role->setEquipment(worn));
    Item* socketed = make(Item::IMT_Stone, 70000001, mPlayer, 1);
    socketed->setItemSubType(Item::IST_Stone_COMM);
    ASSERT_EQ(Err_Ok, role->setStone(socketed, Role::EP_Weapon, 0));
    Item* bobs = make(5, 50000001, bob, 0);
    // Slot 0 holds the bagged item; 1, 2 and 3 are free.
    ASSERT_EQ(3, mPlayer->getBagFreeSpace());

    struct Case {
        const char* mName;
        Item* mItem;
    };
    const Case cases[] = {{"in the bag", bagged},
                          {"worn by a role", worn},
                          {"in a casket slot", socketed},
                          {"in another player's bag", bobs}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Position and status are noted first, because a refusal must also leave the item itself
        // unchanged, not just answer False.
        const Engine::Int32 position = c.mItem->getPosition();
        const Item::Status status = c.mItem->getStatus();
        // The script gets its twin through the pool index, as any script could for an item that is
        // already placed somewhere.
        run("it = MMain.getItem(" + std::to_string(c.mItem->getIndex()) + ")");
        EXPECT_EQ(reprOf("player.addItem(it)"), "(False, None)");
        EXPECT_FALSE(boolOf("player.addItemByBagIndex(it, 3)"));
        run("MMain.addItemToPlayer(player, it)\ndel it");
        EXPECT_EQ(3, mPlayer->getBagFreeSpace());
        EXPECT_EQ(position, c.mItem->getPosition());
        EXPECT_EQ(status, c.mItem->getStatus());
    }
    EXPECT_EQ(bagged->getIndex(), mPlayer->getItem(0));
    // Bob's item is of the same kind as this one, so the count also shows that his was not merged
    // into it.
    EXPECT_EQ(1, bagged->getNum());
    EXPECT_EQ(worn, role->getEquipment(Role::EP_Clothes));
    EXPECT_EQ(socketed, role->getStone(Role::EP_Weapon, 0));
    EXPECT_TRUE(bob->hasItem(bobs->getIndex()));
    EXPECT_STREQ("uuid-2", bobs->getPlayerUUID());

    // Taken out of the bag, the player's own item has no place left and comes back.
    run("it = MMain.getItem(" + std::to_string(bagged->getIndex()) + ")");
    // This removal takes the item out without destroying it, and the twin "it" keeps it alive
    // until it is put back.
    EXPECT_TRUE(boolOf("player.removeItemOnlyByUUID(it.getUUID())"));
    EXPECT_TRUE(boolOf("player.addItemByBagIndex(it, 3)"));
    // The item goes to the slot asked for, 3, and not to the lower free one it came from. An empty
    // slot reads as -1.
    EXPECT_EQ(bagged->getIndex(), mPlayer->getItem(3));
    EXPECT_EQ(-1, mPlayer->getItem(0));
}

TEST_F(ModulesTest, AddRoleRefusesAnOwnedRoleID) {
    // Two separate roles with the same role id. A player can own one of them, whichever is added
    // first.
    run("a = MMain.createRole(1001)\nb = MMain.createRole(1001)");
    EXPECT_TRUE(boolOf("player.addRole(a)"));
    EXPECT_FALSE(boolOf("player.addRole(b)"));
    const int looseIndex = intOf("b.getIndex()");
    run("del b");
    // Nothing but the script's twin held the refused role, so dropping the twin removes it from
    // the pool.
    EXPECT_EQ(mRoles->getRole(looseIndex), nullptr) << "the refused role stays loose";
    EXPECT_EQ(intOf("len(player.getRoleList())"), 1);
    EXPECT_TRUE(boolOf("player.hasRole(a) and player.hasRoleByID(1001)"));
    // The lookup returns the very twin the script already holds, not a second object for the same
    // role.
    EXPECT_TRUE(boolOf("player.getRoleByID(1001) is a"));
    const int job = intOf("a.getJob()");
    // 0 and 6 lie just outside the valid range on either side.
    run("a.setJob(0)\na.setJob(6)");
    EXPECT_EQ(intOf("a.getJob()"), job) << "jobs outside 1..5 change nothing";
    EXPECT_EQ(reprOf("a.getEquipment(8)"), "None");
    EXPECT_EQ(reprOf("a.getEquipment(-1)"), "None");
    // Only checks that the call raises nothing.
    run("a.modifyMagicAttribute(1, 2)");
}

TEST_F(ModulesTest, MainLookupsAndHelpers) {
    // The account is searched for in lower case, so the spelling of the argument does not matter.
    // The second argument has to equal the number the player was added with, 1; with 2 nobody is
    // found.
    EXPECT_TRUE(boolOf("MMain.getPlayerByAccount('ALICE-ACC', 1) is player"));
    EXPECT_EQ(reprOf("MMain.getPlayerByAccount('alice-acc', 2)"), "None");
    EXPECT_EQ(reprOf("MMain.getPlayerByAccount('a' * 256, 1)"), "None");
    EXPECT_EQ(reprOf("MMain.getPlayerByAccount(None, 1)"), "None");
    EXPECT_EQ(reprOf("MMain.getPlayerNameByUUID('nobody')"), "None");
    EXPECT_EQ(reprOf("MMain.getPlayerNameByUUID('uuid-1')"), "'Alice'");
    EXPECT_TRUE(boolOf("MMain.getPlayerByName('Alice') is player"));
    EXPECT_EQ(reprOf("MMain.getAllPlayers() == [player]"), "True");
    run("carol = MMain.createPlayer('Carol-Acc', 'Carol', 1)");
    EXPECT_EQ(reprOf("MMain.getPlayerByAccount('Carol-Acc', 1)"), "None")
        << "an account stored with capitals is never found";
    EXPECT_EQ(reprOf("MMain.getAllMaps()"), "None") << "no map set here";
    EXPECT_EQ(reprOf("MMain.getAllShops()"), "[]");
    // The answers are unsigned 32-bit numbers: this one and the one for 'abc' are above 2147483647
    // and still come back positive.
    EXPECT_EQ(reprOf("MMain.hashStr2ID(None)"), "4294967295");
    EXPECT_EQ(reprOf("MMain.hashStr2ID('')"), "305419896");
    EXPECT_EQ(reprOf("MMain.hashStr2ID('abc')"), "3989646898");
    EXPECT_EQ(intOf("len(MMain.genUUID())"), 32);
    EXPECT_EQ(reprOf("MMain.getAllDoubleReward()"), "{}");
    EXPECT_EQ(intOf("MMain.convertMagicAttribute('Defense')"), 2);
    EXPECT_EQ(intOf("MMain.convertMagicAttribute(None)"), -1);

    run("bob = MMain.createPlayer('bob-acc', 'Bob', 1)");
    EXPECT_EQ(reprOf("MMain.createPlayer('bob-acc', 'Bob', 1)"), "None") << "duplicate";
    // Kept for the check after the deletion, when the twin no longer knows its index.
    const int bobIndex = intOf("bob.getIndex()");
    run("MMain.deletePlayer(bob)");
    EXPECT_EQ(mPlayers->getPlayer(bobIndex), nullptr);
    // The script's twin outlives the player and can still be asked; it only reports that nothing
    // is behind it.
    EXPECT_FALSE(boolOf("bob.isValid()"));
    // An argument that is no player is reported on the error stream, which is captured to keep the
    // test output short; its text is not checked.
    testing::internal::CaptureStderr();
    run("MMain.deletePlayer(5)");  // reported, not raised
    testing::internal::GetCapturedStderr();
}

TEST_F(ModulesTest, BuffTablesAreClearedThenFilled) {
    // An entry that no later call sets, so its absence shows that the table was cleared and not
    // just added to.
    mPlayer->setScienceBuff(9, 9);
    run("MMain.getGuildScienceBuff(player, [(1, 10), (2, 20)])");
    EXPECT_EQ(mPlayer->getScienceBuff(), (std::map<Engine::Int32, Engine::Int32>{{1, 10}, {2, 20}}));
    // The second entry has a text as its key. The first one is already set by then and the third
    // is not reached, which leaves the table half filled.
    EXPECT_TRUE(raises("MMain.getGuildScienceBuff(player, [(3, 30), ('x', 1), (4, 40)])"));
    EXPECT_EQ(mPlayer->getScienceBuff(), (std::map<Engine::Int32, Engine::Int32>{{3, 30}}))
        << "cleared first, the entries before the bad one set";

    mPlayer->setTitleBuffPPH(8, 8);
    run("MMain.getTitleAttr(player, [(5, 5)], [(6, 60)])");
    // Only the second list fills this table: the entry 5 of the first list does not show up, and
    // neither does the old entry 8.
    EXPECT_EQ(mPlayer->getTitleBuffPPH().size(), 1u);
    EXPECT_EQ(mPlayer->getTitleBuffPPH().at(6), 160) << "kept as 100 + the percentage";
    // None is accepted for the first list. The error comes from the entry with a single value,
    // after 7 was set and before 9.
    EXPECT_TRUE(raises("MMain.getTitleAttr(player, None, [(7, 10), (8,), (9, 90)])"));
    EXPECT_EQ(mPlayer->getTitleBuffPPH().size(), 1u) << "cleared first, then the first entry";
    EXPECT_EQ(mPlayer->getTitleBuffPPH().count(7), 1u);

    // The sample singletons answer the server's requests through the same functions.
    run("import guildscience, titlesys\nguildscience.Instance.buffs = [(7, 70)]\n"
        "titlesys.Instance.onBuffs = [(2, 20)]");
    // Here the server starts the exchange: it asks the script singleton, which hands its list back
    // through the module functions checked above.
    PythonEngine::callGuildScienceBuff(mPlayer);
    PythonEngine::callTitleBuff(mPlayer);
    EXPECT_EQ(mPlayer->getScienceBuff(), (std::map<Engine::Int32, Engine::Int32>{{7, 70}}));
    EXPECT_EQ(mPlayer->getTitleBuffPPH().size(), 1u);
    // 100 + 20 = 120, the same form as for a direct call.
    EXPECT_EQ(mPlayer->getTitleBuffPPH().at(2), 120);
}

TEST_F(ModulesTest, EventLogWrappersWriteTheirLayouts) {
    std::vector<DbLogRecord> written;
    // The observer collects records in a local vector by reference and is taken off again in
    // TearDown().
    setDbLogObserver([&written](const DbLogRecord& record) { written.push_back(record); });
    // The balances differ from one another, so the last parameter of a record shows which counter
    // was logged.
    mPlayer->setMoney(500);
    mPlayer->setGoldMoney(70);
    mPlayer->setGoldMoneyPurchased(3);
    mPlayer->setVigor(12);
    mPlayer->setGuildName("Lions");
    struct Case {
        const char* call;
        Engine::Int32 type;
        Engine::Int32 params[4];
        const char* description;
    };
    // For money and counters the parameters are a source number, the amount, 0 and the player's
    // balance, with the activity or task id as text: task 5 adding 40 gives 3, 40, 0, 500 and "5".
    // Purchased gold is logged with the balance of all gold, 70. Guild records carry the guild's
    // name as text. For guild science, the argument 1 or 2 selects type 71 or 72, and the others
    // are reordered to 11, 50, 3, 60.
    const Case cases[] = {
        {"dbLogTaskAddMoney(player, 5, 40)", 11, {3, 40, 0, 500}, "5"},
        {"dbLogTaskAddItem(player, 5, 4, 400, 2)", 14, {3, 4, 400, 2}, "5"},
        {"dbLogGiftAddGoldMoney(player, 6, 9)", 12, {8, 9, 0, 70}, "6"},
        {"dbLogUseGift(player, 7)", 19, {15, 3, 7, 1}, "7"},
        {"dbLogActivityAddPurchasedGoldMoney(player, 8, 3)", 13, {9, 3, 0, 70}, "8"},
        {"dbLogActivityAddVigor(player, 8, 2)", 54, {9, 2, 0, 12}, "8"},
        {"dbLogActivityUseItem(player, 8, 5, 500, 1)", 19, {11, 5, 500, 1}, "8"},
        {"dbLogActivityUseVigor(player, 8, 1)", 56, {11, 1, 0, 12}, "8"},
        {"dbLogTaskAccepted(player, 5)", 25, {5, 0, 0, 0}, ""},
        {"dbLogTaskCompleted(player, 5)", 26, {5, 0, 0, 0}, ""},
        {"dbLogGuildBuddha(player, 1, 2, 3)", 65, {1, 2, 3, 0}, "Lions"},
        {"dbLogGuildMiZang(player, 4, 1)", 66, {4, 1, 0, 0}, "Lions"},
        {"dbLogGuildBattle(player, 1, 2, 3, 4)", 70, {1, 2, 3, 4}, "Lions"},
        {"dbLogGuildScience(player, 9, 11, 1, 3, 50, 60)", 71, {11, 50, 3, 60}, "Lions"},
        {"dbLogGuildScience(player, 9, 11, 2, 3, 50, 60)", 72, {11, 50, 3, 60}, "Lions"},
        {"dbLog(player, 99, 1, 2, 3, 4, 'free')", 99, {1, 2, 3, 4}, "free"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so a size of 1 means that this call wrote exactly one record.
        written.clear();
        run(std::string("MMain.") + c.call);
        ASSERT_EQ(written.size(), 1u) << c.call;
        const DbLogRecord& entry = written[0];
        EXPECT_EQ(entry.mType, c.type) << c.call;
        EXPECT_EQ(std::vector<Engine::Int32>(entry.mParams, entry.mParams + 4),
                  std::vector<Engine::Int32>(c.params, c.params + 4))
            << c.call;
        EXPECT_EQ(entry.mDescription, c.description) << c.call;
        EXPECT_EQ(entry.mAccount, "alice-acc") << c.call;
        EXPECT_EQ(entry.mName, "Alice") << c.call;
        // The unused field holds the word NULL as text, not an empty string.
        EXPECT_EQ(entry.mExtra, "NULL") << c.call;
    }
    written.clear();
    // The general log function accepts None and an unbound proxy alike and writes the record in
    // the system's name, with no player name and level 0.
    run("MMain.dbLog(None, 5, 1, 2, 3, 4, 'sys')\nMMain.dbLog(MPlayer.PlayerProxy(), 5, 0, 0, 0, 0, '')");
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].mAccount, "[System]");
    EXPECT_EQ(written[0].mName, "");
    EXPECT_EQ(written[0].mLevel, 0);
    EXPECT_EQ(written[1].mAccount, "[System]");
    written.clear();
    // The wrappers need the player or guild they log about. Without one they write nothing, where
    // dbLog falls back to the system account.
    run("MMain.dbLogActivityAddGuildExp(player, 3, 100)\nMMain.dbLogTaskAddMoney(None, 1, 1)");
    EXPECT_TRUE(written.empty()) << "no guild (no guild set), no player: nothing written";
}
