// The typed calls of PythonEngine into the script singletons, and the kinds of answer they read.
#include <climits>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Social/Guild.h"

namespace bp = boost::python;

namespace {

// What the scripts receive for a world object: its twin, None for a null object.
bp::object twinOf(Player* player) {
    // A default-constructed bp::object holds None, so a null player does not stop the call: the
    // script method still runs and has to cope with None as its first argument.
    return player != nullptr ? player->getPyObject() : bp::object();
}
bp::object twinOf(Guild* guild) { return guild != nullptr ? guild->getPyObject() : bp::object(); }

}  // namespace

// Sets the Python error first and then throws, because error_already_set carries no message of its
// own; whoever catches it finds the TypeError in the interpreter's error state. It always leaves
// by the exception, so the readers below need no return after calling it.
void PythonEngine::raiseWrongAnswer() {
    PyErr_SetString(PyExc_TypeError, "unexpected answer type from script");
    throw bp::error_already_set();
}

// Accepts Python integers and their subclasses, so True is read as 1, while None, floats and
// numeric strings raise TypeError instead of being converted.
template <>
Engine::Int32 PythonEngine::readAnswer<Engine::Int32>(const bp::object& answer) {
    if (!PyLong_Check(answer.ptr())) {
        raiseWrongAnswer();
    }
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(answer.ptr(), &overflow);
    // A value of -1 is also a legitimate answer, so it counts as a failure only when Python has an
    // error pending as well.
    if (value == -1 && PyErr_Occurred() != nullptr) {
        bp::throw_error_already_set();
    }
    // Two ranges are checked here. An answer of 2147483648 fits long long, leaves overflow at 0
    // and is caught by the INT_MAX comparison. An answer of 2**70 does not fit long long: Python
    // sets overflow to 1 and returns -1 without raising, which would pass for a valid -1 if
    // overflow were not tested.
    if (overflow != 0 || value < INT_MIN || value > INT_MAX) {
        PyErr_SetString(PyExc_OverflowError, "script answer does not fit 32 bits");
        bp::throw_error_already_set();
    }
    return static_cast<Engine::Int32>(value);
}

// Reads by Python truth, not by type: None, 0, an empty string and an empty list give false, and a
// non-empty list gives true. A script method that returns nothing therefore reads as false without
// an error, unlike with the integer, string and list readers.
template <>
bool PythonEngine::readAnswer<bool>(const bp::object& answer) {
    const int truth = PyObject_IsTrue(answer.ptr());
    // PyObject_IsTrue returns -1 when the object's own __bool__ or __len__ raises; that Python
    // error is already set and is passed on as it is.
    if (truth < 0) {
        bp::throw_error_already_set();
    }
    return truth != 0;
}

// The type test comes first, so fromPyText sees nothing but str objects. None is refused like any
// other wrong type, and a str that fromPyText cannot convert ends in the same TypeError.
template <>
std::string PythonEngine::readAnswer<std::string>(const bp::object& answer) {
    std::string text;
    if (!PyUnicode_Check(answer.ptr()) || !fromPyText(answer, text)) {
        raiseWrongAnswer();
    }
    return text;
}

// The check has to precede the construction, because bp::list built from an object works like
// Python's list(): the string "ab" would silently become ["a", "b"]. A tuple is refused too. The
// result is a new list sharing its elements with the script's one, so appending to it leaves the
// script's list unchanged.
template <>
bp::list PythonEngine::readAnswer<bp::list>(const bp::object& answer) {
    if (!PyList_Check(answer.ptr())) {
        raiseWrongAnswer();
    }
    return bp::list(answer);
}

// Hands the answer over without a type check, None included, so callers that ask for bp::object
// must examine what they get.
template <>
bp::object PythonEngine::readAnswer<bp::object>(const bp::object& answer) {
    return answer;
}

// Takes the twin itself rather than a Player, so the caller does the null check and the
// getPyObject call. The decoded values travel as the single argument params and are not spread
// over several script parameters.
bp::object PythonEngine::invokeTextProtocol(const bp::object& player, const char* protocolName,
                                            const bp::object& params) {
    return call(SS_Engine, "invokeTextProtocol", bp::object(), player, toPyText(protocolName),
                params);
}

// Dungeons, tasks and chapter rewards

Engine::Int32 PythonEngine::getDungeonStar(Player* player, Engine::Int32 dungeonID) {
    // The third argument of call has the type of the answer. Int32 calls also name that type
    // explicitly, so it does not depend on what the literal 0 deduces to; everything after the
    // third argument goes to the script method in the order written.
    return call<Engine::Int32>(SS_MainTask, "getDungeonStar", 0, twinOf(player), dungeonID);
}

Engine::Int32 PythonEngine::getDungeonCount(Player* player, Engine::Int32 dungeonID) {
    return call<Engine::Int32>(SS_MainTask, "getDungeonCount", 0, twinOf(player), dungeonID);
}

Engine::Int32 PythonEngine::getDungeonPPH(Player* player, Engine::Int32 dungeonID) {
    return call<Engine::Int32>(SS_MainTask, "getDungeonPPH", 0, twinOf(player), dungeonID);
}

void PythonEngine::setDungeonPPH(Player* player, Engine::Int32 dungeonID, Engine::Int32 hit) {
    // The result is dropped. Passing false makes bool the answer type, the one whose reader
    // accepts a None from a script method without a return statement; the other void calls here
    // follow the same pattern.
    call(SS_MainTask, "setDungeonPPH", false, twinOf(player), dungeonID, hit);
}

bool PythonEngine::isLockDungeon(Player* player, Engine::Int32 dungeonID) {
    return call(SS_MainTask, "isLockDungeon", false, twinOf(player), dungeonID);
}

Engine::Int32 PythonEngine::getDungeonReset(Player* player, Engine::Int32 dungeonID) {
    return call<Engine::Int32>(SS_MainTask, "getDungeonReset", 0, twinOf(player), dungeonID);
}

bool PythonEngine::resetDungeon(Player* player, Engine::Int32 id) {
    return call(SS_MainTask, "resetDungeon", false, twinOf(player), id);
}

// An empty bp::list as third argument makes list the answer type, so the script has to return a
// real list; a tuple or a generator does not qualify.
bp::list PythonEngine::buildDungeonList(Player* player, Engine::Int32 battleID) {
    return call(SS_MainTask, "buildDungeonList", bp::list(), twinOf(player), battleID);
}

bp::list PythonEngine::buildBossDungeonList() {
    return call(SS_MainTask, "buildBossDungeonList", bp::list());
}

bp::list PythonEngine::getBattleRewardOver(Player* player, Engine::Int32 battleID) {
    return call(SS_MainTask, "getBattleRewardOver", bp::list(), twinOf(player), battleID);
}

Engine::Int32 PythonEngine::getBattleReward(Player* player, Engine::Int32 battleID,
                                            Engine::Int32 degree, Engine::Int32 stage) {
    // The three integers are positional for the script: battleID, then degree, then stage. Since
    // they share one type, swapping two of them would compile without complaint.
    return call<Engine::Int32>(SS_MainTask, "getBattleReward", 0, twinOf(player), battleID, degree,
                               stage);
}

// With std::string as the answer type, a script that has nothing to say must return an empty str;
// None is a wrong type for the string reader.
std::string PythonEngine::getLostLootDesc() {
    return call(SS_MainTask, "getLostLootDesc", std::string());
}

bp::list PythonEngine::buildTaskList(Player* player) {
    return call(SS_MainTask, "buildTaskList", bp::list(), twinOf(player));
}

bool PythonEngine::completeTask(Player* player, Engine::Int32 taskID) {
    return call(SS_MainTask, "completeTask", false, twinOf(player), taskID);
}

// No player is passed, so the script can work from the reward id and the extra list alone, unlike
// initCardReward, which hands over the player's twin as well.
bp::list PythonEngine::calCommonReward(Engine::Int32 commonRewardID, const bp::list& extra) {
    return call(SS_CommReward, "calReward", bp::list(), commonRewardID, extra);
}

bp::list PythonEngine::initCardReward(Player* player, Engine::Int32 commonRewardID) {
    return call(SS_Dungeoncard, "initCardReward", bp::list(), twinOf(player), commonRewardID);
}

bp::list PythonEngine::getAtlasLoot(Engine::Int32 id) {
    return call(SS_CommReward, "getAtlasLoot", bp::list(), id);
}

bp::list PythonEngine::getLootItem(Engine::Int32 id) {
    return call(SS_CommReward, "getLootItem", bp::list(), id);
}

// The third argument is 1 here and in getDoubleSpar, whereas the other Int32 calls pass 0; keep
// that difference when one of these calls is copied or changed.
Engine::Int32 PythonEngine::getDungeonMultInfo(Engine::Int32 dungeonId) {
    // The scripts spell the method this way.
    return call<Engine::Int32>(SS_MultReward, "getDungeonMuit", 1, dungeonId);
}

// Special modes and their buy counters

Engine::Int32 PythonEngine::getMultiBossCount(Player* player) {
    return call<Engine::Int32>(SS_Multiboss, "getPvECount", 0, twinOf(player));
}

void PythonEngine::doPvE(Player* player) { call(SS_Multiboss, "doPvE", false, twinOf(player)); }

bool PythonEngine::addPvE(Player* player) {
    return call(SS_Multiboss, "addPvE", false, twinOf(player));
}

Engine::Int32 PythonEngine::getProtectOrvelaCount(Player* player) {
    return call<Engine::Int32>(SS_ProtectOrvela, "getCount", 0, twinOf(player));
}

// The script method is called addPoint, as it is for addEighteen and addMoneyDungeon; the
// singleton id is what tells these calls apart.
bool PythonEngine::addProtectOrvela(Player* player) {
    return call(SS_ProtectOrvela, "addPoint", false, twinOf(player));
}

bool PythonEngine::addEighteen(Player* player) {
    return call(SS_Eighteen, "addPoint", false, twinOf(player));
}

bool PythonEngine::addMoneyDungeon(Player* player) {
    return call(SS_Moneydungeon, "addPoint", false, twinOf(player));
}

bool PythonEngine::decMoneyDungeon(Player* player) {
    return call(SS_Moneydungeon, "decPoint", false, twinOf(player));
}

bool PythonEngine::addWorshipPoint(Player* player) {
    return call(SS_Worship, "addWorshipPoint", false, twinOf(player));
}

void PythonEngine::onBuyGuildBattle(Player* player, Engine::Int32 buyNum) {
    call(SS_GuildScience, "onBuyGuildBattle", false, twinOf(player), buyNum);
}

// Achievements, titles, lottery and purchases

bp::list PythonEngine::getAchievementList(Player* player) {
    return call(SS_Achievement, "getAchievements", bp::list(), twinOf(player));
}

// The answer type is bp::object, so whatever the script returns reaches the caller untested, None
// included.
bp::object PythonEngine::chanting(Player* player, Engine::Int32 achiID) {
    return call(SS_Achievement, "chanting", bp::object(), twinOf(player), achiID);
}

Engine::Int32 PythonEngine::getCurTitle(Player* player) {
    return call<Engine::Int32>(SS_TitleSys, "getCurTitle", 0, twinOf(player));
}

bool PythonEngine::isFirstLottery(Player* player, Engine::Int32 type) {
    return call(SS_MainTask, "isFirstLottery", false, twinOf(player), type);
}

void PythonEngine::setFirstLottery(Player* player, Engine::Int32 type, bool isFirst) {
    call(SS_MainTask, "setFirstLottery", false, twinOf(player), type, isFirst);
}

// The arguments need a loop, so a lambda builds the whole tuple for callWith. Two items (2, 101,
// 5) and (3, 7, 1) become [[2, 101, 5], [3, 7, 1]] behind the player's twin, and an empty vector
// still makes the call with an empty list. The vector is captured by reference, so the lambda must
// not outlive this function.
void PythonEngine::sendItemHorseMsg(Player* player, const std::vector<Item::ItemBase>& horseItem) {
    callWith(SS_MainTask, "sendItemHorseMsg", false, [player, &horseItem] {
        bp::list items;
        for (const Item::ItemBase& item : horseItem) {
            bp::list entry;
            entry.append(static_cast<Engine::Int32>(item.mType));
            entry.append(item.mID);
            entry.append(item.mNum);
            items.append(entry);
        }
        return bp::make_tuple(twinOf(player), items);
    });
}

Engine::Int32 PythonEngine::getDoubleSpar() {
    return call<Engine::Int32>(SS_Doublespar, "getDoubleSpar", 1);
}

bool PythonEngine::isPlayerPurchased(Player* player) {
    return call(SS_MainTask, "isPlayerPurchased", false, twinOf(player));
}

// Guilds, friends and invitations

void PythonEngine::setJoinGuildCD(Player* player) {
    call(SS_MainTask, "setJoinGuildCD", false, twinOf(player));
}

// Answers a plain yes or no read by truth; a number returned by the script arrives as true unless
// it is 0, so no remaining time can be obtained through this call.
bool PythonEngine::getJoinGuildCD(Player* player) {
    return call(SS_MainTask, "getJoinGuildCD", false, twinOf(player));
}

Engine::Int32 PythonEngine::getBuildProgress(Guild* guild) {
    return call<Engine::Int32>(SS_MainTask, "getBuildProgress", 0, twinOf(guild));
}

void PythonEngine::setBuildProgress(Guild* guild, Engine::Int32 value) {
    call(SS_MainTask, "setBuildProgress", false, twinOf(guild), value);
}

void PythonEngine::resetBuildInfo(Guild* guild) {
    call(SS_MainTask, "resetBuildInfo", false, twinOf(guild));
}

Engine::Int32 PythonEngine::getBuildTimes(Guild* guild, const char* uuid, Engine::Int32 type) {
    return call<Engine::Int32>(SS_MainTask, "getBuildTimes", 0, twinOf(guild), toPyText(uuid),
                               type);
}

// Unlike setBuildProgress, it passes no new value: the script gets just the guild, the uuid and
// the type, and works out the count itself.
void PythonEngine::setBuildTimes(Guild* guild, const char* uuid, Engine::Int32 type) {
    call(SS_MainTask, "setBuildTimes", false, twinOf(guild), toPyText(uuid), type);
}

std::string PythonEngine::getGuildRefuseMailDesc(const char* guildName) {
    return call(SS_MainTask, "getGuildRefuseMailDesc", std::string(), toPyText(guildName));
}

std::string PythonEngine::getGuildRewardMailDesc(const char* guildName, Engine::Int32 rewardtype) {
    return call(SS_MainTask, "getGuildRewardMailDesc", std::string(), toPyText(guildName),
                rewardtype);
}

std::string PythonEngine::getGuildBattleTopOne() {
    return call(SS_GuildScience, "getGuildBattleTopOne", std::string());
}

bp::object PythonEngine::getFriendGiveData(Player* player) {
    return call(SS_Friendgive, "getFriendGiveData", bp::object(), twinOf(player));
}

void PythonEngine::notifyAddFriend(Player* player) {
    // A null player yields None together with an empty name, so getName is not reached through a
    // null pointer.
    call(SS_MainTask, "notifyAddFriend", false, twinOf(player),
         toPyText(player != nullptr ? player->getName() : ""));
}

void PythonEngine::setInvitationCount(Player* player, Engine::Int32 count, Engine::Int32 extra) {
    call(SS_Invitation, "setInvitationCount", false, twinOf(player), count, extra);
}

// Nothing is checked on this side: the caller already holds the outcome in valid and hands it with
// the code to the script's checkCodeCallback.
void PythonEngine::checkInvitationCode(Player* player, const char* code, Engine::Int32 valid) {
    call(SS_Invitation, "checkCodeCallback", false, twinOf(player), toPyText(code), valid);
}

void PythonEngine::editInvitation(const char* context, const char* linkurl, const char* name) {
    call(SS_Invitation, "editInvitation", false, toPyText(context), toPyText(linkurl),
         toPyText(name));
}

// Arena, notices and ranks

void PythonEngine::winArenaNo1(Player* player) {
    call(SS_MainTask, "winArenaNo1", false, twinOf(player));
}

// The trailing 0 is an argument for the script method, not part of the answer type; the false at
// the end of getLed and getBoard plays the same role.
bp::list PythonEngine::getArenaTop() { return call(SS_MainTask, "getArenaTop", bp::list(), 0); }

void PythonEngine::addArenaMaxRankReward(Player* player, Engine::Int32 up, Engine::Int32 upReward) {
    call(SS_MainTask, "addArenaMaxRankReward", false, twinOf(player), up, upReward);
}

// The script method takes one list, not four parameters: ("A", "B", 1, 3) arrives as the single
// argument ["A", "B", 1, 3]. The one-element tuple is what keeps the list whole, and the script
// depends on the order of the appends.
void PythonEngine::addArenaRecord(const std::string& playerName, const std::string& targetName,
                                  Engine::Int32 status, Engine::Int32 upRank) {
    callWith(SS_Arenascore, "addArenaRecord", false, [&] {
        bp::list record;
        record.append(toPyText(playerName));
        record.append(toPyText(targetName));
        record.append(status);
        record.append(upRank);
        return bp::make_tuple(record);
    });
}

bp::list PythonEngine::getArenaRecord(const std::string& playerName) {
    return call(SS_Arenascore, "getArenaRecord", bp::list(), toPyText(playerName));
}

void PythonEngine::sendArenaDanChange(Player* player, Engine::Int32 dan) {
    call(SS_Arenascore, "sendArenaDanChange", false, twinOf(player), dan);
}

void PythonEngine::addLed(const std::string& id, Engine::Int32 loop, Engine::Int32 bTime,
                          Engine::Int32 eTime, const std::string& msg) {
    // Sent as one positional list of id, loop, bTime, eTime and msg, so a new field belongs at the
    // end if the existing indexes are to keep their meaning.
    callWith(SS_Infocenter, "addNotice", false, [&] {
        bp::list notice;
        notice.append(toPyText(id));
        notice.append(loop);
        notice.append(bTime);
        notice.append(eTime);
        notice.append(toPyText(msg));
        return bp::make_tuple(notice);
    });
}

bp::list PythonEngine::getLed() { return call(SS_Infocenter, "getNotice", bp::list(), false); }

// The list does not follow the parameter order: stopTime comes last, after head and body, at index
// 6, while startTime is at index 3.
void PythonEngine::addBoard(const std::string& uuid, Engine::Int32 index, Engine::Int8 valid,
                            Engine::Int32 startTime, Engine::Int32 stopTime,
                            const std::string& head, const std::string& body) {
    callWith(SS_Infocenter, "addBoard", false, [&] {
        bp::list board;
        board.append(toPyText(uuid));
        board.append(index);
        // The cast makes valid a number for the scripts whatever character type Int8 stands for; a
        // plain char would be converted to a one-character string.
        board.append(static_cast<Engine::Int32>(valid));
        board.append(startTime);
        board.append(toPyText(head));
        board.append(toPyText(body));
        board.append(stopTime);
        return bp::make_tuple(board);
    });
}

bp::list PythonEngine::getBoard() { return call(SS_Infocenter, "getBoard", bp::list(), false); }

void PythonEngine::notifyTopRank(const std::string& respon) {
    call(SS_MainTask, "notifyTopRank", false, toPyText(respon));
}
