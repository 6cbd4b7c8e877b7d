#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "Projects/Worldhost/Worldhost.h"
#include "support/Bytes.h"
#include "support/PlayingWorld.h"
#include "support/ScratchDir.h"
#include "support/Seat.h"

namespace {

std::string chatRequest(Engine::Int32 channel, const std::string& text) {
    return Bytes().i8(C2S_Chat).i8(channel).i16(static_cast<Engine::Int32>(text.size())).raw(text);
}

// A chat line as the client reads it.
struct Line {
    Engine::Int32 mPlayerIndex = 0;
    Engine::Int32 mType = 0;
    Engine::Int32 mChannel = 0;
    std::string mName;
    std::string mText;
};

Line readLine(const std::string& bytes) {
    Line line;
    if (bytes.size() < sizeof(S2CChat)) return line;
    S2CChat header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    line.mPlayerIndex = header.mPlayerIndex;
    line.mType = header.mType;
    line.mChannel = header.mChannel;
    line.mName = std::string(header.mName, strnlen(header.mName, sizeof(header.mName)));
    line.mText = bytes.substr(sizeof(header));
    EXPECT_EQ(static_cast<std::size_t>(header.mMessageLength), line.mText.size());
    return line;
}

// Ann (level 20) is on line through the test's client, with the chat worker running; Bob is
// in memory. The world chat level is 10.
class ChatMessagesTest : public PlayingWorld {
protected:
    void SetUp() override {
        PlayingWorld::SetUp();
        if (HasFatalFailure()) return;
        mAnn = addPlayer("Ann");
        mAnn->setLevel(20);
        mBob = addPlayer("Bob");
        bindClient(mAnn);
        mApp->setWorldChatLevel(10);
        mChat = ChatSystem::getInstance();
        ASSERT_TRUE(mChat->start());
    }
    void TearDown() override {
        if (mChat != nullptr) mChat->stop();
        PlayingWorld::TearDown();
    }

    bool handle(const std::string& message) {
        return mProbe->handle(mSlot, message.data(), static_cast<int>(message.size()));
    }
    // Routes the worker's lines until one reaches the client (bounded wait).
    std::string nextLine(int waitMs = 3000) {
        for (int waited = 0; waited < waitMs; waited += 5) {
            mProbe->processChat();
            std::string message = mEnd->receive(5);
            if (!message.empty()) return message;
        }
        return std::string();
    }
    // Shows that nothing came before: a world line "end" is the next thing the client reads.
    void expectNothingBefore() {
        EXPECT_TRUE(handle(chatRequest(ChatSystem::C_World, "end")));
        EXPECT_EQ("end", readLine(nextLine()).mText);
    }

    ChatSystem* mChat = nullptr;
    Player* mAnn = nullptr;
    Player* mBob = nullptr;
};

TEST_F(ChatMessagesTest, LinesAreCheckedBeforeTheyAreQueued) {
    // Length field and length must agree; a negative field is refused.
    EXPECT_FALSE(handle(Bytes().i8(C2S_Chat).i8(0).i16(5).raw("abc")));
    EXPECT_FALSE(handle(Bytes().i8(C2S_Chat).i8(0).i16(-1)));
    EXPECT_FALSE(handle(Bytes().i8(C2S_Chat).i8(0)));
    // A line too long for one frame.
    EXPECT_FALSE(handle(chatRequest(0, std::string(32700, 'a'))));
    // Empty text (also after a NUL), feedback and an unrouted channel: nothing.
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_World, "")));
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_World, std::string("\0abc", 4))));
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_Feedback, "hello")));
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_Activity, "hello")));
    expectNothingBefore();

    // Quotes become spaces; format characters travel as they are.
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_World, "it's \"%s%n\"")));
    const Line line = readLine(nextLine());
    EXPECT_EQ("it s  %s%n ", line.mText);
    EXPECT_EQ(mAnn->getIndex(), line.mPlayerIndex);
    EXPECT_EQ("Ann", line.mName);
    EXPECT_EQ(ChatSystem::C_World, line.mChannel);

    // Below the world level: world lines are dropped, private lines pass.
    mAnn->setLevel(9);
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_World, "low")));
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_Private, "/Ann to me")));
    Line own = readLine(nextLine());
    EXPECT_EQ(" to me", own.mText);
    EXPECT_EQ(ChatSystem::C_Private, own.mChannel);
    EXPECT_EQ(ChatSystem::PCT_OtherToSelf, own.mType);
    own = readLine(nextLine());
    EXPECT_EQ(ChatSystem::PCT_SelfToOther, own.mType);
    mAnn->setLevel(20);

    // A muted player is silent until the mute ends.
    mAnn->setForbiddenChat(static_cast<Engine::Int32>(std::time(nullptr)) + 3600);
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_World, "muted")));
    mAnn->setForbiddenChat(0);
    expectNothingBefore();
}

TEST_F(ChatMessagesTest, GuildLinesReachOnlineMembersAndEnterTheHistory) {
    GuildSet* guilds = GuildSet::getInstance();
    ASSERT_TRUE(guilds->initData(2));
    // Oak: Ann (on line) and Bob (in memory without a client); Cy is a member never loaded.
    Guild* oak = guilds->getGuild(guilds->addGuild("Oak"));
    ASSERT_NE(nullptr, oak);
    for (const char* name : {"Ann", "Bob", "Cy"}) {
        auto member = std::make_unique<GuildMember>();
        member->setName(name);
        member->setGuildName("Oak");
        ASSERT_TRUE(oak->addMember(member.get()));
        member.release();
    }
    mAnn->setGuildName("Oak");
    mBob->setGuildName("Oak");

    // Below the world level the guild line still goes out, to the speaker's own client too.
    mAnn->setLevel(9);
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_Guild, "to the guild")));
    const Line heard = readLine(nextLine());
    EXPECT_EQ("to the guild", heard.mText);
    EXPECT_EQ(ChatSystem::C_Guild, heard.mChannel);
    EXPECT_EQ(0, heard.mType);
    EXPECT_EQ("Ann", heard.mName);
    EXPECT_EQ(mAnn->getIndex(), heard.mPlayerIndex);
    ASSERT_EQ(1, oak->getAllEventsNum());
    EXPECT_EQ(Guild::ET_MemberTalk, oak->getAllEvents().back().mType);
    EXPECT_STREQ("Ann", oak->getAllEvents().back().mName);
    EXPECT_STREQ("to the guild", oak->getAllEvents().back().mParamDescription);

    // A stale guild name, and then no guild at all, reach nobody and record nothing.
    ASSERT_TRUE(oak->removeMember("Ann"));
    mAnn->setLevel(20);
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_Guild, "stale name")));
    expectNothingBefore();
    mAnn->setGuildName("");
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_Guild, "no guild")));
    expectNothingBefore();
    EXPECT_EQ(1, oak->getAllEventsNum());
    guilds->clearData();
}

TEST_F(ChatMessagesTest, PrivateLinesReachTheReceiverOrAnswerTheOfflineNotice) {
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_World, "/Bob hello")));
    Line notice = readLine(nextLine());
    EXPECT_EQ(-1, notice.mPlayerIndex);
    EXPECT_EQ(ChatSystem::C_Private, notice.mChannel);
    EXPECT_EQ(ChatSystem::PCT_OtherOffline, notice.mType);
    EXPECT_EQ("Bob", notice.mName);
    EXPECT_EQ("", notice.mText);
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_Private, "/Nobody hello")));
    EXPECT_EQ("Nobody", readLine(nextLine()).mName);
    // Malformed private lines vanish.
    for (const char* text : {"/Bob", "/Bob ", "/ hello"})
        EXPECT_TRUE(handle(chatRequest(ChatSystem::C_Private, text)));
    expectNothingBefore();
}

TEST_F(ChatMessagesTest, ServerLinesAreCutAtACharacterAndTheQueueIsBounded) {
    // Two-byte characters beyond one frame: the text is cut between characters.
    std::string text;
    while (text.size() < 40000) text += "\xC3\xA9";
    mApp->sendChat(-1, mAnn->getClientID(), ChatSystem::WCT_System, ChatSystem::C_World, "", text.c_str());
    const Line line = readLine(mEnd->receive());
    EXPECT_EQ(-1, line.mPlayerIndex);
    EXPECT_EQ(ChatSystem::WCT_System, line.mType);
    EXPECT_LE(line.mText.size() + sizeof(S2CChat), 32751u);
    EXPECT_EQ(0u, line.mText.size() % 2);
    EXPECT_GT(line.mText.size(), 32000u);

    // With the worker stopped the queue fills to its bound and no further (the rate and the
    // frame's bound let every line by).
    mChat->setRate(1000000, 1000000, 1000000);
    mChat->stop();
    for (std::size_t i = 0; i < ChatSystem::kMaxQueuedLines + 5; ++i)
        mChat->addMessage(mAnn, ChatSystem::C_World, "x");
    EXPECT_EQ(ChatSystem::kMaxQueuedLines, mChat->queuedLines());
}

TEST_F(ChatMessagesTest, WordTreeReloadsWhileTheWorkerMasks) {
    ScratchDir dir;
    const std::string words = dir.write("chat.txt", "word\nab\nbad\n");
    ASSERT_TRUE(mChat->loadFilterTable(words.c_str()));
    // Fifty lines at one instant of the test's clock: a rate that lets them by.
    mChat->setRate(1000, 1000, 1000);
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_World, "so bad")));
    EXPECT_EQ("so ***", readLine(nextLine()).mText);
    // Reload again and again while lines run through the worker.
    std::atomic<bool> done{false};
    std::thread reloader([&] {
        for (int i = 0; i < 200 && !done; ++i) {
            EXPECT_TRUE(mChat->loadFilterTable(words.c_str()));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(handle(chatRequest(ChatSystem::C_World, "xaby bad")));
        EXPECT_EQ("x**y ***", readLine(nextLine()).mText);
    }
    done = true;
    reloader.join();
}

// The texts of the chat lines an end receives while the frame routes, until one reads last
// (bounded wait); each received line shows Ann as its sender on the world channel.
std::vector<std::string> routeUntil(WorldhostProbe& probe, ClientEnd& end,
                                    const std::string& last) {
    std::vector<std::string> texts;
    for (int waited = 0; waited < 5000 && (texts.empty() || texts.back() != last); waited += 5) {
        probe.processChat();
        const std::string message = end.receive(5);
        if (message.empty()) continue;
        const Line line = readLine(message);
        EXPECT_EQ("Ann", line.mName);
        EXPECT_EQ(ChatSystem::C_World, line.mChannel);
        EXPECT_EQ(ChatSystem::WCT_Normal, line.mType);
        texts.push_back(line.mText);
    }
    return texts;
}

TEST_F(ChatMessagesTest, LinesBeyondTheRateReachTheSenderAloneAndAreCounted) {
    Seat cy;
    ASSERT_NO_FATAL_FAILURE(seatPlayer(cy, "Cy", *mProbe, mPort, kPoolSize));
    // Two lines a second after a burst of three; the test's clock stands still until moved.
    mChat->setRate(2, 3, 20);
    mProbe->processChat();
    for (const char* text : {"b0", "b1", "b2", "b3", "b4"})
        EXPECT_TRUE(handle(chatRequest(ChatSystem::C_World, text)));
    // Half a second refills one line, a second two.
    mClock.mNow += 1000;
    mProbe->processChat();
    for (const char* text : {"s0", "s1", "s2"})
        EXPECT_TRUE(handle(chatRequest(ChatSystem::C_World, text)));
    mClock.mNow += 500;
    mProbe->processChat();
    EXPECT_TRUE(handle(chatRequest(ChatSystem::C_World, "end")));

    // Cy hears the lines within the rate, in order, and nothing beyond it.
    EXPECT_EQ((std::vector<std::string>{"b0", "b1", "b2", "s0", "s1", "end"}),
              routeUntil(*mProbe, *cy.mEnd, "end"));
    EXPECT_EQ(3u, mChat->droppedLines());
    // Ann sees every line she sent: the dropped ones come back to her alone.
    std::vector<std::string> own;
    for (int i = 0; i < 9; ++i) {
        const std::string message = mEnd->receive();
        ASSERT_FALSE(message.empty()) << i;
        own.push_back(readLine(message).mText);
    }
    std::sort(own.begin(), own.end());
    EXPECT_EQ((std::vector<std::string>{"b0", "b1", "b2", "b3", "b4", "end", "s0", "s1", "s2"}),
              own);
}

TEST_F(ChatMessagesTest, EachFrameHandsAndRoutesAtMostItsBoundAndTheRestWaitInOrder) {
    mChat->setRate(1000, 1000, 2);
    mProbe->processChat();
    std::vector<std::string> sent;
    for (int i = 0; i < 7; ++i) {
        sent.push_back("n" + std::to_string(i));
        EXPECT_TRUE(handle(chatRequest(ChatSystem::C_World, sent.back())));
    }
    // Time for the worker to finish whatever it was handed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::string> heard;
    for (int frames = 1; frames <= 200 && heard.size() < sent.size(); ++frames) {
        mProbe->processChat();
        for (std::string message = mEnd->receive(20); !message.empty(); message = mEnd->receive(20))
            heard.push_back(readLine(message).mText);
        // A line may arrive late, never before its frame routed it.
        ASSERT_LE(heard.size(), static_cast<std::size_t>(2 * frames)) << frames;
    }
    EXPECT_EQ(sent, heard);
}

}  // namespace
