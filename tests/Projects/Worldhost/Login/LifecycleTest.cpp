#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"

namespace {

constexpr Engine::Int32 kSlots = 8;
constexpr Engine::Int32 kBossPoints = 3;

// Calendar seconds of a local time.
std::time_t localTime(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// A world without connections: players come on line in memory at a clock the test sets.
class Lifecycle : public ::testing::Test {
protected:
    Lifecycle() : mProbe(mApp) {
        EXPECT_TRUE(mProbe.initWorldPools(kSlots));
        mProbe.setRegeneration(6, 1, 120, 50);
        mProbe.setSingleBossPoint(kBossPoints);
        mApp.setWallClock([this] { return mNow; });
        mPlayer = mProbe.players().getPlayer(
            mProbe.players().addBlankPlayer(1, "uuid-ivy", "acc-ivy", "Ivy"));
        EXPECT_NE(nullptr, mPlayer);
    }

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
    EXPECT_EQ(125, mPlayer->getPlayedTime());
    EXPECT_EQ(-1, mPlayer->getClientID());
}

TEST_F(Lifecycle, LoadedPlayerGetsTheMissingPurchaseCountersOnly) {
    mPlayer->setBuyNum(0, 7);
    mApp.handlePlayerLoaded(mPlayer);
    EXPECT_EQ(7, mPlayer->getBuyNum(0)) << "a stored counter stays";
    for (Engine::Int32 type = 1; type < 17; ++type) EXPECT_TRUE(mPlayer->hasBuyNum(type)) << type;
    EXPECT_FALSE(mPlayer->hasBuyNum(17));
}

}  // namespace
