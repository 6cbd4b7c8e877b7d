// World chat under a flood, through the real programs: a player within the chat rate loses
// no line, a flooder's lines beyond it come back to him alone, and another player's private
// line to himself keeps coming back within a bound while one floods a crowd.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/RoadWorld.h"
#include "tools/botclient/BotSocial.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 5;
constexpr int kBurst = 5;
constexpr Engine::Int8 kWorld = 0;
constexpr Engine::Int8 kPrivate = 3;
// How long a bot's line is waited for (ms).
constexpr int kWaitMs = 60000;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The texts of the chat lines a bot received on a channel from a sender, in order.
std::vector<std::string> linesFrom(const BotPool& bots, Engine::Int32 bot, Engine::Int32 channel,
                                   const std::string& sender) {
    std::vector<std::string> texts;
    for (const std::string& message : bots.socialMessages(bot)) {
        BotSocial::ChatLine line;
        if (BotSocial::readChatLine(message, line) && line.mChannel == channel &&
            line.mName == sender)
            texts.push_back(line.mText);
    }
    return texts;
}

// Waits (bounded) until a bot has received a chat line of that text.
bool hears(const BotPool& bots, Engine::Int32 bot, const std::string& text, int waitMs = kWaitMs) {
    return !bots.waitForSocialMessage(
                    bot, 0,
                    [&](const std::string& message) {
                        BotSocial::ChatLine line;
                        return BotSocial::readChatLine(message, line) && line.mText == text;
                    },
                    waitMs)
                .empty();
}

class ChatRateRoadTest : public RoadWorld {
protected:
    // The world with the test's chat rate; everybody may talk on the world channel.
    void startChatWorld() {
        mDir.write("wh.config",
                   mPeers.config("[Main]\nMaxClients = 64\n[Game]\nMaxPlayers = 64\n"
                                 "MaxRoles = 256\nMaxItems = 4000\nWorldChatLevel = 0\n"
                                 "ChatLinesPerSecond = " +
                                 std::to_string(kRate) + "\nChatBurst = " + std::to_string(kBurst) +
                                 "\n[GameDatabase]\nDatabase = " + mDatabase.name() + "\n"));
        startWorld();
    }
    // Bots of accounts prefix0, prefix1, ..., playing.
    std::unique_ptr<BotPool> playing(Engine::Int32 bots, const std::string& prefix) {
        std::unique_ptr<BotPool> pool = startPool(bots, prefix);
        pool->login();
        pool->create();
        EXPECT_TRUE(pool->waitUntilPlaying(bots, kRoadWaitMs)) << allOutput();
        return pool;
    }
};

TEST_F(ChatRateRoadTest, WithinTheRateNothingIsLostAndAFloodersSurplusReachesOnlyHim) {
    ASSERT_NO_FATAL_FAILURE(startChatWorld());
    // The flooder (bot 0), the quiet talker (bot 1) and a listener.
    std::unique_ptr<BotPool> bots = playing(3, "crt");
    ASSERT_FALSE(HasFailure());
    // The quiet talker: a burst, then lines below the rate.
    std::vector<std::string> quiet;
    for (int i = 0; i < kBurst; ++i) {
        quiet.push_back("q" + std::to_string(i));
        bots->sendScriptMessage(1, BotSocial::chatMessage(kWorld, quiet.back()));
    }
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 * 3 / (2 * kRate)));
        quiet.push_back("p" + std::to_string(i));
        bots->sendScriptMessage(1, BotSocial::chatMessage(kWorld, quiet.back()));
    }
    ASSERT_TRUE(hears(*bots, 2, quiet.back())) << allOutput();
    EXPECT_EQ(quiet, linesFrom(*bots, 2, kWorld, "crt1"));

    // The flood: the flooder is told of every line; the others hear at most what
    // his rate allowed while the world read them.
    constexpr int kFlood = 3000;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kFlood; ++i)
        bots->sendScriptMessage(0, BotSocial::chatMessage(kWorld, "f" + std::to_string(i)));
    ASSERT_TRUE(hears(*bots, 0, "f" + std::to_string(kFlood - 1))) << allOutput();
    const double seconds = secondsSince(start);
    bots->sendScriptMessage(1, BotSocial::chatMessage(kWorld, "after"));
    ASSERT_TRUE(hears(*bots, 2, "after")) << allOutput();
    // The lines beyond the rate come back at once, the others once routed: all of them.
    std::vector<std::string> told;
    EXPECT_TRUE(waitFor([&] {
        told = linesFrom(*bots, 0, kWorld, "crt0");
        return told.size() >= static_cast<size_t>(kFlood);
    }));
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told.end(), std::unique(told.begin(), told.end()));
    EXPECT_EQ(static_cast<size_t>(kFlood), told.size());
    const size_t heard = linesFrom(*bots, 2, kWorld, "crt0").size();
    EXPECT_GE(heard, static_cast<size_t>(kBurst));
    EXPECT_LE(heard, static_cast<size_t>(kBurst + kRate * (seconds + 1))) << seconds << " s";
    EXPECT_NE(std::string::npos, mWorld->output().find("is over the chat rate"));
    EXPECT_EQ(0, bots->stats().mBadFrames);
}

TEST_F(ChatRateRoadTest, AnotherPlayerIsServedWithinABoundWhileOneFloodsACrowd) {
    ASSERT_NO_FATAL_FAILURE(startChatWorld());
    // The flooder has a bot thread of his own, as his client is a machine of its own.
    std::unique_ptr<BotPool> flooder = playing(1, "crf");
    std::unique_ptr<BotPool> bots = playing(25, "crt");
    ASSERT_FALSE(HasFailure());
    // The flooder sends 10,000 world lines a second for three seconds (200 every 20 ms); bot 1
    // sends itself a private line every 250 ms (within his rate) and times its coming back.
    constexpr double kFloodSeconds = 3;
    constexpr int kLinesPerTick = 200;
    constexpr int kMaxReplyMs = 2000;
    std::vector<Clock::time_point> sentAt;
    std::vector<double> replyMs;
    const Clock::time_point start = Clock::now();
    Clock::time_point nextFlood = start;
    Clock::time_point nextPing = start;
    int flooded = 0;
    const auto collect = [&] {
        const std::vector<std::string> own = linesFrom(*bots, 1, kPrivate, "crt1");
        // Each private line to oneself comes back twice (receiver's and sender's copy).
        while (replyMs.size() < sentAt.size() && own.size() > 2 * replyMs.size()) {
            EXPECT_EQ(" ping " + std::to_string(replyMs.size()), own[2 * replyMs.size()]);
            replyMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sentAt[replyMs.size()])
                    .count());
        }
    };
    while (secondsSince(start) < kFloodSeconds) {
        const Clock::time_point now = Clock::now();
        if (now >= nextFlood) {
            for (int i = 0; i < kLinesPerTick; ++i)
                flooder->sendScriptMessage(
                    0, BotSocial::chatMessage(kWorld, "flood " + std::to_string(flooded++)));
            nextFlood += std::chrono::milliseconds(20);
        }
        if (now >= nextPing) {
            bots->sendScriptMessage(
                1, BotSocial::chatMessage(kPrivate, "/crt1 ping " + std::to_string(sentAt.size())));
            sentAt.push_back(Clock::now());
            nextPing += std::chrono::milliseconds(250);
        }
        collect();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(waitFor(
        [&] {
            collect();
            return replyMs.size() == sentAt.size();
        },
        kRoadWaitMs))
        << replyMs.size() << " of " << sentAt.size() << " answered";
    EXPECT_LT(*std::max_element(replyMs.begin(), replyMs.end()), kMaxReplyMs);
    // A listener heard the flooder's burst and his rate, no more.
    const size_t heard = linesFrom(*bots, 2, kWorld, "crf0").size();
    EXPECT_LE(heard, static_cast<size_t>(kBurst + kRate * (secondsSince(start) + 1)));
    EXPECT_EQ(0, bots->stats().mBadFrames);
    EXPECT_EQ(0, flooder->stats().mBadFrames);
}

}  // namespace
