#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Projects/Skirmhost/ProtocolData.h"
#include "Projects/Skirmhost/Protocols.h"
#include "support/BattleTestKit.h"
#include "support/FakeBroker.h"
#include "support/HostProcess.h"
#include "support/Messages.h"
#include "support/PlayerClient.h"
#include "tools/fuzz/ClientFuzz.h"

// The real Skirmhost program's player listener under a bounded fuzz (fixed seeds): bad frames
// from connections that never log in and from a logged-in participant's connection. The
// program stays up, writes no sanitizer report, and still serves a well-behaved client.

namespace {

constexpr int kMap = 987654;
// Inputs of each phase; GS_FUZZ_INPUTS runs longer by hand.
constexpr long kInputsPerPhase = 3000;

class ListenerFuzzTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mBroker.listen());
        ASSERT_TRUE(mHost.start(mBroker.port(), 4, 16));
        mBroker.acceptLogin();
        ASSERT_TRUE(mHost.waitReady()) << mHost.log();
        BattleGame::GameDesc desc =
            kit::game(kMap, 0,
                      {{kit::player("alice", 0, {kit::role(1, 500, 1000, 0, 11)})},
                       {kit::player("bob", 1, {kit::role(3, 300, 1000, 0, 31)}, 3)}});
        ASSERT_TRUE(mBroker.send(bs2c::start(1, 1, kit::bytes(desc))));
        ASSERT_FALSE(mBroker.receive().empty());
    }

    // Good messages of each id, which the fuzz mutates.
    static std::vector<std::string> corpus() {
        return {PlayerClient::login("alice"),
                Bytes().u8(C2S_GameLoaded).str(),
                Bytes().u8(C2S_MoveTo).f32(1).f32(1).f32(3).f32(4).str(),
                Bytes().u8(C2S_StopMove).f32(2).f32(2).str(),
                Bytes().u8(C2S_SwitchActor).i32(3).str(),
                Bytes().u8(C2S_CastSkill).i32(11).f32(1).f32(1).f32(0).f32(1).str(),
                Bytes().u8(C2S_Ping).str()};
    }

    std::unique_ptr<ClientFuzz::RawLink> connected() {
        std::unique_ptr<ClientFuzz::RawLink> link(new ClientFuzz::RawLink);
        if (!link->connect(static_cast<std::uint16_t>(mHost.servicePort()))) return nullptr;
        return link;
    }

    // A link bound to the uuid's participant; null when the login was not answered yes (the
    // participant's last link may not have been released yet).
    std::unique_ptr<ClientFuzz::RawLink> loggedIn(const std::string& uuid) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            std::unique_ptr<ClientFuzz::RawLink> link = connected();
            if (!link || !link->write(ClientFuzz::frame(PlayerClient::login(uuid)))) return nullptr;
            const std::string answer = link->waitFor(S2C_Login, 3000);
            if (answer.size() == sizeof(S2CLogin) && answer[1] == 1) return link;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    }

    static void report(const char* phase, const ClientFuzz::Counts& counts) {
        std::printf("%s: %ld inputs on %ld links (%ld closed by the server)\n", phase,
                    counts.inputs, counts.links, counts.serverCloses);
    }

    FakeBroker mBroker;
    HostProcess mHost;
};

TEST_F(ListenerFuzzTest, BadFramesBeforeAndAfterLoginLeaveTheProgramServing) {
    const long inputs = ClientFuzz::inputsToRun(kInputsPerPhase);
    ClientFuzz::Generator before(20261214u, corpus(), C2S_Count);
    const ClientFuzz::Counts silent = ClientFuzz::run(
        before, inputs, ClientFuzz::deadlineFor(inputs), [this] { return connected(); });
    report("before login", silent);
    EXPECT_EQ(inputs, silent.inputs);

    ClientFuzz::Generator after(20261215u, corpus(), C2S_Count);
    const ClientFuzz::Counts bound = ClientFuzz::run(after, inputs, ClientFuzz::deadlineFor(inputs),
                                                     [this] { return loggedIn("alice"); });
    report("after login", bound);
    EXPECT_EQ(inputs, bound.inputs);

    // A well-behaved client still logs in and plays.
    PlayerClient bob;
    ASSERT_TRUE(bob.connect(mHost.servicePort()));
    ASSERT_TRUE(bob.send(PlayerClient::login("bob")));
    const std::string answer = bob.receiveID(S2C_Login, 5000);
    ASSERT_EQ(sizeof(S2CLogin), answer.size()) << mHost.log();
    EXPECT_EQ(1, answer[1]);
    EXPECT_TRUE(bob.send(Bytes().u8(C2S_StopMove).f32(2).f32(2).str()));
    EXPECT_FALSE(bob.isClosed());

    const std::string log = mHost.log();
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_EQ(std::string::npos, log.find(report)) << report;
}

}  // namespace
