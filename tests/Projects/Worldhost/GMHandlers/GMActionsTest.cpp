/*
 * Sends GM commands over a real link to a Worldhost object and checks both the answer and the
 * effect on players, connections, scripts and the log. ScriptedPeer plays the tool: it accepts the
 * login, then ask() sends a command record with a JSON body and reads back the record that
 * follows. Commands are handled on the GM thread, so a test that uses scripts must hold the
 * interpreter lock for its own script work and release it before calling ask(). The last test
 * bypasses the link and reads a message straight from a game client.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Client.h"
#include "Projects/GMClient/GMClient.h"
#include "Projects/GMClient/GMProtocolData.h"
#include "Projects/Worldhost/Links/support/ScriptedPeer.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/OfflinePlayerLoads.h"
#include "Projects/Worldhost/Worldhost.h"
#include "support/GameListener.h"
#include "support/ScratchDir.h"
#include "support/ScriptFixture.h"
#include "support/WorldhostProbe.h"

namespace bp = boost::python;

namespace {

// Upper limit for waits on answers, connections and closes; a wait that succeeds ends sooner, so a
// large value costs time only on failure.
constexpr int kWaitMs = 10000;
constexpr int kPollMs = 5;

// One answer of the world server as the GM tool reads it.
struct Answer {
    // Lets a timeout or a truncated record show up as a mismatch against the expected result code.
    int mResult = -100;  // -100: no answer came
    std::string mBody;
};

// Records the off-line loads asked for; none ever finishes.
class RecordingLoads : public OfflinePlayerLoads {
public:
    struct Request {
        std::string mName;
        OfflinePlayerLoadOp mOpType;
        Engine::Int32 mParam0;
    };
    // Keeps the name, the purpose and the first parameter, which carries the end time for bans and
    // mutes. The name is copied into a std::string, so the record does not depend on the caller's
    // buffer. Returning true reports the load as accepted.
    bool loadOfflinePlayer(const char* name, OfflinePlayerLoadOp opType, Engine::Int32 param0,
                           Engine::Int32, Engine::Int32, Engine::Int32) override {
        mRequests.push_back(Request{name, opType, param0});
        return true;
    }
    bool hasLoadOfflinePlayerResult(GameDB::OfflinePlayerInfo&) override { return false; }

    std::vector<Request> mRequests;
};

// A world server object (players in memory, a game listener, the scripts when a test starts
// them) and a GM tool stand-in linked to it through a real GM link: each command goes out as
// the tool sends it and its answer is read back.
class GMActions : public ScriptFixture {
protected:
    // Leaves the scripts stopped; tests that need them call startScriptsForGM(). Without
    // GS_SOURCE_DIR the settings path is taken relative to the current directory.
    void SetUp() override {
        ASSERT_TRUE(mProbe.players().initPlayers(8));
        const char* source = std::getenv("GS_SOURCE_DIR");
        ASSERT_TRUE(
            mProbe.vipManager().loadBuyNumConfig((std::string(source != nullptr ? source : ".") +
                                                  "/sample/Worldhost/settings/vip/buynum.txt")
                                                     .c_str()));
        mApp.setOfflinePlayerLoads(&mLoads);
        // The peer has to be listening before the link starts, since startup() is given its port.
        ASSERT_TRUE(mPeer.started());
        ASSERT_TRUE(mLink.startup(3, "Test", "127.0.0.1", mPeer.port()));
        // Waits for the login record. ask() finds an answer by its position in the received list,
        // so a login arriving later could be taken for the first answer.
        ASSERT_TRUE(mPeer.waitReceived(1));
    }
    void TearDown() override {
        // The link goes down first so that no further GM command arrives while the clients, and
        // then the scripts, are being stopped.
        mLink.shutdown();
        for (auto& client : mGameClients) client->shutdown();
        // The fixture stops the scripts under its lock.
        if (mScriptsStarted) mLock = std::make_unique<PythonEngine::Lock>(mPythonMutex);
        ScriptFixture::TearDown();
    }

    // Starts the sample scripts and lets the GM thread take the world and interpreter locks.
    void startScriptsForGM() {
        startSample();
        // Tells TearDown() to take the interpreter lock again before it stops the scripts.
        mScriptsStarted = true;
        // From here on the test thread does not hold the interpreter lock. Script work in the test
        // needs its own PythonEngine::Lock, and a command that runs scripts would wait for as long
        // as the test kept it.
        mLock.reset();
    }

    // Sends a command and waits for its answer.
    Answer ask(Engine::Int32 action, const std::string& body, std::string serial = "") {
        // Generated serials run s1, s2 and so on, which ties each answer to its own command. Tests
        // pass a serial only when its text matters.
        if (serial.empty()) serial = "s" + std::to_string(++mSerial);
        GMS2CCommand header;
        // Zeroing the record also terminates the serial, because the copy below brings no null
        // byte. A serial passed in must therefore be shorter than the field.
        std::memset(&header, 0, sizeof(header));
        header.mProtocol = GMS2C_Command;
        std::memcpy(header.mSerialID, serial.data(), serial.size());
        header.mAction = action;
        header.mJsonDataLength = static_cast<Engine::Int32>(body.size());
        // Counted before sending: a quick answer counted here would make the wait below look for
        // one more record that never comes.
        const size_t before = mPeer.received().size();
        EXPECT_TRUE(mPeer.send(recordBytes(header) + body));
        Answer answer;
        if (!mPeer.waitReceived(before + 1, kWaitMs)) return answer;
        // The answer is the first record past the old count, which works because commands are sent
        // one at a time.
        const std::string frame = mPeer.received()[before];
        GMC2SCommand record;
        // The size check comes before the copy, so a short frame leaves the result at -100 instead
        // of reading past its end.
        if (frame.size() < sizeof(record)) return answer;
        std::memcpy(&record, frame.data(), sizeof(record));
        EXPECT_EQ(serial, record.mSerialID);
        // The declared length must match the bytes after the header, so a body that is cut short
        // or padded fails here.
        EXPECT_EQ(static_cast<size_t>(record.mJsonDataLength), frame.size() - sizeof(record));
        answer.mResult = record.mResult;
        answer.mBody = frame.substr(sizeof(record));
        EXPECT_FALSE(mProbe.worldLocked()) << "the world lock is given back before the answer";
        return answer;
    }

    // Adds a player straight to memory with ids derived from the name: "x" becomes "uuid-x" and
    // "account-x". The default client id of -1 means off line. The result can be null if the set
    // takes no more players, so callers that use it check first.
    Player* addPlayer(const std::string& name, Engine::Int32 clientID = -1) {
        PlayerSet& players = mProbe.players();
        Player* player = players.getPlayer(players.addBlankPlayer(
            3, ("uuid-" + name).c_str(), ("account-" + name).c_str(), name.c_str()));
        EXPECT_NE(nullptr, player);
        if (player != nullptr) player->setClientID(clientID);
        return player;
    }

    // A game listener with `count` clients connected; their connection ids in order.
    std::vector<Engine::Int32> connectGameClients(int count) {
        // Starts the shared listener, so a test calls this once with all the clients it needs.
        EXPECT_TRUE(mListener.start(mProbe, 8, 65536, 65536, 65536));
        std::vector<Engine::Int32> ids;
        for (int i = 0; i < count; ++i) {
            mGameClients.emplace_back(new Engine::Net::Client(65536, 65536, true));
            // Connecting one at a time keeps both lists in step: ids[i] belongs to
            // mGameClients[i].
            ids.push_back(mListener.connect(*mGameClients.back(), kWaitMs));
        }
        return ids;
    }

    // Whether the game client's link is still up; a client notices a close as it reads.
    bool connected(size_t client) {
        Engine::Int32 length = 0;
        // Reads until nothing is pending and throws the data away, so a test that wants a message
        // must read it before calling this.
        while (mGameClients[client]->recvData(length) != nullptr) {
        }
        return mGameClients[client]->isConnected();
    }
    // True once the game client is disconnected (bounded wait).
    bool waitClosed(size_t client) {
        // Counts the time slept rather than reading a clock: at most 10000 / 5 = 2000 polls.
        for (int waited = 0; waited < kWaitMs; waited += kPollMs) {
            if (!connected(client)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        return false;
    }

    // The listener outlives the world server.
    GameListener mListener;
    Worldhost mApp;
    // Declared after mApp because it is constructed from it.
    WorldhostProbe mProbe{mApp};
    RecordingLoads mLoads;
    // Replies to the login and nothing else; command answers are just recorded for ask(). The size
    // is compared first, so frame[0] is not read from an empty frame.
    ScriptedPeer mPeer{[](const std::string& frame, const ScriptedPeer::Reply& reply) {
        if (frame.size() == sizeof(GMC2SLogin) && frame[0] == GMC2S_Login)
            reply(recordBytes(GMS2CLogin{GMS2C_Login, kGMLoginAccepted}));
    }};
    GMClient mLink;
    // Held by pointer so that a client keeps its address when the vector grows.
    std::vector<std::unique_ptr<Engine::Net::Client>> mGameClients;
    int mSerial = 0;
    bool mScriptsStarted = false;
};

TEST_F(GMActions, BanAndMuteSetTheEndTimeOfAPlayerInMemory) {
    Player* player = addPlayer("x");
    ASSERT_NE(nullptr, player);
    struct Case {
        const char* mName;
        Engine::Int32 mAction;
        std::string mBody;
        // The server adds this to its own clock, so the check allows for the time the request
        // takes.
        Engine::Int64 mFromNow;  // expected end minus the request time; kMax: the cap
        bool mLogin;
    };
    // A marker outside any real offset; it selects the check against the Int32 cap.
    constexpr Engine::Int64 kMax = LLONG_MAX;
    // Flag 0, or no Flag, applies Long; the other flags tried, 1 and 5, set the end to the current
    // time and ignore Long. Adding 2147483647 s to a present-day time goes past the Int32 range,
    // so the stored end stays at INT_MAX instead of wrapping to a past date.
    const Case cases[] = {
        {"ban an hour", GMA_Ban, R"({"Flag":0,"Name":"x","Long":3600})", 3600, true},
        {"ban ends now", GMA_Ban, R"({"Flag":1,"Name":"x","Long":3600})", 0, true},
        {"ban past the Int32 range", GMA_Ban, R"({"Flag":0,"Name":"x","Long":2147483647})", kMax,
         true},
        {"mute an hour", GMA_Mute, R"({"Flag":0,"Name":"x","Long":3600})", 3600, false},
        {"mute ends now", GMA_Mute, R"({"Flag":5,"Name":"x","Long":3600})", 0, false},
        {"mute past the Int32 range", GMA_Mute, R"({"Name":"x","Long":2147483647})", kMax, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Both ends start at 1, so the one the command should leave alone can be checked for that
        // value afterwards.
        player->setForbiddenLogin(1);
        player->setForbiddenChat(1);
        // The server reads its clock somewhere between these two readings. For an hour's ban the
        // end must lie from before + 3600 to after + 3600.
        const Engine::Int64 before = std::time(nullptr);
        const Answer answer = ask(c.mAction, c.mBody);
        const Engine::Int64 after = std::time(nullptr);
        EXPECT_EQ(GMR_Ok, answer.mResult);
        EXPECT_EQ("{}", answer.mBody);
        const Engine::Int64 end =
            c.mLogin ? player->getForbiddenLogin() : player->getForbiddenChat();
        // A ban must not touch the chat end, nor a mute the login end.
        EXPECT_EQ(1, c.mLogin ? player->getForbiddenChat() : player->getForbiddenLogin());
        if (c.mFromNow == kMax) {
            EXPECT_EQ(INT_MAX, end);
        } else {
            EXPECT_GE(end, before + c.mFromNow);
            EXPECT_LE(end, after + c.mFromNow);
        }
    }
    EXPECT_TRUE(mLoads.mRequests.empty()) << "a player in memory is not loaded";
}

TEST_F(GMActions, BanAndMuteOfAPlayerNotInMemoryLoadHimForThePurpose) {
    const Engine::Int64 before = std::time(nullptr);
    // The answer is Ok as soon as the load has been asked for, although RecordingLoads never
    // delivers a player.
    EXPECT_EQ(GMR_Ok, ask(GMA_Ban, R"({"Flag":0,"Name":"gone","Long":60})").mResult);
    EXPECT_EQ(GMR_Ok, ask(GMA_Mute, R"({"Flag":1,"Name":"gone"})").mResult);
    // Stops the test before the indexing below if a request is missing.
    ASSERT_EQ(2u, mLoads.mRequests.size());
    EXPECT_EQ("gone", mLoads.mRequests[0].mName);
    EXPECT_EQ(OPLO_ForForbiddenLogin, mLoads.mRequests[0].mOpType);
    // The end time is worked out when the command arrives and travels with the load: now + 60 for
    // the ban, and now for the mute, whose Flag is 1.
    EXPECT_GE(mLoads.mRequests[0].mParam0, before + 60);
    EXPECT_LE(mLoads.mRequests[0].mParam0, std::time(nullptr) + 60);
    EXPECT_EQ(OPLO_ForForbiddenChat, mLoads.mRequests[1].mOpType);
    EXPECT_GE(mLoads.mRequests[1].mParam0, before);
}

TEST_F(GMActions, UnusableRequestsAreAnsweredOnceAndChangeNothing) {
    Player* player = addPlayer("x");
    ASSERT_NE(nullptr, player);
    // Values other than the defaults, so that a refused request that still wrote something would
    // show up below.
    player->setForbiddenLogin(1);
    player->setVipLevel(2);
    struct Case {
        const char* mName;
        Engine::Int32 mAction;
        const char* mBody;
        int mResult;
        const char* mAnswerBody;
    };
    // The result depends on the action. For a ban, a missing name, an array or broken JSON gives
    // GMR_Unknown and a field of the wrong type gives GMR_RequestError, while a VIP change gives
    // GMR_RequestError for all of these. The body keeps the action's empty form: {} for changes,
    // [] for lists and null for the look-up.
    const Case cases[] = {
        {"ban without name", GMA_Ban, R"({"Flag":0,"Long":60})", GMR_Unknown, "{}"},
        {"ban of an array", GMA_Ban, R"([{"Flag":0,"Name":"x"}])", GMR_Unknown, "{}"},
        {"ban that does not parse", GMA_Ban, R"({"Flag":0,"Name":)", GMR_Unknown, "{}"},
        {"ban with a text Long", GMA_Ban, R"({"Flag":0,"Name":"x","Long":"60"})", GMR_RequestError,
         "{}"},
        {"ban with a number Name", GMA_Ban, R"({"Flag":0,"Name":7})", GMR_RequestError, "{}"},
        {"ban with a fraction", GMA_Ban, R"({"Flag":0,"Name":"x","Long":1.5})", GMR_RequestError,
         "{}"},
        {"kick with an array Name", GMA_Kick, R"({"Flag":0,"Name":["x"]})", GMR_RequestError, "{}"},
        {"mail with a text Name", GMA_Mail, R"({"Flag":0,"Name":"x","Mail":"a^b"})",
         GMR_RequestError, "{}"},
        {"mail with a bad item", GMA_Mail, R"({"Flag":1,"Items":[{"ItemType":"1"}]})",
         GMR_RequestError, "{}"},
        {"mail with a number name", GMA_Mail, R"({"Flag":0,"Name":["a",3]})", GMR_RequestError,
         "{}"},
        {"notice with a text Flag", GMA_Notice, R"({"Flag":"4","Notice":"hi"})", GMR_RequestError,
         "{}"},
        {"board check of a text Flag", GMA_BoardCheck, R"({"Flag":"2"})", GMR_RequestError, "[]\n"},
        {"look-up of a number Name", GMA_PlayerCheckOnLine, R"({"Name":5})", GMR_RequestError,
         "null\n"},
        {"look-up of an array", GMA_PlayerCheckOnLine, R"(["x"])", GMR_Unknown, "null\n"},
        {"vip of an array", GMA_SetVipLevel, R"([{"Name":"x","VipLevel":1}])", GMR_RequestError,
         "{}"},
        {"vip of a text level", GMA_SetVipLevel, R"({"Name":"x","VipLevel":"1"})", GMR_RequestError,
         "{}"},
        {"vip below 0", GMA_SetVipLevel, R"({"Name":"x","VipLevel":-1})", GMR_RequestError, "{}"},
        {"vip without name", GMA_SetVipLevel, R"({"VipLevel":1})", GMR_RequestError, "{}"},
        {"vip that does not parse", GMA_SetVipLevel, "vip", GMR_RequestError, "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A late second answer would land at the index the next ask() reads, and its serial would
        // not match there.
        const Answer answer = ask(c.mAction, c.mBody);
        EXPECT_EQ(c.mResult, answer.mResult);
        EXPECT_EQ(c.mAnswerBody, answer.mBody);
    }
    EXPECT_EQ(1, player->getForbiddenLogin());
    EXPECT_EQ(2, player->getVipLevel());
    EXPECT_TRUE(mLoads.mRequests.empty());
    // The link still serves: nothing was left locked.
    EXPECT_EQ(GMR_Ok, ask(GMA_SetVipLevel, R"({"Name":"x","VipLevel":4})").mResult);
    EXPECT_EQ(4, player->getVipLevel());
}

// Text from outside the process (a player's name or account, a GM request's serial, a script's
// error) never writes a line of its own into the log: each is written escaped within its line.
// Names with such bytes are also refused at creation (LoginTest) and transaction ids when they
// arrive (PayTest).
TEST_F(GMActions, OutsideTextStaysWithinItsLogLine) {
    startScriptsForGM();
    // A request nested deeper than the JSON reader allows is refused with a line naming it.
    const std::string deep = "{\"Name\":" + std::string(2000, '[') + std::string(2000, ']') + "}";
    // Gives each added player a distinct uuid, since the rows vary just the account and the name.
    int row = 0;
    // Returns a closure that runs later, inside the output capture. The texts are captured by
    // value because the arguments are gone by then; row is shared by reference.
    auto online = [this, &row](const std::string& account, const std::string& name) {
        return [this, &row, account, name] {
            // Bringing a player on line involves the scripts, and startScriptsForGM() gave the
            // interpreter lock back.
            PythonEngine::Lock lock(mPythonMutex);
            Player* player = mProbe.players().getPlayer(mProbe.players().addBlankPlayer(
                3, ("uuid-text-" + std::to_string(row++)).c_str(), account.c_str(),
                name.c_str()));
            ASSERT_NE(nullptr, player);
            mApp.handlePlayerOnline(player);
        };
    };
    // Takes no interpreter lock, unlike its neighbours: ask() waits for the GM thread, which may
    // need that lock itself.
    auto gmSerial = [this, &deep](const std::string& serial) {
        return [this, &deep, serial] { EXPECT_EQ(GMR_Unknown, ask(GMA_Ban, deep, serial).mResult); };
    };
    auto scriptError = [this](const std::string& raise) {
        return [this, raise] {
            PythonEngine::Lock lock(mPythonMutex);
            // Replaces the scripts' entry point with a function that raises, so the next message
            // sent to the scripts logs the error text.
            run("import engine\ndef fail(message, param1, param2):\n    " + raise +
                "\nengine.Instance.invoke = fail\n");
            (void)PythonEngine::invoke(MSG_TIME_SECOND, bp::object(1), bp::object(2));
        };
    };
    struct Case {
        const char* mWhat;
        std::function<void()> mWrite;
        std::string mShown;  // the line's text as written
    };
    // Line breaks and invalid bytes are expected as a backslash, x and two upper-case hex digits:
    // byte 0A becomes \x0A. A lone C3 is invalid because it begins a two-byte UTF-8 sequence that
    // never ends. In the last row surrogateescape carries byte FF through a Python string, and it
    // must come out as \xFF.
    const Case cases[] = {
        {"line break in a name", online("acc-n", "Nan\n[ERROR] FORGED"),
         "Player [acc-n:Nan\\x0A[ERROR] FORGED] online."},
        {"invalid UTF-8 in a name", online("acc-u", "Uma\xc3"), "Player [acc-u:Uma\\xC3] online."},
        {"line break in an account", online("hm_a\r\n[ERROR] FORGED", "Ann"),
         "Player [hm_a\\x0D\\x0A[ERROR] FORGED:Ann] online."},
        {"invalid UTF-8 in an account", online("hm_\xff", "Bea"), "Player [hm_\\xFF:Bea] online."},
        {"line break in a GM serial", gmSerial("g1\n[ERROR] FORGED"),
         "GM request g1\\x0A[ERROR] FORGED refused: "},
        {"invalid UTF-8 in a GM serial", gmSerial("g2\xfe"), "GM request g2\\xFE refused: "},
        // Last: the failing hook stays in place.
        {"line break in a script error", scriptError("raise ValueError('bad\\n[ERROR] FORGED')"),
         "ValueError: bad\\x0A[ERROR] FORGED\n"},
        {"invalid UTF-8 in a script error",
         scriptError("raise ValueError(b'x\\xff'.decode('utf-8', 'surrogateescape'))"),
         "ValueError: x\\xFF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        c.mWrite();
        // Both streams are joined, so a row need not know which of them its message goes to.
        const std::string log =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, log.find(c.mShown)) << log;
        // The forged text may appear inside a line, but not straight after a line break, where it
        // would pass for an entry of its own.
        EXPECT_EQ(std::string::npos, log.find("\n[ERROR] FORGED")) << log;
        for (const char raw : {'\xff', '\xfe', '\xc3', '\r'})
            EXPECT_EQ(std::string::npos, log.find(raw)) << log;
    }
    // The players' twins go before the interpreter stops.
    PythonEngine::Lock lock(mPythonMutex);
    // Runs under the lock taken above, because releasing the players also releases their script
    // objects.
    mProbe.players().clearPlayers();
}

// Flag 0 closes one player's connection by name and Flag 1 those of all players; Flag 2 or an
// empty name is refused. A player who is absent or off line still gives Ok, as there is nothing to
// close.
TEST_F(GMActions, KickClosesTheNamedPlayersConnectionOrEveryOne) {
    const std::vector<Engine::Int32> ids = connectGameClients(3);
    ASSERT_EQ(3u, ids.size());
    addPlayer("a", ids[0]);
    addPlayer("b", ids[1]);
    addPlayer("idle");  // off line in memory
    // ids[2] has no player bound.

    EXPECT_EQ(GMR_Unknown, ask(GMA_Kick, R"({"Flag":2,"Name":"a"})").mResult);
    EXPECT_EQ(GMR_Unknown, ask(GMA_Kick, R"({"Flag":0,"Name":""})").mResult);
    EXPECT_EQ(GMR_Ok, ask(GMA_Kick, R"({"Flag":0,"Name":"nobody"})").mResult);
    EXPECT_EQ(GMR_Ok, ask(GMA_Kick, R"({"Flag":0,"Name":"idle"})").mResult);
    // That no connection closes cannot be waited for, so a wrong close gets 200 ms to reach the
    // clients before they are checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (size_t client = 0; client < mGameClients.size(); ++client) EXPECT_TRUE(connected(client));

    EXPECT_EQ(GMR_Ok, ask(GMA_Kick, R"({"Flag":0,"Name":"a"})").mResult);
    // Closing is not immediate, so this polls; client 1 is then checked to show that the kick hit
    // just one connection.
    EXPECT_TRUE(waitClosed(0));
    EXPECT_TRUE(connected(1));
    EXPECT_NE(nullptr, mProbe.players().getPlayerByName("a")) << "kicked, not released";

    EXPECT_EQ(GMR_Ok, ask(GMA_Kick, R"({"Flag":1})").mResult);
    EXPECT_TRUE(waitClosed(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(connected(2)) << "a connection without a player stays";
}

TEST_F(GMActions, PlayerLookUpAnswersTheRecordOfAPlayerInMemory) {
    Player* player = addPlayer("x");
    ASSERT_NE(nullptr, player);
    // Distinct values, so that two fields swapped in the answer would be noticed.
    player->setLevel(12);
    player->setMoney(345);
    player->setGoldMoney(67);
    player->setVipLevel(3);
    player->setGuildName("G");
    player->setCreateTime(1000);
    const Answer found = ask(GMA_PlayerCheckOnLine, R"({"ServerID":9,"Name":"x"})");
    EXPECT_EQ(GMR_Ok, found.mResult);
    ASSERT_FALSE(found.mBody.empty());
    EXPECT_EQ('\n', found.mBody.back());
    EXPECT_EQ(std::string::npos, found.mBody.find(' ')) << "written compactly";
    // Fields are searched for one by one, so their order does not matter. Where the test sets no
    // value, just the key is checked. ServerID 9 comes from the request, not from the player.
    for (const char* field :
         {R"("Account":"account-x")", R"("Name":"x")", R"("Level":12)", R"("Money":345)",
          R"("GoldMoney":67)", R"("VipLevel":3)", R"("GuildName":"G")", R"("CreateTime":1000)",
          R"("ServerID":9)", R"("Mute":0)", R"("Ban":0)", R"("BattlePoint":)", R"("Exp":0)",
          R"("Vitality":)", R"("Energy":)", R"("Spar":)", R"("LoginTime":)", R"("LogoutTime":)",
          R"("PlayedTime":)"}) {
        EXPECT_NE(std::string::npos, found.mBody.find(field)) << field << " in " << found.mBody;
    }
    // An unknown name gives GMR_NoPlayer with a JSON null, which tells it apart from a malformed
    // request.
    const Answer missing = ask(GMA_PlayerCheckOnLine, R"({"Name":"y"})");
    EXPECT_EQ(GMR_NoPlayer, missing.mResult);
    EXPECT_EQ("null\n", missing.mBody);
}

TEST_F(GMActions, SetVipLevelChangesAPlayerInMemoryOnly) {
    Player* player = addPlayer("x");
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(GMR_Ok, ask(GMA_SetVipLevel, R"({"Name":"x","VipLevel":5})").mResult);
    EXPECT_EQ(5, player->getVipLevel());
    // Unlike a ban or a mute, this asks for no load when the player is missing; the caller gets
    // GMR_NoPlayer.
    const Answer missing = ask(GMA_SetVipLevel, R"({"Name":"y","VipLevel":5})");
    EXPECT_EQ(GMR_NoPlayer, missing.mResult);
    EXPECT_EQ("{}", missing.mBody);
}

TEST_F(GMActions, NoticesReachTheScriptsBoard) {
    startScriptsForGM();
    struct Case {
        const char* mName;
        const char* mBody;
        int mResult;
        // Written as Python's repr shows the call, so argument order and types are compared too.
        const char* mCall;  // the scripts' record of the call, null: none
    };
    // Flag 1 posts a board notice whose text must hold exactly one ^ between head and body; with
    // none or two the answer is Ok but nothing is posted. Flag 2 posts a led notice and raises
    // LoopTime to at least 180, so 179 becomes 180 while 181 stays; missing times become 0. Flag 4
    // is accepted without a board call, and Flag 3 is refused.
    const Case cases[] = {
        {"board notice",
         R"({"UID":"u1","Flag":1,"Index":2,"Valid":1,"StartTime":10,"StopTime":20,"Notice":"head^body"})",
         GMR_Ok, "('addBoard', ['u1', 2, 1, 10, 'head', 'body', 20])"},
        {"board notice with two separators", R"({"UID":"u2","Flag":1,"Notice":"a^b^c"})", GMR_Ok,
         nullptr},
        {"board notice without separator", R"({"UID":"u3","Flag":1,"Notice":"abc"})", GMR_Ok,
         nullptr},
        {"led below the least loop",
         R"({"UID":"l1","Flag":2,"LoopTime":179,"StartTime":1,"StopTime":2,"Notice":"m"})", GMR_Ok,
         "('addNotice', ['l1', 180, 1, 2, 'm'])"},
        {"led at the least loop", R"({"UID":"l2","Flag":2,"LoopTime":180,"Notice":"m"})", GMR_Ok,
         "('addNotice', ['l2', 180, 0, 0, 'm'])"},
        {"led above the least loop", R"({"UID":"l3","Flag":2,"LoopTime":181,"Notice":"m"})", GMR_Ok,
         "('addNotice', ['l3', 181, 0, 0, 'm'])"},
        {"world chat", R"({"Flag":4,"Notice":"hello"})", GMR_Ok, nullptr},
        {"other flag", R"({"Flag":3,"Notice":"a^b"})", GMR_Unknown, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        {
            // Scoped to the block so that it is released before ask(), which needs the scripts on
            // the GM thread. Clearing the record keeps calls of earlier rows out of this one.
            PythonEngine::Lock lock(mPythonMutex);
            run("import infocenter\ninfocenter.Instance.clear()");
        }
        const Answer answer = ask(GMA_Notice, c.mBody);
        EXPECT_EQ(c.mResult, answer.mResult);
        EXPECT_EQ("{}", answer.mBody);
        // Taken again to read the record and dropped at the end of the pass, before the next
        // ask().
        PythonEngine::Lock lock(mPythonMutex);
        const std::string calls =
            boost::python::extract<std::string>(eval("repr(infocenter.Instance.calls)"));
        // Comparing the whole list also catches a call that was made twice.
        EXPECT_EQ(c.mCall != nullptr ? "[" + std::string(c.mCall) + "]" : "[]", calls);
    }
}

TEST_F(GMActions, BoardAndLedChecksListWhatTheScriptsHold) {
    startScriptsForGM();
    {
        PythonEngine::Lock lock(mPythonMutex);
        // Canned answers in the order the scripts use: a board entry has the stop time last, after
        // head and body. The led entry with 'x' as its loop is there to be skipped.
        run("import infocenter\n"
            "infocenter.Instance.answers['getBoard'] = ["
            "['u1', 2, 1, 10, 'head', 'body', 20], ['u2', 3, 0, 11, 'h', '', 21]]\n"
            "infocenter.Instance.answers['getNotice'] = ["
            "['l1', 180, 1, 2, 'm'], ['bad', 'x', 1, 2, 'm'], ['l2', 200, 3, 4, 'n']]\n");
    }
    // Head and body are joined again with ^, so an empty body leaves "h^". The request's Flag
    // matters: 0 lists the notices, while 2 below gives an empty list.
    EXPECT_EQ(
        "[{\"Notices\":{\"Index\":2,\"Notice\":\"head^body\",\"StartTime\":10,\"StopTime\":20,"
        "\"UID\":\"u1\",\"Valid\":1}},{\"Notices\":{\"Index\":3,\"Notice\":\"h^\","
        "\"StartTime\":11,\"StopTime\":21,\"UID\":\"u2\",\"Valid\":0}}]\n",
        ask(GMA_BoardCheck, R"({"Flag":0})").mBody);
    const Answer leds = ask(GMA_BoardCheck, R"({"Flag":2})");
    EXPECT_EQ(GMR_Ok, leds.mResult);
    EXPECT_EQ("[]\n", leds.mBody);
    // An element of the wrong kinds is left out.
    const Answer ledList = ask(GMA_LedCheck, "{}");
    EXPECT_EQ(GMR_Ok, ledList.mResult);
    EXPECT_EQ(
        "[{\"BeginTime\":1,\"EndTime\":2,\"Loop\":180,\"Msg\":\"m\",\"Uid\":\"l1\"},"
        "{\"BeginTime\":3,\"EndTime\":4,\"Loop\":200,\"Msg\":\"n\",\"Uid\":\"l2\"}]\n",
        ledList.mBody);
    // An array as the request is refused, yet the body is still an empty list, so the tool can
    // parse it.
    const Answer notObject = ask(GMA_LedCheck, "[]");
    EXPECT_EQ(GMR_Unknown, notObject.mResult);
    EXPECT_EQ("[]\n", notObject.mBody);
    // A board element that is not a notice ends the reading; those before it stay.
    {
        PythonEngine::Lock lock(mPythonMutex);
        run("infocenter.Instance.answers['getBoard'] = ["
            "['u1', 2, 1, 10, 'head', 'body', 20], ['u2', 'x'], ['u3', 3, 0, 11, 'h', 'b', 21]]");
    }
    // Stricter than the led list, which skips a bad entry and goes on: here u2 stops the reading,
    // so u1 is listed and u3 is not. A request without Flag lists the board just as Flag 0 does.
    const Answer cut = ask(GMA_BoardCheck, "{}");
    EXPECT_EQ(GMR_Ok, cut.mResult);
    EXPECT_NE(std::string::npos, cut.mBody.find("\"UID\":\"u1\""));
    EXPECT_EQ(std::string::npos, cut.mBody.find("\"UID\":\"u3\""));
}

TEST_F(GMActions, SwitchedOffFeaturesGoToAClientAsTheLoadedList) {
    ScratchDir dir;
    const std::vector<Engine::Int32> ids = connectGameClients(1);
    ASSERT_EQ(1u, ids.size());
    GameClient client;
    client.setClientID(ids[0]);
    // Column 0 of each row; a row without that cell gives the empty name.
    EXPECT_TRUE(mProbe.loadUIClosed(
        dir.write("uiclosed.txt", "Name\tNote\nshop\tx\n\tgone\nshop\n").c_str()));
    // The rows give shop, an empty name and shop again; the repeat collapses, and each name is
    // followed by a comma. The order of the names is not fixed, so both forms are accepted.
    EXPECT_TRUE(mApp.getUIClosedCachedString() == "shop,," ||
                mApp.getUIClosedCachedString() == ",shop,")
        << mApp.getUIClosedCachedString();
    // Kept for comparison: neither the failed load nor the single changes below may alter the
    // cached text before it is rebuilt.
    const std::string loaded = mApp.getUIClosedCachedString();
    // A table that does not load changes nothing.
    EXPECT_FALSE(mProbe.loadUIClosed(dir.file("missing.txt").c_str()));
    EXPECT_EQ(loaded, mApp.getUIClosedCachedString());
    // Single entries wait for the rebuild.
    mApp.removeUIClosed("");
    mApp.addUIClosed("mail");
    EXPECT_EQ(loaded, mApp.getUIClosedCachedString());
    // Rebuilds the text from the current names, so the removed empty name disappears and mail
    // appears in the same step.
    mApp.updateUIClosedCachedString();
    const std::string text = mApp.getUIClosedCachedString();
    EXPECT_TRUE(text == "shop,mail," || text == "mail,shop,") << text;

    mApp.notifyPlayerUIClosed(&client);
    std::string message;
    // Polls until the first message arrives or the time runs out. The bytes are copied at once, so
    // the comparison does not depend on the client's receive buffer.
    for (int waited = 0; message.empty() && waited < kWaitMs; waited += kPollMs) {
        Engine::Int32 length = 0;
        const char* data = mGameClients[0]->recvData(length);
        if (data != nullptr && length > 0)
            message.assign(data, static_cast<size_t>(length));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    // The length goes out as four bytes in the host's own order, which is why the expected message
    // copies the integer's memory.
    const Engine::Int32 length = static_cast<Engine::Int32>(text.size());
    // One leading byte, four length bytes and the text without a terminator: the 10 characters of
    // "shop,mail," make a message of 15 bytes.
    EXPECT_EQ(
        std::string(1, '\x78') + std::string(reinterpret_cast<const char*>(&length), 4) + text,
        message);
    // An off-line client gets nothing, and nothing breaks.
    client.setClientID(-1);
    mApp.notifyPlayerUIClosed(&client);
    mApp.notifyPlayerUIClosed(nullptr);
}

}  // namespace
