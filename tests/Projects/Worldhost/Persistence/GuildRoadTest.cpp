// Guilds through the real programs: bots create a guild, apply, are approved, build and take
// build rewards by mail, talk in the guild channel; officers dismiss, hand over and approve
// players who are not on line (loaded from the database); a member leaves and founds another
// guild at once. The world runs with four game-database workers and stops in order between
// the steps: what it saved comes back unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "support/RoadWorld.h"
#include "tools/botclient/BotGuild.h"
#include "tools/botclient/BotSocial.h"

namespace {

constexpr const char* kGuild = "Road";
// How long one answer is waited for (ms).
constexpr int kGuildWaitMs = 30000;

// Every stored row of the guild tables, as text in a fixed order (the twin state by digest).
const char* const kGuildRowsSql =
    "SELECT t FROM ("
    "SELECT CONCAT_WS('|', 'G', name, masterName, level, experience, announcement, guildmoney, "
    "activetimed, battle, battleAuc, MD5(pythonData)) AS t FROM Guild "
    "UNION ALL SELECT CONCAT_WS('|', 'M', name, guildName, post, level, vipLevel, Icon, "
    "meritorious, mTotalmeritorious, joinTime, logoutTime, gotReward, gotRewardTime, "
    "MD5(pythonData)) FROM GuildMember "
    "UNION ALL SELECT CONCAT_WS('|', 'E', seq, uuid, guildName, name, eventType, param0, param1, "
    "param2, paramDescription) FROM GuildEvent "
    "UNION ALL SELECT CONCAT_WS('|', 'A', guildName, name, level, applyTime) FROM "
    "GuildApplication) AS rows_ ORDER BY t";

class GuildRoadTest : public RoadWorld {
protected:
    void SetUp() override {
        RoadWorld::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        mDir.write("wh.config", mPeers.config("[GameDatabase]\nDatabase = " + mDatabase.name() +
                                              "\nWorkerNum = 4\n[Game]\nCreateGuildLevel = 1\n"
                                              "CreateGuildMoney = 0\n"));
        // Enough build progress for every reward of the sample table.
        appendScript("systems/maintask.py", "\nInstance.answers['getBuildProgress'] = 1000\n");
    }

    // Bots gld0, gld1, ... logged in to existing or new characters and bound.
    std::unique_ptr<BotPool> playBots(Engine::Int32 count) {
        std::unique_ptr<BotPool> bots = startPool(count, "gld");
        bots->login();
        bots->create();
        EXPECT_TRUE(waitFor([&] {
            const BotStats stats = bots->stats();
            return stats.mLoggedIn == count && stats.mMustCreate == stats.mCreated;
        })) << allOutput();
        for (Engine::Int32 bot = 0; bot < count; ++bot) {
            bots->waitForItems(
                bot, [](const BotItems& seen) { return seen.mBagListings > 0; }, kGuildWaitMs);
        }
        return bots;
    }

    // Sends a guild request and waits for the first message of that id after it.
    std::string ask(BotPool& bots, Engine::Int32 bot, const std::string& request,
                    Engine::UInt8 answerID) {
        const size_t seen = bots.guildMessages(bot).size();
        bots.sendScriptMessage(bot, request);
        return waitForGuild(bots, bot, answerID, seen);
    }
    static std::string waitForGuild(BotPool& bots, Engine::Int32 bot, Engine::UInt8 id,
                                    size_t seen) {
        return bots.waitForGuildMessage(
            bot, seen,
            [id](const std::string& message) {
                return !message.empty() && static_cast<Engine::UInt8>(message[0]) == id;
            },
            kGuildWaitMs);
    }
    // The result of a two-byte answer.
    Engine::Int32 code(BotPool& bots, Engine::Int32 bot, const std::string& request,
                       Engine::UInt8 answerID) {
        return BotGuild::readResult(ask(bots, bot, request, answerID), answerID);
    }
    // The answers of an approval, as "name:result", in arrival order, once count came.
    std::vector<std::string> approvals(BotPool& bots, Engine::Int32 bot, size_t seen,
                                       size_t count) {
        std::vector<std::string> found;
        (void)waitFor(
            [&] {
                found.clear();
                const std::vector<std::string> received = bots.guildMessages(bot);
                for (size_t at = seen; at < received.size(); ++at) {
                    if (static_cast<Engine::UInt8>(received[at][0]) != S2C_ApprovalGuildApplication)
                        continue;
                    const auto reply = recordAt<S2CApprovalGuildApplication>(received[at]);
                    found.push_back(std::string(reply.mName) + ":" + std::to_string(reply.mResult));
                }
                return found.size() >= count;
            },
            kGuildWaitMs);
        return found;
    }
    BotGuild::Info info(BotPool& bots, Engine::Int32 bot) {
        BotGuild::Info read;
        EXPECT_TRUE(BotGuild::readInfo(
            ask(bots, bot, BotGuild::guildInfoMessage(), S2C_GetGuildInfo), read));
        return read;
    }
    // "name:post" of the member list's first page, in listed order.
    std::vector<std::string> members(BotPool& bots, Engine::Int32 bot) {
        std::vector<BotGuild::Member> listed;
        EXPECT_TRUE(BotGuild::readMembers(
            ask(bots, bot, BotGuild::memberListMessage(0), S2C_GetGuildMemberList), listed));
        std::vector<std::string> names;
        for (const BotGuild::Member& member : listed)
            names.push_back(member.mName + ":" + std::to_string(member.mPost));
        return names;
    }
    // A world started and stopped in order without a player: what it loaded it saves again.
    void restartUntouched() {
        ASSERT_NO_FATAL_FAILURE(startWorld());
        stopWorld();
    }
};

TEST_F(GuildRoadTest, AGuildIsRunByBotsAndSurvivesRestarts) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = playBots(5);

    // gld0 founds the guild; the others apply; gld2 and gld4 are approved on line.
    EXPECT_EQ(Err_Ok, code(*bots, 0, BotGuild::createMessage(kGuild, false), S2C_CreateGuild))
        << allOutput();
    for (Engine::Int32 bot = 1; bot <= 4; ++bot)
        EXPECT_EQ(Err_Ok, code(*bots, bot, BotGuild::applyMessage(kGuild), S2C_ApplyJoinGuild))
            << bot;
    std::vector<std::string> applicants;
    ASSERT_TRUE(BotGuild::readApplicants(
        ask(*bots, 0, BotGuild::applicationListMessage(0), S2C_GetGuildApplicationList),
        applicants));
    EXPECT_EQ((std::vector<std::string>{"gld1", "gld2", "gld3", "gld4"}), applicants);
    for (const char* name : {"gld2", "gld4"}) {
        const size_t seen = bots->guildMessages(0).size();
        bots->sendScriptMessage(0, BotGuild::approvalMessage(name, true));
        EXPECT_EQ(std::vector<std::string>{std::string(name) + ":1"}, approvals(*bots, 0, seen, 1));
    }
    BotGuild::Notice joined;
    ASSERT_TRUE(BotGuild::readNotice(waitForGuild(*bots, 2, S2C_GuildNotice, 0), joined));
    EXPECT_EQ(GNT_JoinGuild, joined.mType);
    EXPECT_EQ(Err_Ok, code(*bots, 0, BotGuild::announcementMessage("road announcement"),
                           S2C_ModifyGuildAnnouncement));

    // A free build, then the two rewards, mailed with their entries.
    EXPECT_EQ(Err_Ok, code(*bots, 0, BotGuild::buildMessage(1), S2C_BuildGuild));
    EXPECT_EQ(Err_Ok, code(*bots, 0, BotGuild::rewardMessage(1), S2C_GetGuildReward));
    EXPECT_EQ(Err_Ok, code(*bots, 0, BotGuild::rewardMessage(2), S2C_GetGuildReward));
    EXPECT_EQ(Err_Used, code(*bots, 0, BotGuild::rewardMessage(2), S2C_GetGuildReward));
    const std::vector<std::string> expectedMails = {"1,100;|", "1,200;|2,3,5;"};
    const std::string mailSql =
        "SELECT CONCAT_WS('|', resources, items) FROM Mail WHERE recverName = 'gld0' ORDER BY id";
    EXPECT_TRUE(waitFor([&] { return rows(mailSql) == expectedMails; })) << allOutput();
    EXPECT_EQ(expectedMails, rows(mailSql));
    // The first reward's mail is taken once.
    const std::vector<std::string> ids =
        rows("SELECT id FROM Mail WHERE recverName = 'gld0' AND resources = '1,100;'");
    ASSERT_EQ(1u, ids.size());
    const Engine::UInt32 mailID = static_cast<Engine::UInt32>(std::stoul(ids[0]));
    bots->sendScriptMessage(0, BotSocial::mailListMessage());
    const std::string listed = bots->waitForSocialMessage(
        0, 0,
        [mailID](const std::string& message) {
            const std::vector<Engine::UInt32> mails = BotSocial::readMailIDs(message);
            return std::find(mails.begin(), mails.end(), mailID) != mails.end();
        },
        kGuildWaitMs);
    ASSERT_FALSE(listed.empty()) << allOutput();
    const size_t beforeCollect = bots->socialMessages(0).size();
    bots->sendScriptMessage(0, BotSocial::collectMailMessage(mailID));
    const std::string collected = bots->waitForSocialMessage(
        0, beforeCollect,
        [](const std::string& message) {
            return static_cast<Engine::UInt8>(message[0]) == S2C_GetRewardByMail;
        },
        kGuildWaitMs);
    ASSERT_EQ(6u, collected.size());
    EXPECT_EQ(1, collected[1]);

    // A guild line reaches the members on line and enters the history.
    bots->sendScriptMessage(0, BotSocial::chatMessage(2, "guild hello"));
    const std::string heard = bots->waitForSocialMessage(
        4, 0,
        [](const std::string& message) {
            BotSocial::ChatLine line;
            return BotSocial::readChatLine(message, line) && line.mText == "guild hello";
        },
        kGuildWaitMs);
    BotSocial::ChatLine line;
    ASSERT_TRUE(BotSocial::readChatLine(heard, line));
    EXPECT_EQ("gld0", line.mName);
    EXPECT_EQ(2, line.mChannel);

    const BotGuild::Info before = info(*bots, 0);
    EXPECT_EQ(kGuild, before.mGuildName);
    EXPECT_EQ("road announcement", before.mAnnouncement);
    EXPECT_EQ(3, before.mMemberNum);
    EXPECT_FALSE(before.mEventTypes.empty());
    const std::vector<std::string> membersBefore = members(*bots, 0);
    bots->stop();
    bots.reset();
    stopWorld();

    // The talk is in the stored history. Unchanged by a restart: the rows, and what the
    // master sees.
    EXPECT_EQ(std::vector<std::string>{"gld0|guild hello"},
              rows("SELECT CONCAT_WS('|', name, paramDescription) FROM GuildEvent "
                   "WHERE eventType = 13"));
    const std::vector<std::string> saved = rows(kGuildRowsSql);
    ASSERT_FALSE(saved.empty());
    // gld1 and gld3 are still applying.
    EXPECT_EQ(2, std::count_if(saved.begin(), saved.end(),
                               [](const std::string& row) { return row.rfind("A|", 0) == 0; }));
    restartUntouched();
    EXPECT_EQ(saved, rows(kGuildRowsSql));

    ASSERT_NO_FATAL_FAILURE(startWorld());
    bots = playBots(2);
    const BotGuild::Info after = info(*bots, 0);
    EXPECT_EQ(before.mGuildName, after.mGuildName);
    EXPECT_EQ(before.mMasterName, after.mMasterName);
    EXPECT_EQ(before.mAnnouncement, after.mAnnouncement);
    EXPECT_EQ(before.mLevel, after.mLevel);
    EXPECT_EQ(before.mExperience, after.mExperience);
    EXPECT_EQ(before.mEventTypes, after.mEventTypes);
    EXPECT_EQ(membersBefore, members(*bots, 0));

    // Players who are not on line are loaded for the officer's request: gld2 is dismissed,
    // gld1 (on line) and gld3 (not) are approved together, gld4 becomes master.
    EXPECT_EQ(Err_Ok, code(*bots, 0, BotGuild::dismissMessage("gld2"), S2C_DismissGuildMember))
        << allOutput();
    const size_t seen = bots->guildMessages(0).size();
    bots->sendScriptMessage(0, BotGuild::approvalMessage("", true));
    std::vector<std::string> decided = approvals(*bots, 0, seen, 2);
    std::sort(decided.begin(), decided.end());
    EXPECT_EQ((std::vector<std::string>{"gld1:1", "gld3:1"}), decided) << allOutput();
    EXPECT_EQ(Err_Ok, code(*bots, 0, BotGuild::changeMasterMessage("gld4"), S2C_ChangeGuildMaster));
    const BotGuild::Info handedOver = info(*bots, 0);
    EXPECT_EQ("gld4", handedOver.mMasterName);
    EXPECT_EQ(4, handedOver.mMemberNum);

    // gld1 leaves and founds another guild at once: his row names the new guild.
    EXPECT_EQ(Err_Ok, code(*bots, 1, BotGuild::quitMessage(), S2C_QuitGuild));
    EXPECT_EQ(Err_Ok, code(*bots, 1, BotGuild::createMessage("Elm", false), S2C_CreateGuild));
    bots->stop();
    bots.reset();
    stopWorld();

    const std::string memberSql =
        "SELECT CONCAT_WS('|', name, guildName) FROM GuildMember ORDER BY name";
    const std::vector<std::string> expectedMembers = {"gld0|Road", "gld1|Elm", "gld3|Road",
                                                      "gld4|Road"};
    EXPECT_EQ(expectedMembers, rows(memberSql));
    EXPECT_EQ(std::vector<std::string>{"gld4"},
              rows("SELECT masterName FROM Guild WHERE name = 'Road'"));
    EXPECT_EQ(std::vector<std::string>{""},
              rows("SELECT guildName FROM Player WHERE name = 'gld2'"));
    EXPECT_TRUE(rows("SELECT name FROM GuildApplication").empty());
    const std::vector<std::string> finalRows = rows(kGuildRowsSql);
    restartUntouched();
    EXPECT_EQ(finalRows, rows(kGuildRowsSql));
    EXPECT_EQ(expectedMembers, rows(memberSql));
}

}  // namespace
