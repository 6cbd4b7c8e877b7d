#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Projects/Gatehost/Gatehost.h"
#include "Projects/Gatehost/support/GatehostFolder.h"
#include "Projects/Gatehost/support/LinkClient.h"
#include "Projects/Public/AuthTypes.h"

namespace {

// Time for frames to cross the loopback link, and for the workers to finish.
constexpr int kSettleMs = 300;

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs)); }

// Answers per channel among frames.
std::map<int, int> countByChannel(const std::vector<std::string>& frames) {
    std::map<int, int> counts;
    for (const std::string& f : frames) {
        LoginAnswer a = LoginAnswer::parse(f);
        EXPECT_TRUE(a.valid);
        ++counts[a.channel];
    }
    return counts;
}

// The application object driven pass by pass.
TEST(GatehostPass, AtMostOneResultPerChannelPerPass) {
    GatehostFolder folder;
    folder.write("AuthHandlerName = AT_HM,AT_GI\nAllowUnverified = 1",
                 "VerifyUrl_AT_HM = local\nVerifyUrl_AT_GI = local");
    Gatehost gatehost(folder.configPath().c_str());
    ASSERT_EQ(Gatehost::getInstance(), &gatehost);
    ASSERT_TRUE(gatehost.startup(0, nullptr));

    LinkClient link;
    ASSERT_TRUE(link.connect(folder.port()));
    settle();
    EXPECT_TRUE(gatehost.update());  // admits the connection

    ASSERT_TRUE(link.sendLogin(1, AT_HM, GatehostFolder::hmCode("a")));
    ASSERT_TRUE(link.sendLogin(2, AT_HM, GatehostFolder::hmCode("b")));
    ASSERT_TRUE(link.sendLogin(3, AT_GI, "c"));
    settle();

    std::map<int, int> total;
    std::vector<std::map<int, int>> passes;
    for (int pass = 0; pass < 4; ++pass) {
        EXPECT_TRUE(gatehost.update());
        settle();
        std::map<int, int> counts = countByChannel(link.receive(100, 0));
        for (const auto& c : counts) {
            EXPECT_LE(c.second, 1) << "channel " << c.first << " in pass " << pass;
            total[c.first] += c.second;
        }
        passes.push_back(counts);
    }
    EXPECT_EQ(total[AT_HM], 2);
    EXPECT_EQ(total[AT_GI], 1);
    // Both logins of one channel were ready after the first pass: they took two passes, and
    // the other channel's result left together with the first of them.
    EXPECT_EQ(passes[1][AT_HM] + passes[2][AT_HM] + passes[0][AT_HM], 2);
    if (passes[0].empty()) {
        EXPECT_EQ(passes[1][AT_HM], 1);
        EXPECT_EQ(passes[1][AT_GI], 1);
        EXPECT_EQ(passes[2][AT_HM], 1);
    }
}

TEST(GatehostPass, ResultForAWorldServerThatLeftGoesNowhere) {
    GatehostFolder folder;
    folder.write("AuthHandlerName = AT_HM", "VerifyUrl_AT_HM = local");
    Gatehost gatehost(folder.configPath().c_str());
    ASSERT_TRUE(gatehost.startup(0, nullptr));
    {
        LinkClient gone;
        ASSERT_TRUE(gone.connect(folder.port()));
        settle();
        gatehost.update();
        ASSERT_TRUE(gone.sendLogin(1, AT_HM, GatehostFolder::hmCode("a")));
        settle();
        gatehost.update();  // queues the login
    }
    LinkClient stays;
    ASSERT_TRUE(stays.connect(folder.port()));
    settle();
    for (int pass = 0; pass < 3; ++pass) {
        gatehost.update();
        settle();
    }
    ASSERT_TRUE(stays.sendLogin(2, AT_HM, GatehostFolder::hmCode("b")));
    std::vector<std::string> frames;
    for (int pass = 0; pass < 10 && frames.empty(); ++pass) {
        gatehost.update();
        settle();
        frames = stays.receive(1, 0);
    }
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(LoginAnswer::parse(frames[0]).index, 2);
}

}  // namespace
