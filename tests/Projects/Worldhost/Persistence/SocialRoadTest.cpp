// Social features through the real programs: two bots befriend and talk privately, one
// redeems a gift code and collects its mail once, and the fake GM tool mutes a bot, sends a
// notice every bot sees and mails a bot, who is told at once and again at his next login.
// The world runs on a game database of the test's own and the shared gift-code database.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Projects/GMClient/GMProtocols.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/support/FakeGMTool.h"
#include "support/RoadWorld.h"
#include "tools/botclient/BotSocial.h"

namespace {

// Waits (bounded) for a social message of an id from number seen on; "" when none comes.
std::string waitForId(BotPool& bots, Engine::Int32 bot, Engine::UInt8 id, size_t seen = 0) {
    return bots.waitForSocialMessage(
        bot, seen,
        [id](const std::string& message) {
            return !message.empty() && static_cast<Engine::UInt8>(message[0]) == id;
        },
        10000);
}

// Waits for a chat line of the bot whose text is the given one.
BotSocial::ChatLine waitForLine(BotPool& bots, Engine::Int32 bot, const std::string& text,
                                int waitMs = 10000) {
    BotSocial::ChatLine found;
    (void)bots.waitForSocialMessage(
        bot, 0,
        [&](const std::string& message) {
            BotSocial::ChatLine line;
            if (!BotSocial::readChatLine(message, line) || line.mText != text) return false;
            found = line;
            return true;
        },
        waitMs);
    return found;
}

class SocialRoadTest : public RoadWorld {
protected:
    void SetUp() override {
        RoadWorld::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(mTool.start()) << mTool.output();
        mDir.write("wh.config",
                   mPeers.config("[GameDatabase]\nDatabase = " + mDatabase.name() +
                                 "\n[GMClient]\nHostport = " + std::to_string(mTool.port()) +
                                 "\n"));
    }

    FakeGMTool mTool;
};

TEST_F(SocialRoadTest, BotsBefriendChatRedeemAndTheToolMutesNoticesAndMails) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    ASSERT_TRUE(mTool.waitForOutput("login of server 3 Test")) << mTool.output();
    std::unique_ptr<BotPool> bots = startPool(2, "soc");
    bots->login();
    ASSERT_TRUE(waitFor([&] { return bots->stats().mMustCreate == 2; })) << mWorld->output();
    bots->create();
    ASSERT_TRUE(waitFor([&] { return bots->stats().mCreated == 2; })) << mWorld->output();
    ASSERT_TRUE(mWorld->waitForOutput("Player [hm_soc1:soc1] online.")) << mWorld->output();

    // soc0 asks soc1, who accepts; both lists show the other.
    bots->sendScriptMessage(0, BotSocial::addFriendMessage("soc1"));
    const std::string asked = waitForId(*bots, 0, S2C_AddFriend);
    ASSERT_EQ(66u, asked.size());
    EXPECT_EQ(1, asked[1]);
    bots->sendScriptMessage(1, BotSocial::agreeFriendMessage(true, "soc0"));
    const std::string agreed = waitForId(*bots, 1, S2C_AgreeFriend);
    ASSERT_EQ(67u, agreed.size());
    EXPECT_EQ(1, agreed[1]);
    bots->sendScriptMessage(0, BotSocial::friendListMessage());
    const std::string list = waitForId(*bots, 0, S2C_GetFriendList);
    ASSERT_GE(list.size(), sizeof(S2CGetFriendList) + sizeof(PlayerFriendInfo));
    S2CGetFriendList header;
    std::memcpy(&header, list.data(), sizeof(header));
    EXPECT_EQ(1, +header.mFriendNum);
    EXPECT_EQ(1, +header.mOnlineFriendNum);

    // A private line reaches soc1 with its separating space, and soc0 gets his copy.
    bots->sendScriptMessage(0, BotSocial::chatMessage(3, "/soc1 hello there"));
    const BotSocial::ChatLine heard = waitForLine(*bots, 1, " hello there");
    EXPECT_EQ("soc0", heard.mName);
    EXPECT_EQ(0, heard.mType);
    EXPECT_EQ(3, heard.mChannel);
    EXPECT_EQ("soc1", waitForLine(*bots, 0, " hello there").mName);

    // A gift code, redeemed once: the answer, the tip, the mail with its money collected once.
    const std::string code = "road-" + std::to_string(std::time(nullptr)) + "-" +
                             std::to_string(reinterpret_cast<std::uintptr_t>(this) % 100000);
    const long kind = static_cast<long>(std::time(nullptr) % 1000000000);
    ASSERT_TRUE(mDatabase.admin().execute(
        ("INSERT INTO `ActiveKeys`.GiftKey (code, kind, head, body, resources, items, validity) "
         "VALUES ('" + code + "', " + std::to_string(kind) + ", 'Road gift', 'For you', "
         "'1,777;', '', 3600)").c_str()));
    const size_t before = bots->socialMessages(0).size();
    bots->sendScriptMessage(0, BotSocial::useActiveKeyMessage(code));
    const std::string used = waitForId(*bots, 0, S2C_UseActiveKey, before);
    ASSERT_EQ(2u, used.size()) << mWorld->output();
    EXPECT_EQ(1, used[1]);
    EXPECT_FALSE(waitForId(*bots, 0, S2C_NotifyMail, before).empty());
    bots->sendScriptMessage(0, BotSocial::mailListMessage());
    const std::vector<Engine::UInt32> mails =
        BotSocial::readMailIDs(waitForId(*bots, 0, S2C_GetMailList));
    // Newest first: the gift is the first mail listed.
    ASSERT_FALSE(mails.empty());
    const size_t beforeCollect = bots->socialMessages(0).size();
    bots->sendScriptMessage(0, BotSocial::collectMailMessage(mails[0]));
    bots->sendScriptMessage(0, BotSocial::collectMailMessage(mails[0]));
    // Both answers, in order: the first collects, the second finds the mail read.
    std::vector<std::string> collected;
    (void)waitFor([&] {
        collected.clear();
        const std::vector<std::string> received = bots->socialMessages(0);
        for (size_t at = beforeCollect; at < received.size(); ++at)
            if (static_cast<Engine::UInt8>(received[at][0]) == S2C_GetRewardByMail)
                collected.push_back(received[at]);
        return collected.size() == 2;
    });
    ASSERT_EQ(2u, collected.size());
    const std::string& first = collected[0];
    const std::string& second = collected[1];
    ASSERT_EQ(6u, first.size());
    EXPECT_EQ(1, first[1]);
    ASSERT_EQ(6u, second.size());
    EXPECT_EQ(-1, static_cast<Engine::Int8>(second[1]));

    // Muted by the tool, soc1 is silent; the notice reaches both bots.
    EXPECT_EQ("0 body {}", mTool.ask("mute", GMA_Mute, R"({"Flag":0,"Name":"soc1","Long":3600})"));
    bots->sendScriptMessage(1, BotSocial::chatMessage(3, "/soc0 muted line"));
    bots->sendScriptMessage(1, BotSocial::chatMessage(0, "muted world line"));
    EXPECT_EQ("0 body {}", mTool.ask("notice", GMA_Notice, R"({"Flag":4,"Notice":"road notice"})"));
    for (Engine::Int32 bot : {0, 1}) {
        const BotSocial::ChatLine notice = waitForLine(*bots, bot, "road notice");
        EXPECT_EQ(1, notice.mType) << bot;
        EXPECT_EQ(-1, notice.mPlayerIndex) << bot;
    }
    // soc0's own world line arrives after anything soc1's lines could have produced.
    bots->sendScriptMessage(0, BotSocial::chatMessage(3, "/soc0 marker"));
    ASSERT_EQ("soc0", waitForLine(*bots, 0, " marker").mName);
    EXPECT_TRUE(waitForLine(*bots, 0, " muted line", 0).mText.empty());
    EXPECT_TRUE(waitForLine(*bots, 0, "muted world line", 0).mText.empty());

    // Mail from the tool: soc1 is told at once.
    const size_t beforeMail = bots->socialMessages(1).size();
    EXPECT_EQ("0 body {}",
              mTool.ask("mail", GMA_Mail,
                        R"({"Flag":0,"Time":0,"ValidTime":0,"Mail":"gm head^gm body",)"
                        R"("Items":[],"Name":["soc1"]})"));
    EXPECT_FALSE(waitForId(*bots, 1, S2C_NotifyMail, beforeMail).empty()) << mWorld->output();
    EXPECT_EQ(0, bots->stats().mBadFrames);

    // The mail still unread, soc1 is told again at his next login.
    bots->stop();
    ASSERT_TRUE(mWorld->waitForOutput("Player [hm_soc1:soc1] offline.")) << mWorld->output();
    std::unique_ptr<BotPool> again = startPool(2, "soc");
    again->login();
    ASSERT_TRUE(waitFor([&] { return again->stats().mLoggedIn == 2; })) << mWorld->output();
    EXPECT_EQ(0, again->stats().mMustCreate);
    EXPECT_FALSE(waitForId(*again, 1, S2C_NotifyMail).empty()) << mWorld->output();
    EXPECT_EQ(0, again->stats().mBadFrames);
}

}  // namespace
