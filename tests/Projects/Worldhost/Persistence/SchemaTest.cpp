#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Database/Database.h"
#include "Engine/Database/ResultSet.h"
#include "Engine/Database/Statement.h"
#include "support/PrivateGameDatabase.h"

namespace {

// Column kinds as the loaders read them: I 4-byte integer, L 8-byte integer, S text, B blob.
std::string kinds(Engine::DB::ResultSet& result) {
    std::string out;
    for (Engine::Int32 i = 0; i < result.getFieldNum(); ++i) {
        switch (result.getFieldType(i)) {
            case Engine::DB::RT_Integer:
                out += 'I';
                break;
            case Engine::DB::RT_BigInteger:
                out += 'L';
                break;
            case Engine::DB::RT_String:
                out += 'S';
                break;
            case Engine::DB::RT_Blob:
                out += 'B';
                break;
            default:
                out += '?';
        }
    }
    return out;
}

std::string repeat(char kind, int count) { return std::string(static_cast<size_t>(count), kind); }

class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mDatabase.create()) {
            if (mDatabase.skipped()) GTEST_SKIP() << mDatabase.error();
            FAIL() << mDatabase.error();
        }
    }

    // Rows for every loading procedure, written through the savers' procedures.
    void seed() {
        const char* calls[] = {
            "call savePlayerData('p1', 1, 7, 'acc', 'Abc', 'G', 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "
            "13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, '1,2;', '3,4;', 'state')",
            "call savePlayerData('p2', 1, 8, 'acc', 'abc', '', 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 0, "
            "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', 'state')",
            "call saveBuyNum('p1', 0, 3)",
            "call saveRoleData('r1', 'p1', 101, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, "
            "16, '1,1;', '2,1;', '0,1,1,1,0,0,0;', 'state')",
            "call savePetData('e1', 'p1', 5, 1, 1, '1,1;', 'state')",
            "call saveItemData('i1', '', 'p1', 1, 2, 3, 0, 0, 4, 1, 0, 0, 0, '1,2,3,4;', 'state')",
            "call saveArenaInfoData(1, 1, 'p1', 'acc', 'Abc', 0, 10, 2, 300, 1)",
            "call addFriend(1, '', 'Abc', '', 'abc')",
            "call saveGuild(1, 'G', 'Abc', 1, 2, 'hello', 3, 4, 5, 6, 'state')",
            "call saveGuildMember(1, 'Abc', 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 'state')",
            "call saveGuildEvent(1, 'ev1', 'G', 'acc', 'Abc', 1, 2, 3, 4, 5, 6, 7, 'desc')",
            "call saveGuildApplication(1, 'G', 'abc', 3, 0, 0, 0, 99, '')",
            "call saveMail(1, 1, 0, '', 'GM', 'p1', 'Abc', 'head', 'body', '1,2;', '1,2,3;')",
            "call saveGlobalData(1, 1, 2, 'text', 'bytes')",
        };
        for (const char* sql : calls) ASSERT_TRUE(mDatabase.execute(sql)) << sql;
    }

    // The column kinds of every result set of one call, in order; the status result that
    // ends every call is left out.
    std::vector<std::string> resultKinds(const char* call) {
        std::vector<std::string> sets;
        Engine::DB::Database db(mDatabase.server().host.c_str(), mDatabase.server().user.c_str(),
                                mDatabase.server().password.c_str(), mDatabase.name().c_str(),
                                mDatabase.server().port);
        if (!db.connect()) {
            ADD_FAILURE() << "no connection";
            return sets;
        }
        Engine::DB::Statement* statement = db.prepareStatement(call);
        if (statement == nullptr) {
            ADD_FAILURE() << call << " does not prepare";
            return sets;
        }
        for (Engine::DB::ResultSet* result = statement->executeQuery(); result != nullptr;
             result = statement->hasMoreResultSet()) {
            EXPECT_TRUE(result->bindResult()) << call << " set " << sets.size();
            if (result->getFieldNum() > 0) {
                EXPECT_GT(result->getRowNum(), 0) << call << " set " << sets.size();
                sets.push_back(kinds(*result));
            }
            result->release();
        }
        statement->release();
        return sets;
    }

    PrivateGameDatabase mDatabase;
};

// Every loading procedure answers each column in the kind its loader reads, in the
// loader's order: a TEXT column would arrive as a blob, a COUNT(*) as an 8-byte integer, and
// the loaders neither check kinds nor skip columns.
TEST_F(SchemaTest, LoadingProceduresAnswerTheColumnKindsOfTheirLoaders) {
    seed();
    const std::string player = "SIISSS" + repeat('I', 23) + "SSB";
    const std::string role = "SS" + repeat('I', 17) + "SSSB";
    const std::string item = "SSS" + repeat('I', 10) + "SB";
    struct Case {
        const char* call;
        std::vector<std::string> sets;
    } cases[] = {
        {"call loadAccAndName(1)", {"SSSI"}},
        {"call loadPlayer(1, 'Abc')", {"L", player, role, "SSIIISB", item, "SII"}},
        {"call loadAllArenaData(1)", {"IISSSIIIII"}},
        {"call loadAllFriends(1)", {"SSSS", "SSSSIII"}},
        {"call loadAllGuilds(1)",
         {"ISSIISIIIIB", "ISS" + repeat('I', 10) + "B", "ISSSS" + repeat('I', 7) + "S",
          "ISSIIIIIS"}},
        {"call checkMail('p1')", {"IS"}},
        {"call loadMail('p1')", {repeat('I', 5) + repeat('S', 8)}},
        {"select * from `GlobalData`", {"IIISB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.sets, resultKinds(c.call));
    }
}

// Names compare exactly: "Abc" and "abc" are two players, and each loads as itself.
TEST_F(SchemaTest, NamesAreCaseExact) {
    seed();
    EXPECT_EQ(2, mDatabase.number("SELECT COUNT(*) FROM Player WHERE serverID = 1"));
    EXPECT_EQ(7, mDatabase.number("SELECT oldServerID FROM Player WHERE name = 'Abc'"));
    EXPECT_EQ(8, mDatabase.number("SELECT oldServerID FROM Player WHERE name = 'abc'"));
    // A friend row and its reverse are two rows.
    ASSERT_TRUE(mDatabase.execute("call addFriend(1, '', 'abc', '', 'Abc')"));
    EXPECT_EQ(2, mDatabase.number("SELECT COUNT(*) FROM Friend"));
}

// Saves replace the row of their identity; a guild event that is saved again keeps its place
// among the others, and an empty script state keeps the stored one.
TEST_F(SchemaTest, SavesAreUpsertsThatKeepOrderAndScriptState) {
    seed();
    ASSERT_TRUE(mDatabase.execute(
        "call saveGuildEvent(1, 'ev2', 'G', 'acc', 'Abc', 1, 2, 3, 4, 5, 6, 7, 'second')"));
    ASSERT_TRUE(mDatabase.execute(
        "call saveGuildEvent(1, 'ev1', 'G', 'acc', 'Abc', 1, 2, 3, 4, 50, 6, 7, 'again')"));
    EXPECT_EQ(2, mDatabase.number("SELECT COUNT(*) FROM GuildEvent"));
    EXPECT_EQ(50, mDatabase.number("SELECT param0 FROM GuildEvent ORDER BY seq LIMIT 1"));

    ASSERT_TRUE(mDatabase.execute(
        "call saveRoleData('r1', 'p1', 101, 1, 9, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, "
        "16, '', '', '', '')"));
    EXPECT_EQ(1, mDatabase.number("SELECT COUNT(*) FROM Role"));
    EXPECT_EQ(9, mDatabase.number("SELECT level FROM Role WHERE uuid = 'r1'"));
    EXPECT_EQ(5, mDatabase.number("SELECT LENGTH(pythonData) FROM Role WHERE uuid = 'r1'"));
    ASSERT_TRUE(mDatabase.execute("call saveBuyNum('p1', 0, 4)"));
    EXPECT_EQ(4, mDatabase.number("SELECT value FROM BuyNum WHERE uuid = 'p1' AND buyType = 0"));
    EXPECT_EQ(1, mDatabase.number("SELECT COUNT(*) FROM BuyNum"));
}

}  // namespace
