// Time events, reload windows and web-centre reports of the world server, with a calendar
// clock the test sets and the fake web centre on 127.0.0.1.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/FreePort.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

namespace {

constexpr int kStartMs = 15000;
constexpr int kWaitMs = 10000;
constexpr Engine::UInt64 kFramesPerMinute = 3000;

// Local time of a calendar date.
std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

class TimeEventTest : public ::testing::Test {
protected:
    TimeEventTest() : mProbe(mApp) {}

    void SetUp() override {
        mApp.setWallClock([this] { return mNow; });
        mApp.setTimeEventObserver([this](Engine::Int32 seconds) { mRan.push_back(seconds); });
        ASSERT_TRUE(mProbe.players().initPlayers(4));
        ASSERT_TRUE(mProbe.clients().startup(8));
    }

    // The schedule file of the test, watched as start-up watches "Common/ReloadConfig.txt".
    std::string writeSchedule(const std::string& rows) {
        const std::string path =
            mDir.write("Common/ReloadConfig.txt", "start\tend\tfolder\n" + rows);
        // A new modification time for every write, even within one second.
        static int bump = 0;
        const auto stamp =
            std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++bump * 10);
        std::filesystem::last_write_time(path, stamp);
        return path;
    }

    // Runs the one-second event (the file watch) alone.
    void runSecond() { mProbe.runTimeEvents(50, 1000); }

    std::string capture(const std::function<void()>& run) {
        testing::internal::CaptureStdout();
        run();
        return testing::internal::GetCapturedStdout();
    }

    Player* addPlayer(const char* uuid, const char* account, const char* name) {
        return mProbe.players().getPlayer(mProbe.players().addBlankPlayer(3, uuid, account, name));
    }

    Worldhost mApp;
    WorldhostProbe mProbe;
    ScratchDir mDir;
    std::time_t mNow = localTime(2015, 10, 1, 12, 0, 0);
    std::vector<Engine::Int32> mRan;
};

TEST_F(TimeEventTest, HandlersRunInAscendingSecondsAtTheirFrames) {
    struct Case {
        Engine::UInt64 frame;
        std::vector<Engine::Int32> ran;
    };
    const Case cases[] = {
        {49, {}},
        {50, {1}},
        {150, {1, 3}},
        {1500, {1, 3, 10}},
        {3000, {1, 3, 10, 60}},
        {30000, {1, 3, 10, 60, 300, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        mRan.clear();
        mProbe.runTimeEvents(c.frame, c.frame * 20);
        EXPECT_EQ(c.ran, mRan);
    }
}

TEST_F(TimeEventTest, AOneSecondWindowHoldsItsFolderForThatSecondOnly) {
    const std::string folder = mDir.write("cfg/event/.keep", "");
    const std::string base = mDir.file("cfg/event");
    mProbe.watchFile(writeSchedule("2015;10;1;0;0;0\t2015;10;1;0;0;0\t" + base + "/\n"));
    runSecond();
    ASSERT_EQ(1u, mProbe.reloadConfigs().size());
    EXPECT_EQ(base, mProbe.reloadConfigs()[0].mConfigBasePath) << "the trailing slash goes";

    const std::time_t start = localTime(2015, 10, 1, 0, 0, 0);
    struct Step {
        std::time_t now;
        bool inForce;
        const char* line;  // the switch logged in that frame, if any
    };
    const Step steps[] = {
        {start - 1, false, nullptr}, {start, true, "Reload script configs from "},
        {start, true, nullptr},      {start + 1, false, "Reload script configs from settings."},
        {start + 2, false, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now - start);
        mNow = step.now;
        const std::string output = capture([this] { mProbe.processReloadConfig(); });
        EXPECT_EQ(step.inForce, mProbe.reloadConfigs()[0].mReloaded);
        if (step.line == nullptr) {
            EXPECT_EQ(std::string::npos, output.find("Reload script configs")) << output;
        } else {
            EXPECT_NE(std::string::npos, output.find(step.line)) << output;
        }
    }
}

TEST_F(TimeEventTest, BadRowsAreSkippedAndAVanishedScheduleStaysInForce) {
    const std::string good = mDir.file("good");
    mDir.write("good/.keep", "");
    const std::string path =
        writeSchedule("2015;10;1;0;0\t2015;10;2;0;0;0\t" + good + "\n" +  // five parts: time 0
                      "2015;10;1;0;0;0\t2015;10;2;0;0;0\t" + mDir.file("missing") + "\n" +
                      "\t2015;10;2;0;0;0\t" + good + "\n" +  // no start: skipped silently
                      "2015;10;1;0;0;0\t2015;10;2;0;0;0\t" + good + "\n");
    mProbe.watchFile(path);
    const std::string output = capture([this] { runSecond(); });
    EXPECT_NE(std::string::npos, output.find("Reload config time is invalid at line 1."));
    EXPECT_NE(std::string::npos, output.find("Reload config folder is invalid at line 2."));
    EXPECT_EQ(std::string::npos, output.find("at line 3."));
    ASSERT_EQ(1u, mProbe.reloadConfigs().size());
    EXPECT_EQ(good, mProbe.reloadConfigs()[0].mConfigBasePath);

    mProbe.processReloadConfig();
    ASSERT_TRUE(mProbe.reloadConfigs()[0].mReloaded);
    std::remove(path.c_str());
    runSecond();
    ASSERT_EQ(1u, mProbe.reloadConfigs().size()) << "the schedule stays";
    EXPECT_TRUE(mProbe.reloadConfigs()[0].mReloaded);

    // A new file replaces the schedule; a window in force that it drops is not switched back.
    writeSchedule("");
    runSecond();
    EXPECT_TRUE(mProbe.reloadConfigs().empty());
    const std::string after = capture([this] { mProbe.processReloadConfig(); });
    EXPECT_EQ(std::string::npos, after.find("Reload script configs")) << after;
}

TEST_F(TimeEventTest, VitalityComesBackEveryPlayerOnlineTimeUpToItsTop) {
    mProbe.setRegeneration(6, 5, 120, 50);
    Player* player = addPlayer("u1", "acc1", "Alice");
    ASSERT_NE(nullptr, player);
    ASSERT_NE(nullptr, mProbe.addPlayingClient(11, player->getIndex()));
    std::vector<DbLogRecord> logs;
    setDbLogObserver([&logs](const DbLogRecord& record) {
        if (record.mType == 15) logs.push_back(record);
    });
    struct Case {
        Engine::Int32 onlineMinutes;
        Engine::Int32 vitality;
        Engine::Int32 vigor;
        Engine::Int32 vitalityAfter;
        Engine::Int32 vigorAfter;
    };
    const Case cases[] = {
        {0, 100, 10, 105, 15}, {6, 100, 10, 105, 15},  {12, 119, 48, 120, 50},
        {5, 100, 10, 100, 10}, {13, 100, 10, 100, 10}, {6, 120, 50, 120, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onlineMinutes);
        logs.clear();
        player->setVitality(c.vitality);
        player->setVigor(c.vigor);
        player->setLoginTime(static_cast<Engine::Int32>(mNow - c.onlineMinutes * 60 - 30));
        mProbe.runTimeEvents(kFramesPerMinute, 60000);
        EXPECT_EQ(c.vitalityAfter, player->getVitality());
        EXPECT_EQ(c.vigorAfter, player->getVigor());
        const Engine::Int32 gained = c.vitalityAfter - c.vitality;
        ASSERT_EQ(gained > 0 ? 1u : 0u, logs.size());
        if (gained > 0) {
            EXPECT_EQ(1, logs[0].mParams[0]);
            EXPECT_EQ(5, logs[0].mParams[1]);
            EXPECT_EQ(gained, logs[0].mParams[2]);
            EXPECT_EQ(c.vitalityAfter, logs[0].mParams[3]);
        }
    }
    setDbLogObserver(nullptr);
}

TEST_F(TimeEventTest, TheMinuteLogsWhoIsOnLineAndInMemory) {
    Player* alice = addPlayer("u1", "acc1", "Alice");
    ASSERT_NE(nullptr, addPlayer("u2", "acc2", "Bob"));
    ASSERT_NE(nullptr, mProbe.addPlayingClient(11, alice->getIndex()));
    ASSERT_NE(nullptr, mProbe.addPlayingClient(12, -1));  // not bound to a player
    std::vector<DbLogRecord> logs;
    setDbLogObserver([&logs](const DbLogRecord& record) {
        if (record.mType == 2) logs.push_back(record);
    });
    mProbe.setServerMinute(100);
    mProbe.runTimeEvents(kFramesPerMinute, 60000);
    setDbLogObserver(nullptr);
    EXPECT_EQ(101u, mProbe.serverMinute());
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ("[System]", logs[0].mAccount);
    EXPECT_EQ(1, logs[0].mParams[0]);
    EXPECT_EQ(2, logs[0].mParams[1]);
    EXPECT_EQ("NULL", logs[0].mExtra);
}

TEST_F(TimeEventTest, OffLinePlayersArePutAwayAfterTheirClearTime) {
    mProbe.setOfflinePlayerClearTime(300);
    Player* away = addPlayer("u1", "acc1", "Away");
    Player* recent = addPlayer("u2", "acc2", "Recent");
    Player* back = addPlayer("u3", "acc3", "Back");
    away->setLogoutTime(static_cast<Engine::Int32>(mNow - 301));
    recent->setLogoutTime(static_cast<Engine::Int32>(mNow - 300));
    back->setLogoutTime(static_cast<Engine::Int32>(mNow - 1000));
    back->setClientID(5);
    const Engine::Int32 awayIndex = away->getIndex();
    mProbe.addOfflinePlayer("u1", awayIndex);
    mProbe.addOfflinePlayer("u2", recent->getIndex());
    mProbe.addOfflinePlayer("u3", back->getIndex());
    mProbe.addOfflinePlayer("gone", 3);  // a free slot: left alone
    const std::string output = capture([this] { mProbe.runTimeEvents(15000, 300000); });
    EXPECT_NE(std::string::npos, output.find("Player [acc1:Away] removed from memory."));
    EXPECT_EQ(nullptr, mProbe.players().getPlayer(awayIndex));
    EXPECT_EQ(2u, mProbe.offlinePlayers().size());
    EXPECT_EQ(1u, mProbe.offlinePlayers().count("u2"));
    EXPECT_EQ(1u, mProbe.offlinePlayers().count("gone"));
    EXPECT_NE(nullptr, mProbe.players().getPlayerByName("Back"));
}

// The web centre: reports and answers through the fake on 127.0.0.1.
class WebCentreTest : public TimeEventTest {
protected:
    void SetUp() override {
        TimeEventTest::SetUp();
        const int port = pickFreePort();
        ASSERT_TRUE(mWeb.start(mDir.path(), {std::to_string(port)}));
        ASSERT_TRUE(mWeb.waitForOutput("listening on", kStartMs)) << mWeb.output();
        mProbe.setWebCenter("http://127.0.0.1:" + std::to_string(port) + "/", "Test");
        mProbe.setServerID(3);
        ASSERT_TRUE(mProbe.httpQueue().startup(1, &mApp));
    }

    // Hands answers back until the fake printed text; bounded.
    bool waitFor(const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            mProbe.httpQueue().update();
            if (mWeb.output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    ProgramProcess mWeb{"FakeWebCentre"};
};

TEST_F(WebCentreTest, TheStatusReportGoesOutEveryTenSecondsWithItsKeys) {
    ASSERT_TRUE(mProbe.items().initItems(4));
    mProbe.itemTemplates().addTemplate(Item::IMT_Weapon, 11000001,
                                       std::make_unique<ItemTemplate>());
    ASSERT_GE(mProbe.items().addItem(Item::IMT_Weapon, 11000001, "item-1"), 0);
    mProbe.setMaxPlayers(4);
    ASSERT_NE(nullptr, addPlayer("u1", "acc1", "Alice"));
    ASSERT_NE(nullptr, mProbe.addPlayingClient(11, 0));
    const std::string output = capture([this] { mProbe.runTimeEvents(500, 10000); });
    EXPECT_NE(std::string::npos, output.find("][Online:1/4 | Mem:25.00%/25.00%]")) << output;
    EXPECT_TRUE(
        waitFor("GET /private/game_status?curonline=1&curplayers=1&httpip=&httpport=&"
                "maxplayers=4&svrid=3&svrname=Test HTTP/1.1"))
        << mWeb.output();
}

TEST_F(WebCentreTest, ADayChangeReportsEveryOnLinePlayer) {
    mNow = localTime(2015, 10, 1, 23, 59, 0);
    Player* alice = addPlayer("u1", "acc1", "Alice");
    alice->setCreateTime(1234);
    GameClient* client = mProbe.addPlayingClient(11, alice->getIndex());
    client->setAccount("acc1");  // a bound connection holds its player's account
    client->setDeviceDescription("{\"DeviceId\":\"dev-9\"}");
    client->setAccountType(7);
    Player* bob = addPlayer("u2", "acc2", "Bob");
    GameClient* other = mProbe.addPlayingClient(12, bob->getIndex());
    other->setAccount("acc2");
    other->setDeviceDescription("[1]");

    mProbe.runTimeEvents(kFramesPerMinute, 60000);  // the first minute compares today with today
    mNow += 60;
    const std::string output =
        capture([this] { mProbe.runTimeEvents(2 * kFramesPerMinute, 120000); });
    EXPECT_EQ(0u, mProbe.serverMinute()) << "00:00 of the new day";
    EXPECT_NE(std::string::npos, output.find("Parse device description failed.")) << output;
    EXPECT_TRUE(
        waitFor("GET /private/player_online?a=acc1&ct=1234&l=1&n=Alice&s=3&t=7&u=dev-9&"
                "vl=0 HTTP/1.1"))
        << mWeb.output();
    EXPECT_TRUE(waitFor("GET /private/player_online?a=acc2&ct=0&l=1&n=Bob&s=3&t=0&u=&vl=0"))
        << mWeb.output();

    mNow += 60;  // the same day again: nothing more
    mProbe.runTimeEvents(3 * kFramesPerMinute, 180000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string all = mWeb.output();
    size_t reports = 0;
    for (size_t at = all.find("player_online"); at != std::string::npos;
         at = all.find("player_online", at + 1)) {
        ++reports;
    }
    EXPECT_EQ(2u, reports);
}

TEST_F(WebCentreTest, OnlyAnswersThatAreWaitedForAreKept) {
    mDir.write("answers.txt", "/private/ranks_award [1,2,3]\n");
    std::map<std::string, std::string> params{{"id", "9"}};
    const Engine::Int32 tracked =
        mApp.sendRequest("private/ranks_award", params, false, 0, HQT_GetTopRank);
    EXPECT_GE(tracked, 0);
    (void)mApp.sendRequest("private/update_ranks", params, true, 0, HQT_None);
    EXPECT_EQ(1u, mProbe.httpWaitingCount());
    EXPECT_TRUE(waitFor("GET /private/ranks_award?id=9 HTTP/1.1")) << mWeb.output();
    EXPECT_TRUE(waitFor("body: id=9")) << mWeb.output();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (mProbe.httpWaitingCount() != 0 && std::chrono::steady_clock::now() < until) {
        mProbe.httpQueue().update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(0u, mProbe.httpWaitingCount()) << "the answer was handed on and forgotten";
}

}  // namespace
