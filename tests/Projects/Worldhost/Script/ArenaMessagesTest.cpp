// The arena client messages through a real listener with the sample scripts: overview,
// new draw, signed challenges and their reports, the top list.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/python.hpp>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConfigFile.h"
#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/RoleInfoWriter.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/WorldRandom.h"
#include "support/Bytes.h"
#include "support/PlayingWorld.h"
#include "support/ScratchDir.h"

namespace bp = boost::python;

namespace {

// Must equal the MaxRank that SetUp writes to the configuration. Places count from 0 to 1999
// inside the server; a player without a place is shown as 2001.
constexpr Engine::Int32 kMaxRank = 2000;
// How long reply() waits where a test expects no answer at all.
constexpr int kQuietMs = 200;

// A challenge message of a type against a name, signed as clients sign it (or with sign).
std::string attack(Engine::Int32 type, const std::string& name, const std::string* sign = nullptr) {
    // The signed text is the type padded to four digits, then the name: type 1 against Bot1700
    // signs "0001Bot1700". The type is part of the digest, so a signature made for one type does
    // not fit another.
    char text[128];
    std::snprintf(text, sizeof(text), "%04d%s", type, name.c_str());
    const std::string digest = sign != nullptr ? *sign : Engine::StringUtils::calMD5(text);
    // The header takes 8 bytes: id, type, two for the name's length and four for the digest's.
    // Name and digest follow without terminators. Tests that damage a message rely on these
    // offsets.
    return Bytes()
        .i8(C2S_AttackArenaPlayer)
        .i8(type)
        .i16(static_cast<Engine::Int32>(name.size()))
        .i32(static_cast<Engine::Int32>(digest.size()))
        .raw(name)
        .raw(digest);
}

// One entry is 75 bytes: 64 for the name and 11 for the numbers. The size checks below count in
// this unit. The rank is written as given, so the caller decides whether it counts from 0 or from
// 1.
std::string playerEntry(const std::string& name, bool robot, Engine::Int32 level,
                        Engine::Int32 rank, Engine::Int32 battlePoint, Engine::Int32 vip,
                        Engine::Int32 icon) {
    return Bytes()
        .name(name)
        .i8(robot ? 1 : 0)
        .i16(level)
        .i16(rank)
        .i32(battlePoint)
        .i8(vip)
        .i8(icon);
}

std::string robotEntry(Engine::Int32 rank) {
    // Lists show places counted from 1, so Bot1600 at place 1600 appears with rank 1601.
    return playerEntry("Bot" + std::to_string(rank), true, 99, rank + 1, 5, 0, 1);
}

// A world server on the sample scripts with a 2000-place ladder of robots Bot0 .. Bot1999;
// one game client plays Alice (level 30, two roles, five arena points); Bob (level 40) is
// loaded without a client.
class ArenaMessagesTest : public PlayingWorld {
protected:
    // The clock reads mNow on each call, so a test moves the world's time by assigning mNow.
    void configure() override { mApp->setWallClock([this] { return mNow; }); }

    void SetUp() override {
        PlayingWorld::SetUp();
        // A fatal failure in the base SetUp does not stop this one by itself, and the arena below
        // needs a running world.
        if (HasFatalFailure()) return;
        Engine::ConfigFile cfg;
        ASSERT_TRUE(cfg.load(mDir.write("wh.config", "[Game]\nMaxRank = 2000\n").c_str()));
        ASSERT_TRUE(arena().loadArenaCfg(cfg));
        std::string names = "Name\n";
        // One name per place, with the number equal to the place. This is what lets a test derive
        // the expected robot from a rank.
        for (Engine::Int32 i = 0; i < kMaxRank; ++i) names += "Bot" + std::to_string(i) + "\n";
        ASSERT_TRUE(arena().loadRobots(mDir.write("namerobot.txt", names).c_str()));
        // The bands count places from 1 and include both ends: 1 to 100 and 101 to 2000. Type and
        // ID of -1 mark the second band as one without an item.
        ASSERT_TRUE(arena().loadRewards(
            mDir.write("arenareward.txt",
                       "From\tTo\tMoney\tGold\tType\tID\tNum\tRate\n"
                       "1\t100\t500\t5\t2\t7\t1\t100\n"
                       "101\t2000\t100\t1\t-1\t-1\t0\t10\n")
                .c_str()));
        // Comes after the ladder's size, the robot names and the rewards are loaded; keep this
        // order.
        ASSERT_TRUE(arena().initData());
        // Draws walk up from the low end: the first five places of every window.
        WorldRandom::setSource([this](Engine::Int32 low, Engine::Int32 high) {
            // The remainder keeps a draw within low and high, both included, and needs high to be
            // at least low. The counter is not reset within a test: in a window of 75 places the
            // first five draws give low to low + 4, and the sixth goes on with low + 5.
            return low + (mDraws++ % (high - low + 1));
        });

        mAlice = addPlayer("Alice", 30);
        // addRole makes the new role the current one, so Alice ends up with job 1 as her current
        // role.
        addRole(mAlice, 2);
        addRole(mAlice, 1);
        mAlice->setArenaPoint(5);
        mAlice->setIcon(3);
        mBob = addPlayer("Bob", 40);
        addRole(mBob, 1);
        bindClient(mAlice);

        // The script singletons get names in the test's namespace, where tests set their answers
        // and read their last calls.
        bind("engine", PythonEngine::getSingleton(PythonEngine::SS_Engine));
        bind("arenascore", PythonEngine::getSingleton(PythonEngine::SS_Arenascore));
        bind("maintask", PythonEngine::getSingleton(PythonEngine::SS_MainTask));
        // Drops the events that the setup caused, so a test sees just its own.
        run("engine.events = []");
    }

    void TearDown() override {
        // The source captures this fixture, so it has to be taken back before the fixture goes
        // away.
        WorldRandom::setSource({});
        PlayingWorld::TearDown();
    }

    Arena& arena() { return mProbe->arena(); }

    // This overload hides the base's one-argument addPlayer, so the base version must be called
    // with its class name.
    Player* addPlayer(const char* name, Engine::Int32 level) {
        Player* player = PlayingWorld::addPlayer(name);
        if (player != nullptr) player->setLevel(level);
        return player;
    }

    void addRole(Player* player, Engine::Int32 job) {
        RoleSet* roles = RoleSet::getInstance();
        // addRole returns an index, which getRole turns into the object. The player is linked to
        // the role through that index as well.
        Role* role = roles->getRole(roles->addRole(job * 1000 + 30, nullptr));
        ASSERT_NE(role, nullptr);
        role->setJob(static_cast<Role::Job>(job));
        role->setLevel(30);
        role->initCasketInfo();
        EXPECT_TRUE(player->addRole(role->getIndex()));
        player->setCurRole(role->getIndex());
    }

    // Puts the player at a place as a stored row would.
    void place(Player* player, Engine::Int32 rank) {
        // Fills a ladder row from the player's current data and puts it at the place, counted from
        // 0. Whoever held the place before loses it.
        Arena::Info info;
        info.mRank = rank;
        copyTextField(info.mUUID, sizeof(info.mUUID), player->getUUID());
        copyTextField(info.mAccount, sizeof(info.mAccount), player->getAccount());
        copyTextField(info.mName, sizeof(info.mName), player->getName());
        info.mLevel = player->getLevel();
        arena().addPlayer(info);
    }
    void placeRobot(Engine::Int32 rank) {
        // A robot row carries just a place, the flag and a name; UUID and account keep their
        // defaults, so a robot is looked up by name.
        Arena::Info info;
        info.mRank = rank;
        info.mIsRobot = true;
        copyTextField(info.mName, sizeof(info.mName), ("Bot" + std::to_string(rank)).c_str());
        arena().addPlayer(info);
    }

    // False means that the message was dropped as malformed or wrongly signed. A refused challenge
    // still returns true, because it is answered with an error code. The size is passed along
    // since messages contain zero bytes.
    bool handle(const std::string& message) {
        return mProbe->handle(mSlot, message.data(), static_cast<int>(message.size()));
    }
    // The next message but attribute notices.
    std::string reply(int waitMs = 5000) {
        // The limit of 512 keeps a flood of skipped messages from holding the test. An empty
        // string means that nothing came in time.
        for (int skipped = 0; skipped < 512; ++skipped) {
            std::string message = mEnd->receive(waitMs);
            const Engine::UInt8 id = message.empty() ? 0 : static_cast<Engine::UInt8>(message[0]);
            if (message.empty() || (id != S2C_NotifyModified && id != 159)) return message;
        }
        return std::string();
    }
    // The 8-byte challenge answer.
    static std::string attackHeader(Engine::Int32 type, Engine::Int32 result, bool robot,
                                    Engine::Int32 energy) {
        return Bytes().i8(S2C_AttackArenaPlayer).i8(type).i8(result).i8(robot ? 1 : 0).i32(energy);
    }
    // Alice's own block of a robot challenge: herself under the robot's name with her roles
    // (the first listed ones only when listed is given).
    std::string selfUnderName(const std::string& name, size_t listed = 1000) {
        // The block starts with 88 bytes: index, a 64-byte name and five more numbers, the fourth
        // of them the role count. The role blocks follow, written by the server's own
        // buildRoleInfo, which moves offset on from role to role.
        std::vector<Engine::Int32> roles;
        mAlice->getRoleList(roles);
        // The default of 1000 exceeds any role count used here, so min keeps them all; a smaller
        // value also lowers the count written into the block.
        roles.resize(std::min(roles.size(), listed));
        std::vector<char> blocks(65536, 0);
        Engine::Int32 offset = 0;
        for (Engine::Int32 index : roles)
            buildRoleInfo(mAlice, RoleSet::getInstance()->getRole(index), blocks.data(), offset,
                          false);
        return Bytes()
            .i32(mAlice->getIndex())
            .name(name)
            .i32(mAlice->getIcon())
            .i32(mAlice->getLevel())
            .i32(mAlice->getCurRole())
            .i32(static_cast<Engine::Int32>(roles.size()))
            .i32(0)
            .raw(std::string(blocks.data(), static_cast<size_t>(offset)));
    }
    std::vector<Engine::Int32> params(Engine::Int32 type) const {
        // Searches from the newest record back, so the latest one of the type wins. Without a
        // match the result is empty and the caller's comparison fails.
        for (auto record = mLogs.rbegin(); record != mLogs.rend(); ++record)
            if (record->mType == type)
                return {record->mParams[0], record->mParams[1], record->mParams[2],
                        record->mParams[3]};
        return {};
    }
    std::string lastScriptCall(const char* singleton) {
        // Turns the call into Python's text form, so a test can compare the method and all its
        // arguments as one string.
        return bp::extract<std::string>(bp::str(eval(std::string(singleton) + ".lastCall()")));
    }
    // Local time of day today.
    static std::time_t at(int hour, int minute, int second) {
        // The day is fixed, so the results do not depend on when the tests run. tm_isdst of -1
        // lets mktime work out daylight saving time for that day.
        std::tm local{};
        local.tm_year = 126;
        local.tm_mon = 11;
        local.tm_mday = 14;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        local.tm_isdst = -1;
        return std::mktime(&local);
    }

    ScratchDir mDir;
    std::time_t mNow = at(12, 0, 0);
    Engine::Int32 mDraws = 0;
    Player* mAlice = nullptr;
    Player* mBob = nullptr;
};

TEST_F(ArenaMessagesTest, OverviewOfAnUnrankedPlayer) {
    // The second name has 70 characters, more than the 64-byte name field, so the reply has to
    // carry it cut while the fields behind it keep their positions.
    run("arenascore.answers['getArenaRecord'] = [['Bob', 1700000000, 1, -30], ['" +
        std::string(70, 'n') + "', 5, 2, 0]]");
    // 30 seconds before 21:00, which is the 30 in the expected reply.
    mNow = at(20, 59, 30);
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetArenaInfo)));
    // The fixed part is 38 bytes: the id, two 16-bit places, five single bytes and seven 32-bit
    // numbers. The last three single bytes count opponents, tier leaders and records: 5, 0 and 2
    // here. The entries follow in that order.
    std::string expected = Bytes()
                               .i8(S2C_GetArenaInfo)
                               .i16(kMaxRank + 1)
                               .i16(-1)
                               .i8(5)
                               .i8(mAlice->getBuyNum(VipManager::BNT_ArenaPoint))
                               .i8(5)
                               .i8(0)
                               .i8(2)
                               .i32(30)
                               .i32(kMaxRank + 1)
                               .i32(0)
                               .i32(0)
                               .i32(-1)
                               .i32(0)
                               .i32(0);
    // A player without a place is matched from 1600 upwards, and the fixed draws pick the first
    // five places of that window.
    for (Engine::Int32 rank = 1600; rank < 1605; ++rank) expected += robotEntry(rank);
    expected += Bytes().name("Bob").i32(1700000000).i8(1).i32(-30);
    expected += Bytes().name(std::string(70, 'n')).i32(5).i8(2).i32(0);
    EXPECT_EQ(expected, reply());
    EXPECT_EQ("('getArenaRecord', 'Alice')", lastScriptCall("arenascore"));

    // Seconds until the reward minute (21:00).
    const struct {
        std::time_t mNow;
        Engine::Int32 mSeconds;
    } cases[] = {{at(21, 0, 0), 86400}, {at(21, 0, 10), 86390}, {at(0, 0, 0), 75600}};
    // At 21:00:00 sharp the wait is a full day and not 0; ten seconds later it is 86390; from
    // midnight it is 21 * 3600 = 75600.
    for (const auto& c : cases) {
        mNow = c.mNow;
        ASSERT_TRUE(handle(Bytes().i8(C2S_GetArenaInfo)));
        const std::string answer = reply();
        ASSERT_GE(answer.size(), 14u);
        Engine::Int32 seconds = 0;
        // The seconds start at byte 10, after the id, two 16-bit places and five single bytes.
        // memcpy is used because that position need not be aligned for an Int32.
        std::memcpy(&seconds, answer.data() + 10, sizeof(seconds));
        EXPECT_EQ(c.mSeconds, seconds);
    }
}

TEST_F(ArenaMessagesTest, OverviewOfARankedPlayerShowsItsBandAndTierLeaders) {
    place(mAlice, 250);
    mAlice->setHistoryMaxRank(240);
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetArenaInfo)));
    const std::string answer = reply();
    ASSERT_GE(answer.size(), 38u);
    // The current place is shown counted from 1, 250 as 251, while the best place so far is sent
    // as stored, 240.
    EXPECT_EQ(std::string(Bytes().i8(S2C_GetArenaInfo).i16(251).i16(240).i8(5)),
              answer.substr(0, 6));
    EXPECT_EQ(5, answer[7]) << "opponents";
    EXPECT_EQ(5, answer[8]) << "tier leaders 200 to 204";
    EXPECT_EQ(0, answer[9]);
    // Place 251 falls into the band from 101 to 2000: 100 money, 1 gold and no item.
    EXPECT_EQ(std::string(Bytes().i32(251).i32(100).i32(1).i32(-1).i32(-1).i32(0)),
              answer.substr(14, 24));
    std::string entries;
    for (Engine::Int32 rank = 200; rank < 205; ++rank) entries += robotEntry(rank);
    // Opponents come from 175 .. 249 above the tier's floor: 200 .. 204.
    EXPECT_EQ(entries + entries, answer.substr(38));
}

TEST_F(ArenaMessagesTest, NewDrawAndTopList) {
    place(mAlice, 10);
    ASSERT_TRUE(handle(Bytes().i8(C2S_RefreshArena)));
    const std::string draw = reply();
    // Five bytes of header, the id and a 32-bit count, then five entries of 75 bytes each.
    ASSERT_EQ(5u + 5u * 75u, draw.size());
    EXPECT_EQ(std::string(Bytes().i8(S2C_RefreshArena).i32(5)), draw.substr(0, 5));
    EXPECT_EQ(robotEntry(0), draw.substr(5, 75)) << "ranks shown + 1";

    run("maintask.answers['getArenaTop'] = [[1, 2, 'Alice'], [2, 3, '" + std::string(64, 'x') +
        "']]");
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetArenaTop)));
    EXPECT_EQ(std::string(Bytes()
                              .i8(S2C_GetArenaTop)
                              .i32(2)
                              .i8(1)
                              .i8(2)
                              .name("Alice")
                              .i8(2)
                              .i8(3)
                              .name(std::string(64, 'x'))),
              reply());
    // 8-bit counts stop at 127 entries.
    run("maintask.answers['getArenaTop'] = [[i, 1, 'T%d' % i] for i in range(200)]");
    // Both scripts now offer 200 entries, more than a signed 8-bit count can express.
    run("arenascore.answers['getArenaRecord'] = [['R', 1, 1, 1]] * 200");
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetArenaTop)));
    std::string top = reply();
    // A top entry is 66 bytes, two numbers and the 64-byte name. The entries themselves stop at
    // 127 too, not just the count.
    EXPECT_EQ(5u + 127u * 66u, top.size());
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetArenaInfo)));
    const std::string overview = reply();
    ASSERT_GE(overview.size(), 38u);
    EXPECT_EQ(127, overview[9]);
    // 38 bytes of fixed part, five opponents and five tier leaders of 75 bytes, and 127 records of
    // 73 bytes: 64 for the name, then 4, 1 and 4.
    EXPECT_EQ(38u + (5u + 5u) * 75u + 127u * 73u, overview.size());
}

TEST_F(ArenaMessagesTest, ARobotChallengeShowsTheChallengerUnderTheRobotsName) {
    ASSERT_TRUE(handle(attack(0, "Bot1700")));
    // The energy field is 0 at the start of a fight; energy is granted with the report.
    EXPECT_EQ(attackHeader(0, Err_Ok, true, 0) + selfUnderName("Bot1700"), reply());
    // The arena point is paid when the challenge starts, here 5 to 4, and not when its result
    // comes in.
    EXPECT_EQ(4, mAlice->getArenaPoint());
    EXPECT_TRUE(mAlice->isFighting());
    // Filtering by event number leaves other events out of the comparison, yet a second event 121
    // would still fail it. 1700 is the robot's place, counted from 0.
    EXPECT_EQ("[(121, 0, 1700)]",
              std::string(bp::extract<std::string>(bp::str(
                  eval("[(e[0], e[2][0], e[2][1]) for e in engine.events if e[0] == 121]")))));
}

TEST_F(ArenaMessagesTest, AChallengeAnswerListsWhatOneFrameHolds) {
    // The second role's 5,000 talents pass the frame: the answer lists the first role only.
    std::vector<Engine::Int32> roles;
    mAlice->getRoleList(roles);
    ASSERT_EQ(2u, roles.size());
    // The first role has to stay small. Were it the big one, the expected block with one listed
    // role would not hold.
    Role* big = RoleSet::getInstance()->getRole(roles[1]);
    for (Engine::Int32 id = 1; id <= 5000; ++id) big->addTalent(id, Role::TS_Use);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(handle(attack(0, "Bot1700")));
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string started = reply();
    EXPECT_EQ(attackHeader(0, Err_Ok, true, 0) + selfUnderName("Bot1700", 1), started);
    // Cutting drops whole roles from the end until the answer keeps within one frame.
    EXPECT_LE(started.size(), static_cast<size_t>(Engine::Net::Server::kMaxPackData));
    EXPECT_NE(std::string::npos,
              log.find("Arena challenge of Alice: the opponent Bot1700 cut to what one frame "
                       "holds."))
        << log;
    EXPECT_TRUE(mAlice->isFighting()) << "the challenge is started all the same";
}

TEST_F(ArenaMessagesTest, SignsAreCheckedByteForByte) {
    // A win report's sign sent as a start is cheating: no answer, nothing changes.
    const std::string winSign = Engine::StringUtils::calMD5("0001Bot1700");
    // The digest is genuine but was made for "0001Bot1700", while a start is checked against
    // "0000Bot1700".
    EXPECT_FALSE(handle(attack(0, "Bot1700", &winSign)));
    std::string upper = Engine::StringUtils::calMD5("0000Bot1700");
    // The right digest in capital letters is refused as well. The cast to unsigned char is needed
    // because toupper is undefined for negative values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(handle(attack(0, "Bot1700", &upper)));
    EXPECT_EQ(5, mAlice->getArenaPoint());
    // Malformed headers are dropped.
    std::string negative = attack(0, "Bot1");
    // Bytes 2 and 3 hold the name's length; 0xFFFF reads as -1 in a signed 16-bit field.
    negative[2] = static_cast<char>(0xFF);
    negative[3] = static_cast<char>(0xFF);
    EXPECT_FALSE(handle(negative));
    EXPECT_FALSE(handle(attack(0, "Bot1") + "x"));
    // Lengths and signature are correct here, so it is the 64-character name itself that is
    // refused.
    EXPECT_FALSE(handle(attack(0, std::string(64, 'L'))));
    EXPECT_FALSE(handle(Bytes().i8(C2S_GetArenaInfo).i8(0)));
    // One wait covers all the refused messages above: none of them may have produced an answer.
    EXPECT_EQ(std::string(), reply(kQuietMs));
    // This report is signed correctly, so it is answered, but with an error. A wrong signature
    // gets silence, a wrong state gets Err_Unknown.
    ASSERT_TRUE(handle(attack(1, "Bot1700", &winSign)));
    EXPECT_EQ(attackHeader(1, Err_Unknown, false, 0), reply()) << "no challenge was started";
}

TEST_F(ArenaMessagesTest, AWinAgainstABetterPlayerSwapsTheirPlaces) {
    place(mAlice, 50);
    place(mBob, 20);
    mAlice->setHistoryMaxRank(50);
    // Taken before the fight, so the gain can be checked as a difference.
    const Engine::Int32 energy = mAlice->getEnergy();
    ASSERT_TRUE(handle(attack(0, "Bob")));
    const std::string started = reply();
    // 8 bytes of answer header and the 88 bytes that start the opponent's block. In that block the
    // index is at byte 8 and the name at byte 12.
    ASSERT_GE(started.size(), 8u + 88u);
    EXPECT_EQ(attackHeader(0, Err_Ok, false, 0), started.substr(0, 8));
    Engine::Int32 index = -1;
    std::memcpy(&index, started.data() + 8, sizeof(index));
    EXPECT_EQ(mBob->getIndex(), index);
    EXPECT_EQ("Bob", std::string(started.data() + 12));

    ASSERT_TRUE(handle(attack(1, "Bob")));
    // The report's entry gives the place as stored, 20, while the overview requested further down
    // shows the same place as 21.
    EXPECT_EQ(attackHeader(1, Err_Ok, false, 78) +
                  playerEntry("Alice", false, 30, 20, mAlice->getBattlePoint(false), 0, 3),
              reply());
    EXPECT_EQ(20, arena().getRankByAccount(mAlice->getAccount()));
    EXPECT_EQ(50, arena().getRankByAccount(mBob->getAccount()));
    EXPECT_EQ(energy + 78, mAlice->getEnergy());
    EXPECT_FALSE(mAlice->isFighting());
    // A smaller number is a better place, so the best place moves from 50 to 20.
    EXPECT_EQ(20, mAlice->getHistoryMaxRank());
    EXPECT_EQ((std::vector<Engine::Int32>{10, 78, 0, energy + 78}), params(30));
    // The first value is the climb, 50 - 20 = 30. The same 30 goes into the script's arena record.
    EXPECT_EQ((std::vector<Engine::Int32>{30, 1, 20, 20}), params(39));
    EXPECT_EQ("('addArenaRecord', ['Alice', 'Bob', 1, 30])", lastScriptCall("arenascore"));
    // The slice leaves out the second element of the call, so the comparison covers the method
    // name and the arguments after it.
    EXPECT_EQ("('addArenaMaxRankReward', 30, 30)",
              std::string(bp::extract<std::string>(
                  bp::str(eval("(maintask.lastCall()[0],) + maintask.lastCall()[2:]")))));
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetArenaInfo)));
    const std::string overview = reply();
    EXPECT_EQ(std::string(Bytes().i16(21)), overview.substr(1, 2));
    // A second report of the same fight counts for nothing.
    ASSERT_TRUE(handle(attack(1, "Bob")));
    // The first report ended the fight, so the second finds none to settle and grants no energy.
    EXPECT_EQ(attackHeader(1, Err_Unknown, false, 0), reply());
}

TEST_F(ArenaMessagesTest, WinsLossesAndRefusals) {
    // A first win against 1500 climbs 500 places.
    ASSERT_TRUE(handle(attack(0, "Bot1500")));
    (void)reply();
    ASSERT_TRUE(handle(attack(2, "Bot1500")));
    // A loss brings 39 energy, half of a win's 78, and the answer ends after the header without a
    // player entry.
    EXPECT_EQ(attackHeader(2, Err_Ok, false, 39), reply()) << "a loss moves nothing";
    EXPECT_EQ(-1, arena().getRankByAccount(mAlice->getAccount()));
    // The loss ended the first challenge, so a new one is needed before a win can be reported.
    ASSERT_TRUE(handle(attack(0, "Bot1500")));
    (void)reply();
    // The mismatched report is answered with an error but leaves the started challenge open: the
    // report against Bot1500 that follows still counts.
    ASSERT_TRUE(handle(attack(1, "Bot1499"))) << "not the target of the started challenge";
    EXPECT_EQ(attackHeader(1, Err_Unknown, false, 0), reply());
    ASSERT_TRUE(handle(attack(1, "Bot1500")));
    EXPECT_EQ(attackHeader(1, Err_Ok, false, 78) +
                  playerEntry("Alice", false, 30, 1500, mAlice->getBattlePoint(false), 0, 3),
              reply());
    EXPECT_EQ(1500, mAlice->getHistoryMaxRank());
    // Without a place Alice counts as standing at 2000, so reaching 1500 is a climb of 500.
    EXPECT_EQ((std::vector<Engine::Int32>{500, 1, 1500, 1500}), params(39));
    // Alice had no place to give in exchange, so the beaten robot drops off the ladder.
    EXPECT_EQ(-1, arena().getRankByName("Bot1500"));

    // Placed above the target: the place stays, the energy comes.
    place(mAlice, 10);
    ASSERT_TRUE(handle(attack(0, "Bot30")));
    (void)reply();
    ASSERT_TRUE(handle(attack(1, "Bot30")));
    EXPECT_EQ(attackHeader(1, Err_Ok, false, 78) +
                  playerEntry("Alice", false, 30, 10, mAlice->getBattlePoint(false), 0, 3),
              reply());
    EXPECT_EQ(10, arena().getRankByAccount(mAlice->getAccount()));

    // Three refusals: no arena points left, a name that is not on the ladder, and a player who has
    // a place but is not loaded. None of them may cost a point.
    const struct {
        const char* mTarget;
        Engine::Int32 mPoints;
        Engine::Int32 mResult;
    } refusals[] = {{"Bot40", 0, Err_NotEnoughCount},
                    {"Nobody", 3, Err_Unknown},
                    {"Carol", 3, Err_NotExist}};
    // Carol exists as a ladder row alone, with no player object behind it, which is what leads to
    // Err_NotExist.
    Arena::Info carol;
    carol.mRank = 60;
    copyTextField(carol.mName, sizeof(carol.mName), "Carol");
    copyTextField(carol.mAccount, sizeof(carol.mAccount), "account-Carol");
    arena().addPlayer(carol);
    for (const auto& r : refusals) {
        mAlice->setArenaPoint(r.mPoints);
        ASSERT_TRUE(handle(attack(0, r.mTarget)));
        EXPECT_EQ(attackHeader(0, r.mResult, false, 0), reply()) << r.mTarget;
        EXPECT_EQ(r.mPoints, mAlice->getArenaPoint()) << r.mTarget;
    }
    // The signature fits type 3, so the message passes that check and is refused for its type: 0
    // starts, 1 reports a win and 2 a loss.
    ASSERT_TRUE(handle(attack(3, "Bot40")));
    EXPECT_EQ(attackHeader(3, Err_Unknown, false, 0), reply());
}

// The target lost its place while the fight ran: the win moves no place.
TEST_F(ArenaMessagesTest, AWinAgainstATargetWithoutAPlaceHasNoRankEffects) {
    place(mAlice, 50);
    place(mBob, 20);
    mAlice->setHistoryMaxRank(50);
    ASSERT_TRUE(handle(attack(0, "Bob")));
    (void)reply();
    // The robot takes place 20 while the fight is running, so Bob is off the ladder when the win
    // is reported.
    placeRobot(20);
    ASSERT_TRUE(handle(attack(1, "Bob")));
    // The energy is granted all the same, and the entry shows Alice at her old place 50.
    EXPECT_EQ(attackHeader(1, Err_Ok, false, 78) +
                  playerEntry("Alice", false, 30, 50, mAlice->getBattlePoint(false), 0, 3),
              reply());
    EXPECT_EQ(50, arena().getRankByAccount(mAlice->getAccount()));
    EXPECT_EQ(50, mAlice->getHistoryMaxRank());
    // The climb is 0, and the -1 reflects that the target has no place any more.
    EXPECT_EQ((std::vector<Engine::Int32>{0, 1, -1, 50}), params(39));
    EXPECT_EQ("('addArenaRecord', ['Alice', 'Bob', 1, 0])", lastScriptCall("arenascore"));
}

}  // namespace
