/*
 * Checks PayClient's login to a payment server and the product list that comes with it. One test
 * talks to the FakePayServer program and reads the products back by pay type; the table test has a
 * ScriptedPeer send hand-built login answers, broken ones among them, and compares startup's
 * result, its printed line and its duration. The helpers take lengths and counts apart from the
 * data, so an answer can announce something other than what it carries.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "Projects/Worldhost/Links/PayClient.h"
#include "Projects/Worldhost/Links/PayProtocolData.h"
#include "Projects/Worldhost/Links/support/ScriptedPeer.h"
#include "support/FreePort.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

namespace {

constexpr int kStartMs = 15000;

// Builds one product entry with the id's bytes right behind it, without a terminator. idLength is
// written as given: "p1" with 3 announces one byte more than follows.
std::string product(Engine::Int8 payType, const std::string& id, Engine::Int32 gold,
                    Engine::Int32 price, Engine::Int32 idLength) {
    // The record's order differs from the parameters': the id length comes before gold and price.
    const IAPProduct_Internal entry{payType, idLength, gold, price};
    return recordBytes(entry) + id;
}

// count is not derived from products, which lets a case announce 2 and send 1.
std::string loginAnswer(Engine::Int32 result, Engine::Int32 count, const std::string& products) {
    const PS2CLogin header{PS2C_Login, result, count};
    return recordBytes(header) + products;
}

TEST(PayClientFake, LogsInToTheFakePaymentServerAndKeepsItsProducts) {
    ScratchDir dir;
    ProgramProcess server("FakePayServer");
    const int port = pickFreePort();
    ASSERT_TRUE(server.start(dir.path(), {std::to_string(port)}));
    ASSERT_TRUE(server.waitForOutput("listening on", kStartMs)) << server.output();

    PayClient link;
    ASSERT_TRUE(link.startup(7, "127.0.0.1", port));
    // The refused second startup must leave the first login's products in place, which the checks
    // below read.
    EXPECT_FALSE(link.startup(7, "127.0.0.1", port)) << "already connected";
    ASSERT_EQ(2u, link.getProductInfo(3).size());
    EXPECT_STREQ("gold_60", link.getProductInfo(3)[0].mProductID);
    EXPECT_EQ(60, link.getProductInfo(3)[0].mGoldMoney);
    EXPECT_EQ(6, link.getProductInfo(3)[0].mPrice);
    EXPECT_STREQ("gold_300", link.getProductInfo(3)[1].mProductID);
    EXPECT_EQ(1u, link.getProductInfo(1).size());
    // A pay type without products gives an empty list.
    EXPECT_TRUE(link.getProductInfo(99).empty());
    EXPECT_TRUE(server.waitForOutput("login of server 7", kStartMs)) << server.output();
    link.shutdown();
}

TEST(PayClientLogin, AnswersOtherThanAcceptedFailTheLogin) {
    const std::string goodProduct = product(3, "p1", 10, 1, 2);
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // sent in order once the login arrives
        bool ok;
        const char* line;
    };
    // A frame with another id ahead of the answer is skipped and the login still succeeds. An
    // answer with a broken or missing product fails as a whole, even when an earlier product in it
    // is complete.
    const Case cases[] = {
        {"accepted after a frame of another id",
         {std::string("\x02", 1), loginAnswer(1, 1, goodProduct)},
         true,
         "Logined to payment server."},
        {"id repeat",
         {loginAnswer(2, 0, "")},
         false,
         "Login to payment server failed because of id repeat."},
        {"refused", {loginAnswer(0, 0, "")}, false, "Login to payment server failed..."},
        {"product id past the frame",
         {loginAnswer(1, 1, product(3, "p1", 10, 1, 3))},
         false,
         "Login to payment server failed..."},
        {"negative product id length",
         {loginAnswer(1, 1, product(3, "", 10, 1, -1))},
         false,
         "Login to payment server failed..."},
        {"more products announced than sent",
         {loginAnswer(1, 2, goodProduct)},
         false,
         "Login to payment server failed..."},
        {"silent server", {}, false, "Login to payment server failed..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer([&c](const std::string& frame, const ScriptedPeer::Reply& reply) {
            if (frame.size() == sizeof(PC2SLogin) && frame[0] == PC2S_Login) {
                // With no answers listed nothing is sent, and the client's login wait must end the
                // startup.
                for (const std::string& answer : c.answers) reply(answer);
            }
        });
        ASSERT_TRUE(peer.started());
        PayClient link;
        // A server that answers gets room for a loaded machine; a silent one shows the bound.
        const bool silent = c.answers.empty();
        link.setLoginWait(silent ? 500 : 5000);
        testing::internal::CaptureStdout();
        const auto before = std::chrono::steady_clock::now();
        const bool ok = link.startup(9, "127.0.0.1", peer.port());
        const auto took = std::chrono::steady_clock::now() - before;
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.ok, ok);
        EXPECT_NE(std::string::npos, output.find(c.line)) << output;
        // Each bound lies above the login wait set for the case: 3 s over 500 ms, 8 s over 5000
        // ms.
        EXPECT_LT(took, std::chrono::seconds(silent ? 3 : 8));
        ASSERT_FALSE(peer.received().empty());
        // One id byte, then the server id 9 given to startup as four bytes, lowest first. The
        // length 5 is explicit because the text holds zero bytes.
        EXPECT_EQ(std::string("\x01\x09\x00\x00\x00", 5), peer.received()[0]);
        link.shutdown();
    }
}

TEST(PayClientLogin, NobodyListeningFailsTheStartup) {
    PayClient link;
    testing::internal::CaptureStdout();
    // The port is picked as free and nothing is started on it, so connecting itself fails and no
    // login is sent.
    EXPECT_FALSE(link.startup(1, "127.0.0.1", pickFreePort()));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("Connecting to payment server failed.")) << output;
}

}  // namespace
