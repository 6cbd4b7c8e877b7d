/*
 * Drives one battle by hand through its contest step and compares state and outgoing traffic with
 * fixed values. A test writes the map settings, then start() serialises a battle description for
 * Game::startup, which reads them; place() moves participants, and each direct processContest()
 * call stands for one second, as no frame loop runs. Settings therefore have to be on disk before
 * start(), and positions set after it. Whatever the battle sends out is read back from mOut.
 */
#include <gtest/gtest.h>
#include <json/writer.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Projects/Skirmhost/Game.h"
#include "Projects/Skirmhost/Protocols.h"
#include "support/BattleTestKit.h"
#include "support/ScratchDir.h"

// The capture-point contest, the map settings file, the spawn points and the status document.

using BattleGame::Tools;

namespace {

constexpr int kMap = 31;

class ContestTest : public ::testing::Test {
protected:
    void SetUp() override { Tools::updateCurTime(5000000); }

    void settings(const std::string& text) {
        mDir.write("settings/Battle/BattleMap/map_" + std::to_string(kMap) + ".json", text);
    }
    void start(const BattleGame::GameDesc& desc) {
        mGame.setIndex(0);
        // World 3 and battle 9 come back as the key of the recorded status document: 3 * 1000 + 9
        // = 3009.
        mGame.setWorldhostID(3);
        mGame.setGameIndex(9);
        const std::string data = kit::bytes(desc);
        ASSERT_TRUE(mGame.startup(data.data(), static_cast<int>(data.size())));
    }
    // a0, a1 in camp 0; b0, b1 in camp 1; everyone playing.
    void startFour() {
        // The 0 after the map is the camp that holds the point at the start; passing -1 there
        // makes both camp ids start at -1.
        start(kit::game(
            kMap, 0,
            {{kit::player("a0", 0, {kit::role(1, 100)}), kit::player("a1", 0, {kit::role(1, 100)})},
             {kit::player("b0", 1, {kit::role(1, 100)}),
              kit::player("b1", 1, {kit::role(1, 100)})}}));
        mGame.gameStart();
    }
    void place(const std::string& uuid, float x, float y) {
        mGame.getPlayerByUUID(uuid)->setPosition(Vector2(x, y));
    }

    ScratchWorkingDir mDir;
    kit::RecordingOutbox mOut;
    Game mGame;
};

// The leading camp gains 30 a call towards 100. Two calls give 60; the fourth would make 120, past
// the maximum, so the camp occupies the point and progress returns to 0. (13,10) lies exactly 3
// from the point, the full radius, and is still inside. A tie adds nothing.
TEST_F(ContestTest, Steps) {
    const struct {
        const char* name;
        std::map<std::string, Vector2> inside;  // everyone else stays far away
        int seconds;
        int contestCamp;
        int progress;
        int occupying;
    } cases[] = {
        {"nobody inside", {}, 1, 0, 0, 0},
        {"tie two against two",
         {{"a0", {10, 10}}, {"a1", {10, 11}}, {"b0", {11, 10}}, {"b1", {9, 10}}},
         1,
         0,
         0,
         0},
        {"camp 1 takes the lead from camp 0", {{"b0", {10, 10}}}, 1, 1, 30, 0},
        {"exactly on the rim counts", {{"b0", {13, 10}}}, 1, 1, 30, 0},
        {"majority wins", {{"a0", {10, 10}}, {"b0", {10, 10}}, {"b1", {10, 10}}}, 2, 1, 60, 0},
        {"fourth second occupies", {{"b0", {10, 10}}}, 4, 1, 0, 1},
        {"holder keeps gaining", {{"a0", {10, 10}}}, 2, 0, 60, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings(R"({"ContestPoint":[10,10],"ContestAreaSize":3,"MaxContestPoint":100,)"
                 R"("ContestPointPerInterval":30})");
        mGame.clear();
        startFour();
        for (const char* uuid : {"a0", "a1", "b0", "b1"}) place(uuid, 100, 100);
        for (const auto& p : c.inside) place(p.first, p.second.mX, p.second.mY);
        for (int s = 0; s < c.seconds; ++s) mGame.processContest();
        EXPECT_EQ(c.contestCamp, mGame.getCurContestCampID());
        EXPECT_EQ(c.progress, mGame.getCurContestProgress());
        EXPECT_EQ(c.occupying, mGame.getCurOccupationalCampID());
    }
}

// The participant "ghost" is never moved, and without spawn points it stays at the origin, the
// centre of the contest area. Both living participants stand about 70 units away. If the dead
// counted, camp 1 would lead with 10 points.
TEST_F(ContestTest, DeadParticipantNeverCounts) {
    settings(R"({"ContestPoint":[0,0],"ContestAreaSize":5,"MaxContestPoint":100,)"
             R"("ContestPointPerInterval":10})");
    start(kit::game(
        kMap, 0,
        {{kit::player("a0", 0, {kit::role(1, 100)})},
         {kit::player("ghost", 1, {kit::role(1, 0)}), kit::player("b0", 1, {kit::role(1, 100)})}}));
    mGame.gameStart();
    mGame.getPlayerByUUID("b0")->setPosition(Vector2(50, 50));
    mGame.getPlayerByUUID("a0")->setPosition(Vector2(50, 50));
    mGame.processContest();
    EXPECT_EQ(0, mGame.getCurContestCampID());
    EXPECT_EQ(0, mGame.getCurContestProgress());
}

// The settings leave out the area size, so the default of 1 applies. Only a0 is alive at the
// origin; b0 is dead there and b1 stands 40 units off, so camp 0 gains 10.
TEST_F(ContestTest, EverySecondTheWorldAndTheClientsHearTheContest) {
    settings(R"({"ContestPoint":[0,0],"MaxContestPoint":100,"ContestPointPerInterval":10})");
    start(kit::game(
        kMap, 0,
        {{kit::player("a0", 0, {kit::role(2, 40, 50), kit::role(1, 0, 60)})},
         {kit::player("b0", 1, {kit::role(1, 0)}), kit::player("b1", 1, {kit::role(3, 70)})}}));
    mGame.playerOnline("a0", 21);
    mGame.playerOnline("b0", 22);
    mGame.gameStart();
    mGame.update(20);  // b0 is dead: reported and waiting
    mGame.getPlayerByUUID("b1")->setPosition(Vector2(40, 0));
    mOut.reset();

    mGame.processContest();
    ASSERT_EQ(1u, mOut.syncs.size());
    EXPECT_EQ(3009, mOut.syncs[0].first);
    // Heroes are listed by ascending id, although a0 was given hero 2 first. A living participant
    // keeps its dead heroes in the list with 0 hit points, while the waiting b0 has an empty one.
    EXPECT_EQ(
        "{\"CurContestCampID\":0,\"CurContestProgress\":10,\"CurOccupationalCampID\":0,"
        "\"MaxContestPoint\":100,\"Players\":["
        "{\"Actors\":[[1,0],[2,40]],\"Status\":0,\"UUID\":\"a0\"},"
        "{\"Actors\":[],\"Status\":1,\"UUID\":\"b0\"},"
        "{\"Actors\":[[3,70]],\"Status\":0,\"UUID\":\"b1\"}]}\n",
        mOut.syncs[0].second);
    for (int client : {21, 22}) {
        const auto data = mOut.messagesTo(client, S2C_NotifyGameData);
        ASSERT_EQ(1u, data.size());
        // The id byte 0x11 is followed by four little-endian 32-bit integers: 0, 10, 100 and 0.
        // The explicit length 17 keeps the zero bytes, the first of which would otherwise end the
        // string.
        EXPECT_EQ(std::string("\x11\0\0\0\0\x0a\0\0\0\x64\0\0\0\0\0\0\0", 17), data[0]);
    }

    // Dead and not yet waiting (it died since the last frame): the uuid alone.
    mGame.getActor(mGame.getPlayerByUUID("b1")->getCurActor())->setCurHP(0);
    EXPECT_NE(std::string::npos, mGame.buildStatusDocument().find("{\"UUID\":\"b1\"}]}\n"));
}

// The document is written by hand: texts that need escaping come out as the JSON library's
// compact writer quotes them, and negative values as plain integers.
TEST_F(ContestTest, StatusDocumentQuotesUuidsAsTheJsonWriterDoes) {
    const auto quotedByWriter = [](const std::string& text) {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        std::ostringstream out;
        std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
        writer->write(Json::Value(text), &out);
        return out.str();
    };
    const struct {
        const char* name;
        // Held as std::string because the control bytes case ends in a zero byte: its length of 8
        // covers seven written characters and the literal's terminator, which a char pointer would
        // lose.
        std::string uuid;
    } cases[] = {
        {"plain", "a-0_Z~ /x"},
        {"quote and backslash", "a\"b\\c"},
        {"control bytes", std::string("t\tn\nu\x01\x7f", 8)},
        {"utf-8", "h\xc3\xa9ros \xf0\x9f\x98\x80"},
        {"broken utf-8", "x\xc3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mGame.clear();
        start(kit::game(kMap, -1, {{kit::player(c.uuid, 0, {kit::role(1, 100)})}}));
        EXPECT_EQ(
            "{\"CurContestCampID\":-1,\"CurContestProgress\":0,\"CurOccupationalCampID\":-1,"
            "\"MaxContestPoint\":0,\"Players\":[{\"Actors\":[[1,100]],\"Status\":0,\"UUID\":" +
                quotedByWriter(c.uuid) + "}]}\n",
            mGame.buildStatusDocument());
    }
}

// Values a file does not supply keep those of the first case. 1234.9 is cut to 1234. Of the bad
// elements only [1,2,3] gives a spawn point, its third number being ignored, while the one-element
// ContestPoint is not taken. Contest integers of the wrong type read as 0, but an area given as
// text leaves the default of 1.
TEST_F(ContestTest, SettingsFileVariants) {
    const struct {
        const char* name;
        const char* text;  // null: no file
        int points;
        float contestX;
        float area;
        int protectedTime;
        int maxPoint;
        int perInterval;
    } cases[] = {
        {"no file", nullptr, 0, 0, 1.0f, 5000, 0, 0},
        {"not an object", "[1,2,3]", 0, 0, 1.0f, 5000, 0, 0},
        {"full",
         R"({"RefreshPoints":[[1,2],[3,4]],"ContestPoint":[7,8],"ContestAreaSize":2.5,)"
         R"("ProtectedTime":1234.9,"MaxContestPoint":50,"ContestPointPerInterval":5})",
         2, 7, 2.5f, 1234, 50, 5},
        {"bad elements skipped", R"({"RefreshPoints":[[1],5,[1,2,3],"x"],"ContestPoint":[1]})", 1,
         0, 1.0f, 5000, 0, 0},
        {"non-numeric integers read as 0",
         R"({"MaxContestPoint":"100","ContestPointPerInterval":[3],"ContestAreaSize":"9"})", 0, 0,
         1.0f, 5000, 0, 0},
        {"comments allowed", "// map\n{\"MaxContestPoint\":7 /* seven */}", 0, 0, 1.0f, 5000, 7, 0},
        {"broken text keeps the reset values", "{\"MaxContestPoint\":", 0, 0, 1.0f, 5000, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a case with null text would read the file of the case before. The result
        // is ignored, as there may be nothing to delete.
        std::remove(mDir.file("settings/Battle/BattleMap/map_31.json").c_str());
        if (c.text != nullptr) settings(c.text);
        mGame.clear();
        testing::internal::CaptureStdout();
        start(kit::game(kMap, 0, {{kit::player("a0", 0, {kit::role(1, 100)})}}));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(static_cast<size_t>(c.points), mGame.getRefreshPoints().size());
        EXPECT_EQ(c.contestX, mGame.getContestPoint().mX);
        EXPECT_EQ(c.area, mGame.getContestArenaSize());
        EXPECT_EQ(c.protectedTime, mGame.getProtectedTime());
        EXPECT_EQ(c.maxPoint, mGame.getMaxContestPoint());
        EXPECT_EQ(c.perInterval, mGame.getContestPointPerInterval());
    }
}

// Camps wrap round the list of points: with two points, camp 2 gets the first again (2 % 2 = 0).
// Members of one camp share a point, and startup already puts them there, before gameStart().
TEST_F(ContestTest, CampsTakeSpawnPointsInTurn) {
    settings(R"({"RefreshPoints":[[1,1],[2,2]]})");
    start(kit::game(
        kMap, 0,
        {{kit::player("a0", 0, {kit::role(1, 100)}), kit::player("a1", 0, {kit::role(1, 100)})},
         {kit::player("b0", 1, {kit::role(1, 100)})},
         {kit::player("c0", 2, {kit::role(1, 100)})}}));
    auto at = [this](const char* uuid) {
        Player* p = mGame.getPlayerByUUID(uuid);
        return mGame.getActor(p->getCurActor())->getPosition();
    };
    EXPECT_EQ(Vector2(1, 1), at("a0"));
    EXPECT_EQ(Vector2(1, 1), at("a1"));
    EXPECT_EQ(Vector2(2, 2), at("b0"));
    EXPECT_EQ(Vector2(1, 1), at("c0"));
    EXPECT_EQ(Vector2(2, 2), mGame.getCampRefreshPoint(1));
}

}  // namespace
