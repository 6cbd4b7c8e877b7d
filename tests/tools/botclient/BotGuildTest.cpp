// The bot's guild messages: the lengths it splits a frame by, and the replies it reads.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Protocols.h"
#include "tools/botclient/BotGuild.h"

namespace {

// Takes the record's memory as the bytes of a message, which works only for plain records laid out
// in memory as they travel. The 13 bytes expected below for a bare S2CGuildPage (one id byte and
// three 32-bit numbers) show that no padding slips in.
template <typename T>
std::string bytesOf(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

Engine::Int32 lengthOf(const std::string& bytes) {
    return BotGuild::messageLength(bytes.data(), static_cast<Engine::Int32>(bytes.size()));
}

// Details of "Oak" with an announcement and two events with texts.
std::string details() {
    S2CGetGuildInfo header{};
    header.mProtocol = S2C_GetGuildInfo;
    std::strcpy(header.mGuildName, "Oak");
    std::strcpy(header.mMasterName, "Ann");
    header.mMemberNum = 2;
    header.mAnnouncementLength = 5;
    header.mGuildEventNum = 2;
    header.mSelfPost = 4;
    GuildEventInfo first{};
    first.mType = 1;
    first.mDescriptionLength = 3;
    GuildEventInfo second{};
    second.mType = 7;
    // A length of 0 means no text follows, so the message ends with this record.
    second.mDescriptionLength = 0;
    return bytesOf(header) + "hello" + bytesOf(first) + "Oak" + bytesOf(second);
}

TEST(BotGuild, EveryReplyIsSplitAtItsOwnLength) {
    S2CGuildPage members{S2C_GetGuildMemberList, 0, 2, 2};
    GuildMemberInfo member{};
    std::strcpy(member.mPlayerName, "Bo");
    member.mPost = 1;
    S2CGetGuildConstructInfo construct{};
    construct.mProtocol = S2C_GetGuildConstructInfo;
    // A 1 here announces one stBuildGuildInfo behind the header. The test fills it with filler, as
    // only its size matters to the split.
    construct.mBuildPlayerInfo = 1;
    S2CGuildActivityText text{S2C_DoGuildActivityAction, 4, 2};
    const std::vector<std::string> replies = {
        details(),
        bytesOf(members) + bytesOf(member) + bytesOf(member),
        bytesOf(construct) + std::string(sizeof(stBuildGuildInfo), 'x'),
        bytesOf(text) + "{}",
        bytesOf(S2CGuildResult{S2C_QuitGuild, 1}),
        bytesOf(S2CApprovalGuildApplication{S2C_ApprovalGuildApplication, 1, 1, {}}),
        bytesOf(S2CGuildNotice{S2C_GuildNotice, GNT_JoinGuild, {}, {}}),
        bytesOf(S2CFindSingleGuild{S2C_FindSingleGuild, {}, {}, 1, 0, 1, 20}),
    };
    std::string frame;
    for (const std::string& reply : replies) frame += reply;
    size_t at = 0;
    // Each call sees everything from the reply's start to the frame's end, so the length has to
    // come from the reply's own fields. The position moves by the known size, not the returned
    // one, so one wrong length does not upset the checks after it.
    for (const std::string& reply : replies) {
        const Engine::Int32 length = BotGuild::messageLength(
            frame.data() + at, static_cast<Engine::Int32>(frame.size() - at));
        EXPECT_EQ(static_cast<Engine::Int32>(reply.size()), length)
            << static_cast<int>(static_cast<Engine::UInt8>(reply[0]));
        at += reply.size();
    }

    // Other ids are not guild messages; a reply cut short or announcing a negative count
    // takes what is left.
    EXPECT_EQ(0, lengthOf(std::string(1, static_cast<char>(S2C_Chat)) + "abc"));
    // The message ends with the second event's record, so the cut leaves the header and the
    // announcement whole and shortens the end.
    const std::string cut = details().substr(0, details().size() - 4);
    EXPECT_EQ(static_cast<Engine::Int32>(cut.size()), lengthOf(cut));
    S2CGuildPage negative{S2C_GetGuildApplicationList, 0, 0, -3};
    EXPECT_EQ(13, lengthOf(bytesOf(negative)));
}

TEST(BotGuild, RepliesAreReadWhole) {
    BotGuild::Info info;
    ASSERT_TRUE(BotGuild::readInfo(details(), info));
    EXPECT_EQ("Oak", info.mGuildName);
    EXPECT_EQ("Ann", info.mMasterName);
    EXPECT_EQ("hello", info.mAnnouncement);
    EXPECT_EQ((std::vector<Engine::Int32>{1, 7}), info.mEventTypes);
    // The announced lengths must use up the message exactly; one byte left over fails the read.
    EXPECT_FALSE(BotGuild::readInfo(details() + "x", info));

    S2CGuildPage page{S2C_GetGuildApplicationList, 0, 1, 1};
    GuildApplicationInfo applicant{};
    std::strcpy(applicant.mName, "Cy");
    std::vector<std::string> names;
    ASSERT_TRUE(BotGuild::readApplicants(bytesOf(page) + bytesOf(applicant), names));
    EXPECT_EQ((std::vector<std::string>{"Cy"}), names);
    // The page announces one applicant, but no record follows it.
    EXPECT_FALSE(BotGuild::readApplicants(bytesOf(page), names));

    EXPECT_EQ(-1,
              BotGuild::readResult(bytesOf(S2CGuildResult{S2C_BuildGuild, -1}), S2C_BuildGuild));
    // A reply with another id gives -100, which keeps it apart from the server's own -1, passed
    // through unchanged above.
    EXPECT_EQ(-100,
              BotGuild::readResult(bytesOf(S2CGuildResult{S2C_BuildGuild, 1}), S2C_QuitGuild));
    // The explicit length keeps the zero bytes, at which a plain literal would end. The 2 goes out
    // as four bytes, lowest first.
    EXPECT_EQ(std::string("\x5f\x02\x00\x00\x00", 5), BotGuild::rewardMessage(2));
    // Even an empty name gives 66 bytes, so names travel at a fixed width.
    EXPECT_EQ(66u, BotGuild::approvalMessage("", true).size());
    EXPECT_EQ(130u, BotGuild::replyInviteMessage(true, "a", "b").size());
}

}  // namespace
