/*
 * Exercises typed operations of PythonEngine, which call a method on a script singleton and turn
 * its answer into a C++ value, or give a fallback when that goes wrong. The sample's Instance
 * objects act as recorders: a test fills answers, names raising methods in failing, runs the
 * operation, then reads calls or lastCall. A table takes operations through a good answer, a
 * raising script and an answer of the wrong kind; further tests cover conversion limits, missing
 * singletons, method names, the bounded record and the arena reward list. A singleton keeps its
 * state between operations, so leftovers must be cleared between steps.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Projects/Worldhost/Scenes/Arena.h"
#include "Projects/Worldhost/Script/GuildProxy.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

// These overloads turn the different kinds of answer back into script objects, so that one table
// can hold operations with different return types.
bp::object value(Engine::Int32 answer) { return bp::object(answer); }
// Without this overload a bool would be promoted to the integer one, come out as a Python int and
// fail the comparison with True or False.
bp::object value(bool answer) { return bp::object(answer); }
bp::object value(const std::string& answer) { return toPyText(answer); }
bp::object value(const bp::object& answer) { return answer; }

// One typed operation: what it calls, with which arguments, and what it reads back.
struct Case {
    const char* mModule;
    const char* mMethod;
    std::function<bp::object()> mRun;  // the operation; its answer as a script value
    const char* mArgs;                 // the arguments the script must receive
    const char* mAnswer;               // a value the script answers (null: nothing is read)
    const char* mWrongKind;            // an answer of another kind (null: every value fits)
    const char* mFallback;             // the operation's answer on a script error
};

class CallTest : public ScriptFixture {
protected:
    void SetUp() override {
        startSample();
        mPlayer = mPlayers->getPlayer(mPlayers->addBlankPlayer(1, "uuid-1", "account-1", "Alice"));
        ASSERT_NE(mPlayer, nullptr);
        ASSERT_TRUE(mGuild.tryCreatePyObject("guild", "Guild"));
        // The argument texts in the case table use the names p and g, so both must be bound before
        // any of them is evaluated.
        bind("p", mPlayer->getPyObject());
        bind("g", mGuild.getPyObject());
    }
    void TearDown() override {
        // mGuild is a member and outlives TearDown, so its script object is released by hand,
        // before the base fixture takes its own parts down.
        mGuild.destroyPyObject();
        ScriptFixture::TearDown();
    }

    bp::object singleton(const char* module) { return bp::import(module).attr("Instance"); }
    // The operation's answer while the sample is made to raise; checks the location line.
    bp::object runFailing(const Case& c) {
        // Both streams are captured, because a raising script writes to both: stdout gets the
        // location line checked below. Each capture must be ended before the next one on that
        // stream starts, so stderr is fetched although its text is not used.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bp::object answer = c.mRun();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("PythonEngine.h_"), std::string::npos) << out;
        // An error left pending would surface in some later, unrelated Python call, so the
        // operation must have cleared it.
        EXPECT_EQ(PyErr_Occurred(), nullptr);
        (void)err;
        return answer;
    }
    // Compares the Python representations and not the values, since Python holds True equal to 1
    // and 1 equal to 1.0; their texts differ, so a wrong type shows up.
    bool same(const bp::object& a, const bp::object& b) {
        return bp::extract<std::string>(bp::str(a.attr("__repr__")()))() ==
               bp::extract<std::string>(bp::str(b.attr("__repr__")()))();
    }

    Player* mPlayer = nullptr;
    Guild mGuild;
};

TEST_F(CallTest, EveryOperationReachesItsMethodAndFallsBack) {
    Player* p = mPlayer;
    Guild* g = &mGuild;
    // Each item reaches the script as a list of type, id and count; the row for sendItemHorseMsg
    // expects the weapon type as 1 and the material type as 5.
    const std::vector<Item::ItemBase> horse = {{Item::IMT_Weapon, 10000001, 3},
                                               {Item::IMT_Material, 50000002, 1}};
    bp::list extra;
    extra.append(1);
    extra.append(2);
    using PE = PythonEngine;
    // The lambdas capture by reference, so p, g, horse and extra must outlive the table. Within a
    // row the arguments, the answer, the wrong kind and the fallback are Python expressions,
    // evaluated only when the loop reaches them.
    const Case cases[] = {
        {"maintask", "getDungeonStar", [&] { return value(PE::getDungeonStar(p, 12)); }, "(p, 12)",
         "3", "'3'", "0"},
        {"maintask", "getDungeonCount", [&] { return value(PE::getDungeonCount(p, 12)); },
         "(p, 12)", "4", "2**31", "0"},
        {"maintask", "getDungeonPPH", [&] { return value(PE::getDungeonPPH(p, 12)); }, "(p, 12)",
         "-2**31", "1.5", "0"},
        {"maintask", "setDungeonPPH",
         [&] {
             // An operation without a result hands back an empty object, which is None in Python,
             // so its fallback comparison works like that of the others.
             PE::setDungeonPPH(p, 12, 5);
             return bp::object();
         },
         "(p, 12, 5)", nullptr, nullptr, "None"},
        {"maintask", "isLockDungeon", [&] { return value(PE::isLockDungeon(p, 12)); }, "(p, 12)",
         "True", nullptr, "False"},
        {"maintask", "getDungeonReset", [&] { return value(PE::getDungeonReset(p, 12)); },
         "(p, 12)", "2", "None", "0"},
        {"maintask", "resetDungeon", [&] { return value(PE::resetDungeon(p, 7)); }, "(p, 7)",
         "True", nullptr, "False"},
        {"maintask", "buildDungeonList", [&] { return value(PE::buildDungeonList(p, 2)); },
         "(p, 2)", "[[1, 0, 3, 0]]", "(1,)", "[]"},
        {"maintask", "buildBossDungeonList", [&] { return value(PE::buildBossDungeonList()); },
         "()", "[5]", "None", "[]"},
        {"maintask", "getBattleRewardOver", [&] { return value(PE::getBattleRewardOver(p, 2)); },
         "(p, 2)", "[1]", "{}", "[]"},
        {"maintask", "getBattleReward", [&] { return value(PE::getBattleReward(p, 2, 1, 3)); },
         "(p, 2, 1, 3)", "1", "'1'", "0"},
        {"maintask", "getLostLootDesc", [&] { return value(PE::getLostLootDesc()); }, "()",
         "'Your bag was full.'", "b'bytes'", "''"},
        {"maintask", "buildTaskList", [&] { return value(PE::buildTaskList(p)); }, "(p,)",
         "[[1, 2]]", "'tasks'", "[]"},
        {"maintask", "completeTask", [&] { return value(PE::completeTask(p, 9)); }, "(p, 9)", "1",
         nullptr, "False"},
        {"commReward", "calReward", [&] { return value(PE::calCommonReward(9, extra)); },
         "(9, [1, 2])", "[[1, 10000001, 2]]", "None", "[]"},
        {"dungeoncard", "initCardReward", [&] { return value(PE::initCardReward(p, 9)); }, "(p, 9)",
         "[1]", "1", "[]"},
        {"commReward", "getAtlasLoot", [&] { return value(PE::getAtlasLoot(4)); }, "(4,)", "[2]",
         "None", "[]"},
        {"commReward", "getLootItem", [&] { return value(PE::getLootItem(4)); }, "(4,)", "[3]",
         "None", "[]"},
        {"multrewards", "getDungeonMuit", [&] { return value(PE::getDungeonMultInfo(12)); },
         "(12,)", "3", "None", "1"},
        {"multiboss", "getPvECount", [&] { return value(PE::getMultiBossCount(p)); }, "(p,)", "2",
         "None", "0"},
        {"multiboss", "doPvE",
         [&] {
             PE::doPvE(p);
             return bp::object();
         },
         "(p,)", nullptr, nullptr, "None"},
        {"multiboss", "addPvE", [&] { return value(PE::addPvE(p)); }, "(p,)", "True", nullptr,
         "False"},
        {"protectOrvela", "getCount", [&] { return value(PE::getProtectOrvelaCount(p)); }, "(p,)",
         "6", "None", "0"},
        {"protectOrvela", "addPoint", [&] { return value(PE::addProtectOrvela(p)); }, "(p,)",
         "True", nullptr, "False"},
        {"eighteen", "addPoint", [&] { return value(PE::addEighteen(p)); }, "(p,)", "True", nullptr,
         "False"},
        {"moneydungeon", "addPoint", [&] { return value(PE::addMoneyDungeon(p)); }, "(p,)", "True",
         nullptr, "False"},
        {"moneydungeon", "decPoint", [&] { return value(PE::decMoneyDungeon(p)); }, "(p,)", "True",
         nullptr, "False"},
        {"worship", "addWorshipPoint", [&] { return value(PE::addWorshipPoint(p)); }, "(p,)",
         "True", nullptr, "False"},
        {"guildscience", "onBuyGuildBattle",
         [&] {
             PE::onBuyGuildBattle(p, 2);
             return bp::object();
         },
         "(p, 2)", nullptr, nullptr, "None"},
        {"achievement", "getAchievements", [&] { return value(PE::getAchievementList(p)); }, "(p,)",
         "[[1, 1]]", "None", "[]"},
        {"achievement", "chanting", [&] { return value(PE::chanting(p, 3)); }, "(p, 3)",
         "{'ok': 1}", nullptr, "None"},
        {"titlesys", "getCurTitle", [&] { return value(PE::getCurTitle(p)); }, "(p,)", "8", "None",
         "0"},
        {"maintask", "isFirstLottery", [&] { return value(PE::isFirstLottery(p, 1)); }, "(p, 1)",
         "True", nullptr, "False"},
        {"maintask", "setFirstLottery",
         [&] {
             PE::setFirstLottery(p, 1, true);
             return bp::object();
         },
         "(p, 1, True)", nullptr, nullptr, "None"},
        {"maintask", "sendItemHorseMsg",
         [&] {
             PE::sendItemHorseMsg(p, horse);
             return bp::object();
         },
         "(p, [[1, 10000001, 3], [5, 50000002, 1]])", nullptr, nullptr, "None"},
        {"doublespar", "getDoubleSpar", [&] { return value(PE::getDoubleSpar()); }, "()", "2",
         "'2'", "1"},
        {"maintask", "isPlayerPurchased", [&] { return value(PE::isPlayerPurchased(p)); }, "(p,)",
         "True", nullptr, "False"},
        {"maintask", "setJoinGuildCD",
         [&] {
             PE::setJoinGuildCD(p);
             return bp::object();
         },
         "(p,)", nullptr, nullptr, "None"},
        {"maintask", "getJoinGuildCD", [&] { return value(PE::getJoinGuildCD(p)); }, "(p,)", "True",
         nullptr, "False"},
        {"maintask", "getBuildProgress", [&] { return value(PE::getBuildProgress(g)); }, "(g,)",
         "40", "None", "0"},
        {"maintask", "setBuildProgress",
         [&] {
             PE::setBuildProgress(g, 41);
             return bp::object();
         },
         "(g, 41)", nullptr, nullptr, "None"},
        {"maintask", "resetBuildInfo",
         [&] {
             PE::resetBuildInfo(g);
             return bp::object();
         },
         "(g,)", nullptr, nullptr, "None"},
        {"maintask", "getBuildTimes", [&] { return value(PE::getBuildTimes(g, "uuid-1", 2)); },
         "(g, 'uuid-1', 2)", "1", "None", "0"},
        {"maintask", "setBuildTimes",
         [&] {
             PE::setBuildTimes(g, "uuid-1", 2);
             return bp::object();
         },
         "(g, 'uuid-1', 2)", nullptr, nullptr, "None"},
        {"maintask", "getGuildRefuseMailDesc",
         [&] { return value(PE::getGuildRefuseMailDesc("Wolves")); }, "('Wolves',)", "'refused'",
         "None", "''"},
        {"maintask", "getGuildRewardMailDesc",
         [&] { return value(PE::getGuildRewardMailDesc("Wolves", 2)); }, "('Wolves', 2)",
         "'reward'", "3", "''"},
        {"guildscience", "getGuildBattleTopOne", [&] { return value(PE::getGuildBattleTopOne()); },
         "()", "'Wolves'", "None", "''"},
        {"friendgive", "getFriendGiveData", [&] { return value(PE::getFriendGiveData(p)); }, "(p,)",
         "(1, 2)", nullptr, "None"},
        {"maintask", "notifyAddFriend",
         [&] {
             // Only the player is passed in; the script's second argument, 'Alice', is the
             // player's own name.
             PE::notifyAddFriend(p);
             return bp::object();
         },
         "(p, 'Alice')", nullptr, nullptr, "None"},
        {"invitation", "setInvitationCount",
         [&] {
             PE::setInvitationCount(p, 3, 4);
             return bp::object();
         },
         "(p, 3, 4)", nullptr, nullptr, "None"},
        {"invitation", "checkCodeCallback",
         [&] {
             PE::checkInvitationCode(p, "CODE", 1);
             return bp::object();
         },
         "(p, 'CODE', 1)", nullptr, nullptr, "None"},
        {"invitation", "editInvitation",
         [&] {
             PE::editInvitation("ctx", "http://x", "Bob");
             return bp::object();
         },
         "('ctx', 'http://x', 'Bob')", nullptr, nullptr, "None"},
        {"maintask", "winArenaNo1",
         [&] {
             PE::winArenaNo1(p);
             return bp::object();
         },
         "(p,)", nullptr, nullptr, "None"},
        {"maintask", "getArenaTop", [&] { return value(PE::getArenaTop()); }, "(0,)",
         "[['Alice', 0]]", "None", "[]"},
        {"maintask", "addArenaMaxRankReward",
         [&] {
             PE::addArenaMaxRankReward(p, 5, 60);
             return bp::object();
         },
         "(p, 5, 60)", nullptr, nullptr, "None"},
        {"arenascore", "addArenaRecord",
         [&] {
             // The four values travel as one list, so the script method is called with a single
             // argument.
             PE::addArenaRecord("Alice", "Bob", 1, 3);
             return bp::object();
         },
         "(['Alice', 'Bob', 1, 3],)", nullptr, nullptr, "None"},
        {"arenascore", "getArenaRecord", [&] { return value(PE::getArenaRecord("Alice")); },
         "('Alice',)", "[['Bob', 1]]", "None", "[]"},
        {"arenascore", "sendArenaDanChange",
         [&] {
             PE::sendArenaDanChange(p, 200);
             return bp::object();
         },
         "(p, 200)", nullptr, nullptr, "None"},
        {"infocenter", "addNotice",
         [&] {
             PE::addLed("n1", 2, 100, 200, "hello");
             return bp::object();
         },
         "(['n1', 2, 100, 200, 'hello'],)", nullptr, nullptr, "None"},
        {"infocenter", "getNotice", [&] { return value(PE::getLed()); }, "(False,)", "[['n1']]",
         "None", "[]"},
        {"infocenter", "addBoard",
         [&] {
             // The order changes on the way: 200 is the fifth argument here but the last element
             // of the list the script gets, after both texts.
             PE::addBoard("b1", 3, 1, 100, 200, "head", "body");
             return bp::object();
         },
         "(['b1', 3, 1, 100, 'head', 'body', 200],)", nullptr, nullptr, "None"},
        {"infocenter", "getBoard", [&] { return value(PE::getBoard()); }, "(False,)", "[['b1']]",
         "None", "[]"},
        {"maintask", "notifyTopRank",
         [&] {
             PE::notifyTopRank("{\"top\": 1}");
             return bp::object();
         },
         "('{\"top\": 1}',)", nullptr, nullptr, "None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mModule) + "." + c.mMethod);
        bp::object instance = singleton(c.mModule);
        // Several rows share one singleton, so calls, raising methods and answers of the previous
        // row are wiped first; otherwise the count of one call below would fail.
        instance.attr("clear")();
        instance.attr("failing") = bp::eval("set()");
        instance.attr("answers") = bp::dict();
        if (c.mAnswer != nullptr) instance.attr("answers")[c.mMethod] = eval(c.mAnswer);

        bp::object answer = c.mRun();
        ASSERT_EQ(bp::len(instance.attr("calls")), 1);
        bp::object expected = bp::make_tuple(toPyText(c.mMethod)) + bp::tuple(eval(c.mArgs));
        EXPECT_TRUE(same(instance.attr("lastCall")(), expected))
            << bp::extract<std::string>(bp::str(instance.attr("lastCall")()))();
        // For example completeTask is answered with 1 and read as True, while getDungeonStar's 3
        // must come back as 3. Rows without an answer have nothing to read.
        if (c.mAnswer != nullptr) {
            // A bool reads the answer's truth; everything else reads it back unchanged.
            bp::object read =
                PyBool_Check(answer.ptr()) ? bp::object(bool(eval(c.mAnswer))) : eval(c.mAnswer);
            EXPECT_TRUE(same(answer, read)) << bp::extract<std::string>(bp::str(answer))();
        }

        // The good answer stays in place while the method raises, so getting the fallback shows
        // that the error decided and not a missing answer.
        instance.attr("failing").attr("add")(c.mMethod);
        EXPECT_TRUE(same(runFailing(c), eval(c.mFallback)));
        // The method must stop raising before the next step, or the wrong answer would not reach
        // the conversion and the test would pass for another reason.
        instance.attr("failing") = bp::eval("set()");
        // Rows that read a bool or hand back any object have no wrong kind. Otherwise the answer
        // is refused whole: for getDungeonCount 2**31 is one above the largest 32-bit value and
        // gives 0, not a wrapped number.
        if (c.mWrongKind != nullptr) {
            instance.attr("answers")[c.mMethod] = eval(c.mWrongKind);
            EXPECT_TRUE(same(runFailing(c), eval(c.mFallback)));
        }
    }
}

TEST_F(CallTest, ResultKindsFollowTheirRules) {
    bp::object maintask = singleton("maintask");
    struct IntCase {
        const char* mAnswer;
        // The lowest value is written as -2147483647 - 1 in the table because 2147483648 does not
        // fit an int before the minus sign is applied.
        Engine::Int32 mRead;
    };
    // Inside the 32-bit range an int is read as it is; outside it, or not an int, is a
    // script error that gives the fallback.
    const IntCase ints[] = {{"2**31 - 1", 2147483647},
                            {"-2**31", -2147483647 - 1},
                            {"2**31", 0},
                            {"-2**31 - 1", 0},
                            {"2**64", 0},
                            {"7.0", 0},
                            {"'7'", 0}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.mAnswer);
        maintask.attr("answers")["getDungeonStar"] = eval(c.mAnswer);
        // Refused answers print a location line; the capture keeps it out of the test output and
        // has to be ended within the turn, since a second one cannot start while it runs.
        testing::internal::CaptureStdout();
        EXPECT_EQ(PythonEngine::getDungeonStar(mPlayer, 1), c.mRead);
        testing::internal::GetCapturedStdout();
    }
    struct BoolCase {
        const char* mAnswer;
        bool mRead;
    };
    // A bool is the answer's truth, None included.
    const BoolCase bools[] = {{"None", false}, {"0", false},  {"[]", false}, {"''", false},
                              {"[0]", true},   {"'x'", true}, {"2", true}};
    // The rules are Python's own: [0] is true because the list is not empty, whatever it holds,
    // and None is simply false, not an error.
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.mAnswer);
        maintask.attr("answers")["isLockDungeon"] = eval(c.mAnswer);
        EXPECT_EQ(PythonEngine::isLockDungeon(mPlayer, 1), c.mRead);
    }
    // A truth that cannot be taken is a script error.
    run("class NoTruth(object):\n"
        "    def __bool__(self):\n"
        "        raise ValueError('no truth')\n");
    // Creating the object works; only asking for its truth raises. The operation then answers
    // false, and the text of the Python error is looked for on stderr.
    maintask.attr("answers")["isLockDungeon"] = eval("NoTruth()");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PythonEngine::isLockDungeon(mPlayer, 1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no truth"), std::string::npos);
    testing::internal::GetCapturedStdout();

    // A list subclass is a list; a text keeps bytes that are not UTF-8.
    run("class Rows(list):\n    pass\n");
    maintask.attr("answers")["buildTaskList"] = eval("Rows([1])");
    EXPECT_EQ(bp::len(PythonEngine::buildTaskList(mPlayer)), 1);
    // The byte 0xff cannot occur in UTF-8, so a strict decoding would fail; the text has to
    // survive the way into Python and back byte for byte.
    maintask.attr("answers")["getLostLootDesc"] = toPyText(std::string("bag \xff full"));
    EXPECT_EQ(PythonEngine::getLostLootDesc(), std::string("bag \xff full"));
}

// With the singletons gone these operations give their own fallbacks, which differ: 1 for the two
// integers, an empty text, None for an object. The location line is printed here too.
// isInitAnimationShowed answers true, unlike the bool operations in the case table, which fall
// back to false.
TEST_F(CallTest, AMissingSingletonGivesTheFallback) {
    PythonEngine::clearPyObjs();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(PythonEngine::getDoubleSpar(), 1);
    EXPECT_EQ(PythonEngine::getDungeonMultInfo(3), 1);
    EXPECT_EQ(PythonEngine::getLostLootDesc(), "");
    EXPECT_TRUE(PythonEngine::chanting(mPlayer, 1).is_none());
    testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("PythonEngine.h_"), std::string::npos);
    EXPECT_TRUE(PythonEngine::isInitAnimationShowed(mPlayer));
}

// A method named by a text that changes in place between calls reaches the method it names
// each time.
TEST_F(CallTest, AMethodNameAtAReusedAddressIsReadAgain) {
    // The lambda is set on the instance, not on its class, so Python passes no self and the player
    // is its only argument.
    run("import titlesys\n"
        "titlesys.Instance.answers['getCurTitle'] = 7\n"
        "titlesys.Instance.getOneTitle = lambda player: 8\n");
    char name[] = "getCurTitle";
    EXPECT_EQ(PythonEngine::call<Engine::Int32>(PythonEngine::SS_TitleSys, name, 0,
                                                mPlayer->getPyObject()),
              7);
    // The address stays the same and only the text changes; a lookup remembered by pointer alone
    // would call getCurTitle again and give 7.
    std::snprintf(name, sizeof(name), "getOneTitle");
    EXPECT_EQ(PythonEngine::call<Engine::Int32>(PythonEngine::SS_TitleSys, name, 0,
                                                mPlayer->getPyObject()),
              8);
}

// The sample's record of calls keeps only the newest ones: a world up for days asks for titles
// thousands of times a minute, and every entry holds a player's twin.
TEST_F(CallTest, TheRecordOfCallsKeepsTheNewest) {
    bp::object titles = singleton("titlesys");
    titles.attr("clear")();
    const int kept = bp::extract<int>(bp::import("recorder").attr("KEPT_CALLS"));
    // Makes one call more than the limit, because the trimming shows only when the limit is
    // passed. With a limit of 10, eleven calls would leave 5, the newest among them.
    for (int i = 0; i <= kept; ++i) (void)PythonEngine::getCurTitle(mPlayer);
    const int length = bp::extract<int>(titles.attr("calls").attr("__len__")());
    EXPECT_EQ(kept / 2, length);
    EXPECT_TRUE(same(titles.attr("lastCall")(), eval("('getCurTitle', p)")));
    titles.attr("clear")();
}

// A ladder of the arena's shape for the daily reward.
struct FakeLadder {
    // The tests fill this by position, so the field order matters: {100, 10, 1, 10000001, 2} is
    // money 100, gold 10, type 1, id 10000001 and number 2.
    struct Reward {
        Engine::Int32 mMoney = 0;
        Engine::Int32 mGoldMoney = 0;
        Engine::Int32 mItemType = 0;
        Engine::Int32 mItemID = 0;
        Engine::Int32 mItemNum = 0;
    };
    Engine::Int32 getMaxRank() const { return static_cast<Engine::Int32>(mInfos.size()); }
    // The pointer goes into the vector and may be invalid once add makes the vector grow.
    Arena::Info* getInfo(Engine::Int32 rank) {
        return rank >= 0 && rank < getMaxRank() ? &mInfos[static_cast<size_t>(rank)] : nullptr;
    }
    // Checked against the rewards' own count, not against getMaxRank, so a seat can exist for
    // which there is no reward.
    Reward* getReward(Engine::Int32 rank) {
        return rank >= 0 && static_cast<size_t>(rank) < mRewards.size()
                   ? &mRewards[static_cast<size_t>(rank)]
                   : nullptr;
    }
    void add(const char* name, bool robot) {
        Arena::Info info;
        info.mValid = true;
        info.mIsRobot = robot;
        // Read before the push_back, so the count so far is the new seat's rank: the first added
        // gets 0.
        info.mRank = getMaxRank();
        copyTextField(info.mName, sizeof(info.mName), name);
        mInfos.push_back(info);
    }
    std::vector<Arena::Info> mInfos;
    std::vector<Reward> mRewards;
};

// Ranks are not closed up around those left out: Bob keeps rank 2 and its reward, {80, 8, 5,
// 50000001, 3}, though the robot at rank 1 is skipped. Carol at rank 3 is beyond the three rewards
// and is left out. In the script's list gold precedes money, so Bob's entry reads 8, 80.
TEST_F(CallTest, ArenaRewardListsRankedPlayersAndSkipsRobots) {
    bp::object maintask = singleton("maintask");
    FakeLadder ladder;
    ladder.add("Alice", false);
    ladder.add("robot-1", true);
    ladder.add("Bob", false);
    ladder.add("Carol", false);  // no reward band reaches her rank
    ladder.mRewards = {{100, 10, 1, 10000001, 2}, {90, 9, 1, 10000001, 1}, {80, 8, 5, 50000001, 3}};

    PythonEngine::processArenaReward(&ladder);
    ASSERT_EQ(bp::len(maintask.attr("calls")), 1);
    EXPECT_TRUE(same(maintask.attr("lastCall")(),
                     eval("('processArenaReward', [['Alice', 0, 10, 100, 1, 10000001, 2],"
                          " ['Bob', 2, 8, 80, 5, 50000001, 3]])")));

    // An arena of robots: the script is called with an empty list.
    FakeLadder robots;
    robots.add("robot-1", true);
    robots.add("robot-2", true);
    robots.mRewards = {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}};
    // The cleared record makes sure lastCall is the robots' call and not the one for the first
    // ladder.
    maintask.attr("clear")();
    PythonEngine::processArenaReward(&robots);
    EXPECT_TRUE(same(maintask.attr("lastCall")(), eval("('processArenaReward', [])")));

    // No arena: nothing is called.
    maintask.attr("clear")();
    // The cast tells which ladder type is meant; a bare nullptr carries none.
    PythonEngine::processArenaReward(static_cast<FakeLadder*>(nullptr));
    EXPECT_EQ(bp::len(maintask.attr("calls")), 0);

    // A raising script ends the operation quietly.
    maintask.attr("failing").attr("add")("processArenaReward");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    PythonEngine::processArenaReward(&ladder);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("PythonEngine.h_"), std::string::npos);
    EXPECT_EQ(PyErr_Occurred(), nullptr);
}

}  // namespace
