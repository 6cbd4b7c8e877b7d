#pragma once

#include <array>
#include <boost/python.hpp>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "PyProxy.h"

class Guild;
class Player;

// Registers the ten built-in script modules with the interpreter, in this order: MMain,
// MPlayer, MItem, MRole, MPet, MMap, MDungeon, MShop, MGuild, MGuildMember. Must run before
// the interpreter starts (PythonEngine::startInterpreter calls it).
void initModules();

// The server's one door to the game scripts: starts and stops the embedded interpreter, keeps
// the handles of the script singletons and carries the server's calls and events to them.
// Static members only.
//
// Locking rule (also written at the world's mPythonMutex): script code runs only while the
// running thread holds both the world's script mutex (mPythonMutex) and the interpreter's own
// lock (the GIL), taken in that order and given back in the opposite order. PythonEngine::Lock
// does both; a thread that already holds the mutex (start-up, shutdown) takes the GIL alone
// with PythonEngine::GIL. Between entries the GIL is free, so any thread may enter.
// Threads: every member but startInterpreter, stopInterpreter and isRunning needs the lock;
// those three run on the main thread with mPythonMutex held and the GIL free.
class PythonEngine {
public:
    // The script singletons, in the order initPyObjs imports their modules.
    enum ScriptSingleton {
        SS_Engine = 0,
        SS_MainTask,
        SS_Multiboss,
        SS_ProtectOrvela,
        SS_Eighteen,
        SS_CommReward,
        SS_Dungeoncard,
        SS_Achievement,
        SS_Mall,
        SS_Moneydungeon,
        SS_Worship,
        SS_Infocenter,
        SS_Arenascore,
        SS_Doublespar,
        SS_Friendgive,
        SS_TitleSys,
        SS_MultReward,
        SS_GuildScience,
        SS_Invitation,
        SS_Count
    };

    // The directory below the working directory that holds the game scripts.
    static const char* const kScriptRoot;

    PythonEngine() = delete;

    // Starts the interpreter (program name argv[0], no script arguments), registers the
    // built-in modules, puts every directory below scriptRoot (except those whose path
    // contains ".svn") in front of the module search path and imports the entry module
    // "init". False, with the reason logged and the interpreter finalised again, when any
    // of that fails; the interpreter can be started once per process only. Returns with the
    // GIL free.
    [[nodiscard]] static bool startInterpreter(int argc, char** argv, Engine::ConsoleLogger& logger,
                                               const char* scriptRoot = kScriptRoot);

    // Finalises a running interpreter (after clearPyObjs and after every twin was released)
    // and logs "Shutdown python engine."; does nothing when it is not running. Call it with
    // the GIL free.
    static void stopInterpreter(Engine::ConsoleLogger& logger);

    // True from the import of "init" until stopInterpreter.
    static bool isRunning();

    // Imports the nineteen singleton modules and keeps each module's "Instance". False, with
    // the module named in the log, when one cannot be imported or has no "Instance"; the
    // handles are then all None.
    [[nodiscard]] static bool initPyObjs();

    // Sets every singleton handle to None (before the interpreter is finalised).
    static void clearPyObjs();

    // The handle of a singleton (None before initPyObjs and after clearPyObjs).
    static boost::python::object getSingleton(ScriptSingleton which);

    // Hands an event (a PyMessages id) and two values to engine.invoke and returns its answer;
    // a script error is printed and gives None.
    static boost::python::object invoke(int message, const boost::python::object& param1,
                                        const boost::python::object& param2);

    // Calls method of a singleton with the arguments and reads the answer as R (see
    // readAnswer); a script error, or an answer that is not an R, is printed and gives
    // fallback. Texts should be passed through toPyText so that any bytes reach the scripts.
    template <typename R, typename... Args>
    static R call(ScriptSingleton which, const char* method, const R& fallback,
                  const Args&... args) {
        return callWith(which, method, fallback, [&args...] {
            return std::array<boost::python::object, sizeof...(Args)>{
                boost::python::object(args)...};
        });
    }

    // call with the arguments made by makeArgs (a callable answering them as a tuple or an
    // array of objects), inside the same error handling: a script error while the arguments
    // are built also gives fallback. Every typed operation below catches and reports here.
    template <typename R, typename MakeArgs>
    static R callWith(ScriptSingleton which, const char* method, const R& fallback,
                      const MakeArgs& makeArgs) {
        try {
            return readAnswer<R>(callSingleton(which, method, makeArgs()));
        } catch (const boost::python::error_already_set&) {
            Engine::reportScriptError(__FILE__, __LINE__);
            return fallback;
        }
    }

    // The kinds of answer: Int32 (a script int inside the 32-bit range), bool (the answer's
    // truth; None is false), std::string (a str, its UTF-8 bytes), list (a list), object (any
    // value as it is); any other R through the binding library's conversion. A value of
    // another kind raises a script error (boost::python::error_already_set).
    template <typename R>
    static R readAnswer(const boost::python::object& answer) {
        boost::python::extract<R> value(answer);
        if (!value.check()) {
            raiseWrongAnswer();
        }
        return value();
    }

    // ---- Typed calls into the singletons ----
    // One operation per script method: the arguments in the scripts' order, the answer read
    // as its kind, and on a script error (or an answer of another kind) the fallback named
    // after the arrow. A player or guild reaches the scripts as its twin (None for null);
    // texts go through toPyText. Operations without an answer read it as a truth value and
    // drop it.

    // engine: a decoded client text message, handed on as it came. -> None
    static boost::python::object invokeTextProtocol(const boost::python::object& player,
                                                    const char* protocolName,
                                                    const boost::python::object& params);

    // maintask: dungeons, tasks and chapter rewards.
    static Engine::Int32 getDungeonStar(Player* player, Engine::Int32 dungeonID);   // -> 0
    static Engine::Int32 getDungeonCount(Player* player, Engine::Int32 dungeonID);  // -> 0
    static Engine::Int32 getDungeonPPH(Player* player, Engine::Int32 dungeonID);    // -> 0
    static void setDungeonPPH(Player* player, Engine::Int32 dungeonID, Engine::Int32 hit);
    static bool isLockDungeon(Player* player, Engine::Int32 dungeonID);             // -> false
    static Engine::Int32 getDungeonReset(Player* player, Engine::Int32 dungeonID);  // -> 0
    static bool resetDungeon(Player* player, Engine::Int32 id);                     // -> false
    static boost::python::list buildDungeonList(Player* player, Engine::Int32 battleID);  // -> []
    static boost::python::list buildBossDungeonList();                                    // -> []
    static boost::python::list getBattleRewardOver(Player* player, Engine::Int32 battleID);  // []
    static Engine::Int32 getBattleReward(Player* player, Engine::Int32 battleID,
                                         Engine::Int32 degree, Engine::Int32 stage);  // -> 0
    static std::string getLostLootDesc();                                             // -> ""
    static boost::python::list buildTaskList(Player* player);                         // -> []
    static bool completeTask(Player* player, Engine::Int32 taskID);                   // -> false
    // commReward, dungeoncard, multrewards: reward rolls and loot views.
    static boost::python::list calCommonReward(Engine::Int32 commonRewardID,
                                               const boost::python::list& extra);  // -> []
    static boost::python::list initCardReward(Player* player, Engine::Int32 commonRewardID);  // []
    static boost::python::list getAtlasLoot(Engine::Int32 id);         // -> []
    static boost::python::list getLootItem(Engine::Int32 id);          // -> []
    static Engine::Int32 getDungeonMultInfo(Engine::Int32 dungeonId);  // -> 1

    // Special modes and their buy counters.
    static Engine::Int32 getMultiBossCount(Player* player);              // multiboss -> 0
    static void doPvE(Player* player);                                   // multiboss
    static bool addPvE(Player* player);                                  // multiboss -> false
    static Engine::Int32 getProtectOrvelaCount(Player* player);          // protectOrvela -> 0
    static bool addProtectOrvela(Player* player);                        // protectOrvela -> false
    static bool addEighteen(Player* player);                             // eighteen -> false
    static bool addMoneyDungeon(Player* player);                         // moneydungeon -> false
    static bool decMoneyDungeon(Player* player);                         // moneydungeon -> false
    static bool addWorshipPoint(Player* player);                         // worship -> false
    static void onBuyGuildBattle(Player* player, Engine::Int32 buyNum);  // guildscience

    // Achievements, titles, lottery and purchases.
    static boost::python::list getAchievementList(Player* player);  // achievement -> []
    static boost::python::object chanting(Player* player, Engine::Int32 achiID);  // -> None
    static Engine::Int32 getCurTitle(Player* player);                             // titlesys -> 0
    static bool isFirstLottery(Player* player, Engine::Int32 type);  // maintask -> false
    static void setFirstLottery(Player* player, Engine::Int32 type, bool isFirst);
    // maintask.sendItemHorseMsg(player, [[type, id, num], ...]) in the items' order.
    static void sendItemHorseMsg(Player* player, const std::vector<Item::ItemBase>& horseItem);
    static Engine::Int32 getDoubleSpar();           // doublespar -> 1
    static bool isPlayerPurchased(Player* player);  // maintask -> false

    // Guilds, friends and invitations (maintask unless named).
    static void setJoinGuildCD(Player* player);
    static bool getJoinGuildCD(Player* player);           // -> false
    static Engine::Int32 getBuildProgress(Guild* guild);  // -> 0
    static void setBuildProgress(Guild* guild, Engine::Int32 value);
    static void resetBuildInfo(Guild* guild);
    static Engine::Int32 getBuildTimes(Guild* guild, const char* uuid, Engine::Int32 type);  // 0
    static void setBuildTimes(Guild* guild, const char* uuid, Engine::Int32 type);
    static std::string getGuildRefuseMailDesc(const char* guildName);  // -> ""
    static std::string getGuildRewardMailDesc(const char* guildName,
                                              Engine::Int32 rewardtype);  // -> ""
    static std::string getGuildBattleTopOne();                            // guildscience -> ""
    static boost::python::object getFriendGiveData(Player* player);       // friendgive -> None
    // maintask.notifyAddFriend(player, the player's name).
    static void notifyAddFriend(Player* player);
    static void setInvitationCount(Player* player, Engine::Int32 count, Engine::Int32 extra);
    // invitation.checkCodeCallback(player, code, valid).
    static void checkInvitationCode(Player* player, const char* code, Engine::Int32 valid);
    static void editInvitation(const char* context, const char* linkurl, const char* name);

    // Arena, notices and ranks.
    // The daily arena reward: maintask.processArenaReward(L), L holding [name, rank, gold
    // money, money, item type, item id, item count] for each rank in ascending order whose
    // holder is no robot and that has a reward. The ladder answers getMaxRank(), getInfo(rank)
    // (an Arena::Info, or null) and getReward(rank) (mGoldMoney, mMoney, mItemType, mItemID,
    // mItemNum, or null); without a ladder nothing is called. A place that is not valid holds
    // nobody and is skipped.
    template <typename Ladder>
    static void processArenaReward(Ladder* arena);
    static void winArenaNo1(Player* player);
    static boost::python::list getArenaTop();  // maintask.getArenaTop(0) -> []
    static void addArenaMaxRankReward(Player* player, Engine::Int32 up, Engine::Int32 upReward);
    // arenascore.addArenaRecord([playerName, targetName, status, upRank]).
    static void addArenaRecord(const std::string& playerName, const std::string& targetName,
                               Engine::Int32 status, Engine::Int32 upRank);
    static boost::python::list getArenaRecord(const std::string& playerName);  // -> []
    static void sendArenaDanChange(Player* player, Engine::Int32 dan);
    // infocenter.addNotice([id, loop, bTime, eTime, msg]).
    static void addLed(const std::string& id, Engine::Int32 loop, Engine::Int32 bTime,
                       Engine::Int32 eTime, const std::string& msg);
    static boost::python::list getLed();  // infocenter.getNotice(False) -> []
    // infocenter.addBoard([uuid, index, valid, startTime, head, body, stopTime]): the stop
    // time comes last.
    static void addBoard(const std::string& uuid, Engine::Int32 index, Engine::Int8 valid,
                         Engine::Int32 startTime, Engine::Int32 stopTime, const std::string& head,
                         const std::string& body);
    static boost::python::list getBoard();  // infocenter.getBoard(False) -> []
    static void notifyTopRank(const std::string& respon);

    // Fixed answers: the first-login animation is never tracked.
    static bool isInitAnimationShowed(Player* player) {
        (void)player;
        return true;
    }
    static void setInitAnimationShowed(Player* player, bool isShowed) {
        (void)player;
        (void)isShowed;
    }
    // ---- end of the typed calls ----

    // Character buffs: the scripts fill the player's guild-science map
    // (guildscience.getGuildSciNormalBuff) and title maps (titlesys.callTitleBuff) through
    // the player's twin. A script error is printed and ignored; nothing happens while no
    // interpreter runs or for a null player.
    static void callGuildScienceBuff(Player* player);
    static void callTitleBuff(Player* player);

    // Moves every object the interpreter tracks now (modules, tables, the twins of what
    // start-up loaded) out of reach of its cycle collector, so that the collections during
    // play scan only what play made; objects still go when their last reference does. For
    // the end of start-up. Nothing happens while no interpreter runs.
    static void freezeStartupObjects();

    // While held, the cycle collector collects only its youngest generation (a pass over the
    // older ones costs several ms once a crowd's objects are there); on release its thresholds
    // are what they were and its next collection takes up the older generations. A hold never
    // lasts more than kMaxHeldCalls calls in a row: then it is released for as many calls, in
    // which the collector keeps its own pace whatever is asked. For the end of a frame: held
    // while logins wait or were served. Nothing happens while no interpreter runs.
    static void holdOlderCollections(bool hold);
    static constexpr Engine::Int32 kMaxHeldCalls = 500;

    // Takes the world's script mutex and then the GIL (when the interpreter runs); gives them
    // back in the opposite order.
    class Lock {
    public:
        explicit Lock(Engine::Mutex& pythonMutex);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        Engine::Mutex& mMutex;
        bool mHasGIL;
        PyGILState_STATE mState;
    };

    // Takes the GIL alone, for a thread that already holds the world's script mutex; does
    // nothing when the interpreter is not running.
    class GIL {
    public:
        GIL();
        ~GIL();
        GIL(const GIL&) = delete;
        GIL& operator=(const GIL&) = delete;

    private:
        bool mHeld;
        PyGILState_STATE mState;
    };

    // lockPythonEngine / unlockPythonEngine for code that cannot use a scope (GM handlers):
    // the same as a Lock's construction and destruction. Pairs must not nest.
    static void lock(Engine::Mutex& pythonMutex);
    static void unlock(Engine::Mutex& pythonMutex);

private:
    // Sets a TypeError for an answer of the wrong kind and throws it.
    [[noreturn]] static void raiseWrongAnswer();
    // Calls method of values[0] with the other count - 1 values, looked up and called in one
    // step with the arguments in place (no bound method and no argument tuple are made); a
    // script error is raised as boost::python::error_already_set.
    static boost::python::object callMethod(const char* method, const boost::python::object* values,
                                            size_t count);
    // callMethod on a singleton with the arguments given.
    template <size_t N>
    static boost::python::object callSingleton(ScriptSingleton which, const char* method,
                                               const std::array<boost::python::object, N>& args) {
        boost::python::object values[N + 1];
        values[0] = getSingleton(which);
        for (size_t i = 0; i < N; ++i) values[i + 1] = args[i];
        return callMethod(method, values, N + 1);
    }
    static boost::python::object callSingleton(ScriptSingleton which, const char* method,
                                               const boost::python::tuple& args);
};

template <>
Engine::Int32 PythonEngine::readAnswer<Engine::Int32>(const boost::python::object& answer);
template <>
bool PythonEngine::readAnswer<bool>(const boost::python::object& answer);
template <>
std::string PythonEngine::readAnswer<std::string>(const boost::python::object& answer);
template <>
boost::python::list PythonEngine::readAnswer<boost::python::list>(
    const boost::python::object& answer);
template <>
boost::python::object PythonEngine::readAnswer<boost::python::object>(
    const boost::python::object& answer);

template <typename Ladder>
void PythonEngine::processArenaReward(Ladder* arena) {
    if (arena == nullptr) {
        return;
    }
    callWith(SS_MainTask, "processArenaReward", false, [arena] {
        boost::python::list ranks;
        const Engine::Int32 maxRank = arena->getMaxRank();
        for (Engine::Int32 rank = 0; rank < maxRank; ++rank) {
            const auto* info = arena->getInfo(rank);
            const auto* reward = arena->getReward(rank);
            if (info == nullptr || reward == nullptr || !info->mValid || info->mIsRobot) {
                continue;
            }
            boost::python::list entry;
            entry.append(toPyText(info->mName));
            entry.append(info->mRank);
            entry.append(reward->mGoldMoney);
            entry.append(reward->mMoney);
            entry.append(static_cast<Engine::Int32>(reward->mItemType));
            entry.append(reward->mItemID);
            entry.append(reward->mItemNum);
            ranks.append(entry);
        }
        return boost::python::make_tuple(ranks);
    });
}
