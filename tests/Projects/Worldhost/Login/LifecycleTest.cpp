/*
 * Takes players through coming on line, going off line and being loaded, against a world held in
 * memory. The fixture owns the world, a probe that reaches its internals, one player and the time
 * that the world reads as its wall clock. The day-change and regeneration tables reuse that player
 * from row to row, so a row sets the logout time before bringing him on line and takes him off
 * line again at the end. Finished loads enter through a hand-fed queue that the world drains when
 * the probe tells it to, and one test adds a real connection to see it closed.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <string>

#include "Projects/Worldhost/Login/support/ClientEnd.h"
#include "Projects/Worldhost/Script/OfflinePlayerLoads.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/GameListener.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"

namespace {

constexpr Engine::Int32 kSlots = 16;
constexpr Engine::Int32 kBossPoints = 3;

// Calendar seconds of a local time.
std::time_t localTime(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // A negative value lets mktime() work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Finished player loads that the test hands over; nothing is ever queued.
class FinishedLoads : public OfflinePlayerLoads {
public:
    bool loadOfflinePlayer(const char*, OfflinePlayerLoadOp, Engine::Int32, Engine::Int32,
                           Engine::Int32, Engine::Int32) override {
        return false;
    }
    bool hasLoadOfflinePlayerResult(GameDB::OfflinePlayerInfo& info) override {
        if (mResults.empty()) return false;
        info = mResults.front();
        mResults.pop_front();
        return true;
    }
    void finish(Engine::Int32 opType, Engine::Int32 playerIndex, Engine::Int32 param0,
                Engine::Int32 param1 = 0) {
        GameDB::OfflinePlayerInfo info;
        // An index of -1 stands for a load that found nobody. The purpose comes in as a plain
        // number, which lets a test also pass one outside the known purposes, such as 9.
        info.mIsOk = playerIndex >= 0;
        info.mOpType = static_cast<OfflinePlayerLoadOp>(opType);
        info.mParams[0] = param0;
        info.mParams[1] = param1;
        info.mPlayerIndex = playerIndex;
        mResults.push_back(info);
    }

    std::deque<GameDB::OfflinePlayerInfo> mResults;
};

// A world without login: players come on line in memory at a clock the test sets, and a test
// that needs a client connects one through the listener.
class Lifecycle : public ::testing::Test {
protected:
    Lifecycle() : mProbe(mApp) {
        EXPECT_TRUE(mProbe.initWorldPools(kSlots));
        // One step per 6 minutes adds 1 point, up to 120 vitality and 50 vigor; the regeneration
        // table below rests on these numbers.
        mProbe.setRegeneration(6, 1, 120, 50);
        mProbe.setSingleBossPoint(kBossPoints);
        mApp.setWallClock([this] { return mNow; });
        mPlayer = mProbe.players().getPlayer(
            mProbe.players().addBlankPlayer(1, "uuid-ivy", "acc-ivy", "Ivy"));
        EXPECT_NE(nullptr, mPlayer);
    }

    // The listener outlives the world server.
    GameListener mListener;
    // mProbe is built on mApp, so mApp has to be declared first; destruction runs the other way
    // round.
    Worldhost mApp;
    WorldhostProbe mProbe;
    std::time_t mNow = 0;
    Player* mPlayer = nullptr;
};

TEST_F(Lifecycle, DayChangeFollowsTheLocalCalendarDateNotTwentyFourHours) {
    struct Case {
        const char* mWhat;
        std::time_t mLogout;
        bool mDayChanged;
    };
    const std::time_t now = localTime(2026, 3, 10, 9, 0);
    // The month-old logout falls on the same day of the month, 10, so a check of that number alone
    // would miss it. The first row is 10 hours back but across midnight, the second 8.5 hours back
    // on the same date.
    const Case cases[] = {
        {"yesterday evening, 10 hours ago", localTime(2026, 3, 9, 23, 0), true},
        {"earlier today", localTime(2026, 3, 10, 0, 30), false},
        {"a month ago", localTime(2026, 2, 10, 9, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        mPlayer->setSingleBossPoint(0);
        mPlayer->setLogoutTime(static_cast<Engine::Int32>(c.mLogout));
        mNow = now;
        mApp.handlePlayerOnline(mPlayer);
        EXPECT_EQ(c.mDayChanged ? kBossPoints : 0, mPlayer->getSingleBossPoint());
        EXPECT_EQ(now, mPlayer->getLoginTime());
        mApp.handlePlayerOffline(mPlayer);
    }
}

TEST_F(Lifecycle, OffLineRegenerationAddsWholeStepsUpToTheMaximum) {
    struct Case {
        const char* mWhat;
        Engine::Int32 mVitality;
        Engine::Int32 mVigor;
        Engine::Int32 mMinutes;
        Engine::Int32 mVitalityAfter;
        Engine::Int32 mVigorAfter;
    };
    // At 6 minutes a step, 60 minutes give 10 steps, and 6000 give 1000, cut at 120 and 50. The
    // cap limits what is added and does not pull down a player who is already above it.
    const Case cases[] = {
        {"shorter than one step", 10, 10, 5, 10, 10},
        {"ten steps", 10, 10, 60, 20, 20},
        {"long absence fills exactly", 100, 45, 6000, 120, 50},
        {"already at the maximum", 120, 50, 600, 120, 50},
        {"above the maximum stays", 130, 60, 600, 130, 60},
    };
    const std::time_t logout = localTime(2026, 3, 10, 8, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        mPlayer->setVitality(c.mVitality);
        mPlayer->setVigor(c.mVigor);
        mPlayer->setLogoutTime(static_cast<Engine::Int32>(logout));
        // The extra 59 seconds must not complete a step: 5 minutes 59 seconds is 359 seconds, one
        // short of the 360 needed.
        mNow = logout + c.mMinutes * 60 + 59;
        mApp.handlePlayerOnline(mPlayer);
        EXPECT_EQ(c.mVitalityAfter, mPlayer->getVitality());
        EXPECT_EQ(c.mVigorAfter, mPlayer->getVigor());
        mApp.handlePlayerOffline(mPlayer);
    }
}

TEST_F(Lifecycle, GoingOffLineKeepsThePlayerInMemoryWithHisPlayedTime) {
    mNow = 1700000000;
    mPlayer->setLogoutTime(static_cast<Engine::Int32>(mNow));
    mApp.handlePlayerOnline(mPlayer);
    EXPECT_EQ(0u, mProbe.offlinePlayers().count("uuid-ivy"));
    mNow += 125;
    mApp.handlePlayerOffline(mPlayer);
    EXPECT_EQ(1u, mProbe.offlinePlayers().count("uuid-ivy"));
    EXPECT_EQ(mPlayer->getIndex(), mProbe.offlinePlayers().at("uuid-ivy"));
    EXPECT_EQ(mNow, mPlayer->getLogoutTime());
    // Played time is the span from coming on line to going off line, here the 125 seconds the
    // clock was moved.
    EXPECT_EQ(125, mPlayer->getPlayedTime());
    EXPECT_EQ(-1, mPlayer->getClientID());
}

TEST_F(Lifecycle, LoadedPlayerGetsTheMissingPurchaseCountersOnly) {
    mPlayer->setBuyNum(0, 7);
    mApp.handlePlayerLoaded(mPlayer);
    EXPECT_EQ(7, mPlayer->getBuyNum(0)) << "a stored counter stays";
    // Types run from 0 to 16, so 17 is the first one past the counters that loading fills in.
    for (Engine::Int32 type = 1; type < 17; ++type) EXPECT_TRUE(mPlayer->hasBuyNum(type)) << type;
    EXPECT_FALSE(mPlayer->hasBuyNum(17));
}

// Each purpose of a finished player load other than login, script and payment, with the
// loaded player (or none) and the player's situation afterwards.
TEST_F(Lifecycle, FinishedLoadsDoTheWorkOfTheirPurpose) {
    FinishedLoads loads;
    mApp.setOfflinePlayerLoads(&loads);
    mNow = 1700000000;
    mProbe.setArenaLoadingCount(2);
    struct Case {
        const char* mWhat;
        Engine::Int32 mOpType;
        bool mWithPlayer;
        Engine::Int32 mParam0;  // -2: the fixture's player as the operator
        bool mLoaded;           // handlePlayerLoaded ran
        bool mOffline;          // entered in the off-line players
    };
    const Case cases[] = {
        {"arena", OPLO_ForArena, true, 0, true, false},
        {"arena, nobody found", OPLO_ForArena, false, 0, false, false},
        {"login ban", OPLO_ForForbiddenLogin, true, 1800000000, true, true},
        {"login ban, nobody found", OPLO_ForForbiddenLogin, false, 1800000000, false, false},
        {"chat ban", OPLO_ForForbiddenChat, true, 1800000001, true, true},
        {"dismissal", OPLO_ForDismissGuildMember, true, -2, true, true},
        {"new master", OPLO_ForChangeGuildMaster, true, -2, true, true},
        {"approval", OPLO_ForApprovalGuildApplication, true, -2, true, true},
        {"approval, no operator", OPLO_ForApprovalGuildApplication, true, -1, false, false},
        {"unknown purpose", 9, true, 0, false, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        const std::string name = "Loaded" + std::to_string(row++);
        Player* player = nullptr;
        if (c.mWithPlayer) {
            player = mProbe.players().getPlayer(mProbe.players().addBlankPlayer(
                1, ("uuid-" + name).c_str(), ("acc-" + name).c_str(), name.c_str()));
            ASSERT_NE(nullptr, player);
        }
        const Engine::Int32 param0 = c.mParam0 == -2 ? mPlayer->getIndex() : c.mParam0;
        loads.finish(c.mOpType, player != nullptr ? player->getIndex() : -1, param0);
        mProbe.processOfflinePlayerLoads();
        EXPECT_TRUE(loads.mResults.empty());
        if (player == nullptr) continue;
        // A blank player has no purchase counters, so having counter 1 is the trace that
        // handlePlayerLoaded() ran.
        EXPECT_EQ(c.mLoaded, player->hasBuyNum(1));
        EXPECT_EQ(c.mOffline, mProbe.offlinePlayers().count("uuid-" + name) == 1);
        // A ban row stores its first parameter as the ban value; in the other rows both values
        // must stay 0, so a login ban does not set the chat ban or the reverse.
        EXPECT_EQ(c.mOpType == OPLO_ForForbiddenLogin ? c.mParam0 : 0, player->getForbiddenLogin());
        EXPECT_EQ(c.mOpType == OPLO_ForForbiddenChat ? c.mParam0 : 0, player->getForbiddenChat());
    }
    // Both arena loads were counted off, found or not.
    EXPECT_EQ(0, mProbe.arenaLoadingCount());
    EXPECT_EQ(mNow, mProbe.arenaLoadingTime());
    // loads is local and dies before the fixture's world, so the pointer is taken back first.
    mApp.setOfflinePlayerLoads(nullptr);
}

// A login ban whose player is bound to a connection closes that connection.
TEST_F(Lifecycle, LoginBanLoadOfAConnectedPlayerKicksHim) {
    ASSERT_TRUE(mListener.start(mProbe, 2, 65536, 65536, 65536));
    ClientEnd client;
    const Engine::Int32 connection = mListener.connectWith(
        [&client](Engine::UInt16 port) { return client.connect(port); }, 5000);
    ASSERT_GE(connection, 0);
    // The client id is what ties the player to the live connection; the ban has to find the link
    // through it.
    mPlayer->setClientID(connection);

    FinishedLoads loads;
    mApp.setOfflinePlayerLoads(&loads);
    loads.finish(OPLO_ForForbiddenLogin, mPlayer->getIndex(), 1800000000);
    mProbe.processOfflinePlayerLoads();
    EXPECT_EQ(1800000000, mPlayer->getForbiddenLogin());
    EXPECT_EQ(1u, mProbe.offlinePlayers().count("uuid-ivy"));
    EXPECT_TRUE(client.waitClosed());
    mApp.setOfflinePlayerLoads(nullptr);
}

}  // namespace
