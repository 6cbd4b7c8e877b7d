/*
 * Feeds raw client messages about dungeons to a world server with a fixed clock and checks the
 * bytes sent back, the player's state, the log records and the calls that reached the sample
 * scripts. A test sets up the stay with enter(), builds a message with finish() or raids(), passes
 * it to handle() and reads the answer with reply(). The script side is steered through run(),
 * either by filling a module's answers or by replacing one of its functions. Where no answer is
 * due, expectNothingBefore() sends a further request and checks that its reply comes first.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <cctype>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConfigFile.h"
#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/PyMessages.h"
#include "support/Bytes.h"
#include "support/PlayingWorld.h"
#include "support/ScratchDir.h"

namespace bp = boost::python;

namespace {

// The server's clock reads this value, so lengths of stay are exact however long a test takes.
constexpr std::time_t kNow = 1700000000;
constexpr int kQuietMs = 200;
constexpr Engine::UInt8 kSharedAttrNotice = 159;
constexpr Engine::Int32 kTicket = 44011001;

// A row of the dungeon table (31 columns): id, level, count, experience, money, reward id,
// vitality, shortest time.
std::string dungeonRow(int id, int level, int count, int exp, int money, int reward, int vitality,
                       int minTime) {
    // Cells that are not set below stay "0".
    std::vector<std::string> cells(31, "0");
    cells[0] = std::to_string(id);
    cells[1] = "D" + std::to_string(id);
    cells[9] = std::to_string(level);
    cells[19] = "1";
    cells[21] = std::to_string(count);
    cells[22] = std::to_string(exp);
    cells[23] = std::to_string(money);
    cells[24] = std::to_string(reward);
    cells[25] = std::to_string(vitality);
    cells[30] = std::to_string(minTime);
    std::string row;
    // The tab goes before each cell except the first, so a row has no trailing separator.
    for (size_t i = 0; i < cells.size(); ++i) row += (i ? "\t" : "") + cells[i];
    return row;
}

// The 16-byte head of a loot block. Its last two numbers say how many res() entries of 8 bytes and
// then item() entries of 13 bytes follow, so they must match what the test appends.
std::string lootInfo(int exp, int money, int resNum, int itemNum) {
    return Bytes().i32(exp).i32(money).i32(resNum).i32(itemNum);
}
std::string res(int id, int num) { return Bytes().i32(id).i32(num); }
std::string item(int type, int id, int num) { return Bytes().i8(type).i32(id).i32(num).i32(-1); }

// A world server on the sample scripts with a dungeon table, serving one playing client bound
// to Alice (level 30, vitality 50, 20 bag slots). The wall clock stands at kNow.
class DungeonMessagesTest : public PlayingWorld {
protected:
    void configure() override {
        mProbe->applyConfig(Engine::ConfigFile());
        // The clock looks up mNow at every call, so a test that changes mNow moves the server's
        // time.
        mApp->setWallClock([this] { return mNow; });
        mProbe->makeSceneIndexPool(16);
        mItemPoolSize = 64;
    }

    void SetUp() override {
        PlayingWorld::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this stops before
        // a half-built world is used.
        if (HasFatalFailure()) return;
        // 20101: kind 2, unlimited; 20102: 5 a day; 20109: the second hero's dungeon; 40101:
        // level 50; the others one of each kind.
        std::string table = "c0";
        for (int column = 1; column < 31; ++column) table += "\tc" + std::to_string(column);
        table += "\n";
        for (const std::string& row :
             {dungeonRow(20101, 10, 0, 100, 200, 7001, 6, 30),
              dungeonRow(20102, 1, 5, 0, 0, 7002, 0, 0), dungeonRow(20105, 1, 0, 0, 0, 0, 0, 0),
              dungeonRow(20109, 1, 0, 0, 0, 0, 0, 0), dungeonRow(19999, 1, 0, 0, 0, 0, 0, 0),
              dungeonRow(30000, 1, 0, 0, 0, 0, 0, 0), dungeonRow(30101, 1, 0, 0, 0, 0, 0, 0),
              dungeonRow(40101, 50, 0, 0, 0, 0, 0, 0), dungeonRow(40102, 1, 0, 0, 0, 0, 0, 0),
              dungeonRow(10101, 1, 0, 0, 0, 0, 0, 0), dungeonRow(80000, 1, 0, 0, 0, 0, 0, 0),
              dungeonRow(80001, 1, 0, 0, 0, 0, 0, 0), dungeonRow(90001, 1, 0, 0, 0, 0, 0, 0),
              dungeonRow(110001, 1, 0, 0, 0, 0, 0, 0)})
            table += row + "\n";
        ASSERT_TRUE(
            DungeonSet::getInstance()->loadDungeons(mDir.write("dungeon.txt", table).c_str()));

        mAlice = addPlayer("Alice");
        ASSERT_NE(mAlice, nullptr);
        mAlice->setLevel(30);
        mAlice->setVitality(50);
        // Locking every slot from kBagSlots on leaves 20 usable ones, which the full-bag tests
        // count on.
        for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot)
            mAlice->setBagLocked(slot, slot >= kBagSlots);
        // A slot holds up to 99 tickets but just 10 of material 5001, so a few materials are
        // enough to fill the bag.
        addKind(Item::IMT_Consumable, kTicket, 99);
        addKind(Item::IMT_Material, 5001, 10);
        bindClient(mAlice);

        // These names are what the Python snippets in the tests use. A module's answers hold what
        // its functions return, and its calls hold what they were asked.
        bind("alice", mAlice->getPyObject());
        bind("tasks", PythonEngine::getSingleton(PythonEngine::SS_MainTask));
        bind("rewards", PythonEngine::getSingleton(PythonEngine::SS_CommReward));
        bind("cards", PythonEngine::getSingleton(PythonEngine::SS_Dungeoncard));
        bind("mult", PythonEngine::getSingleton(PythonEngine::SS_MultReward));
        bind("engine", PythonEngine::getSingleton(PythonEngine::SS_Engine));
        bind("modes", PythonEngine::getSingleton(PythonEngine::SS_Multiboss));
        bind("orvela", PythonEngine::getSingleton(PythonEngine::SS_ProtectOrvela));
        bind("money", PythonEngine::getSingleton(PythonEngine::SS_Moneydungeon));
        // Forgets events raised during setup, so the tests count their own.
        run("engine.clear()");
    }

    void addKind(Item::ItemType type, Engine::Int32 id, Engine::UInt16 maxNum) {
        auto kind = std::make_unique<ItemTemplate>();
        // The template set takes over ownership of the new template.
        kind->setMaxNum(maxNum);
        ItemTemplateSet::getInstance()->addTemplate(type, id, std::move(kind));
    }
    // A stack put into a bag slot (the first free one).
    Item* giveItem(Item::ItemType type, Engine::Int32 id, Engine::Int32 num) {
        ItemSet* items = ItemSet::getInstance();
        // EXPECT and an early return stand in for ASSERT, which cannot be used in a function that
        // returns a value.
        Item* made = items->getItem(items->createItem(type, id, nullptr));
        EXPECT_NE(made, nullptr);
        if (made == nullptr) return nullptr;
        // The amount is set directly and the stack gets a slot of its own, so two calls for the
        // same kind give two stacks that are not merged.
        made->setNum(num);
        for (Engine::Int32 at = 0; at < kBagSlots; ++at) {
            // A slot that reads -1 is empty.
            if (mAlice->getItem(at) == -1) {
                EXPECT_TRUE(mAlice->addItemByBagIndex(made->getIndex(), at));
                return made;
            }
        }
        ADD_FAILURE() << "no free bag slot";
        return made;
    }
    // The state scene entry leaves: in the scene since secondsAgo, fighting, holding index.
    void enter(Engine::Int32 sceneID, Engine::Int32 index, Engine::Int32 secondsAgo = 100) {
        mAlice->setSceneID(sceneID);
        // The claimed cost of a finish is measured against this time: with the default of 100
        // seconds a cost of 95 is covered.
        mAlice->setSceneTime(static_cast<Engine::Int32>(mNow - secondsAgo));
        mAlice->setFighting(true);
        // The report must name this same index. Finishing removes the entry, which holdsIndex()
        // checks.
        mProbe->heldSceneIndexes()[mAlice->getUUID()] = index;
    }
    static std::string finish(Engine::Int32 sceneID, Engine::Int32 index, Engine::Int32 cost,
                              Engine::Int32 star, std::string sign = std::string()) {
        if (sign.empty()) {
            char text[64];
            // The sign is the MD5 of the four numbers, each padded to at least four digits. Scene
            // 20101, index 7, cost 95 and star 3 give "20101000700950003"; the five-digit scene id
            // is not shortened.
            std::snprintf(text, sizeof(text), "%04d%04d%04d%04d", sceneID, index, cost, star);
            sign = Engine::StringUtils::calMD5(text);
        }
        // 18 fixed bytes come before the sign, and the last four of them hold its length. With a
        // 32-digit MD5 the message is 50 bytes long.
        return Bytes()
            .i8(C2S_FinishScene)
            .i32(sceneID)
            .i32(index)
            .i32(cost)
            .i8(star)
            .i32(static_cast<Engine::Int32>(sign.size()))
            .raw(sign);
    }
    // A raid request is 7 bytes: the id, the scene and a 16-bit number of sweeps.
    static std::string raids(Engine::Int32 sceneID, Engine::Int32 n) {
        return Bytes().i8(C2S_RaidsScene).i32(sceneID).i16(n);
    }

    // False is what the tests expect for a message of the wrong length or a raid of fewer than one
    // sweep. A well-formed request that the rules refuse still gives true.
    bool handle(const std::string& message) {
        return mProbe->handle(mSlot, message.data(), static_cast<int>(message.size()));
    }
    // Runs the message and gives what the console printed meanwhile.
    std::string handleLogged(const std::string& message) {
        // GoogleTest allows one stdout capture at a time, so this must not be called while a test
        // is capturing by itself.
        testing::internal::CaptureStdout();
        handle(message);
        return testing::internal::GetCapturedStdout();
    }
    // The next message but attribute notices and item pushes; "" when none comes in time.
    std::string reply(int waitMs = 5000) {
        // The bound keeps an endless run of notices from hanging the test.
        for (int skipped = 0; skipped < 512; ++skipped) {
            std::string message = mEnd->receive(waitMs);
            // The byte is made unsigned first, since with a signed char the notice id 159 would
            // read as a negative number and match nothing.
            const Engine::UInt8 id = message.empty() ? 0 : static_cast<Engine::UInt8>(message[0]);
            if (message.empty() ||
                (id != S2C_NotifyModified && id != kSharedAttrNotice && id != S2C_NotifyAddItem))
                return message;
        }
        return std::string();
    }
    // Nothing was sent before: the next reply answers a chapter reward request.
    void expectNothingBefore() {
        // An answer other than 1 gives a two-byte reply, and 7 makes it easy to recognise.
        run("tasks.answers['getBattleReward'] = 7");
        ASSERT_TRUE(handle(Bytes().i8(C2S_GetBattleReward).i32(1).i32(2).i32(3)));
        EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_GetBattleReward).i8(7)));
        // Removed again so that the answer does not leak into the rest of the test.
        run("del tasks.answers['getBattleReward']");
    }
    std::vector<DbLogRecord> logsOf(Engine::Int32 type) const {
        std::vector<DbLogRecord> found;
        for (const DbLogRecord& record : mLogs)
            if (record.mType == type) found.push_back(record);
        return found;
    }
    static std::vector<Engine::Int32> params(const DbLogRecord& record) {
        return {record.mParams[0], record.mParams[1], record.mParams[2], record.mParams[3]};
    }
    bool holdsIndex() { return mProbe->heldSceneIndexes().count(mAlice->getUUID()) != 0; }
    // Evaluates a Python expression, mostly to count or pick entries among the recorded calls and
    // events.
    int intOf(const std::string& expression) { return bp::extract<int>(eval(expression)); }

    static constexpr Engine::Int32 kBagSlots = 20;
    ScratchDir mDir;
    std::time_t mNow = kNow;
    Player* mAlice = nullptr;
};

// ---- Finishing ----

TEST_F(DungeonMessagesTest, SignedFinishGivesTheDrawAndReleasesTheStay) {
    // One index is taken first, so the stay below does not use the first index the pool gives out.
    mProbe->sceneIndexPool()->create(0, false);
    const Engine::Int32 index = mProbe->sceneIndexPool()->create(0, false);
    enter(20101, index);
    // The script moves the counter on in the list it was handed; the multiplier is 2.
    run("def calReward(rid, extra):\n"
        "    rewards.calls.append(('calReward', rid, list(extra)))\n"
        "    extra[1] = 42\n"
        "    return [[1, 5], [3, 4], [4, 44011001, 3], [9], [5001]]\n"
        "rewards.calReward = calReward\n"
        "mult.answers['getDungeonMuit'] = 2\n"
        "tasks.answers['getDungeonPPH'] = 6");
    const Engine::Int32 money = mAlice->getMoney();
    ASSERT_TRUE(handle(finish(20101, index, 95, 3)));
    // The multiplier of 2 applies to the draw: 5 becomes 10, 4 becomes 8 and 3 tickets become 6.
    // The dungeon's fixed 100 experience and 200 money stay as they are.
    EXPECT_EQ(reply(), std::string(Bytes()
                                       .i8(S2C_FinishScene)
                                       .raw(lootInfo(100, 200, 2, 1))
                                       .i32(7001)
                                       .raw(res(1, 10))
                                       .raw(res(3, 8))
                                       .raw(item(4, kTicket, 6))));
    // 200 fixed money plus the doubled 10 of resource 1.
    EXPECT_EQ(mAlice->getMoney(), money + 210)
        << "fixed money plus resource 1; resource 3 gives nothing";
    EXPECT_EQ(mAlice->getVitality(), 44);
    EXPECT_EQ(mAlice->getItemNum(Item::IMT_Consumable, kTicket), 6);
    EXPECT_FALSE(mAlice->isFighting());
    EXPECT_FALSE(holdsIndex());
    EXPECT_FALSE(mProbe->sceneIndexPool()->isUsed(index)) << "the index goes back to the pool";
    EXPECT_EQ(mAlice->getSceneID(), 20101) << "the player stays in the scene";

    EXPECT_EQ(intOf("rewards.calls[-1][2][0]"), 7) << "the script gets counter + 1";
    // The script changed the second number of its list to 42, and that is what gets stored in
    // place of the 6 read before.
    EXPECT_EQ(intOf("[c for c in tasks.calls if c[0] == 'setDungeonPPH'][-1][3]"), 42);
    EXPECT_EQ(intOf("len([c for c in cards.calls if c[0] == 'initCardReward'])"), 1);
    // Star and cost of the report are passed on with the event.
    EXPECT_EQ(intOf("len([e for e in engine.events if e[0] == 115 and e[2][1] == 3 and "
                    "e[2][2] == 95])"),
              1);
    ASSERT_EQ(logsOf(63).size(), 1u);
    EXPECT_EQ(params(logsOf(63)[0]), (std::vector<Engine::Int32>{20101, index, index, 3}));
    ASSERT_EQ(logsOf(20).size(), 1u);
    // The record holds the 6 vitality taken and the 44 left.
    EXPECT_EQ(params(logsOf(20)[0]), (std::vector<Engine::Int32>{16, 6, 0, 44}));
    ASSERT_EQ(logsOf(28).size(), 1u);
    EXPECT_EQ(params(logsOf(28)[0]), (std::vector<Engine::Int32>{20101, 3, 100, 200}));
    EXPECT_EQ(logsOf(11).size(), 2u);
    EXPECT_EQ(logsOf(14).size(), 1u);
}

TEST_F(DungeonMessagesTest, TheSignOfTheDocumentedExampleIsAccepted) {
    // Scene 20105, index 7, cost 95, star 3 sign the text "20105000700950003".
    enter(20105, 7);
    // The text is written out instead of being built by finish(), so a change of format made on
    // both sides at once would still be noticed.
    const std::string sign = Engine::StringUtils::calMD5("20105000700950003");
    ASSERT_TRUE(handle(finish(20105, 7, 95, 3, sign)));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_FinishScene).raw(lootInfo(0, 0, 0, 0)).i32(0)));
}

TEST_F(DungeonMessagesTest, ReportsThatAreNotGenuineSendThePlayerBack) {
    struct Case {
        const char* mName;
        Engine::Int32 mIndex;  // held; -1: none held
        std::string mMessage;
    };
    // The right digits in the wrong case: the sign is compared exactly, not as a hexadecimal
    // number.
    std::string upper = Engine::StringUtils::calMD5("20101000700950003");
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Every case fails on one point alone and is signed correctly for what it claims, apart from
    // the uppercase one. With a stay of 100 seconds, a cost of 103 is one more than the slack
    // allows.
    const Case cases[] = {
        {"uppercase sign", 7, finish(20101, 7, 95, 3, upper)},
        {"star 4", 7, finish(20101, 7, 95, 4)},
        {"star -1", 7, finish(20101, 7, 95, -1)},
        {"cost 0", 7, finish(20101, 7, 0, 3)},
        {"cost above the stay", 7, finish(20101, 7, 103, 3)},
        {"another index", 8, finish(20101, 7, 95, 3)},
        {"no index held, report of index 0", -1, finish(20101, 0, 95, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        enter(20101, c.mIndex);
        // enter() has stored -1, so the entry is erased to have none at all. A lookup that fell
        // back to 0 would wrongly accept a report of index 0.
        if (c.mIndex == -1) mProbe->heldSceneIndexes().erase(mAlice->getUUID());
        const std::string log = handleLogged(c.mMessage);
        EXPECT_NE(log.find("-----------error. someone is cheating----------"), std::string::npos);
        EXPECT_EQ(mAlice->getVitality(), 50) << "nothing charged";
    }
    // One check after the loop covers all the cases, as any reply would still be waiting to be
    // read.
    expectNothingBefore();
    EXPECT_TRUE(logsOf(28).empty());
    EXPECT_EQ(logsOf(63).size(), 7u) << "every report that reaches the sign check is logged";

    // A stay of 100 s covers a claim of 102 s (2 s slack).
    enter(20101, 7);
    ASSERT_TRUE(handle(finish(20101, 7, 102, 3)));
    EXPECT_EQ(reply().substr(0, 1), std::string(1, static_cast<char>(S2C_FinishScene)));
}

TEST_F(DungeonMessagesTest, MalformedAndMisplacedReportsAreDropped) {
    const std::string good = finish(20101, 7, 95, 3);
    enter(20101, 7);
    // One byte less or more no longer matches the sign length given inside the message.
    EXPECT_FALSE(handle(good.substr(0, good.size() - 1))) << "length must be 18 + sign";
    EXPECT_FALSE(handle(good + "x"));
    // With the fighting flag off even a correct report gets no answer. It stops before the sign
    // check, so no record of type 63 is written either.
    mAlice->setFighting(false);
    const std::string log = handleLogged(good);
    EXPECT_NE(log.find("finish scene status error.===[sceneID = 20101, protocol->sceneID = 20101, "
                       "isFighting = No]==="),
              std::string::npos)
        << log;
    expectNothingBefore();
    EXPECT_TRUE(logsOf(63).empty());
}

TEST_F(DungeonMessagesTest, KindTwoWaitsForTheShortestTimeAndTheVitality) {
    enter(20101, 7, 20);  // shortest time 30 s
    // A cost of 15 is covered by the stay of 20 seconds, so the report is genuine but too early.
    // It is ignored and not logged as cheating.
    std::string log = handleLogged(finish(20101, 7, 15, 3));
    EXPECT_EQ(log.find("cheating"), std::string::npos);
    EXPECT_EQ(mAlice->getVitality(), 50);

    enter(20101, 7, 100);
    mAlice->setVitality(5);  // needs 6
    ASSERT_TRUE(handle(finish(20101, 7, 95, 3)));
    expectNothingBefore();
    EXPECT_TRUE(mAlice->isFighting()) << "keeps fighting with its index";
    EXPECT_TRUE(holdsIndex());

    mAlice->setVitality(6);
    // The very same report is accepted now, because the earlier attempt left the stay and its
    // index untouched.
    ASSERT_TRUE(handle(finish(20101, 7, 95, 3)));
    // 17 bytes are the message id and the 16-byte loot head; what follows is not compared here.
    EXPECT_EQ(reply().substr(0, 17),
              std::string(Bytes().i8(S2C_FinishScene).raw(lootInfo(100, 200, 0, 0))));
    EXPECT_EQ(mAlice->getVitality(), 0);
}

TEST_F(DungeonMessagesTest, DungeonRulesRefuseWithTheEmptyReply) {
    // 16 zero bytes for the loot head and 4 for the number after it.
    const std::string refusal = Bytes().i8(S2C_FinishScene).raw(std::string(20, '\0'));
    struct Case {
        const char* mName;
        Engine::Int32 mScene;
        const char* mScript;
        bool mRefused;
    };
    // The kind named in a case is the scene id divided by 10000: 20102 is kind 2 and 40102 is kind
    // 4. With 5 runs a day, 4 used leave room for this one.
    const Case cases[] = {
        {"level 50 needed", 40101, "", true},
        {"kind 2 locked", 20102, "tasks.answers['isLockDungeon'] = True", true},
        {"kind 4 locked is not refused", 40102, "tasks.answers['isLockDungeon'] = True", false},
        {"5 a day, 5 used", 20102, "tasks.answers['getDungeonCount'] = 5", true},
        {"5 a day, 4 used", 20102, "tasks.answers['getDungeonCount'] = 4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Each case starts without the answers of the one before, or a lock set earlier would
        // still hold.
        run("tasks.answers.clear()");
        run(c.mScript);
        enter(c.mScene, 3);
        const size_t rounds = logsOf(28).size();
        ASSERT_TRUE(handle(finish(c.mScene, 3, 50, 1)));
        EXPECT_EQ(reply(), refusal) << "a grant without loot answers the same bytes";
        // The reply cannot tell a refusal from a grant here, so the log does: a grant adds a
        // record of type 28 and a refusal adds none.
        EXPECT_EQ(logsOf(28).size() == rounds, c.mRefused);
        // A refusal ends the stay just as a grant does, unlike a report that is ignored.
        EXPECT_FALSE(mAlice->isFighting());
        EXPECT_FALSE(holdsIndex());
    }
}

TEST_F(DungeonMessagesTest, EachSceneKindDecidesTheGrant) {
    // Granted gives a reply and ends the fight. Stays gives no reply, and the player keeps
    // fighting with the index. SentBack gives no finish reply either, and its fighting state is
    // not checked.
    enum Outcome { Granted, Stays, SentBack };
    struct Case {
        const char* mName;
        Engine::Int32 mScene;
        Engine::Int32 mBossPoints;
        const char* mScript;
        Outcome mOutcome;
    };
    // The limits differ by kind: for kind 8 a count of 0 still grants and -1 refuses, while kind 9
    // needs at least 1. Scene 80000 is granted even with -1.
    const Case cases[] = {
        {"kind 3 without boss points", 30101, 0, "", Stays},
        {"kind 3 with a boss point", 30101, 1, "", Granted},
        {"scene 80000", 80000, 0, "modes.answers['getPvECount'] = -1", Granted},
        {"kind 8, 0 entries left", 80001, 0, "modes.answers['getPvECount'] = 0", Granted},
        {"kind 8, none left", 80001, 0, "modes.answers['getPvECount'] = -1", SentBack},
        {"kind 9, none left", 90001, 0, "", SentBack},
        {"kind 9, one left", 90001, 0, "orvela.answers['getCount'] = 1", Granted},
        {"kind 11 refused", 110001, 0, "", SentBack},
        {"kind 11 point taken", 110001, 0, "money.answers['decPoint'] = True", Granted},
        {"kind 1", 10101, 0, "", Stays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        run("modes.answers.clear()\norvela.answers.clear()\nmoney.answers.clear()\nengine.clear()");
        run(c.mScript);
        mAlice->setSingleBossPoint(c.mBossPoints);
        enter(c.mScene, 5);
        const std::string log = handleLogged(finish(c.mScene, 5, 50, 2));
        if (c.mOutcome == Granted) {
            EXPECT_EQ(reply().substr(0, 1), std::string(1, static_cast<char>(S2C_FinishScene)));
            EXPECT_FALSE(mAlice->isFighting());
            // The boss point of scene 30101 is used up, from 1 to 0; the other granted cases start
            // without any.
            EXPECT_EQ(mAlice->getSingleBossPoint(), 0);
        } else {
            expectNothingBefore();
        }
        if (c.mOutcome == Stays) {
            EXPECT_TRUE(mAlice->isFighting());
            EXPECT_TRUE(holdsIndex());
        }
        // Of all these refusals, just the one of kind 11 is logged as cheating.
        EXPECT_EQ(log.find("cheating") != std::string::npos,
                  c.mScene == 110001 && c.mOutcome == SentBack);
        // The event 144 belongs to a granted kind 3 scene and must not appear for the others.
        EXPECT_EQ(intOf("len([e for e in engine.events if e[0] == 144])"),
                  c.mScene == 30101 && c.mOutcome == Granted ? 1 : 0);
    }
}

TEST_F(DungeonMessagesTest, ABadRewardEntryEndsTheScriptPart) {
    enter(20105, 4);
    // The amount 'x' cannot be read as a number. The entry before it still counts, while the one
    // after it and the changed extra[1] are lost.
    run("def calReward(rid, extra):\n"
        "    extra[1] = 9\n"
        "    return [[1, 5], [4, 44011001, 'x'], [2, 3]]\n"
        "rewards.calReward = calReward");
    const Engine::Int32 gold = mAlice->getGoldMoney();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(handle(finish(20105, 4, 50, 1)));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        reply(),
        std::string(Bytes().i8(S2C_FinishScene).raw(lootInfo(0, 0, 1, 0)).i32(0).raw(res(1, 5))));
    EXPECT_EQ(mAlice->getGoldMoney(), gold) << "entries after the bad one are not given";
    // The counter is still written back, but as 0 and not as the 9 set by the script.
    EXPECT_EQ(intOf("[c for c in tasks.calls if c[0] == 'setDungeonPPH'][-1][3]"), 0);
}

TEST_F(DungeonMessagesTest, ABagThatCannotTakeTheDrawMailsAllOfIt) {
    // 19 full stacks leave a single free slot, and none of them can take more material.
    for (int slot = 0; slot < kBagSlots - 1; ++slot) giveItem(Item::IMT_Material, 5001, 10);
    enter(20105, 4);
    // One stack of tickets would fit, the second material stack would not.
    run("rewards.answers['calReward'] = [[4, 44011001, 1], [5, 5001, 2], [1, 7]]");
    const Engine::Int32 money = mAlice->getMoney();
    ASSERT_TRUE(handle(finish(20105, 4, 50, 1)));
    // The reply lists the items as usual, so the client cannot see from it that they were mailed.
    EXPECT_EQ(reply(), std::string(Bytes()
                                       .i8(S2C_FinishScene)
                                       .raw(lootInfo(0, 0, 1, 2))
                                       .i32(0)
                                       .raw(res(1, 7))
                                       .raw(item(4, kTicket, 1))
                                       .raw(item(5, 5001, 2))));
    EXPECT_EQ(mAlice->getItemNum(Item::IMT_Consumable, kTicket), 0) << "mailed, though it fitted";
    EXPECT_EQ(mAlice->getMoney(), money + 7) << "resources are given directly";
    EXPECT_TRUE(logsOf(14).empty());
    // Both items share one mail, so its text is asked for once.
    EXPECT_EQ(intOf("len([c for c in tasks.calls if c[0] == 'getLostLootDesc'])"), 1);
}

TEST_F(DungeonMessagesTest, EntriesBeyondOneMessageAreNeitherListedNorGiven) {
    enter(20105, 4);
    // 21 + 8 x 4100 bytes would pass the listener's limit: 4091 entries fit.
    run("rewards.answers['calReward'] = [[1, 1]] * 4100");
    const Engine::Int32 money = mAlice->getMoney();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(handle(finish(20105, 4, 50, 1)));
    testing::internal::GetCapturedStdout();
    const std::string answer = reply();
    // 32751 - 21 = 32730 bytes are left for entries, and 32730 / 8 is 4091 with 2 bytes unused.
    // The message is then 32749 bytes long.
    const Engine::Int32 listed = (32751 - 21) / 8;
    EXPECT_EQ(answer.size(), 21u + 8u * static_cast<size_t>(listed));
    // Each entry is worth 1 money, so the gain equals the number of entries listed: nothing is
    // given that the client is not told about.
    EXPECT_EQ(mAlice->getMoney(), money + listed);
}

TEST_F(DungeonMessagesTest, TheSecondHeroComesOnce) {
    enter(20109, 2);
    ASSERT_TRUE(handle(finish(20109, 2, 50, 1)));
    EXPECT_EQ(reply().substr(0, 1), std::string(1, static_cast<char>(S2C_FinishScene)));
    // The new hero is announced in a message of its own, after the finish reply.
    EXPECT_EQ(reply().substr(0, 1), std::string(1, static_cast<char>(S2C_GetRoleInfo)));
    std::vector<Engine::Int32> roles;
    mAlice->getRoleList(roles);
    ASSERT_EQ(roles.size(), 1u);
    // The role table gives the new hero its job; here the test does.
    RoleSet::getInstance()->getRole(roles[0])->setJob(static_cast<Role::Job>(2));

    // The first finish ended the stay, so the player has to enter again.
    enter(20109, 2);
    ASSERT_TRUE(handle(finish(20109, 2, 50, 1)));
    EXPECT_EQ(reply().substr(0, 1), std::string(1, static_cast<char>(S2C_FinishScene)));
    expectNothingBefore();
    roles.clear();
    mAlice->getRoleList(roles);
    EXPECT_EQ(roles.size(), 1u);
}

// ---- Raids ----

TEST_F(DungeonMessagesTest, RaidRefusalsChargeNothing) {
    struct Case {
        const char* mName;
        std::string mMessage;
        const char* mScript;
        Engine::Int32 mResult;
        // The number in the reply: the one asked for when the dungeon is unknown, otherwise 0.
        Engine::Int32 mNum;
    };
    // Without tickets a sweep costs one gold, so 2 gold cannot pay for the three sweeps of the
    // payment case.
    mAlice->setGoldMoney(2);
    // Scenes 19999 and 30000 are in the table but lie just outside the 2xxxx ids, and they are
    // answered like a missing dungeon. The count case needs 4 + 2 = 6 of 5 runs, and the vitality
    // case 9 x 6 = 54 of 50. An answer takes at least 4 + 16 x 2047 = 32756 bytes in the last
    // case, above the 32751 that fit; this is reported before the missing payment.
    const Case cases[] = {
        {"unknown dungeon", raids(20999, 2), "", Err_Unknown, 2},
        {"scene 19999", raids(19999, 2), "", Err_Unknown, 2},
        {"scene 30000", raids(30000, 2), "", Err_Unknown, 2},
        {"locked", raids(20101, 2), "tasks.answers['isLockDungeon'] = True", Err_Cannot, 0},
        {"count", raids(20102, 2), "tasks.answers['getDungeonCount'] = 4", Err_NotEnoughCount, 0},
        {"vitality", raids(20101, 9), "", Err_NotEnoughRes, 0},
        {"payment", raids(20105, 3), "", Err_NotEnoughMaterial, 0},
        {"more than one answer holds", raids(20105, 2047), "", Err_Max, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        run("tasks.answers.clear()");
        run(c.mScript);
        ASSERT_TRUE(handle(c.mMessage));
        EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_RaidsScene).i8(c.mResult).i16(c.mNum)));
    }
    // Checked once after the loop, so a charge made by any of the cases would show.
    EXPECT_EQ(mAlice->getVitality(), 50);
    EXPECT_EQ(mAlice->getGoldMoney(), 2);
    EXPECT_FALSE(handle(raids(20101, 0)));
    EXPECT_FALSE(handle(raids(20101, -1)));
    // Six bytes instead of seven.
    EXPECT_FALSE(handle(raids(20101, 1).substr(0, 6)));
    expectNothingBefore();
}

TEST_F(DungeonMessagesTest, TicketsPayAcrossStacksElseGold) {
    giveItem(Item::IMT_Consumable, kTicket, 2);
    giveItem(Item::IMT_Consumable, kTicket, 2);
    mAlice->setGoldMoney(10);
    // Three tickets must come from two stacks of two, so one stack is used up and the other is
    // reduced, which leaves 1.
    ASSERT_TRUE(handle(raids(20105, 3)));
    EXPECT_EQ(reply().substr(0, 4), std::string(Bytes().i8(S2C_RaidsScene).i8(Err_Ok).i16(3)));
    EXPECT_EQ(mAlice->getItemNum(Item::IMT_Consumable, kTicket), 1);
    EXPECT_EQ(mAlice->getGoldMoney(), 10);

    // The single ticket left does not cover three sweeps. Gold then pays for all of them; the two
    // are not mixed.
    ASSERT_TRUE(handle(raids(20105, 3)));
    EXPECT_EQ(reply().substr(0, 4), std::string(Bytes().i8(S2C_RaidsScene).i8(Err_Ok).i16(3)));
    EXPECT_EQ(mAlice->getItemNum(Item::IMT_Consumable, kTicket), 1) << "too few: gold pays";
    EXPECT_EQ(mAlice->getGoldMoney(), 7);
    ASSERT_EQ(logsOf(18).size(), 1u);
    // The record holds the 3 gold taken and the 7 left.
    EXPECT_EQ(params(logsOf(18)[0]), (std::vector<Engine::Int32>{16, 3, 0, 7}));
}

TEST_F(DungeonMessagesTest, EverySweepDrawsWithItsCardAndEvent) {
    mAlice->setGoldMoney(10);
    // The multiplier turns the drawn 2 into 6 but leaves the card alone. Of the two card entries
    // the first is used, so each sweep brings 1 gold and not 51.
    run("mult.answers['getDungeonMuit'] = 3\n"
        "rewards.answers['calReward'] = [[1, 2]]\n"
        "cards.answers['initCardReward'] = [[2, 1], [2, 50]]");
    const Engine::Int32 money = mAlice->getMoney();
    ASSERT_TRUE(handle(raids(20101, 2)));
    // Both sweeps bring the same loot, so one block is expected twice: two resource entries, the
    // draw before the card.
    const std::string block = lootInfo(100, 200, 2, 0) + res(1, 6) + res(2, 1);
    EXPECT_EQ(reply(),
              std::string(Bytes().i8(S2C_RaidsScene).i8(Err_Ok).i16(2).raw(block).raw(block)));
    // 200 fixed money and 6 drawn per sweep.
    EXPECT_EQ(mAlice->getMoney(), money + 2 * 206);
    EXPECT_EQ(mAlice->getGoldMoney(), 10 - 2 + 2) << "2 paid, 1 card gold per sweep";
    EXPECT_EQ(mAlice->getVitality(), 50 - 12);
    // Where a finished scene reports its star and cost, a sweep reports 0 and 600.
    EXPECT_EQ(intOf("len([e for e in engine.events if e[0] == 115 and e[2][1:] == (0, 600)])"), 2);
    EXPECT_EQ(logsOf(16).size(), 2u) << "each sweep's fixed experience once";
    EXPECT_TRUE(logsOf(28).empty());
    // Vitality is taken for both sweeps at once, so there is one record: 12 taken, 38 left.
    ASSERT_EQ(logsOf(20).size(), 1u);
    EXPECT_EQ(params(logsOf(20)[0]), (std::vector<Engine::Int32>{16, 12, 0, 38}));
}

TEST_F(DungeonMessagesTest, AFullBagMailsOnlyTheSweepThatDoesNotFit) {
    for (int slot = 0; slot < kBagSlots - 1; ++slot) giveItem(Item::IMT_Material, 5001, 10);
    mAlice->setGoldMoney(10);
    // Sweep 2 brings two stacks, the others one.
    run("state = {'n': 0}\n"
        "def calReward(rid, extra):\n"
        "    state['n'] += 1\n"
        "    return [[5, 5001, 20 if state['n'] == 2 else 10]]\n"
        "rewards.calReward = calReward");
    ASSERT_TRUE(handle(raids(20105, 3)));
    // Each mailed sweep tells Alice of new mail at once.
    const std::string tip(1, static_cast<char>(S2C_NotifyMail));
    EXPECT_EQ(reply(), tip);
    EXPECT_EQ(reply(), tip);
    // 4 leading bytes and three blocks, each with a 16-byte head and one 13-byte item, make 91.
    // The mailed sweeps are listed like the one that went into the bag.
    EXPECT_EQ(reply().size(), 4u + 3 * (16 + 13));
    // 19 stacks of 10 were there before, and sweep 1 added 10. Sweep 3 would have needed a slot
    // too, but none was left.
    EXPECT_EQ(mAlice->getItemNum(Item::IMT_Material, 5001), 190 + 10);
    EXPECT_EQ(logsOf(14).size(), 1u) << "sweep 1 fills the last slot; sweeps 2 and 3 are mailed";
    EXPECT_EQ(intOf("len([c for c in tasks.calls if c[0] == 'getLostLootDesc'])"), 2);
}

// ---- Dungeon lists and chapter rewards ----

TEST_F(DungeonMessagesTest, ChapterListCountsRunsLeftAndListsLoot) {
    // The fourth value is the number of runs used. Dungeon 20101 has no daily limit, so its value
    // is not read and may even be text. Dungeon 55555 is not in the table.
    run("tasks.answers['buildDungeonList'] = [[20101, 0, 3, 'unread'], [20102, 1, 2, 2], "
        "[55555, 1, 1, 0]]\n"
        "tasks.answers['getBattleRewardOver'] = [[1, 2, 3, 99]]\n"
        "rewards.getLootItem = lambda rid: [rid, rid + 1, rid + 2]");
    mAlice->setGoldMoney(0);
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetDungeonList).i32(1)));
    // After the two counts come the dungeons, each with its runs left and its loot: -1 stands for
    // no limit, 5 - 2 = 3 are left for 20102, and the unknown 55555 gets 0 and an empty list. The
    // loot ids are built from the reward ids 7001 and 7002. Of the chapter reward entry the first
    // three numbers are sent, so 99 is missing.
    EXPECT_EQ(reply(), std::string(Bytes()
                                       .i8(S2C_GetDungeonList)
                                       .i32(1)
                                       .i32(1)
                                       .i16(3)
                                       .i16(1)
                                       .i32(20101)
                                       .i8(0)
                                       .i8(3)
                                       .i8(-1)
                                       .i32(3)
                                       .i32(7001)
                                       .i32(7002)
                                       .i32(7003)
                                       .i32(20102)
                                       .i8(1)
                                       .i8(2)
                                       .i8(3)
                                       .i32(3)
                                       .i32(7002)
                                       .i32(7003)
                                       .i32(7004)
                                       .i32(55555)
                                       .i8(1)
                                       .i8(1)
                                       .i8(0)
                                       .i32(0)
                                       .i32(1)
                                       .i32(2)
                                       .i32(3)));

    // One unreadable value empties the whole answer: the good fields of the entry and the chapter
    // reward still set above are left out too.
    run("tasks.answers['buildDungeonList'] = [[20101, 0, 'x', 0]]");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetDungeonList).i32(4)));
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_GetDungeonList).i32(4).i32(1).i16(0).i16(0)));
    // A trailing byte makes the length wrong, so the request is refused.
    EXPECT_FALSE(handle(Bytes().i8(C2S_GetDungeonList).i32(4).i8(0)));
}

TEST_F(DungeonMessagesTest, BossListAndChapterReward) {
    mAlice->setSingleBossPoint(4);
    // The third value of the first entry is not sent. The reply starts with the player's boss
    // points, 4 here.
    run("tasks.answers['buildBossDungeonList'] = [[30101, 2, 7], [30102, 0]]");
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetBossDungeonList)));
    EXPECT_EQ(
        reply(),
        std::string(
            Bytes().i8(S2C_GetBossDungeonList).i32(4).i16(2).i32(30101).i32(2).i32(30102).i32(0)));

    // An answer of 1 sends the three numbers of the request back; another code, such as 18 below,
    // is sent alone.
    run("tasks.answers['getBattleReward'] = 1");
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetBattleReward).i32(1).i32(2).i32(3)));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_GetBattleReward).i8(1).i32(1).i32(2).i32(3)));
    run("tasks.answers['getBattleReward'] = 18");
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetBattleReward).i32(1).i32(2).i32(3)));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_GetBattleReward).i8(18)));
}

// ---- Battle resume ----

TEST_F(DungeonMessagesTest, ComingBackOnLineResendsTheBattleAddress) {
    Skirmbroker& broker = mProbe->broker();
    // The first three checks must stay silent. They are made one after another, and
    // expectNothingBefore() covers them together.
    mApp->handlePlayerCheckBattleGame(mAlice);  // in no battle

    Skirmbroker::Game game;
    game.mGameIndex = 3;
    game.mCamps[1].mPlayers.insert(mAlice->getUUID());
    // Each change to the game is handed over by adding it again under index 3, and the next check
    // has to see the new state.
    broker.addGame(game);
    mApp->handlePlayerCheckBattleGame(mAlice);  // not confirmed yet

    // 128 is one more than a signed length byte can hold, so no address is sent.
    game.mHostname = std::string(128, 'h');
    game.mHostport = 9001;
    broker.addGame(game);
    testing::internal::CaptureStdout();
    mApp->handlePlayerCheckBattleGame(mAlice);  // a host too long for its length byte
    testing::internal::GetCapturedStdout();
    expectNothingBefore();

    game.mHostname = "10.0.0.5";
    broker.addGame(game);
    mApp->handlePlayerCheckBattleGame(mAlice);
    // The camp comes from mPlayerCamps, not from the player lists in mCamps: Alice is listed in
    // camp 1, yet -1 is sent until her entry is added. The 8 is the length of the host name, which
    // follows the port.
    EXPECT_EQ(reply(),
              std::string(Bytes().i8(S2C_BattleGameStart).i32(-1).i8(8).i32(9001).raw("10.0.0.5")))
        << "no camp entry";

    game.mPlayerCamps[mAlice->getUUID()] = 1;
    broker.addGame(game);
    mApp->handlePlayerCheckBattleGame(mAlice);
    EXPECT_EQ(reply(),
              std::string(Bytes().i8(S2C_BattleGameStart).i32(1).i8(8).i32(9001).raw("10.0.0.5")));

    // Removing the game also has to end the lookup by player, or a finished battle would still be
    // offered.
    broker.removeGame(3);
    EXPECT_EQ(broker.getGameByPlayerUUID(mAlice->getUUID()), nullptr);
}

}  // namespace
