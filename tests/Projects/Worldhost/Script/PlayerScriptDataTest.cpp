/*
 * Checks the values the server keeps on a player's Python twin, the history rank and the queue of
 * gifts, and the dungeon questions it passes to a script. The tests write through Player and read
 * back through it, or set the twin's attributes from Python to see how bad data is handled. One
 * test carries the values to a second player by saving and loading the twin's state.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <string>
#include <vector>

#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

const Engine::Int32 kStateBufferSize = 65536;

// The values the player keeps on its twin, with the sample twin that saves them.
class PlayerScriptDataTest : public ScriptFixture {
protected:
    void SetUp() override {
        startSample();
        mPlayer = mPlayers->getPlayer(mPlayers->addBlankPlayer(1, "uuid-p", "acc-p", "Pia"));
        ASSERT_NE(mPlayer, nullptr);
        bind("player", mPlayer->getPyObject());
    }

    Player* mPlayer = nullptr;
};

TEST_F(PlayerScriptDataTest, HistoryMaxRankTravelsWithTheSavedState) {
    EXPECT_EQ(-1, mPlayer->getHistoryMaxRank());
    mPlayer->setHistoryMaxRank(5);
    EXPECT_EQ(5, mPlayer->getHistoryMaxRank());
    ASSERT_TRUE(mPlayer->addGift(31));
    run("player.attrs['note'] = 'kept'");

    std::vector<char> buffer(kStateBufferSize, 0);
    Engine::Int32 length = 0;
    // The call sets length to the bytes written, and loadPythonData below is given that length
    // rather than the size of the whole buffer.
    ASSERT_TRUE(mPlayer->savePythonData(buffer.data(), length, kStateBufferSize));
    Player* restored = mPlayers->getPlayer(mPlayers->addBlankPlayer(1, "uuid-r", "acc-r", "Rex"));
    ASSERT_NE(restored, nullptr);
    // The new player starts at -1, so the 5 read after loading can only have come from the saved
    // state.
    EXPECT_EQ(-1, restored->getHistoryMaxRank());
    ASSERT_TRUE(restored->loadPythonData(buffer.data(), length));
    EXPECT_EQ(5, restored->getHistoryMaxRank());
    EXPECT_EQ(31, restored->getGift());
    bind("restored", restored->getPyObject());
    EXPECT_TRUE(bp::extract<bool>(eval("restored.attrs == {'note': 'kept'}"))())
        << "the server's values stay out of the scripts' own state";
}

TEST_F(PlayerScriptDataTest, GiftsLeaveInTheOrderTheyCame) {
    EXPECT_EQ(-1, mPlayer->getGift());
    EXPECT_FALSE(mPlayer->hasGift());
    EXPECT_TRUE(mPlayer->clearLastGift()) << "nothing to clear is not a failure";
    ASSERT_TRUE(mPlayer->addGift(7));
    ASSERT_TRUE(mPlayer->addGift(9));
    EXPECT_EQ(7, mPlayer->getGift());
    EXPECT_TRUE(mPlayer->hasGift());
    // Despite its name, this removes the oldest gift, the one getGift returns: after 7 and 9 are
    // added, 7 goes first and 9 is next.
    EXPECT_TRUE(mPlayer->clearLastGift());
    EXPECT_EQ(9, mPlayer->getGift());
    EXPECT_TRUE(mPlayer->clearLastGift());
    EXPECT_EQ(-1, mPlayer->getGift());
    EXPECT_TRUE(mPlayer->clearLastGift());
}

TEST_F(PlayerScriptDataTest, ValuesTheScriptsBrokeReadAsFailures) {
    struct Case {
        const char* mName;
        const char* mCode;
    };
    // Both cases overwrite the attributes behind the rank and the gifts. 2**40 is a valid Python
    // integer but does not fit in 32 bits.
    const Case cases[] = {
        {"rank is text", "player.s_HistoryMaxRank = 'first'\nplayer.s_Gifts = 'abc'"},
        {"rank too large, gifts not a list", "player.s_HistoryMaxRank = 2**40\nplayer.s_Gifts = 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        run(c.mCode);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // A broken value reads as -1, just like an absent one. Only the false results of addGift
        // and clearLastGift set it apart, since clearing an empty queue returns true.
        EXPECT_EQ(-1, mPlayer->getHistoryMaxRank());
        EXPECT_EQ(-1, mPlayer->getGift());
        EXPECT_FALSE(mPlayer->addGift(3));
        EXPECT_FALSE(mPlayer->clearLastGift());
        // Fetching the text also ends the capture, which must happen before the next round starts
        // a new one. The text itself is not checked.
        testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos,
                  testing::internal::GetCapturedStdout().find("PlayerScriptData"))
            << "each error names where it was caught";
    }
}

TEST_F(PlayerScriptDataTest, APlayerWithoutATwinHasNothingToGive) {
    Player loose;
    EXPECT_EQ(-1, loose.getHistoryMaxRank());
    // Without a twin there is nowhere to keep the rank, so the call has no effect and the next
    // read is still -1.
    loose.setHistoryMaxRank(3);
    EXPECT_EQ(-1, loose.getHistoryMaxRank());
    EXPECT_FALSE(loose.addGift(1));
    EXPECT_EQ(-1, loose.getGift());
}

TEST_F(PlayerScriptDataTest, DungeonQuestionsGoToTheTaskScript) {
    bp::object maintask = bp::import("maintask").attr("Instance");
    maintask.attr("answers")["getDungeonStar"] = 3;
    maintask.attr("answers")["resetDungeon"] = true;
    EXPECT_EQ(3, mPlayer->getDungeonStarNum(12));
    EXPECT_TRUE(mPlayer->resetDungeon(12));
    // Switching the script's answer shows that the result follows the script and is not a fixed
    // success.
    maintask.attr("answers")["resetDungeon"] = false;
    EXPECT_FALSE(mPlayer->resetDungeon(12));
}

}  // namespace
