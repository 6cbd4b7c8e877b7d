#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/PrivateGameDatabase.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "support/WaitFor.h"
#include "tools/botclient/BotPool.h"

// The real Worldhost with its peers on a game database of its own and a copy of the sample
// scripts: bots play through it, the world stops in order (signal 31) and a new world on the
// same database loads what was saved.
class RoadWorld : public ::testing::Test {
protected:
    static constexpr Engine::Int32 kWorldServerID = 3;
    // How long a bot's answer is waited for (ms).
    static constexpr int kRoadWaitMs = 60000;

    void SetUp() override {
        if (!ProgramProcess("Worldhost").isBuilt()) GTEST_SKIP() << "Worldhost is not built";
        if (!WorldPeers::hasDatabase()) GTEST_SKIP() << "GS_MYSQL_HOST is not set";
        ASSERT_TRUE(mDatabase.create()) << mDatabase.error();
        ASSERT_TRUE(mPeers.start());
        mDir.write("tlog.xml", kTlogXml);
        mDir.write("wh.config",
                   mPeers.config("[GameDatabase]\nDatabase = " + mDatabase.name() + "\n"));
        std::error_code error;
        std::filesystem::copy(sampleFolder("scripts"), mDir.file("pyscripts"),
                              std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
    }

    void TearDown() override {
        if (mWorld) stopWorld();
    }

    // Appends script text to a module of the world's script copy (a path below "pyscripts").
    void appendScript(const std::string& module, const std::string& text) {
        std::ofstream out(mDir.file("pyscripts/" + module), std::ios::app);
        out << text;
        ASSERT_TRUE(out.good()) << module;
    }

    // A new Worldhost process in the same folder. The earlier one's output is kept here and
    // its log removed, so that its start-up line cannot be taken for the new one's.
    void startWorld() {
        std::error_code error;
        std::filesystem::remove(mDir.file("out.log"), error);
        ASSERT_FALSE(error) << error.message();
        mWorld.reset(new WorldhostProcess(mDir));
        ASSERT_TRUE(mWorld->start({}));
        ASSERT_TRUE(mWorld->waitForOutput("Worldhost startup ok")) << mWorld->output();
    }

    // The orderly stop: signal 31 saves every loaded player and ends with status 0.
    void stopWorld() {
        mWorld->signal(31);
        EXPECT_EQ(0, mWorld->waitExit()) << mWorld->output();
        mEarlierOutput += mWorld->output();
        mWorld.reset();
    }

    // Bots of accounts prefix0, prefix1, ... against the world, connected and running.
    std::unique_ptr<BotPool> startPool(Engine::Int32 bots, const std::string& prefix) {
        BotConfig config;
        config.mPort = static_cast<Engine::UInt16>(mPeers.servicePort());
        config.mHMKey = "hmkey";
        config.mServerID = kWorldServerID;
        config.mAccountPrefix = prefix;
        std::unique_ptr<BotPool> pool(new BotPool(config));
        EXPECT_TRUE(pool->connect(bots));
        EXPECT_TRUE(pool->start());
        return pool;
    }

    // The last player information message of a bot (an empty record when none came).
    static BotPlayerInfo lastPlayerInfo(BotPool& bots, Engine::Int32 bot) {
        BotPlayerInfo info;
        waitFor([&] {
            const std::vector<BotPlayerInfo> all = bots.playerInfos(bot);
            if (!all.empty()) info = all.back();
            return !all.empty();
        });
        return info;
    }

    // A bot of the account prefix0 bound to its character (made when it is new), its bag
    // listed.
    std::unique_ptr<BotPool> logIn(const std::string& prefix) {
        std::unique_ptr<BotPool> pool = startPool(1, prefix);
        pool->login();
        pool->create();
        EXPECT_TRUE(pool->waitUntilPlaying(1, kRoadWaitMs)) << allOutput();
        pool->waitForItems(
            0, [](const BotItems& seen) { return seen.mBagListings > 0; }, kRoadWaitMs);
        return pool;
    }

    // A packed record of a message at an offset (zero-filled when the message is shorter).
    template <typename T>
    static T recordAt(const std::string& bytes, size_t at = 0) {
        T record{};
        if (bytes.size() >= at + sizeof(T)) std::memcpy(&record, bytes.data() + at, sizeof(T));
        return record;
    }

    // Every row of a query on the private database, as text.
    std::vector<std::string> rows(const std::string& sql) {
        EXPECT_TRUE(mDatabase.execute("SELECT 1"));
        return mDatabase.admin().queryColumn(sql.c_str());
    }

    std::string allOutput() const { return mEarlierOutput + (mWorld ? mWorld->output() : ""); }

    PrivateGameDatabase mDatabase;
    WorldPeers mPeers;
    ScratchDir mDir;
    std::unique_ptr<WorldhostProcess> mWorld;
    std::string mEarlierOutput;
};
