/*
 * Checks the bot pool from login codes to frame splitting. The fixture joins twenty bots, a
 * Worldhost whose frames the test drives by hand under a fake clock, and a Gatehost process that
 * verifies the codes. The frame tests need only a bare network server, which sends several
 * messages in one frame and lets the pool's counters show how they were split. The remaining tests
 * use no server and look at the identify code and at thread niceness. Bots run on the pool's own
 * thread, so results are awaited by polling with a time limit.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Engine/ThreadPriority.h"
#include "Projects/Gatehost/support/GatehostProcess.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/FreePort.h"
#include "support/ScratchDir.h"
#include "support/ThreadNices.h"
#include "tools/botclient/BotPool.h"

namespace {

constexpr int kStartMs = 15000;
constexpr int kWaitMs = 10000;
constexpr int kPollMs = 2;
// The fake clock's reading at setup. Tests set later times as offsets from it, so kStart + 1234
// means 1234 ms elapsed.
constexpr Engine::UInt64 kStart = 1000000;
constexpr Engine::Int32 kBots = 20;
// Written into Gatehost's options and given to the bots as well; the two must agree for a code's
// signature to match.
const char* const kHMKey = "bot-test-key";

// Until done() holds, bounded; body runs before each look.
template <typename Body, typename Done>
bool repeatUntil(Body body, Done done, int timeoutMs = kWaitMs) {
    // Counts only the sleeps, so a slow body stretches the real limit. The default of 10000 ms in
    // steps of 2 ms gives at most 5000 looks.
    for (int waited = 0; waited < timeoutMs; waited += kPollMs) {
        body();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return false;
}

// Bots against a world server's game listener (running in this process, frames driven by the
// test) whose verification link talks to the real Gatehost.
class BotClientTest : public ::testing::Test {
protected:
    BotClientTest() : mProbe(mApp), mGatehostPort(pickFreePort()) {}

    void SetUp() override {
        // Both files must be in place before the process starts: gh.config names the port and
        // points to gh.json, which holds the key.
        mGatehostDir.write("gh.config",
                           "[Main]\nServicePort = " + std::to_string(mGatehostPort) +
                               "\nAuthWorkerNum = 1\nOptions = " + mGatehostDir.path() +
                               "/gh.json\nAuthHandlerName = AT_HM\nAllowUnverified = "
                               "1\n[VerifyUrl]\nVerifyUrl_AT_HM = local\n");
        mGatehostDir.write("gh.json", std::string("{ \"HM_AppKey\": \"") + kHMKey + "\" }");
        ASSERT_TRUE(mGatehost.start(mGatehostDir.path()));
        // The world server's link connects to this process at the end of setup, so setup goes on
        // only once startup is reported.
        ASSERT_TRUE(mGatehost.waitForOutput("Startup ok.", kStartMs)) << mGatehost.output();

        mApp.setFrameClock(&mClock);
        // The clock and the start time get the same value, so elapsed time begins at zero.
        mClock.mNow = kStart;
        mProbe.setStartTime(kStart);
        mProbe.setMaxClients(kBots);
        mProbe.addServerID(1);
        // Twice as many slots as bots; slots() walks the same number, so change both together.
        ASSERT_TRUE(mProbe.clients().startup(2 * kBots));
        std::unique_ptr<Engine::Net::Server> server(
            new Engine::Net::Server(kBots + 200, 204800, 102400, 10240, false, true));
        server->setCallback(&mApp, &Worldhost::netCallback);
        ASSERT_TRUE(server->startService(0));
        // The port has to be read here, because the server's ownership moves to the probe on the
        // next line.
        mPort = server->getListenPort();
        mProbe.setServer(std::move(server));
        mProbe.setRunning(true);
        ASSERT_TRUE(mProbe.authClient().startup("127.0.0.1", mGatehostPort));
    }
    // Runs before the members are destroyed, so the server is marked as stopped while all of them
    // still exist.
    ~BotClientTest() override { mProbe.setRunning(false); }

    // Every served slot, by connection id.
    std::map<Engine::Int32, GameClient*> slots() {
        // Keyed by connection id so that slots can be matched with the verification responses,
        // which carry the same id.
        std::map<Engine::Int32, GameClient*> all;
        for (int index = 0; index < 2 * kBots; ++index) {
            GameClient* slot = mProbe.clients().getClient(index);
            if (slot != nullptr) all[slot->getClientID()] = slot;
        }
        return all;
    }
    bool allSlots(bool (*test)(GameClient*, Engine::UInt64), Engine::UInt64 value) {
        const std::map<Engine::Int32, GameClient*> all = slots();
        // Without this count the loop would pass on an empty map, before any bot had connected.
        if (all.size() != static_cast<size_t>(kBots)) return false;
        for (const auto& entry : all) {
            if (!test(entry.second, value)) return false;
        }
        return true;
    }

    // Declared before the probe, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    Worldhost mApp;
    WorldhostProbe mProbe;
    FakeClock mClock;
    ScratchDir mGatehostDir;
    GatehostProcess mGatehost;
    const int mGatehostPort;
    Engine::UInt16 mPort = 0;
};

// Exact equality works because the fake clock stands still while the test drives frames.
bool pingAnsweredAt(GameClient* slot, Engine::UInt64 elapsed) {
    return slot->isNeedPing() && slot->getPingTime() == elapsed;
}

// The unnamed parameter is there only to fit the function type allSlots() takes.
bool logining(GameClient* slot, Engine::UInt64) {
    return slot->getStatus() == GameClient::S_Logining;
}

TEST_F(BotClientTest, BotsAnswerGreetingAndPingsAndTheirCodesAreVerifiedByGatehost) {
    BotConfig config;
    config.mPort = mPort;
    config.mHMKey = kHMKey;
    config.mAccountPrefix = "bot";
    BotPool pool(config);
    ASSERT_TRUE(pool.connect(kBots));
    ASSERT_TRUE(pool.start());
    // The frames that see the connects greet them. The greeting is a ping: its answer, read
    // by the same frames, starts each connection's clock.
    mClock.mNow = kStart + 1234;
    // This wait sees the greeting arrive at the bots; the next one sees their answers arrive at
    // the server. Frames must be driven during both, since nothing else runs the world server.
    ASSERT_TRUE(repeatUntil([&] { mProbe.drainClients(); },
                            [&] { return pool.stats().mGreeted == kBots; }));
    ASSERT_TRUE(repeatUntil([&] { mProbe.drainClients(); },
                            [&] { return allSlots(pingAnsweredAt, 1234); }));
    // A keep-alive round: every bot answers.
    mProbe.runTimeEvents(150, 3000);
    // Moved on before the answers are read, so a slot that still holds 1234 from the greeting
    // cannot pass as having answered this round.
    mClock.mNow = kStart + 3500;
    ASSERT_TRUE(repeatUntil([&] { mProbe.drainClients(); },
                            [&] { return allSlots(pingAnsweredAt, 3500); }));
    // Twenty answers to the greeting and twenty to the keep-alive round, 40 in all.
    EXPECT_EQ(2 * kBots, pool.stats().mPingsAnswered);

    // Logins: each code goes through the world server's link to Gatehost and comes back
    // verified for the bot's own connection.
    pool.login();
    ASSERT_TRUE(repeatUntil([&] { mProbe.drainClients(); }, [&] { return allSlots(logining, 0); }));
    EXPECT_EQ(kBots, pool.stats().mLoginsSent);
    std::map<Engine::Int32, std::string> accounts;
    AuthClient& link = mProbe.authClient();
    // Each round takes every response that is ready. The map keeps one account per connection, so
    // a repeated response cannot stand in for a missing one and a size of 20 means twenty
    // different connections.
    ASSERT_TRUE(repeatUntil(
        [&] {
            link.update();
            AuthClient::Response response;
            while (link.hasResponse(response)) accounts[response.mClientID] = response.mAccount;
        },
        [&] { return accounts.size() == static_cast<size_t>(kBots); }))
        << mGatehost.output();
    std::set<std::string> distinct;
    for (const auto& entry : slots()) {
        // Checked before the lookups below, because operator[] would add an empty account for an
        // unknown id.
        ASSERT_EQ(1u, accounts.count(entry.first)) << "connection " << entry.first;
        // A search limited to position 0 can match only at the front, so this tests the prefix.
        EXPECT_EQ(0u, accounts[entry.first].rfind("hm_bot", 0)) << accounts[entry.first];
        distinct.insert(accounts[entry.first]);
    }
    // Equal ids could hide a mix-up: twenty different accounts show that no bot received
    // another's.
    EXPECT_EQ(static_cast<size_t>(kBots), distinct.size());
    EXPECT_EQ(0, pool.stats().mBadFrames);
    EXPECT_EQ(0, pool.stats().mClosed);
    pool.stop();
    // The link is shut down while Gatehost is still running, since the fixture's members go only
    // after the test body.
    mProbe.authClient().shutdown();
}

// Lets the frame tests learn the connection id from the listener's callback; each of them resets
// it first.
std::atomic<Engine::Int32> gBotConnection{-1};

void onListenerEvent(void*, Engine::Int32 connectionID, Engine::Int32 event) {
    if (event == Engine::Net::SE_Connected) gBotConnection = connectionID;
}

template <typename T>
std::string bytesOf(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

TEST(BotPoolFrames, MessagesPackedIntoOneFrameAreSplitByTheirLengths) {
    gBotConnection = -1;
    Engine::Net::Server server(4, 65536, 65536, 65536, false, true);
    server.setCallback(nullptr, onListenerEvent);
    ASSERT_TRUE(server.startService(0));
    BotConfig config;
    config.mPort = server.getListenPort();
    BotPool pool(config);
    ASSERT_TRUE(pool.connect(1));
    ASSERT_TRUE(pool.start());
    // The body is empty because neither the server nor the pool needs the test to drive it here.
    ASSERT_TRUE(repeatUntil([] {}, [&] { return gBotConnection >= 0; }));

    const S2CPing greeting{S2C_Ping, kProtocolVersion};
    ASSERT_EQ(0, server.sendDataDirect(gBotConnection, &greeting, sizeof(greeting)));
    // The greeting travels alone and is awaited first, so the zero bytes in the next frame are
    // counted as ordinary pings.
    ASSERT_TRUE(repeatUntil([] {}, [&] { return pool.stats().mGreeted == 1; }));
    // One frame: a ping, a login answer with extra data and a session, a waiting place, a
    // ping again; then a frame with a refusal.
    const std::string session(32, 's');
    // The last two fields are lengths: 3 bytes of extra data and 32 of session follow. The
    // splitter must skip those 35 bytes after the record to find the waiting message.
    const S2CLogin login{S2C_Login, 1, 0, 3, static_cast<Engine::Int32>(session.size())};
    const S2CWaiting waiting{S2C_Waiting, 4};
    const std::string packed = std::string(1, '\0') + bytesOf(login) + "xyz" + session +
                               bytesOf(waiting) + std::string(1, '\0');
    ASSERT_EQ(0, server.packData(gBotConnection, packed.data(),
                                 static_cast<Engine::Int32>(packed.size())));
    ASSERT_EQ(0, server.sendData(gBotConnection));
    // The second field is 0 where the accepted login has 1, and both lengths are 0, so nothing
    // follows the record.
    const S2CLogin refusal{S2C_Login, 0, 0, 0, 0};
    ASSERT_EQ(0, server.sendDataDirect(gBotConnection, &refusal, sizeof(refusal)));
    // The refusal is sent last, so once it is counted the packed frame before it has been handled
    // and one snapshot of the counters is enough.
    ASSERT_TRUE(repeatUntil([] {}, [&] { return pool.stats().mRefused == 1; }));
    const BotStats stats = pool.stats();
    EXPECT_EQ(3, stats.mPingsAnswered) << "the greeting and two pings";
    EXPECT_EQ(1, stats.mLoggedIn);
    EXPECT_EQ(1, stats.mMustCreate);
    EXPECT_EQ(0, stats.mBadFrames);
    // The server reads the three ping answers.
    int answers = 0;
    ASSERT_TRUE(repeatUntil(
        [&] {
            // Takes one message per round. Only a single zero byte counts as a ping answer;
            // anything else is passed over.
            Engine::Int32 length = 0;
            const char* data = server.recvData(gBotConnection, length);
            if (data != nullptr && length == 1 && data[0] == 0) ++answers;
        },
        [&] { return answers == 3; }));
    pool.stop();
}

// A pet block: the record, two skills and a 32-character sign.
std::string petBlock(Engine::Int32 index, Engine::Int32 order) {
    PetInfo info;
    // Clears padding and the fields not set below, so that the block has the same bytes each time
    // it is built and can be compared whole.
    std::memset(&info, 0, sizeof(info));
    info.mIndex = index;
    info.mID = 1001;
    std::strcpy(info.mName, "Fox Spirit");
    info.mJob = 1;
    info.mLevel = 1;
    info.mStage = 1;
    info.mOrder = order;
    info.mFinalLife = 440;
    info.mFinalShieldCD = 8;
    info.mBattlePoint = 145;
    // Both counts must match what is appended at the end, two skills and 32 characters, because
    // the splitter finds the end of the block from them.
    info.mSkillNum = 2;
    info.mSignLength = 32;
    const SkillInfo skills[] = {{5101, 1}, {5104, 0}};
    return bytesOf(info) + bytesOf(skills[0]) + bytesOf(skills[1]) + std::string(32, 'f');
}

TEST(BotPoolFrames, PetMessagesAreSplitByTheirCountsAndRead) {
    gBotConnection = -1;
    Engine::Net::Server server(4, 65536, 65536, 65536, false, true);
    server.setCallback(nullptr, onListenerEvent);
    ASSERT_TRUE(server.startService(0));
    BotConfig config;
    config.mPort = server.getListenPort();
    BotPool pool(config);
    ASSERT_TRUE(pool.connect(1));
    ASSERT_TRUE(pool.start());
    ASSERT_TRUE(repeatUntil([] {}, [&] { return gBotConnection >= 0; }));

    // One frame: an invoke answer with its block, a refused invoke, a slot answer, an
    // activation answer, a talent list of two pairs, the pet information, then a ping.
    const S2CInvokePet invoked{S2C_InvokePet, Err_Ok};
    // A refused invoke carries no block, so the splitter has to look at the result before it
    // expects one.
    const S2CInvokePet refused{S2C_InvokePet, Err_HaveThis};
    const S2CEquipPet equipped{S2C_EquipPet, 1, 3, 1};
    const S2CPetTalentActivate activated{S2C_PetTalentActivate, Err_Ok, 3, 1};
    // The last field counts the pairs that follow, 2 here.
    const S2CPetTalents talents{S2C_PetTalents, 3, 0, 2};
    const PetTalentPair pairs[] = {{1, 1}, {2, 1}};
    const std::string messages[] = {
        bytesOf(invoked) + petBlock(3, -1),
        bytesOf(refused),
        bytesOf(equipped),
        bytesOf(activated),
        bytesOf(talents) + bytesOf(pairs[0]) + bytesOf(pairs[1]),
        std::string(1, static_cast<char>(S2C_GetPetInfo)) + petBlock(3, 1),
    };
    std::string packed;
    for (const std::string& message : messages) packed += message;
    // The closing ping is the end marker: its answer shows that everything before it in the frame
    // was split. No greeting was sent in this test, so the count to wait for is 1.
    packed += std::string(1, '\0');
    ASSERT_EQ(0, server.packData(gBotConnection, packed.data(),
                                 static_cast<Engine::Int32>(packed.size())));
    ASSERT_EQ(0, server.sendData(gBotConnection));
    ASSERT_TRUE(repeatUntil([] {}, [&] { return pool.stats().mPingsAnswered == 1; }));
    const std::vector<std::string> received = pool.petMessages(0);
    // Six, not seven: the ping is answered but not stored with the pet messages.
    ASSERT_EQ(6u, received.size());
    for (size_t i = 0; i < received.size(); ++i) EXPECT_EQ(messages[i], received[i]) << i;

    BotPet pet;
    const std::string& info = received[5];
    // The leading id byte is skipped, and the reader must return the rest of the message as the
    // length it used.
    ASSERT_EQ(
        static_cast<Engine::Int32>(info.size()) - 1,
        BotPool::readPetBlock(info.data() + 1, static_cast<Engine::Int32>(info.size()) - 1, pet));
    EXPECT_EQ(3, pet.mIndex);
    EXPECT_EQ(1001, pet.mID);
    EXPECT_EQ("Fox Spirit", pet.mName);
    EXPECT_EQ(1, pet.mOrder);
    // The final values come as a list, with the life value of 440 first and the shield cooldown of
    // 8 last.
    ASSERT_EQ(11u, pet.mFinal.size());
    EXPECT_EQ(440, pet.mFinal[0]);
    EXPECT_EQ(8, pet.mFinal[10]);
    EXPECT_EQ(145, pet.mBattlePoint);
    EXPECT_EQ((std::vector<std::pair<Engine::Int32, Engine::Int32>>{{5101, 1}, {5104, 0}}),
              pet.mSkills);
    EXPECT_EQ(std::string(32, 'f'), pet.mSign);
    // A block cut short is not read.
    EXPECT_EQ(0, BotPool::readPetBlock(info.data() + 1, 250, pet));
    EXPECT_EQ(0, pool.stats().mBadFrames);
    pool.stop();
}

TEST(BotPoolCode, IdentifyCodeIsSignedWithTheKey) {
    BotConfig config;
    config.mHMKey = "k";
    BotPool pool(config);
    // The form is account, colon, then the MD5 of account and key joined by a bar.
    EXPECT_EQ("acc:" + Engine::StringUtils::calMD5("acc|k"), pool.identifyCode("acc"));
}

TEST(BotPoolCode, DvexIOSCodeCarriesTheTimeInMilliseconds) {
    BotConfig config;
    config.mHMKey = "k";
    config.mAuthType = 34;
    BotPool pool(config);
    // Taken before the code is made, so the stamp inside can never be earlier unless the system
    // clock is set back.
    const long long before = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::string code = pool.identifyCode("acc");
    const std::string sign = Engine::StringUtils::calMD5("acc|k");
    // Room for "acc:", a colon, the signature and at least one digit. It must be fatal, since the
    // unsigned lengths computed below would wrap on a shorter code.
    ASSERT_GT(code.size(), 4 + 1 + sign.size());
    EXPECT_EQ("acc:", code.substr(0, 4));
    EXPECT_EQ(":" + sign, code.substr(code.size() - sign.size() - 1));
    // The stamp is what lies between the two colons. With 13 digits and a 32-character signature
    // the code has 50 characters, and 50 - 4 - 32 - 1 leaves 13.
    const long long stamp = std::stoll(code.substr(4, code.size() - 4 - sign.size() - 1));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, before + 60000);
}

// The niceness of every thread of this process.
std::multiset<int> threadNiceness() {
    // A multiset, because several threads can share one niceness and the test compares how many
    // do.
    std::multiset<int> values;
    for (const auto& [thread, nice] : threadNices(getpid())) values.insert(nice);
    return values;
}

// A pool set to give way runs its own thread at that niceness and leaves the caller's alone.
TEST(BotPoolNice, OnlyThePoolsThreadTakesTheNiceness) {
    const int mine = Engine::callingThreadNice();
    // Capped at 19, the lowest priority: from 17 the result is 19, not 22. A caller already at 19
    // leaves no difference to observe, so the test is skipped.
    const int nice = std::min(mine + 5, 19);
    if (nice == mine) GTEST_SKIP() << "already at the lowest priority";
    // Other threads may already run at this niceness, so the test looks for one more than before
    // instead of exactly one.
    const size_t before = threadNiceness().count(nice);
    BotConfig config;
    config.mNice = nice;
    BotPool pool(config);
    ASSERT_TRUE(pool.start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The pool's thread may take its niceness only after start() has returned, so the count is
    // polled for up to five seconds.
    while (threadNiceness().count(nice) == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(threadNiceness().count(nice), before + 1);
    // Niceness is compared per thread here, so a pool that changed its caller instead of its own
    // thread would fail.
    EXPECT_EQ(Engine::callingThreadNice(), mine);
    pool.stop();
}

}  // namespace
