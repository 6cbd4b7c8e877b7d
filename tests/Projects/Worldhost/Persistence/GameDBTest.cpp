#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "support/PrivateGameDatabase.h"

namespace {

class GameDBTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mDatabase.create()) {
            if (mDatabase.skipped()) GTEST_SKIP() << mDatabase.error();
            FAIL() << mDatabase.error();
        }
        sAnswers = 0;
    }

    bool start(GameDB& db, Engine::Int32 workers) {
        const auto& server = mDatabase.server();
        return db.startup(1, workers, server.host.c_str(), server.user.c_str(),
                          server.password.c_str(), mDatabase.name().c_str(), server.port);
    }

    // Delivers results until `answers` callbacks have run; bounded.
    static bool waitForAnswers(GameDB& db, int answers) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (sAnswers < answers && std::chrono::steady_clock::now() < until) {
            db.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return sAnswers == answers;
    }

    static void countAnswer(bool, unsigned long, int, Engine::DB::DBPacket&) { ++sAnswers; }

    static int sAnswers;
    PrivateGameDatabase mDatabase;
};

int GameDBTest::sAnswers = 0;

// The worker of a name is the one-at-a-time hash over signed bytes: a hash over unsigned
// bytes would put a name with a multi-byte character on another worker than its rows.
TEST_F(GameDBTest, NamesPickTheWorkerOfTheirHash) {
    struct Case {
        const char* text;
        Engine::UInt32 hash;
    } cases[] = {
        {"", 0u},
        {"a", 0xCA2E9442u},
        {"abc", 0xED131F5Bu},
        {"\xE5\xBC\xA0", 0x0FDB0112u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.hash, Engine::hashString(c.text));
    }
    for (Engine::Int32 workers : {1, 4}) {
        SCOPED_TRACE(workers);
        GameDB db;
        ASSERT_TRUE(start(db, workers));
        for (const char* name : {"", "a", "abc", "\xE5\xBC\xA0", "Hero-7", "\xF0\x9F\x98\x80x"}) {
            SCOPED_TRACE(name);
            const Engine::Int32 worker = db.hashUUIDForDBSystem(name);
            EXPECT_EQ(db.getWorkerID(Engine::hashString(name)), worker);
            EXPECT_EQ(static_cast<Engine::Int32>(Engine::hashString(name) %
                                                 static_cast<Engine::UInt32>(workers)),
                      worker);
        }
        if (workers == 1) {
            EXPECT_EQ(0, db.getWorkerID(0xFFFFFFFFu));
        }
        db.shutdown();
    }
}

// Ids that are never registered, and workers out of range, fail at once: nothing is queued
// and no callback comes, while a registered statement is answered once.
TEST_F(GameDBTest, UnregisteredStatementsFailWithoutCallback) {
    GameDB db;
    ASSERT_TRUE(start(db, 2));
    for (GameDB::SqlType id :
         {GameDB::ST_Unknown, GameDB::ST_CreateGuildBattle, GameDB::ST_CreateGlobalData}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(db.beginQuery(id, 0, &countAnswer, -1));
    }
    EXPECT_FALSE(db.beginQuery(GameDB::ST_LoadAccAndName, 0, &countAnswer, 2));
    ASSERT_TRUE(db.beginQuery(GameDB::ST_LoadAccAndName, 0, &countAnswer, 1));
    ASSERT_TRUE(db.addParamInteger(1));
    ASSERT_TRUE(db.endQuery());
    EXPECT_TRUE(waitForAnswers(db, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    db.update();
    EXPECT_EQ(1, sAnswers);
    db.shutdown();
}

// Connections speak utf8mb4: a name with a 4-byte character is stored byte for byte.
TEST_F(GameDBTest, FourByteCharactersAreStored) {
    GameDB db;
    ASSERT_TRUE(start(db, 1));
    const char* name = "\xF0\x9F\x98\x80hero";
    ASSERT_TRUE(db.beginQuery(GameDB::ST_AddFriend, 0, &countAnswer, db.hashUUIDForDBSystem(name)));
    ASSERT_TRUE(db.addParamInteger(1));
    ASSERT_TRUE(db.addParamString(""));
    ASSERT_TRUE(db.addParamString(name));
    ASSERT_TRUE(db.addParamString(""));
    ASSERT_TRUE(db.addParamString("other"));
    ASSERT_TRUE(db.endQuery());
    ASSERT_TRUE(waitForAnswers(db, 1));
    EXPECT_EQ(1,
              mDatabase.number("SELECT COUNT(*) FROM Friend WHERE HEX(name) = 'F09F98806865726F'"));
    db.shutdown();
}

}  // namespace
