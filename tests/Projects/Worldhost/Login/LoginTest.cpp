/*
 * Tests the login steps of a world server living in the test process, over loopback connections
 * and against one Gatehost process shared by the suite. The fixture builds a fresh Worldhost with
 * its pools and listener for each test. The test thread runs the login frames itself through the
 * probe, mostly inside helpers that pump frames until an answer arrives, so server state can be
 * inspected between two frames. Player loads go to a fake that keeps them outstanding until the
 * test finishes them. The later cases check how many logins a frame may serve, what happens to
 * those left over, and the closing of connections that stay silent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Projects/Gatehost/support/GatehostProcess.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Login/LoginBudget.h"
#include "Projects/Worldhost/Login/support/ClientEnd.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Script/OfflinePlayerLoads.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/Bytes.h"
#include "support/FreePort.h"
#include "support/ScratchDir.h"

namespace {

// Gatehost's start on a loaded machine.
constexpr int kStartMs = 60000;
// An upper bound for the pumping helpers, which return as soon as their condition holds; the full
// time is spent only when the awaited thing does not come.
constexpr int kWaitMs = 5000;
constexpr Engine::Int32 kServerID = 7;
constexpr Engine::Int32 kSlots = 256;
constexpr Engine::Int32 kSessionValidTime = 43200;
// Sent in the login header and later expected as the player's channel. Accounts verified on this
// channel get the prefix "hm_", so "alice" is known to the world as "hm_alice".
constexpr Engine::Int8 kAuthHM = 8;
const char* const kHMKey = "login-test-key";

// Builds a message byte by byte. Each value is narrowed to one char, so protocol ids and values
// such as 0xFF can stand in one list.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// Copies the record's memory as it lies, so it fits only plain records without pointers whose
// layout is the one sent on the wire.
template <typename T>
std::string bytesOf(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// The waiting notice with zeros after its id. A queued login gets it when it is first in the queue
// and again when its load starts, and it also appears once in the on-line burst.
const std::string kWaitingFirst = bytes({1, 0, 0, 0, 0});
// The scene view on coming on line: the initial scene (0 here, no map), no scene index.
const std::string kInitialSceneView =
    bytes({S2C_EnterScene, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
// 145 does not fit a signed char and reads back as a negative number where char is signed, which
// is why ids are cast to unsigned char before they are compared.
const std::string kKick = bytes({145});

// A login of the account on the HM channel, its code signed with key.
std::string loginMessage(const std::string& account, Engine::Int32 serverID,
                         const std::string& key = kHMKey) {
    // For "alice" the code is "alice:" followed by the MD5 of "alice|login-test-key". Gatehost
    // computes the same with its configured key, so passing another key here produces a code it
    // refuses.
    const std::string code = account + ":" + Engine::StringUtils::calMD5(account + "|" + key);
    const std::string description = "{\"DeviceId\":\"dev-" + account + "\"}";
    // The two lengths tell the receiver where the code ends and the description begins, so they
    // must be taken from the very strings appended below.
    const C2SLogin header{C2S_Login,
                          kAuthHM,
                          GameClient::DT_Android,
                          serverID,
                          static_cast<Engine::Int32>(code.size()),
                          static_cast<Engine::Int32>(description.size())};
    return bytesOf(header) + code + description;
}

std::string createMessage(const std::string& name) {
    // Value-initialising zeroes the record, so a short name is followed by zero bytes. The copy is
    // limited to the field, and a name that filled it completely would have no terminator.
    C2SCreate request{};
    request.mProtocol = C2S_Create;
    std::memcpy(request.mName, name.data(), std::min(name.size(), sizeof(request.mName)));
    // Any fixed value would do; the creation test expects to find this one on the new player.
    request.mIcon = 3;
    return bytesOf(request);
}

std::string reloginMessage(const std::string& session) {
    C2SReLogin request{};
    request.mProtocol = C2S_ReLogin;
    // A session has 32 characters, so the remaining bytes of the field stay zero. The limit of 40
    // keeps a longer string from running past the copied range.
    std::memcpy(request.mSessionID, session.data(), std::min(session.size(), size_t(40)));
    return bytesOf(request);
}

// The values of -1 mean that no login answer could be read, which keeps a missing answer apart
// from a refusal, where the result is 0.
struct LoginAnswer {
    int mResult = -1;
    int mCreated = -1;
    std::string mSession;
};

LoginAnswer readLogin(const std::string& message) {
    LoginAnswer answer;
    S2CLogin header;
    // The size is tested first, so the empty string that frameUntil returns on a timeout never
    // reaches message[0].
    if (message.size() < sizeof(header) || message[0] != S2C_Login) return answer;
    std::memcpy(&header, message.data(), sizeof(header));
    answer.mResult = header.mResult;
    answer.mCreated = header.mCreated;
    // The session is the tail behind the extra data. It is taken only when header and both lengths
    // add up to the exact message size; otherwise it stays empty and isSessionID() rejects it.
    if (sizeof(header) + header.mExtraDataLength + header.mSessionIDLength == message.size())
        answer.mSession = message.substr(sizeof(header) + header.mExtraDataLength);
    return answer;
}

// Accepts exactly 32 lower-case hexadecimal digits. The cast keeps negative chars away from
// isxdigit, and isupper runs only on characters that already passed as digits.
bool isSessionID(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(c)) return false;
    }
    return true;
}

// Player loads that the test answers by hand.
class FakeLoads : public OfflinePlayerLoads {
public:
    // Records the request and returns at once, so the load stays outstanding until the test calls
    // finish(). With mAccept off the request is turned down and not recorded, as when a load
    // cannot be queued.
    bool loadOfflinePlayer(const char* name, OfflinePlayerLoadOp opType, Engine::Int32 param0,
                           Engine::Int32, Engine::Int32, Engine::Int32) override {
        if (!mAccept) return false;
        mRequests.push_back({name, opType, param0});
        return true;
    }
    // Hands out one result per call, oldest first, and returns false once none is left.
    bool hasLoadOfflinePlayerResult(GameDB::OfflinePlayerInfo& info) override {
        if (mResults.empty()) return false;
        info = mResults.front();
        mResults.pop_front();
        return true;
    }
    // The client ID goes into the first parameter, the same place in which the world passed it
    // with the request. The player index must name a player the test has already put into the
    // pool, or be -1 when the load found none.
    void finish(bool ok, Engine::Int32 clientID, Engine::Int32 playerIndex) {
        GameDB::OfflinePlayerInfo info;
        info.mIsOk = ok;
        info.mOpType = OPLO_ForLogin;
        info.mParams[0] = clientID;
        info.mPlayerIndex = playerIndex;
        mResults.push_back(info);
    }

    struct Request {
        std::string mName;
        OfflinePlayerLoadOp mOpType;
        Engine::Int32 mParam0;
    };
    bool mAccept = true;
    std::vector<Request> mRequests;
    std::deque<GameDB::OfflinePlayerInfo> mResults;
};

// A world server in this process with its game listener on 127.0.0.1 and its verification
// link to the real Gatehost (HM channel, signatures checked with kHMKey); the test runs the
// login steps of each frame.
class LoginTest : public ::testing::Test {
protected:
    // Starting a process is slow, so one Gatehost serves all tests of the suite. A failed ASSERT
    // only leaves this function, which is why the outcome is kept in a flag.
    static void SetUpTestSuite() {
        sGatehostPort = pickFreePort();
        sGatehostDir = new ScratchDir;
        sGatehostDir->write("gh.config",
                            "[Main]\nServicePort = " + std::to_string(sGatehostPort) +
                                "\nAuthWorkerNum = 1\nOptions = " + sGatehostDir->path() +
                                "/gh.json\nAuthHandlerName = AT_HM\nAllowUnverified = "
                                "1\n[VerifyUrl]\nVerifyUrl_AT_HM = local\n");
        sGatehostDir->write("gh.json", std::string("{ \"HM_AppKey\": \"") + kHMKey + "\" }");
        sGatehost = new GatehostProcess;
        ASSERT_TRUE(sGatehost->start(sGatehostDir->path()));
        ASSERT_TRUE(sGatehost->waitForOutput("Startup ok.", kStartMs)) << sGatehost->output();
        // Reached only after both assertions above held; SetUp relies on that.
        sGatehostReady = true;
    }
    static void TearDownTestSuite() {
        // The process goes first, while the directory with its configuration still exists.
        delete sGatehost;
        sGatehost = nullptr;
        delete sGatehostDir;
        sGatehostDir = nullptr;
    }

    // The probe holds on to the world, so mApp has to be declared before mProbe.
    LoginTest() : mProbe(mApp) {}

    void SetUp() override {
        // A Gatehost that did not start fails every test (it would only skip them).
        ASSERT_TRUE(sGatehostReady) << (sGatehost ? sGatehost->output() : std::string());
        // Pools, limits, the server ID and the session store are set up before the listener
        // starts, so the first connection already finds them.
        ASSERT_TRUE(mProbe.clients().startup(kSlots));
        ASSERT_TRUE(mProbe.initWorldPools(kSlots));
        mProbe.setMaxClients(kSlots);
        mProbe.setPingTime(120000);
        mProbe.setMaxLoading(50);
        mProbe.addServerID(kServerID);
        mProbe.sessions().init(kSessionValidTime);
        mApp.setOfflinePlayerLoads(&mLoads);
        std::unique_ptr<Engine::Net::Server> server(
            new Engine::Net::Server(kSlots + 200, 204800, 102400, 10240, false, true));
        server->setCallback(&mApp, &Worldhost::netCallback);
        // Port 0 lets the system choose a free port, which is read back for the clients.
        ASSERT_TRUE(server->startService(0));
        mPort = server->getListenPort();
        mProbe.setServer(std::move(server));
        mProbe.setRunning(true);
        ASSERT_TRUE(mProbe.authClient().startup("127.0.0.1", sGatehostPort));
    }
    // The verification link is shut down while the world and its probe are still whole; members
    // are destroyed only after this body.
    ~LoginTest() override {
        mProbe.authClient().shutdown();
        mProbe.setRunning(false);
    }

    // A new connection is greeted with five fixed bytes. Login frames are run while waiting for
    // them, and once the greeting is here the world has a slot for the connection, so newestSlot()
    // can find it.
    std::unique_ptr<ClientEnd> connect() {
        std::unique_ptr<ClientEnd> client(new ClientEnd);
        EXPECT_TRUE(client->connect(mPort));
        EXPECT_EQ(bytes({0, 1, 0, 0, 0}),
                  client->receiveRunning([&] { mProbe.loginFrame(); }));
        return client;
    }

    // Runs login frames until the client receives a message starting with id (bounded);
    // the messages before it are appended to skipped.
    std::string frameUntil(ClientEnd& client, int id, std::vector<std::string>* skipped = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            mProbe.loginFrame();
            for (std::string message = client.receive(1); !message.empty();
                 message = client.receive(1)) {
                if (static_cast<unsigned char>(message[0]) == id) return message;
                if (skipped != nullptr) skipped->push_back(message);
            }
        }
        return std::string();
    }
    // Runs login frames until done() holds (bounded).
    template <typename Done>
    bool frameUntilDone(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            mProbe.loginFrame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Runs login frames for ms milliseconds.
    void framesFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            mProbe.loginFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // A connection of the account logged in (through Gatehost) with its answer.
    std::unique_ptr<ClientEnd> login(const std::string& account, LoginAnswer& answer,
                                     std::vector<std::string>* skipped = nullptr) {
        std::unique_ptr<ClientEnd> client = connect();
        EXPECT_TRUE(client->send(loginMessage(account, kServerID)));
        answer = readLogin(frameUntil(*client, S2C_Login, skipped));
        return client;
    }
    // A connection that has created the named character of the account (no session yet).
    std::unique_ptr<ClientEnd> created(const std::string& account, const std::string& name) {
        LoginAnswer answer;
        std::unique_ptr<ClientEnd> client = login(account, answer);
        EXPECT_EQ(1, answer.mResult);
        EXPECT_EQ(0, answer.mCreated);
        EXPECT_TRUE(client->send(createMessage(name)));
        EXPECT_EQ(bytes({S2C_Create, 1}), frameUntil(*client, S2C_Create));
        return client;
    }

    // Players of the accounts prefix0 .. prefix<count - 1> in memory, each with a session;
    // false when the pool has no room.
    bool addSessionPlayers(const std::string& prefix, int count, std::vector<Player*>& players,
                           std::vector<std::string>& sessions) {
        for (int i = 0; i < count; ++i) {
            const std::string account = prefix + std::to_string(i);
            players.push_back(mProbe.players().getPlayer(
                mProbe.players().addPlayer(kServerID, account.c_str(), ("N" + account).c_str())));
            if (players.back() == nullptr) return false;
            sessions.push_back(mProbe.sessions().addAccount(account.c_str(), kServerID));
        }
        return true;
    }

    // Reads a connection's messages up to the last of its on-line burst (MAT_CurTime).
    static bool drainOnLineBurst(ClientEnd& client) {
        for (std::string message = client.receive(); !message.empty(); message = client.receive()) {
            if (message.size() == 11 && message[0] == 41 && message[1] == 30) return true;
        }
        return false;
    }

    // Goes through the client ID stored in the player, so comparing the result with a known slot
    // shows that the player points at that connection.
    GameClient* slotOf(Player* player) {
        return player ? mProbe.clients().getClientByClientID(player->getClientID()) : nullptr;
    }
    // The slot of the newest connection.
    GameClient* newestSlot() {
        GameClient* newest = nullptr;
        for (int index = 0; index < kSlots; ++index) {
            GameClient* slot = mProbe.clients().getClient(index);
            if (slot && (!newest || slot->getClientID() > newest->getClientID())) newest = slot;
        }
        return newest;
    }

    // Static because they outlive the single tests; TearDownTestSuite frees them and resets the
    // pointers.
    static ScratchDir* sGatehostDir;
    static GatehostProcess* sGatehost;
    static bool sGatehostReady;
    static int sGatehostPort;

    Worldhost mApp;
    WorldhostProbe mProbe;
    FakeLoads mLoads;
    Engine::UInt16 mPort = 0;
};

ScratchDir* LoginTest::sGatehostDir = nullptr;
GatehostProcess* LoginTest::sGatehost = nullptr;
bool LoginTest::sGatehostReady = false;
int LoginTest::sGatehostPort = 0;

// The slot pointer taken after the login is used again after the creation, which shows that the
// same connection moves from logged in to playing.
TEST_F(LoginTest, FirstLoginMustCreateAndCreationBindsThePlayer) {
    LoginAnswer answer;
    std::unique_ptr<ClientEnd> client = login("alice", answer);
    EXPECT_EQ(1, answer.mResult);
    EXPECT_EQ(0, answer.mCreated);
    EXPECT_EQ("", answer.mSession) << "no session before a character is bound";
    GameClient* slot = newestSlot();
    EXPECT_EQ(GameClient::S_Logined, slot->getStatus());
    EXPECT_STREQ("hm_alice", slot->getAccount());

    ASSERT_TRUE(client->send(createMessage("Alice")));
    EXPECT_EQ(bytes({S2C_Create, 1}), frameUntil(*client, S2C_Create));
    Player* player = mProbe.players().getPlayerByName("Alice");
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(GameClient::S_Playing, slot->getStatus());
    // The binding is kept on both sides: the player holds the client ID, while the slot holds the
    // player's UUID and index. A change that updates one side only fails here.
    EXPECT_EQ(slot, slotOf(player));
    EXPECT_STREQ(player->getUUID(), slot->getPlayerUUID());
    EXPECT_EQ(player->getIndex(), slot->getPlayerIndex());
    EXPECT_EQ(kAuthHM, player->getChannel());
    EXPECT_EQ(3, player->getIcon());
    EXPECT_EQ("", slot->getSessionID());
    EXPECT_TRUE(mProbe.isNameUsed("Alice"));
    // Creation must also enter the name into the account registry, which is what later sends a
    // login of this account to the load queue when the character is not in memory.
    ASSERT_NE(nullptr, mApp.getAccount("hm_alice"));
    EXPECT_EQ("Alice", mApp.getAccount("hm_alice")->mNames.at(kServerID));
}

TEST_F(LoginTest, CreationNamesAreCheckedByLengthFilterEncodingAndUse) {
    // Two different kinds of taken name: "Taken" belongs to a player in memory, while "Listed"
    // stands only in the account registry.
    ASSERT_GE(mProbe.players().addBlankPlayer(kServerID, "uuid-taken", "hm_owner", "Taken"), 0);
    mApp.addAccount("hm_listed", "Listed", kServerID);
    // Three bytes of UTF-8, so six of them make 18 bytes. That reaches the limit exactly and shows
    // that it counts bytes as well as fitting plain letters.
    const std::string han = "\xe5\x90\x8d";
    struct Case {
        const char* mWhat;
        std::string mName;
        int mResult;
    };
    // The first two rows pin the limit between 18 and 19 bytes. The last control row uses c2 85,
    // valid UTF-8 for U+0085, so a check that looks only at single bytes below 0x20 would let it
    // through.
    const Case cases[] = {
        {"18 bytes", "abcdefghijklmnopqr", Worldhost::kCreateOk},
        {"19 bytes", "abcdefghijklmnopqrs", Worldhost::kCreateNameRefused},
        {"six 3-byte characters", han + han + han + han + han + han, Worldhost::kCreateOk},
        {"leading zero", "0abc", Worldhost::kCreateNameRefused},
        {"empty", "", Worldhost::kCreateNameRefused},
        {"not UTF-8", "\xff\xfe", Worldhost::kCreateNameRefused},
        {"line break", "ab\n[ERROR] FORGED", Worldhost::kCreateNameRefused},
        {"tab", "ab\tc", Worldhost::kCreateNameRefused},
        {"delete", "ab\x7f", Worldhost::kCreateNameRefused},
        {"C1 control", "ab\xc2\x85", Worldhost::kCreateNameRefused},
        {"player in memory", "Taken", Worldhost::kCreateNameTaken},
        {"registered name", "Listed", Worldhost::kCreateNameTaken},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        LoginAnswer answer;
        // Each row gets an account of its own, because an accepted name binds a character to its
        // account and a later login would no longer have to create.
        std::unique_ptr<ClientEnd> client = login("namer" + std::to_string(row++), answer);
        ASSERT_EQ(1, answer.mResult);
        ASSERT_TRUE(client->send(createMessage(c.mName)));
        EXPECT_EQ(bytes({S2C_Create, c.mResult}), frameUntil(*client, S2C_Create));
        // A refused name leaves the connection logged in, so the client may try another one
        // without a new login.
        const GameClient::Status expected =
            c.mResult == Worldhost::kCreateOk ? GameClient::S_Playing : GameClient::S_Logined;
        EXPECT_EQ(expected, newestSlot()->getStatus());
    }
}

// Accounts come from the login service and names from stored rows: neither writes a line of
// its own into the log, whatever bytes it holds.
TEST_F(LoginTest, AccountsAndNamesStayWithinTheirLogLine) {
    struct Case {
        const char* mWhat;
        std::string mAccount;
        std::string mName;
        std::string mShown;  // "account:name" as the line shows it
    };
    // An escaped byte appears as four visible characters, so 0x0A is shown as \x0A. The name in
    // the last row ends in a lead byte without its continuation, which makes it invalid UTF-8.
    const Case cases[] = {
        {"line break in the account", "hm_a\n[ERROR] FORGED", "Ann",
         "hm_a\\x0A[ERROR] FORGED:Ann"},
        {"line break in the name", "hm_b", "Bob\r\n[ERROR] FORGED",
         "hm_b:Bob\\x0D\\x0A[ERROR] FORGED"},
        {"invalid UTF-8 in both", "hm_\xff", "C\xc3", "hm_\\xFF:C\\xC3"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // Adding the player straight to the pool passes by the name checks of creation, as a
        // stored row would.
        const Engine::Int32 index = mProbe.players().addBlankPlayer(
            kServerID, ("uuid-log-" + std::to_string(row++)).c_str(), c.mAccount.c_str(),
            c.mName.c_str());
        Player* player = mProbe.players().getPlayer(index);
        ASSERT_NE(nullptr, player);
        testing::internal::CaptureStdout();
        mApp.handlePlayerOnline(player);
        const std::string log = testing::internal::GetCapturedStdout();
        // Three checks are needed: the escaped form is there, no line starts with the forged text,
        // and the raw byte does not appear elsewhere in the output.
        EXPECT_NE(std::string::npos, log.find("Player [" + c.mShown + "] online.")) << log;
        EXPECT_EQ(std::string::npos, log.find("\n[ERROR] FORGED")) << log;
        EXPECT_EQ(std::string::npos, log.find("\xff")) << log;
    }
}

TEST_F(LoginTest, TwoClientsCreatingOneNameGetOneCharacter) {
    LoginAnswer answer;
    std::unique_ptr<ClientEnd> first = login("twin1", answer);
    std::unique_ptr<ClientEnd> second = login("twin2", answer);
    ASSERT_TRUE(first->send(createMessage("Twin")));
    ASSERT_TRUE(second->send(createMessage("Twin")));
    // A multiset is compared because either client may win. While frames are pumped for the first
    // answer the second may arrive as well; it then waits in its own connection until it is read.
    std::multiset<std::string> results{frameUntil(*first, S2C_Create),
                                       frameUntil(*second, S2C_Create)};
    EXPECT_EQ((std::multiset<std::string>{bytes({S2C_Create, 1}), bytes({S2C_Create, 2})}),
              results);
}

TEST_F(LoginTest, WrongSizedCreateIsLoggedAndChangesNothing) {
    LoginAnswer answer;
    std::unique_ptr<ClientEnd> client = login("short", answer);
    testing::internal::CaptureStdout();
    // Cutting the record to 66 bytes gives it a wrong size. The capture starts before sending, so
    // the log line cannot be missed.
    ASSERT_TRUE(client->send(createMessage("Shorty").substr(0, 66)));
    // A message of the wrong size gets no answer, so the frames run for a fixed time instead of
    // until a reply.
    framesFor(200);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("Create protocol from client size error")) << output;
    EXPECT_EQ(GameClient::S_Logined, newestSlot()->getStatus());
    EXPECT_EQ("", client->receive(50));
}

// A flood of one malformed message from one connection writes its first few lines only; another
// connection's bad message is still written. Only the lines written one by one count here: a
// summary of the held-back ones may follow.
TEST_F(LoginTest, RepeatedBadMessagesOfOneConnectionAreLoggedAFewTimes) {
    // The good login is cut to its first 20 bytes, so its size no longer matches what the message
    // needs.
    const std::string bad = loginMessage("flood", kServerID).substr(0, 20);
    const char* const line = "Login protocol from client size error";
    auto countLines = [line](const std::string& log) {
        int count = 0;
        // The search resumes one character behind the start of the last hit, so every occurrence
        // is counted once and the loop ends when find() reports none.
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    };
    std::unique_ptr<ClientEnd> flooder = connect();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(flooder->send(bad));
    // The answer to a good login after them shows they have all been read.
    ASSERT_TRUE(flooder->send(loginMessage("flood", kServerID)));
    const LoginAnswer answer = readLogin(frameUntil(*flooder, S2C_Login));
    const int flooded = countLines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(1, answer.mResult);
    // At least one line must appear, or the problem would be invisible; at most 5 of the 40 may.
    EXPECT_GE(flooded, 1);
    EXPECT_LE(flooded, 5);

    std::unique_ptr<ClientEnd> other = connect();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(other->send(bad));
    ASSERT_TRUE(other->send(loginMessage("other", kServerID)));
    EXPECT_EQ(1, readLogin(frameUntil(*other, S2C_Login)).mResult);
    // The limit counts per connection: the first one has used up its lines, yet this one still
    // gets its single line.
    EXPECT_EQ(1, countLines(testing::internal::GetCapturedStdout()));
}

TEST_F(LoginTest, RefusedCodeGoesBackToConnectedAndMayLogInAgain) {
    std::unique_ptr<ClientEnd> client = connect();
    // The message is well formed and only the signature is wrong, so it is Gatehost that refuses
    // it.
    ASSERT_TRUE(client->send(loginMessage("mallory", kServerID, "wrong-key")));
    const LoginAnswer refused = readLogin(frameUntil(*client, S2C_Login));
    EXPECT_EQ(0, refused.mResult);
    EXPECT_EQ(0, refused.mCreated);
    EXPECT_EQ(GameClient::S_Connected, newestSlot()->getStatus());

    // The same connection is used again, so a refusal must neither close it nor leave it waiting
    // for a verification.
    ASSERT_TRUE(client->send(loginMessage("mallory", kServerID)));
    const LoginAnswer accepted = readLogin(frameUntil(*client, S2C_Login));
    EXPECT_EQ(1, accepted.mResult);
    EXPECT_EQ(GameClient::S_Logined, newestSlot()->getStatus());
}

TEST_F(LoginTest, UnknownServerIDIsIgnoredUntilTheRegistryHoldsAnAccountOfIt) {
    std::unique_ptr<ClientEnd> client = connect();
    // Only server 7 was registered in SetUp, so a login for 99 is dropped without an answer and
    // the slot stays as it was.
    ASSERT_TRUE(client->send(loginMessage("merged", 99)));
    framesFor(200);
    EXPECT_EQ("", client->receive(50));
    EXPECT_EQ(GameClient::S_Connected, newestSlot()->getStatus());

    // An account of a server merged into this one.
    mApp.addAccount("hm_someone", "Someone", 99);
    ASSERT_TRUE(client->send(loginMessage("merged", 99)));
    const LoginAnswer answer = readLogin(frameUntil(*client, S2C_Login));
    EXPECT_EQ(1, answer.mResult);
    // The slot keeps the ID the client asked for and is not moved to this server's own 7.
    EXPECT_EQ(99, newestSlot()->getServerID());
}

TEST_F(LoginTest, SecondLoginTakesTheCharacterOverAndKicksTheOldConnection) {
    // Leaves Bob on line and bound to the first connection, which the second login then has to
    // push out.
    std::unique_ptr<ClientEnd> old = created("bob", "Bob");
    Player* player = mProbe.players().getPlayerByName("Bob");
    ASSERT_NE(nullptr, player);
    const Engine::Int32 oldID = player->getClientID();

    LoginAnswer answer;
    // The kick happens inside the frames that login() pumps, so the capture has to begin before
    // it.
    testing::internal::CaptureStdout();
    std::unique_ptr<ClientEnd> fresh = login("bob", answer);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, answer.mResult);
    EXPECT_EQ(1, answer.mCreated);
    EXPECT_TRUE(isSessionID(answer.mSession)) << answer.mSession;
    EXPECT_EQ(kKick, old->receive());
    // The server finishes the close while frames run, so each check waits just a moment and then
    // lets the next frame run.
    EXPECT_TRUE(frameUntilDone([&] { return old->waitClosed(1); }));
    EXPECT_NE(std::string::npos, output.find("Kick client[127.0.0.1] by client[127.0.0.1]."))
        << output;
    EXPECT_NE(std::string::npos, output.find("Player [hm_bob:Bob] offline.")) << output;

    GameClient* slot = newestSlot();
    EXPECT_EQ(slot, slotOf(player));
    // The player object stays the same and only its client ID changes, which is what moves the
    // character to the new connection.
    EXPECT_NE(oldID, player->getClientID());
    EXPECT_EQ(answer.mSession, slot->getSessionID());
    EXPECT_EQ(GameClient::S_Playing, slot->getStatus());
    // The old slot is emptied and goes with its connection.
    ASSERT_TRUE(
        frameUntilDone([&] { return mProbe.clients().getClientByClientID(oldID) == nullptr; }));
    EXPECT_EQ(slot, slotOf(player)) << "the old slot's closing takes nobody off line";
}

TEST_F(LoginTest, SessionBindsTheCharacterAgainFromANewConnection) {
    std::unique_ptr<ClientEnd> maker = created("carol", "Carol");
    LoginAnswer answer;
    std::unique_ptr<ClientEnd> second = login("carol", answer);
    ASSERT_TRUE(isSessionID(answer.mSession));
    Player* player = mProbe.players().getPlayerByName("Carol");
    const Engine::Int32 secondID = player->getClientID();
    // Emptying the burst first means that anything still read from this connection later is
    // something new, such as a kick notice.
    ASSERT_TRUE(drainOnLineBurst(*second));

    // Bound elsewhere: that connection is closed without a kick notice.
    std::unique_ptr<ClientEnd> third = connect();
    ASSERT_TRUE(third->send(reloginMessage(answer.mSession)));
    const LoginAnswer again = readLogin(frameUntil(*third, S2C_Login));
    EXPECT_EQ(1, again.mResult);
    EXPECT_EQ(1, again.mCreated);
    EXPECT_EQ(answer.mSession, again.mSession) << "no new session";
    EXPECT_TRUE(second->waitClosed());
    // The closing connection received no further message, unlike the take-over by a full login,
    // where the old client is told first.
    EXPECT_EQ(0, second->mDropped) << "no kick";
    EXPECT_NE(secondID, player->getClientID());
    EXPECT_EQ(GameClient::S_Playing, slotOf(player)->getStatus());

    // Off line in memory: simply bound.
    third->close();
    ASSERT_TRUE(frameUntilDone([&] { return player->getClientID() == -1; }));
    // A player off line in memory is listed by its UUID. Binding it again must take it off that
    // list, which the last check of this test confirms.
    EXPECT_EQ(1u, mProbe.offlinePlayers().count(player->getUUID()));
    std::unique_ptr<ClientEnd> fourth = connect();
    ASSERT_TRUE(fourth->send(reloginMessage(answer.mSession)));
    EXPECT_EQ(1, readLogin(frameUntil(*fourth, S2C_Login)).mResult);
    EXPECT_EQ(0u, mProbe.offlinePlayers().count(player->getUUID()));
}

TEST_F(LoginTest, ExpiredOrUnknownSessionIsRefusedAndForgotten) {
    std::time_t now = 1700000000;
    // The clock captures now by reference, so adding to the variable later moves the time the
    // session store sees.
    mProbe.sessions().setClock([&] { return now; });
    std::unique_ptr<ClientEnd> maker = created("dave", "Dave");
    LoginAnswer answer;
    std::unique_ptr<ClientEnd> second = login("dave", answer);
    ASSERT_TRUE(isSessionID(answer.mSession));
    const size_t sessions = mProbe.sessions().getCount();

    std::unique_ptr<ClientEnd> client = connect();
    ASSERT_TRUE(client->send(reloginMessage("0123456789abcdef0123456789abcdef")));
    EXPECT_EQ(bytesOf(S2CLogin{S2C_Login, 0, 0, 0, 0}), frameUntil(*client, S2C_Login));
    // Wrong length: dropped without an answer.
    ASSERT_TRUE(client->send(reloginMessage(answer.mSession).substr(0, 40)));
    framesFor(200);
    EXPECT_EQ("", client->receive(50));

    // The session's age is now exactly 43200 seconds, equal to its valid time, and that already
    // counts as expired.
    now += kSessionValidTime;
    ASSERT_TRUE(client->send(reloginMessage(answer.mSession)));
    EXPECT_EQ(bytesOf(S2CLogin{S2C_Login, 0, 0, 0, 0}), frameUntil(*client, S2C_Login));
    // One entry fewer: the expired session was removed when it was presented, and the unknown one
    // before it changed nothing.
    EXPECT_EQ(sessions - 1, mProbe.sessions().getCount());
    EXPECT_EQ(GameClient::S_Connected, newestSlot()->getStatus());
}

TEST_F(LoginTest, ReLoginWhilePlayingForAnotherPlayerTakesTheFirstOffLine) {
    std::unique_ptr<ClientEnd> eveMaker = created("eve", "Eve");
    LoginAnswer eveLogin;
    std::unique_ptr<ClientEnd> eveAgain = login("eve", eveLogin);
    // Eve has to be off line with a valid session, so that the re-login below concerns only
    // Frank's connection.
    eveAgain->close();
    Player* eve = mProbe.players().getPlayerByName("Eve");
    ASSERT_TRUE(frameUntilDone([&] { return eve->getClientID() == -1; }));

    std::unique_ptr<ClientEnd> frank = created("frank", "Frank");
    Player* frankPlayer = mProbe.players().getPlayerByName("Frank");
    GameClient* slot = slotOf(frankPlayer);
    // Sent on the connection that is playing Frank. The slot must release him before it takes Eve,
    // otherwise both players would point at one client.
    ASSERT_TRUE(frank->send(reloginMessage(eveLogin.mSession)));
    EXPECT_EQ(1, readLogin(frameUntil(*frank, S2C_Login)).mResult);
    EXPECT_EQ(-1, frankPlayer->getClientID());
    EXPECT_EQ(1u, mProbe.offlinePlayers().count(frankPlayer->getUUID()));
    // The same slot pointer as before, now bound to Eve by client ID and by player index.
    EXPECT_EQ(slot, slotOf(eve));
    EXPECT_EQ(eve->getIndex(), slot->getPlayerIndex());
}

TEST_F(LoginTest, RegisteredAccountIsQueuedAndItsLoadResultDecidesTheAnswer) {
    struct Case {
        const char* mWhat;
        bool mOk;
        bool mPlayer;
        bool mBanned;
        int mResult;
        int mCreated;
        GameClient::Status mStatus;
    };
    // The rows cover the outcomes of a load. A missing player is not a failure: it answers 1 with
    // created 0, so the client is asked to create. A ban answers 2 although the player was loaded,
    // and the connection goes back to connected.
    const Case cases[] = {
        {"failed load", false, false, false, 0, 0, GameClient::S_Connected},
        {"no player", true, false, false, 1, 0, GameClient::S_Logined},
        {"banned", true, true, true, 2, 1, GameClient::S_Connected},
        {"loaded", true, true, false, 1, 1, GameClient::S_Playing},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        const std::string account = "stored" + std::to_string(row);
        const std::string name = "Stored" + std::to_string(row++);
        // The name is in the registry but no such player is in memory, which is the combination
        // that sends a login to the load queue.
        mApp.addAccount(("hm_" + account).c_str(), name.c_str(), kServerID);
        // Requests of the row before would otherwise be counted with this row's single one.
        mLoads.mRequests.clear();
        std::unique_ptr<ClientEnd> client = connect();
        ASSERT_TRUE(client->send(loginMessage(account, kServerID)));
        EXPECT_EQ(kWaitingFirst, frameUntil(*client, S2C_Waiting)) << "first in the queue";
        // The two notices look alike. By the time the second has arrived the request is recorded,
        // so the load can be checked right after it.
        EXPECT_EQ(kWaitingFirst, frameUntil(*client, S2C_Waiting)) << "its load starts";
        ASSERT_EQ(1u, mLoads.mRequests.size());
        EXPECT_EQ(name, mLoads.mRequests[0].mName);
        EXPECT_EQ(OPLO_ForLogin, mLoads.mRequests[0].mOpType);
        GameClient* slot = newestSlot();
        EXPECT_EQ(GameClient::S_Loading, slot->getStatus());
        // The session is given to the slot before the load ends, and the successful row expects
        // exactly this one in its answer.
        EXPECT_TRUE(isSessionID(slot->getSessionID()));

        Engine::Int32 index = -1;
        if (c.mPlayer) {
            // The player has to be in the pool before the load is finished, because the result
            // refers to it by index only.
            index = mProbe.players().addBlankPlayer(kServerID, ("uuid-" + name).c_str(),
                                                    ("hm_" + account).c_str(), name.c_str());
            ASSERT_GE(index, 0);
            if (c.mBanned) mProbe.players().getPlayer(index)->setForbiddenLogin(2000000000);
        }
        // The slot's client ID lets the world find the connection that is waiting for this result.
        mLoads.finish(c.mOk, slot->getClientID(), index);
        const LoginAnswer answer = readLogin(frameUntil(*client, S2C_Login));
        EXPECT_EQ(c.mResult, answer.mResult);
        EXPECT_EQ(c.mCreated, answer.mCreated);
        EXPECT_EQ(c.mStatus, slot->getStatus());
        EXPECT_EQ(0u, mProbe.loadingClients().count(slot->getClientID()))
            << "a finished load no longer counts against MaxLoading";
        if (c.mStatus == GameClient::S_Playing) {
            EXPECT_EQ(slot->getSessionID(), answer.mSession);
            EXPECT_EQ(index, slot->getPlayerIndex());
            EXPECT_EQ(slot->getClientID(), mProbe.players().getPlayer(index)->getClientID());
        }
    }
}

TEST_F(LoginTest, LoadThatCannotBeQueuedEndsAsAFailedLoad) {
    mApp.addAccount("hm_unlucky", "Unlucky", kServerID);
    // The request is turned down at once, so no result will ever come. The world has to end the
    // login by itself, or the client would wait and its place among the loads would stay taken.
    mLoads.mAccept = false;
    std::unique_ptr<ClientEnd> client = connect();
    ASSERT_TRUE(client->send(loginMessage("unlucky", kServerID)));
    EXPECT_EQ(kWaitingFirst, frameUntil(*client, S2C_Waiting));
    EXPECT_EQ(bytesOf(S2CLogin{S2C_Login, 0, 0, 0, 0}), frameUntil(*client, S2C_Login));
    EXPECT_EQ(GameClient::S_Connected, newestSlot()->getStatus());
    // Both lists must be empty: an entry left in the loading list would count against the load
    // limit.
    EXPECT_TRUE(mProbe.loadingClients().empty());
    EXPECT_TRUE(mProbe.waitingClients().empty());
}

TEST_F(LoginTest, LoginLoadOfAClosedConnectionLeavesThePlayerOffLineInMemory) {
    mApp.addAccount("hm_gone", "Gone", kServerID);
    std::unique_ptr<ClientEnd> client = connect();
    ASSERT_TRUE(client->send(loginMessage("gone", kServerID)));
    EXPECT_EQ(kWaitingFirst, frameUntil(*client, S2C_Waiting));
    EXPECT_EQ(kWaitingFirst, frameUntil(*client, S2C_Waiting));
    const Engine::Int32 clientID = newestSlot()->getClientID();
    client->close();
    // The slot must be gone before the load finishes, so that the result finds no connection for
    // its client ID.
    ASSERT_TRUE(
        frameUntilDone([&] { return mProbe.clients().getClientByClientID(clientID) == nullptr; }));

    const Engine::Int32 index =
        mProbe.players().addBlankPlayer(kServerID, "uuid-gone", "hm_gone", "Gone");
    ASSERT_GE(index, 0);
    mLoads.finish(true, clientID, index);
    // One frame is enough, since the result is already in the queue. The loaded player is kept in
    // memory and listed as off line, not thrown away.
    mProbe.loginFrame();
    EXPECT_EQ(-1, mProbe.players().getPlayer(index)->getClientID());
    EXPECT_EQ(1u, mProbe.offlinePlayers().count("uuid-gone"));
}

TEST_F(LoginTest, OneFrameStartsAtMostMaxLoadingLoads) {
    std::vector<Engine::Int32> ids;
    // The slots are entered directly, without sockets. IDs starting at 100000 make it easy to tell
    // from a request which client it was for.
    for (Engine::Int32 i = 0; i < 120; ++i) {
        const Engine::Int32 clientID = 100000 + i;
        GameClient* slot = mProbe.clients().getClient(mProbe.clients().addClient(clientID));
        ASSERT_NE(nullptr, slot);
        slot->setName(("Queued" + std::to_string(i)).c_str());
        mProbe.waitingClients().push_back(clientID);
    }
    // With 120 waiting and a limit of 50, the first call starts clients 100000 to 100049 and
    // leaves 70.
    mProbe.processWaiting();
    EXPECT_EQ(50u, mLoads.mRequests.size());
    EXPECT_EQ(70u, mProbe.waitingClients().size());
    EXPECT_EQ("Queued0", mLoads.mRequests.front().mName);
    EXPECT_EQ(100049, mLoads.mRequests.back().mParam0);
    mProbe.processWaiting();
    EXPECT_EQ(50u, mLoads.mRequests.size()) << "50 loads outstanding";
    // One finished load brings the outstanding ones down to 49, below the limit of 50. The next
    // call then starts a whole batch of 50, leaving 99 outstanding and 20 waiting.
    mProbe.loadingClients().erase(100000);
    mProbe.processWaiting();
    EXPECT_EQ(100u, mLoads.mRequests.size()) << "the cap is tested once a frame";
    EXPECT_EQ(20u, mProbe.waitingClients().size());
}

// One id byte, a 2-byte type and two 4-byte values, 11 bytes in all; drainOnLineBurst() depends on
// this size.
std::string notice(int type, Engine::Int32 value, Engine::Int32 absValue) {
    return Bytes().u8(41).i16(type).i32(value).i32(absValue);
}

// The switched-off features list (empty here) that opens the on-line burst.
const std::string kNoUIClosed = std::string("x\0\0\0\0", 5);

// The bag listing of a player whose bag holds no item: the count of unlocked slots.
std::string emptyBag(const Player* player) {
    Engine::Int32 unlocked = 0;
    for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot)
        if (!player->isBagLocked(slot)) ++unlocked;
    return bytes({S2C_GetBagData, unlocked & 0xFF, (unlocked >> 8) & 0xFF, 0, 0});
}

// The player information goes out between the waiting notice and the notifications, at
// position at of a burst, when its sender sends one; it is checked there and taken out.
void dropPlayerInfo(std::vector<std::string>& burst, size_t at) {
    const auto found = std::find_if(burst.begin(), burst.end(), [](const std::string& m) {
        return !m.empty() && static_cast<unsigned char>(m[0]) == S2C_GetPlayerInfo;
    });
    if (found == burst.end()) return;
    EXPECT_EQ(at, static_cast<size_t>(found - burst.begin()));
    burst.erase(found);
}

TEST_F(LoginTest, CreationBringsThePlayerOnLineWithItsNotificationsInOrder) {
    const std::time_t now = 1700000000;
    // The clock stands still during the test, so the times in the last notice and on the player
    // can be compared exactly.
    mApp.setWallClock([&] { return now; });
    LoginAnswer answer;
    std::unique_ptr<ClientEnd> client = login("grace", answer);
    ASSERT_TRUE(client->send(createMessage("Grace")));
    std::vector<std::string> burst;
    // The answer to a creation comes behind the on-line burst, so what frameUntil skipped on the
    // way to it is the complete burst.
    ASSERT_EQ(bytes({S2C_Create, 1}), frameUntil(*client, S2C_Create, &burst));
    Player* player = mProbe.players().getPlayerByName("Grace");
    ASSERT_NE(nullptr, player);
    const Engine::Int32 bagFull = player->getBagFreeSpace() > 0 ? 0 : 1;
    const Engine::Int32 maxRank = mProbe.arena().getMaxRank();
    // Three messages go before the player information: the day change, the list of closed features
    // and the waiting notice.
    dropPlayerInfo(burst, 3);
    const std::vector<std::string> expected = {
        bytes({S2C_DayChanged}),  // a new character starts with fresh daily counters
        kNoUIClosed,
        kWaitingFirst,
        kInitialSceneView,
        emptyBag(player),
        notice(18, 0, bagFull),
        notice(21, maxRank, maxRank),
        notice(22, 0, 0),
        notice(23, 1, 1),
        notice(30, static_cast<Engine::Int32>(now), static_cast<Engine::Int32>(now)),
    };
    EXPECT_EQ(expected, burst);
    EXPECT_EQ(now, player->getCreateTime());
    EXPECT_EQ(now, player->getLoginTime());
}

TEST_F(LoginTest, NotificationOfATypeWithoutHookStillGoesOutAndVipExperienceReachesAll) {
    // The create answer ends the burst, so once created() returns nothing older should be waiting
    // and the next message is the notice under test.
    std::unique_ptr<ClientEnd> first = created("ivan", "Ivan");
    std::unique_ptr<ClientEnd> second = created("judy", "Judy");
    Player* player = mProbe.players().getPlayerByName("Ivan");
    mApp.notifyModified(player, static_cast<ModifiedAttributeType>(40), 5, -6);
    EXPECT_EQ(notice(40, 5, -6), first->receive());
    // Called on the world without naming a player, so both connections have to receive it.
    mApp.showVipExperience(false);
    EXPECT_EQ(notice(23, 0, 0), first->receive());
    EXPECT_EQ(notice(23, 0, 0), second->receive());
}

TEST_F(LoginTest, ReLoginAfterADayCatchesUpTheDayAndRegenerationInOrder) {
    std::time_t now = 1700000000;
    mApp.setWallClock([&] { return now; });
    // With these settings one point comes every 6 minutes, up to 120 for the vitality and 50 for
    // the vigor, as the notices expected below show.
    mProbe.setRegeneration(6, 1, 120, 50);
    std::unique_ptr<ClientEnd> maker = created("heidi", "Heidi");
    LoginAnswer answer;
    std::unique_ptr<ClientEnd> second = login("heidi", answer);
    Player* player = mProbe.players().getPlayerByName("Heidi");
    second->close();
    ASSERT_TRUE(frameUntilDone([&] { return player->getClientID() == -1; }));
    // The logout time is where the catching up starts, so it has to be right before the clock
    // moves.
    ASSERT_EQ(now, player->getLogoutTime());
    // Set after the player went off line, so the values are the starting point of the
    // regeneration: 20 below one limit, and empty for the other.
    player->setVitality(100);
    player->setVigor(0);

    // 26 hours are 93600 seconds, or 260 steps of 360 seconds, and they surely cross into another
    // day. This is longer than a session is valid, but only the world's clock moves; the session
    // store has its own, so the re-login is still accepted.
    now += 26 * 3600;
    std::unique_ptr<ClientEnd> client = connect();
    ASSERT_TRUE(client->send(reloginMessage(answer.mSession)));
    std::vector<std::string> burst;
    const std::string last =
        notice(30, static_cast<Engine::Int32>(now), static_cast<Engine::Int32>(now));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    // Here the login answer comes before the burst, so frameUntil would stop too early. The loop
    // collects messages until the last notice of the burst is seen or the time is up.
    while ((burst.empty() || burst.back() != last) && std::chrono::steady_clock::now() < deadline) {
        mProbe.loginFrame();
        for (std::string message = client->receive(1); !message.empty();
             message = client->receive(1))
            burst.push_back(message);
    }
    ASSERT_FALSE(burst.empty());
    EXPECT_EQ(1, readLogin(burst.front()).mResult);
    // Position 3 again: this time the login answer takes the first place instead of the day
    // change.
    dropPlayerInfo(burst, 3);
    const Engine::Int32 bagFull = player->getBagFreeSpace() > 0 ? 0 : 1;
    const Engine::Int32 maxRank = mProbe.arena().getMaxRank();
    // The first entry stands for itself, since its result was checked above. The day change now
    // follows the bag and comes before the regeneration notices. Vitality goes from 100 to its
    // limit, a gain of 20 of the 260 possible points, and vigor from 0 to 50.
    const std::vector<std::string> expected = {
        burst.front(),
        kNoUIClosed,
        kWaitingFirst,
        kInitialSceneView,
        emptyBag(player),
        bytes({S2C_DayChanged}),
        notice(5, 20, 120),  // 260 steps, filled exactly up to 120
        notice(31, 50, 50),
        notice(18, 0, bagFull),
        notice(21, maxRank, maxRank),
        notice(22, 0, 0),
        notice(23, 1, 1),
        last,
    };
    EXPECT_EQ(expected, burst);
}

}  // namespace

namespace {

TEST_F(LoginTest, ReLoginsBeyondTheFrameBudgetWaitAndAreServedInArrivalOrder) {
    constexpr size_t kPerFrame = 2;
    constexpr int kBurst = 5;
    // The time limit is so large that only the two units per frame can stop a frame.
    loginBudgetOf(mApp).setLimits(kPerFrame, 10000000);
    std::vector<Player*> players;
    std::vector<std::string> sessions;
    ASSERT_TRUE(addSessionPlayers("burst", kBurst + 1, players, sessions));
    // kBurst re-logins reach the listener before a frame runs; the last one comes later.
    std::vector<std::unique_ptr<ClientEnd>> ends;
    // Six connections are opened now, one more than the burst, so that the late re-login needs no
    // frames of its own for a greeting.
    for (int i = 0; i <= kBurst; ++i) ends.push_back(connect());
    for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(ends[i]->send(reloginMessage(sessions[i])));
    // Gives the listener time to take in the five messages before the first frame; without it they
    // could trickle in and fit the budget.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // The client IDs of the players that are bound at the moment. Comparing two such sets tells
    // which connections a frame has served.
    auto boundIDs = [&] {
        std::set<Engine::Int32> bound;
        for (Player* player : players)
            if (player->getClientID() != -1) bound.insert(player->getClientID());
        return bound;
    };
    bool sawWaiting = false;
    bool lateSent = false;
    for (int frame = 0; frame < 500 && boundIDs().size() < players.size(); ++frame) {
        // Copied before the frame runs, because serving takes entries off the queue and the old
        // order is what the result is compared with.
        std::vector<Engine::Int32> waiting;
        for (const LoginBudget::Deferred& entry : loginBudgetOf(mApp).deferred())
            waiting.push_back(entry.mClientID);
        const std::set<Engine::Int32> before = boundIDs();
        // Gives the new frame its units back; loginFrame() is called alone here, so the test has
        // to start the budget itself.
        loginBudgetOf(mApp).beginFrame();
        mProbe.loginFrame();
        std::set<Engine::Int32> served;
        for (Engine::Int32 id : boundIDs())
            if (before.count(id) == 0) served.insert(id);
        EXPECT_LE(served.size(), kPerFrame) << "frame " << frame;
        // The oldest waiting ones go first, and nothing newer passes them.
        const std::set<Engine::Int32> oldest(
            waiting.begin(), waiting.begin() + static_cast<long>(std::min(kPerFrame, waiting.size())));
        for (Engine::Int32 id : oldest) {
            EXPECT_EQ(1u, served.count(id)) << "frame " << frame;
        }
        // Two waiting entries use up both units, so nobody else may be served. With fewer waiting,
        // newer arrivals may take the units left over.
        if (waiting.size() >= kPerFrame) {
            EXPECT_EQ(oldest, served) << "frame " << frame;
        }
        if (loginBudgetOf(mApp).hasDeferred()) {
            // A waiting connection that repeats itself does not queue twice.
            if (!sawWaiting) {
                const Engine::Int32 first = loginBudgetOf(mApp).deferred().front().mClientID;
                const size_t queued = loginBudgetOf(mApp).deferred().size();
                // The client is already in the queue, so defer() refuses and the queue keeps its
                // length. The content of the message does not matter for this.
                EXPECT_FALSE(loginBudgetOf(mApp).defer(first, "\x03", 1));
                EXPECT_EQ(queued, loginBudgetOf(mApp).deferred().size());
            }
            sawWaiting = true;
            // Sent only while others are waiting, so this one has to queue behind them. A failed
            // send is tried again in the next round.
            if (!lateSent) lateSent = ends[kBurst]->send(reloginMessage(sessions[kBurst]));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(sawWaiting) << "the burst fitted in one frame";
    EXPECT_TRUE(lateSent);
    EXPECT_EQ(players.size(), boundIDs().size());
    EXPECT_FALSE(loginBudgetOf(mApp).hasDeferred());
    // The answers were not read during the loop and still wait in the connections.
    for (size_t i = 0; i < ends.size(); ++i)
        EXPECT_EQ(1, readLogin(frameUntil(*ends[i], S2C_Login)).mResult) << i;
}

}  // namespace

namespace {

TEST_F(LoginTest, LoginsLeftByAFrameAreServedInOrderBeforeTheNextFrameOutsideItsMargin) {
    constexpr Engine::Int32 kPerFrame = 2;
    constexpr int kBurst = 5;
    loginBudgetOf(mApp).setLimits(kPerFrame, 10000000);
    std::vector<Player*> players;
    std::vector<std::string> sessions;
    ASSERT_TRUE(addSessionPlayers("slice", kBurst, players, sessions));
    // Every re-login reaches the listener before the frame runs.
    std::vector<std::unique_ptr<ClientEnd>> ends;
    for (int i = 0; i < kBurst; ++i) ends.push_back(connect());
    for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(ends[i]->send(reloginMessage(sessions[i])));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto isBound = [&](Engine::Int32 clientID) {
        for (Player* player : players)
            if (player->getClientID() == clientID) return true;
        return false;
    };
    // Five re-logins are ready and the frame has two units, so two are served and three are left
    // for the slices.
    loginBudgetOf(mApp).beginFrame();
    mProbe.loginFrame();
    std::vector<Engine::Int32> waiting;
    for (const LoginBudget::Deferred& entry : loginBudgetOf(mApp).deferred())
        waiting.push_back(entry.mClientID);
    ASSERT_EQ(3u, waiting.size()) << "the frame served its two, the rest wait";

    // Within the margin before the next frame: nothing is served.
    EXPECT_FALSE(mProbe.serveLoginsBeforeFrame(0));
    EXPECT_EQ(3u, loginBudgetOf(mApp).deferred().size());
    EXPECT_FALSE(isBound(waiting[0]));
    // Each slice serves up to a frame's units, oldest first (the next frame far enough away
    // for time not to count).
    constexpr Engine::UInt64 kFarMs = 10000;
    // The first slice takes the two oldest and the second the last one, each with two units of its
    // own. True reports that something was served.
    EXPECT_TRUE(mProbe.serveLoginsBeforeFrame(kFarMs));
    EXPECT_TRUE(isBound(waiting[0]));
    EXPECT_TRUE(isBound(waiting[1]));
    EXPECT_FALSE(isBound(waiting[2]));
    EXPECT_TRUE(mProbe.serveLoginsBeforeFrame(kFarMs));
    EXPECT_TRUE(isBound(waiting[2]));
    EXPECT_FALSE(loginBudgetOf(mApp).hasDeferred());
    // The slices list the players on line from one round of snapshot records, which the next
    // frame ends before anything else runs.
    EXPECT_TRUE(mProbe.listedInfos().inRound());
    // The list of snapshot records may be shared only between slices, since the frame can change
    // the players it describes.
    mProbe.runFrame();
    EXPECT_FALSE(mProbe.listedInfos().inRound());
    // A while after the last login nothing is looked for: the wait is a plain sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_FALSE(mProbe.serveLoginsBeforeFrame(kFarMs));
    for (size_t i = 0; i < ends.size(); ++i)
        EXPECT_EQ(1, readLogin(frameUntil(*ends[i], S2C_Login)).mResult) << i;
}

TEST(LoginBudgetTest, ASliceHasTheFramesUnitsAndAtMostItsTime) {
    LoginBudget budget;
    // Three units and a time in microseconds, here one second, far more than this part of the test
    // needs.
    budget.setLimits(3, 1000000);
    EXPECT_FALSE(budget.servedWithin(1000000)) << "nothing served yet";
    budget.beginSlice(1000000);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(budget.hasRoom());
        budget.spend();
    }
    EXPECT_FALSE(budget.hasRoom()) << "units";
    EXPECT_TRUE(budget.servedWithin(1000000));
    // Shorter than the frame's time: its own.
    budget.beginSlice(1000);
    // Only one of three units is spent, so it must be the time of 1 millisecond, passed during the
    // 2 millisecond sleep, that ends the slice.
    budget.spend();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(budget.hasRoom());
    // A frame starts with the frame's time again.
    budget.beginFrame();
    budget.spend();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(budget.hasRoom());
    // Longer than the frame's time: the frame's time holds.
    budget.setLimits(3, 2000);
    // The smaller of both times counts: the slice asks for one second but the frame allows 2
    // milliseconds, so after sleeping 3 there is no room although units remain.
    budget.beginSlice(1000000);
    budget.spend();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_FALSE(budget.hasRoom());
}

}  // namespace

namespace {

// More connections that have not logged in than one frame looks at: every one is still closed
// at its deadline within the frames a pass takes, and ones that left free their places.
TEST(PendingLoginSweepTest, ACrowdBeyondOneFramesSliceIsClosedAtItsDeadlineWithinAPass) {
    constexpr Engine::Int32 kCrowd = 1300;  // three frames' slices, the last one short
    constexpr Engine::Int32 kTimeoutMs = 1000;
    Worldhost app;
    WorldhostProbe probe(app);
    // One slot more than the crowd, for the latecomer that is refused at first and admitted later.
    ASSERT_TRUE(probe.clients().startup(kCrowd + 1));
    // The second limit is the number of pending logins one address may have; the crowd fills it
    // exactly.
    probe.setLoginLimits(kTimeoutMs, kCrowd);
    for (Engine::Int32 id = 1; id <= kCrowd; ++id) {
        GameClient* client = probe.clients().getClient(probe.clients().addClient(id));
        ASSERT_NE(nullptr, client);
        client->setStatus(GameClient::S_Connected);
        ASSERT_TRUE(probe.admitPendingLogin(id));
    }
    // Taken after the last admission, so every deadline of the crowd lies at or before this time
    // plus the timeout.
    const Engine::UInt64 admitted = probe.elapsedNow();
    EXPECT_FALSE(probe.admitPendingLogin(kCrowd + 1)) << "the address is at its bound";
    // A third of them log in, one in three goes away: each pass forgets them.
    for (Engine::Int32 id = 1; id <= kCrowd; id += 3)
        probe.clients().getClientByClientID(id)->setStatus(GameClient::S_Playing);
    for (Engine::Int32 id = 2; id <= kCrowd; id += 3) probe.clients().removeClientByClientID(id);
    // Three frames make one full pass over the 1300 entries. At half the timeout nobody is due, so
    // the pass only forgets those that logged in or left.
    for (int frame = 0; frame < 3; ++frame) probe.closeSilentClients(admitted + kTimeoutMs / 2);
    EXPECT_EQ(static_cast<size_t>(kCrowd / 3), probe.pendingLogins());
    // Puts the latecomer's deadline at least 50 milliseconds behind the crowd's. The last pass
    // looks just 10 milliseconds past the crowd's deadline, so this one must survive it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    GameClient* late = probe.clients().getClient(probe.clients().addClient(kCrowd + 1));
    ASSERT_NE(nullptr, late);
    late->setStatus(GameClient::S_Connected);
    EXPECT_TRUE(probe.admitPendingLogin(kCrowd + 1)) << "places freed";
    // The earlier pass must not have touched the silent ones, whose time was only half gone.
    for (Engine::Int32 id = 3; id <= kCrowd; id += 3)
        EXPECT_EQ(GameClient::S_Connected, probe.clients().getClientByClientID(id)->getStatus());
    // Past the deadline a pass closes every silent one.
    for (int frame = 0; frame < 2; ++frame) probe.closeSilentClients(admitted + kTimeoutMs + 10);
    for (Engine::Int32 id = 3; id <= kCrowd; id += 3)
        EXPECT_EQ(GameClient::S_Disconnected, probe.clients().getClientByClientID(id)->getStatus())
            << id;
    EXPECT_EQ(1u, probe.pendingLogins()) << "only the late one, not yet due";
}

}  // namespace
