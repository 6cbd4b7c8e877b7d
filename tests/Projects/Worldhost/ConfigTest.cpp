/*
 * Pins down how the server's settings are read from text, which values fall back to defaults, and
 * which ones validate refuses. Most tests pass a small config text through readText and compare
 * the resulting fields, so parsing goes through a real file in a scratch folder. Bad values meet
 * two different policies: some counts are replaced by their default while reading, whereas
 * divisors, worker counts and missing secrets survive reading and make validate fail. The last
 * tests cover the path argument, loading into a Worldhost and the lifetime of its instance
 * pointer.
 */
#include <gtest/gtest.h>

#include <string>

#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/WorldhostConfig.h"
#include "support/ScratchDir.h"
#include "support/WorldhostProbe.h"

namespace {

// Each call writes the same file name, so one folder serves many texts in a test. The ConfigFile
// is gone on return, and the caller works with the config alone. A load failure is reported
// without stopping the test, which then sees whatever read made of the file.
WorldhostConfig readText(const ScratchDir& dir, const std::string& text) {
    Engine::ConfigFile file;
    EXPECT_TRUE(file.load(dir.write("wh.config", text).c_str()));
    WorldhostConfig config;
    config.read(file);
    return config;
}

TEST(WorldhostConfig, EmptyFileGivesEveryDefault) {
    ScratchDir dir;
    const WorldhostConfig c = readText(dir, "");
    // The key is just a label for the failure trace; nothing looks a setting up by it. A new
    // setting therefore needs its field and its default written in the row by hand.
    struct Expect {
        const char* mKey;
        Engine::Int32 mValue;
        Engine::Int32 mDefault;
    };
    const Expect integers[] = {
        {"ServerID", c.mServerID, 0},
        {"MaxClients", c.mMaxClients, 2000},
        {"MaxClientMessagesPerFrame", c.mMaxClientMessagesPerFrame, 64},
        {"ServicePort", c.mServicePort, 8888},
        {"HttpQueueWorkers", c.mHttpQueueWorkers, 5},
        {"NoWaitTime", c.mNoWaitTime, 0},
        {"Debug ServicePort", c.mDebugServicePort, 18888},
        {"Debug MaxClients", c.mDebugMaxClients, 5},
        {"OpenDebug", c.mOpenDebug, 0},
        {"OpenProtocolDebug", c.mOpenProtocolDebug, 0},
        {"OpenNetDebug", c.mOpenNetDebug, 0},
        {"SessionValidTime", c.mSessionValidTime, 43200},
        {"MaxItems", c.mMaxItems, 2000000},
        {"MaxRoles", c.mMaxRoles, 15000},
        {"MaxPlayers", c.mMaxPlayers, 3000},
        {"MaxGuild", c.mMaxGuild, 100},
        {"MaxGuildNumPerPage", c.mMaxGuildNumPerPage, 5},
        {"MaxGuildMemberNumPerPage", c.mMaxGuildMemberNumPerPage, 5},
        {"MaxGuildApplicationNumPerPage", c.mMaxGuildApplicationNumPerPage, 5},
        {"MaxGuildActivityNumPerPage", c.mMaxGuildActivityNumPerPage, 3},
        {"MaxGuildEventNumPerPage", c.mMaxGuildEventNumPerPage, 4},
        {"InitVitality", c.mInitVitality, 120},
        {"InitVigor", c.mInitVigor, 50},
        {"InitBagSize", c.mInitBagSize, 200},
        {"InitEnergy", c.mInitEnergy, 200},
        {"PlayerOnlineTime", c.mPlayerOnlineTime, 6},
        {"VitalityPerTime", c.mVitalityPerTime, 1},
        {"MaxVitality", c.mMaxVitality, 120},
        {"MaxVigor", c.mMaxVigor, 50},
        {"SingleBossPoint", c.mSingleBossPoint, 3},
        {"TeamWaitTime", c.mTeamWaitTime, 60},
        {"PingTime", c.mPingTime, 120000},
        {"WorldChatLevel", c.mWorldChatLevel, 10},
        {"ChatLinesPerSecond", c.mChatLinesPerSecond, 2},
        {"ChatBurst", c.mChatBurst, 10},
        {"ChatLinesPerFrame", c.mChatLinesPerFrame, 20},
        {"OfflinePlayerClearTime", c.mOfflinePlayerClearTime, 300},
        {"OpenDataEye", c.mOpenDataEye, 0},
        {"MaxLoading", c.mMaxLoading, 50},
        {"MoneyConvert", c.mMoneyConvert, 10},
        {"InitScene", c.mInitScene, 10000},
        {"InitBattleID", c.mInitBattleID, 1},
        {"StayTime", c.mStayTime, 600},
        {"SecondRoleDungeonID", c.mSecondRoleDungeonID, 20109},
        {"ThirdRoleDungeonID", c.mThirdRoleDungeonID, 20509},
        {"ThirdRoleLevel", c.mThirdRoleLevel, 60},
        {"RaidMaterialType", c.mRaidMaterialType, 4},
        {"RaidMaterialID", c.mRaidMaterialID, 44011001},
        {"RaidCostGold", c.mRaidCostGold, 1},
        {"CreateGuildLevel", c.mCreateGuildLevel, 20},
        {"CreateGuildMoney", c.mCreateGuildMoney, 1000000},
        {"CreateGuildGoldMoney", c.mCreateGuildGoldMoney, 288},
        {"MaxGuildApplicationNum", c.mMaxGuildApplicationNum, 100},
        {"MaxApplicationNum", c.mMaxApplicationNum, 3},
        {"AuthClient Hostport", c.mAuthClient.mHostport, 8181},
        {"PayClient Hostport", c.mPayClient.mHostport, 9191},
        {"GMClient Hostport", c.mGMClient.mHostport, 9393},
        {"Skirmbroker Hostport", c.mSkirmbroker.mHostport, 8093},
        {"GameDatabase Hostport", c.mGameDatabase.mHostport, 3306},
        {"GameDatabase WorkerNum", c.mGameDatabase.mWorkerNum, 1},
        {"Log_Normal Hostport", c.mLogDatabase.mHostport, 3306},
        {"Log_Normal WorkerNum", c.mLogDatabase.mWorkerNum, 1},
        {"ActiveKey Hostport", c.mActiveKeyDatabase.mHostport, 3306},
        {"ActiveKey WorkerNum", c.mActiveKeyDatabase.mWorkerNum, 1},
        {"ActiveKey Cooldown", c.mActiveKeyCooldown, 5},
    };
    for (const Expect& e : integers) {
        // Without the trace, a mismatch in this loop would show two numbers and not which setting
        // they belong to.
        SCOPED_TRACE(e.mKey);
        EXPECT_EQ(e.mDefault, e.mValue);
    }
    // mValue is a reference into c, which outlives the table. Since it is a std::string, EXPECT_EQ
    // compares the characters; two const char pointers would be compared as addresses.
    const struct {
        const char* mKey;
        const std::string& mValue;
        const char* mDefault;
    } texts[] = {
        {"ServerName", c.mServerName, ""},
        {"AuthClient Hostname", c.mAuthClient.mHostname, "127.0.0.1"},
        {"PayClient Hostname", c.mPayClient.mHostname, "127.0.0.1"},
        {"GMClient Hostname", c.mGMClient.mHostname, "127.0.0.1"},
        {"Skirmbroker Hostname", c.mSkirmbroker.mHostname, "127.0.0.1"},
        {"GameDatabase Hostname", c.mGameDatabase.mHostname, "127.0.0.1"},
        {"GameDatabase Username", c.mGameDatabase.mUsername, "root"},
        {"GameDatabase Database", c.mGameDatabase.mDatabase, "Game"},
        {"Log_Normal Database", c.mLogDatabase.mDatabase, "Game"},
        {"ActiveKey Database", c.mActiveKeyDatabase.mDatabase, "ActiveKeys"},
    };
    for (const auto& e : texts) {
        SCOPED_TRACE(e.mKey);
        EXPECT_EQ(e.mDefault, e.mValue);
    }
    // Calling back() on an empty string is undefined, so this check has to be fatal.
    ASSERT_FALSE(c.mWebCenterUrl.empty());
    // The default ends in a slash.
    EXPECT_EQ('/', c.mWebCenterUrl.back());
    // No secret is built in.
    EXPECT_FALSE(c.mGameDatabase.mHasPassword);
    EXPECT_EQ("", c.mGameDatabase.mPassword);
    // Whether a key was given is kept as a flag of its own, which validate's outcome depends on
    // when analytics is on.
    EXPECT_FALSE(c.mHasDataEyeKey);
}

TEST(WorldhostConfig, ClientMessagesPerFrameBelowOneTakesTheDefault) {
    ScratchDir dir;
    // 1 is the lowest value kept. 0 and -3 both become the default 64 and are not raised to 1.
    const struct {
        const char* mValue;
        Engine::Int32 mExpected;
    } cases[] = {{"1", 1}, {"500", 500}, {"0", 64}, {"-3", 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mValue);
        // The value is pasted in as text, so a negative number reaches the parser just as a file
        // would hold it.
        const WorldhostConfig config =
            readText(dir, std::string("[Main]\nMaxClientMessagesPerFrame = ") + c.mValue + "\n");
        EXPECT_EQ(c.mExpected, config.mMaxClientMessagesPerFrame);
    }
}

TEST(WorldhostConfig, LogAndGiftCodeDatabasesTakeTheTableDefaultsNotTheGameDatabase) {
    ScratchDir dir;
    // Six game database keys are set to values unlike the defaults, so any that leaked into the
    // other two databases would show up in the loop below.
    const WorldhostConfig c = readText(dir,
                                       "[GameDatabase]\nHostname = db.local\nUsername = gs\n"
                                       "Password = secret\nDatabase = World\nHostport = 13306\n"
                                       "WorkerNum = 3\n[ActiveKey]\nDatabase = Keys\n");
    for (const WorldhostConfig::DatabaseConfig* db : {&c.mLogDatabase, &c.mActiveKeyDatabase}) {
        EXPECT_EQ("127.0.0.1", db->mHostname);
        EXPECT_EQ("root", db->mUsername);
        EXPECT_FALSE(db->mHasPassword);
        EXPECT_EQ("", db->mPassword);
        EXPECT_EQ(3306, db->mHostport);
        EXPECT_EQ(1, db->mWorkerNum);
    }
    // The database name is checked outside the loop because it differs: the log database keeps its
    // default, while the gift code database has its own entry in this text.
    EXPECT_EQ("Game", c.mLogDatabase.mDatabase);
    EXPECT_EQ("Keys", c.mActiveKeyDatabase.mDatabase);

    // The opposite direction: settings in the two other sections take effect there, keys left out
    // keep their defaults, and the game database is not touched.
    const WorldhostConfig own = readText(dir,
                                         "[Log_Normal]\nHostname = log.local\nPassword = p\n"
                                         "WorkerNum = 2\n[ActiveKey]\nUsername = keys\n");
    EXPECT_EQ("log.local", own.mLogDatabase.mHostname);
    EXPECT_EQ("p", own.mLogDatabase.mPassword);
    EXPECT_TRUE(own.mLogDatabase.mHasPassword);
    EXPECT_EQ(2, own.mLogDatabase.mWorkerNum);
    EXPECT_EQ("keys", own.mActiveKeyDatabase.mUsername);
    EXPECT_EQ("ActiveKeys", own.mActiveKeyDatabase.mDatabase);
    EXPECT_EQ("127.0.0.1", own.mGameDatabase.mHostname);
}

TEST(WorldhostConfig, DatabaseTextsKeepSixtyThreeCharacters) {
    ScratchDir dir;
    // 70 characters are cut to 63. The password below has 64, one over the limit, which tests the
    // exact boundary. Longer text is shortened silently and does not fail the read.
    const std::string longHost(70, 'h');
    const WorldhostConfig c = readText(dir, "[GameDatabase]\nHostname = " + longHost +
                                                "\nPassword = " + std::string(64, 'p') + "\n");
    EXPECT_EQ(longHost.substr(0, 63), c.mGameDatabase.mHostname);
    EXPECT_EQ(std::string(63, 'p'), c.mGameDatabase.mPassword);
}

TEST(WorldhostConfig, ValidateRefusesDivisorsBelowOneAndMissingSecrets) {
    ScratchDir dir;
    // All three databases need a password of their own; the case with the game password alone is
    // refused. This text is the accepted baseline, and the failing cases built on it add a single
    // bad setting, so the refusal can be traced to that setting.
    const std::string secrets =
        "[GameDatabase]\nPassword = x\n[Log_Normal]\nPassword = y\n[ActiveKey]\nPassword = z\n";
    struct Case {
        const char* mName;
        std::string mText;
        bool mOk;
    };
    // The WorkerNum cases spell out every section because the key must sit under its own database,
    // and appending to secrets would put it under the last one. A Password key with nothing after
    // it counts as given, while a missing key does not. Analytics needs a key when OpenDataEye is
    // 1; the value 2 passes without one.
    const Case cases[] = {
        {"defaults with a password", secrets, true},
        {"empty password is a password",
         "[GameDatabase]\nPassword =\n[Log_Normal]\nPassword =\n[ActiveKey]\nPassword =\n", true},
        {"no password", "", false},
        {"only the game password", "[GameDatabase]\nPassword = x\n", false},
        {"PlayerOnlineTime 0", secrets + "[Game]\nPlayerOnlineTime = 0\n", false},
        {"MoneyConvert 0", secrets + "[Game]\nMoneyConvert = 0\n", false},
        {"MoneyConvert not a number", secrets + "[Game]\nMoneyConvert = ten\n", false},
        {"WorkerNum 0",
         "[GameDatabase]\nPassword = x\nWorkerNum = 0\n[Log_Normal]\nPassword = y\n"
         "[ActiveKey]\nPassword = z\n",
         false},
        {"log WorkerNum -1",
         "[GameDatabase]\nPassword = x\n[Log_Normal]\nPassword = y\nWorkerNum = -1\n"
         "[ActiveKey]\nPassword = z\n",
         false},
        {"analytics without key", secrets + "[Extra]\nOpenDataEye = 1\n", false},
        {"analytics with key", secrets + "[Extra]\nOpenDataEye = 1\nDataEyeKey = k\n", true},
        {"analytics off without key", secrets + "[Extra]\nOpenDataEye = 2\n", true},
    };
    Engine::ConsoleLogger logger("Test");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The expected zeros and negatives fail here because reading kept them. Had read replaced
        // MoneyConvert = 0 with its default of 10, validate would have accepted the text.
        EXPECT_EQ(c.mOk, readText(dir, c.mText).validate(logger));
    }
}

TEST(WorldhostConfig, ChatRateCountsBelowOneTakeTheirDefault) {
    ScratchDir dir;
    // Valid values come first, all different from the defaults 2, 10 and 20, to show that the keys
    // are read at all. Otherwise the second half would pass even if they were ignored.
    const WorldhostConfig set =
        readText(dir, "[Game]\nChatLinesPerSecond = 4\nChatBurst = 7\nChatLinesPerFrame = 30\n");
    EXPECT_EQ(4, set.mChatLinesPerSecond);
    EXPECT_EQ(7, set.mChatBurst);
    EXPECT_EQ(30, set.mChatLinesPerFrame);
    // A count below one returns to its own default and is not raised to 1: a burst of -3 becomes
    // 10.
    const WorldhostConfig low =
        readText(dir, "[Game]\nChatLinesPerSecond = 0\nChatBurst = -3\nChatLinesPerFrame = 0\n");
    EXPECT_EQ(2, low.mChatLinesPerSecond);
    EXPECT_EQ(10, low.mChatBurst);
    EXPECT_EQ(20, low.mChatLinesPerFrame);
}

TEST(WorldhostConfig, PathIsTheFirstArgumentWhenGiven) {
    // Arguments are char pointers as in main, and string literals cannot bind to those, hence the
    // local arrays.
    char program[] = "Worldhost";
    char path[] = "other.config";
    char extra[] = "ignored";
    char* none[] = {program, nullptr};
    char* one[] = {program, path, nullptr};
    char* two[] = {program, path, extra, nullptr};
    // The count includes the program name, so 1 means that no path was given and the default name
    // is used. Arguments after the path have no effect.
    EXPECT_STREQ("wh.config", WorldhostConfig::pathFromArgs(1, none));
    EXPECT_STREQ("other.config", WorldhostConfig::pathFromArgs(2, one));
    EXPECT_STREQ("other.config", WorldhostConfig::pathFromArgs(3, two));
}

TEST(WorldhostLoadConfig, ReadsTheArgumentPathIntoTheMembers) {
    ScratchDir dir;
    // None of the sections holds a password, which validate would refuse, yet loadConfig is
    // expected to succeed. A true result from it therefore does not mean that the settings pass
    // validate.
    const std::string path =
        dir.write("custom.config",
                  "[Main]\nServerID = 7\nWebCenterUrl = http://127.0.0.1:9/\n"
                  "[Debug]\nOpenProtocolDebug = 2\n[Game]\nMoneyConvert = 4\nPlayerOnlineTime = 9\n"
                  "MaxLoading = 12\n");
    char program[] = "Worldhost";
    // A mutable copy supplies the writable, null-terminated buffer argv needs. It must stay alive
    // and unchanged while argv is in use.
    std::string pathText = path;
    char* argv[] = {program, &pathText[0], nullptr};
    Worldhost app;
    ASSERT_TRUE(app.loadConfig(2, argv));
    WorldhostProbe probe(app);
    EXPECT_EQ(7, app.getServerID());
    // OpenProtocolDebug is 2 here and still counts as on, unlike OpenDataEye, where 2 does not ask
    // for a key.
    EXPECT_TRUE(probe.protocolDebug());
    EXPECT_EQ(4, probe.goldMoneyConvertParam());
    EXPECT_EQ(9, probe.playerOnlineTime());
    EXPECT_EQ(12, probe.maxLoading());
    EXPECT_EQ("http://127.0.0.1:9/", probe.webCenterUrl());

    // A file that does not exist makes loadConfig fail, whereas an empty one loads and gives
    // defaults, as the first test shows.
    std::string missing = dir.file("missing.config");
    char* argvMissing[] = {program, &missing[0], nullptr};
    Worldhost other;
    EXPECT_FALSE(other.loadConfig(2, argvMissing));
}

TEST(Worldhost, InstanceLivesWithTheObject) {
    // This holds only if no Worldhost from an earlier test is still alive in the process.
    EXPECT_EQ(nullptr, Worldhost::getInstance());
    {
        Worldhost app;
        EXPECT_EQ(&app, Worldhost::getInstance());
    }
    // Leaving the inner scope destroys app, and the instance pointer must be null again instead of
    // pointing at the dead object.
    EXPECT_EQ(nullptr, Worldhost::getInstance());
}

}  // namespace
