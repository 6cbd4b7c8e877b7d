// Outside texts through the real programs: accounts, device descriptions, gift codes and
// guild chat lines holding a line break with a forged log line, bytes that are not UTF-8, or
// more than their column holds. None forges a line in the world's log, none makes a statement
// fail, and each gets the answer its message has for a text it cannot take.

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "support/RoadWorld.h"
#include "tools/botclient/BotGuild.h"
#include "tools/botclient/BotSocial.h"

namespace {

// The head of a log line. The login channel's code separates its fields by colons, so the
// forged time has none (the line would forge all the same).
const std::string kForged = "[2026-12-18 00.00.00][ERROR][Server] forged";
// Answers for a gift code that no stored code can equal, as the gift-code database gives it.
constexpr Engine::Int8 kKeyInvalid = 2;
constexpr Engine::Int32 kGuildTalkEvent = 13;
constexpr int kTextWaitMs = 30000;

struct OutsideText {
    const char* mWhat;
    std::string mText;
    // The text as a listener hears it in a chat line.
    std::string mHeard;
};

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

const std::vector<OutsideText>& outsideTexts() {
    static const std::vector<OutsideText> texts = {
        {"a line break and a forged line", "t\n" + kForged, "t\n" + kForged},
        {"bytes that are not UTF-8", "t\xff\xfe\n" + kForged, "t??\n" + kForged},
        // 700 two-byte characters: more than a code, an account, an operation-log row and a
        // kept device description hold.
        {"an over-long value", repeated("\xc3\xa9", 700), repeated("\xc3\xa9", 700)},
    };
    return texts;
}

class OutsideTextRoadTest : public RoadWorld {
protected:
    void SetUp() override {
        RoadWorld::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mDir.write("wh.config", mPeers.config("[GameDatabase]\nDatabase = " + mDatabase.name() +
                                              "\n[Game]\nCreateGuildLevel = 1\n"
                                              "CreateGuildMoney = 0\n[ActiveKey]\nCooldown = 0\n"));
        // Accounts of this run only: the operation-log database is shared.
        mRun = std::to_string(std::time(nullptr) % 1000000);
    }

    // A bot of an account prefix logged in with a device description ("" for the bot's
    // own), bound to its character when the world takes the login.
    std::unique_ptr<BotPool> logInAs(const std::string& prefix, const std::string& description) {
        BotConfig config;
        config.mPort = static_cast<Engine::UInt16>(mPeers.servicePort());
        config.mHMKey = "hmkey";
        config.mServerID = kWorldServerID;
        config.mAccountPrefix = prefix;
        config.mDeviceDescription = description;
        std::unique_ptr<BotPool> pool(new BotPool(config));
        EXPECT_TRUE(pool->connect(1));
        EXPECT_TRUE(pool->start());
        pool->login();
        pool->create();
        (void)waitFor(
            [&] {
                const BotStats stats = pool->stats();
                return stats.mRefused > 0 || stats.mCreated > 0 ||
                       (stats.mLoggedIn > 0 && stats.mMustCreate == 0);
            },
            kTextWaitMs);
        return pool;
    }

    Engine::Int64 number(const std::string& sql) {
        const std::vector<std::string> found = rows(sql);
        return found.empty() ? -1 : std::stoll(found[0]);
    }

    // Waits (bounded) for a query's number to reach at least want.
    Engine::Int64 waitForNumber(const std::string& sql, Engine::Int64 want) {
        Engine::Int64 found = -1;
        (void)waitFor(
            [&] {
                found = number(sql);
                return found >= want;
            },
            kTextWaitMs);
        return found;
    }

    std::string mRun;
};

TEST_F(OutsideTextRoadTest, OutsideTextsForgeNoLogLineFailNoStatementAndGetTheirAnswers) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    const std::vector<OutsideText>& texts = outsideTexts();

    // Accounts: the world takes only plain ones (an over-long one Gatehost refuses).
    for (const OutsideText& text : texts) {
        SCOPED_TRACE(std::string("account: ") + text.mWhat);
        std::unique_ptr<BotPool> bot = logInAs(text.mText, "");
        EXPECT_EQ(1, bot->stats().mRefused) << bot->stats().describe();
        EXPECT_EQ(0, bot->stats().mCreated);
    }

    // Device descriptions: the login goes on, and its operation-log rows are stored.
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(std::string("device description: ") + texts[i].mWhat);
        const std::string prefix = "otd" + mRun + "x" + std::to_string(i) + "x";
        std::unique_ptr<BotPool> bot = logInAs(prefix, "{\"DeviceId\":\"" + texts[i].mText + "\"}");
        EXPECT_TRUE(bot->waitUntilPlaying(1, kTextWaitMs)) << bot->stats().describe();
        // Created (3) and on line (4).
        EXPECT_EQ(2, waitForNumber("SELECT COUNT(DISTINCT logType) FROM gs_log.event_log WHERE "
                                   "account = 'hm_" +
                                       prefix + "0' AND logType IN (3, 4)",
                                   2));
    }

    // Gift codes and guild chat lines of one player, the founder of a guild.
    std::unique_ptr<BotPool> bot = logInAs("ott", "");
    ASSERT_TRUE(bot->waitUntilPlaying(1, kTextWaitMs)) << allOutput();
    const size_t beforeGuild = bot->guildMessages(0).size();
    bot->sendScriptMessage(0, BotGuild::createMessage("Texts", false));
    const std::string created = bot->waitForGuildMessage(
        0, beforeGuild,
        [](const std::string& message) {
            return !message.empty() && static_cast<Engine::UInt8>(message[0]) == S2C_CreateGuild;
        },
        kTextWaitMs);
    ASSERT_EQ(Err_Ok, BotGuild::readResult(created, S2C_CreateGuild)) << allOutput();
    for (const OutsideText& text : texts) {
        SCOPED_TRACE(std::string("gift code: ") + text.mWhat);
        const size_t seen = bot->socialMessages(0).size();
        bot->sendScriptMessage(0, BotSocial::useActiveKeyMessage(text.mText));
        const std::string answer = bot->waitForSocialMessage(
            0, seen,
            [](const std::string& message) {
                return !message.empty() &&
                       static_cast<Engine::UInt8>(message[0]) == S2C_UseActiveKey;
            },
            kTextWaitMs);
        ASSERT_EQ(2u, answer.size());
        EXPECT_EQ(kKeyInvalid, answer[1]);
    }
    const std::string talk =
        "SELECT COUNT(*) FROM GuildEvent WHERE guildName = 'Texts' AND "
        "eventType = " +
        std::to_string(kGuildTalkEvent);
    Engine::Int64 talked = 0;
    for (const OutsideText& text : texts) {
        SCOPED_TRACE(std::string("guild chat line: ") + text.mWhat);
        const size_t seen = bot->socialMessages(0).size();
        bot->sendScriptMessage(0, BotSocial::chatMessage(2, text.mText));
        BotSocial::ChatLine line;
        (void)bot->waitForSocialMessage(
            0, seen,
            [&](const std::string& message) { return BotSocial::readChatLine(message, line); },
            kTextWaitMs);
        EXPECT_EQ(text.mHeard, line.mText);
        // The line enters the guild's stored history.
        ++talked;
        EXPECT_EQ(talked, waitForNumber(talk, talked));
    }
    bot->stop();
    stopWorld();

    const std::string out = allOutput();
    EXPECT_EQ(std::string::npos, out.find("\n" + kForged)) << out;
    EXPECT_EQ(std::string::npos, out.find("Incorrect string value")) << out;
    EXPECT_EQ(std::string::npos, out.find("Data too long")) << out;
}

}  // namespace
