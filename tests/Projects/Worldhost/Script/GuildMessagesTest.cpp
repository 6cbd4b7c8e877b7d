// The guild client messages through a real listener with the sample scripts: the rules'
// codes in their check order, the reply layouts, the notices and the mended checks. The game
// database object never starts: rows are not written, the guild history is kept.

#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConfigFile.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildManager.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "support/PlayingWorld.h"
#include "support/ScratchDir.h"

namespace bp = boost::python;

namespace {

// A fixed time, so that expected times and ages can be written as exact numbers.
constexpr Engine::Int32 kNow = 1700000000;

// A longer text is cut to 64 bytes. One of 64 bytes or more fills the field and leaves no
// terminating zero.
std::string name64(const std::string& text) {
    std::string field = text.substr(0, 64);
    field.resize(64, '\0');
    return field;
}

// The four bytes go out in the byte order of the host. The parameter is a copy, so taking its
// address is fine for constants too.
std::string i32(Engine::Int32 value) { return std::string(reinterpret_cast<char*>(&value), 4); }

// The message may be longer than the record, because list entries follow a header. A shorter one
// fails the check, and only the bytes present are copied over the zeroed record.
template <typename Record>
Record readAs(const std::string& message) {
    Record record{};
    EXPECT_GE(message.size(), sizeof(Record));
    std::memcpy(&record, message.data(), std::min(message.size(), sizeof(Record)));
    return record;
}

// Alice (level 30, 2,000,000 money, 500 gold money) plays on the client; Bob, Cid and Dan
// (level 30) are in memory without a client. The guild tables: levels 1..3 with member
// limits 3, 20 and 30; a free build of 100 experience once a day, a paid build of 300 for
// 50 gold money three times a day; rewards 1 ("1,100;") and 2 ("1,200;2,3,5;").
class GuildMessagesTest : public PlayingWorld {
protected:
    void SetUp() override {
        PlayingWorld::SetUp();
        if (HasFatalFailure()) return;
        // The guild rules follow the world's calendar clock.
        mApp->setWallClock([this] { return mNow; });
        Engine::ConfigFile cfg;
        // Three guilds is the whole pool, so a test can fill it with three makeGuild calls.
        ASSERT_TRUE(cfg.load(mDir.write("wh.config", "[Game]\nMaxGuild = 3\n").c_str()));
        mProbe->applyConfig(cfg);
        ASSERT_TRUE(guilds().initData(3));
        ASSERT_TRUE(Guild::loadLevelInfo(
            mDir.write("guildlevel.txt", "L\tE\tM\n1\t100\t3\n2\t200\t20\n3\t300\t30\n").c_str()));
        ASSERT_TRUE(Guild::loadBuildGuildLimit(
            mDir.write("buildguild.txt", "T\tN\tE\tC\n1\t1\t100\n2\t3\t300\t50\n").c_str()));
        // loadConfig is given only the directory, so the reward file has to be on disk before the
        // call.
        mDir.write("buildguildreward.txt",
                   "I\tP\tC\tR\n1\t0\t10\t1,100;\n2\t0\t20\t1,200;2,3,5;\n");
        ASSERT_TRUE(manager().loadConfig((mDir.path() + "/").c_str()));
        // The manager is a singleton that outlives a test. Setting the limits here each time also
        // undoes changes such as the lowered application limit in the applying test.
        manager().setMoneyLimitation(1000000);
        manager().setGoldMoneyLimitation(288);
        manager().setLevelLimitation(20);
        manager().setApplicationMaxNum(3);
        manager().setGuildApplicationMaxNum(100);
        mAlice = makePlayer("Alice");
        mAlice->setMoney(2000000);
        mAlice->setGoldMoney(500);
        mBob = makePlayer("Bob");
        mCid = makePlayer("Cid");
        mDan = makePlayer("Dan");
        bindClient(mAlice);
        // The recorder notes the script calls in calls and returns what a test puts into answers,
        // so a test can both steer a script result and count its calls.
        run("import maintask\nrecorder = maintask.Instance\n");
    }
    Player* makePlayer(const char* name) {
        Player* player = addPlayer(name);
        if (player == nullptr) return nullptr;
        // Level 30 is above the required 20, so the level rule passes unless a test lowers it.
        player->setLevel(30);
        // Recently seen: nobody is deposed as an absent master.
        player->setLogoutTime(kNow);
        return player;
    }

    static GuildSet& guilds() { return *GuildSet::getInstance(); }
    static GuildManager& manager() { return *GuildManager::getInstance(); }

    void send(const std::string& message) { mProbe->dispatchPlaying(mSlot, message); }
    // The next message of that id (others, such as attribute notices, are passed over).
    std::string next(Engine::Int32 id) {
        // Messages passed over are lost. When one request produces two messages, a test must read
        // them in the order they arrive: asking for the second first would throw the first away.
        // The search ends after 16 messages or the first wait without one.
        for (int i = 0; i < 16; ++i) {
            const std::string message = mEnd->receive(3000);
            if (message.empty()) return message;
            if (static_cast<Engine::UInt8>(message[0]) == id) return message;
        }
        return std::string();
    }
    // The result byte of a two-byte reply.
    Engine::Int32 code(Engine::Int32 id) {
        // The result is read as signed so that negative codes compare equal, and -100 marks a
        // reply of the wrong size.
        const std::string message = next(id);
        EXPECT_EQ(2u, message.size()) << "reply " << id;
        return message.size() == 2 ? static_cast<Engine::Int8>(message[1]) : -100;
    }
    // No message of any kind within a short wait.
    bool quiet() { return mEnd->receive(200).empty(); }

    // The request is 66 bytes: id, 64-byte name and one byte that is 1 to pay with gold money and
    // 0 to pay with money.
    std::string create(const std::string& name, bool gold = false) {
        return std::string(1, static_cast<char>(C2S_CreateGuild)) + name64(name) +
               std::string(1, gold ? 1 : 0);
    }
    std::string named(Engine::Int32 id, const std::string& name) {
        return std::string(1, static_cast<char>(id)) + name64(name);
    }
    // Id and one 32-bit number, five bytes in all, used for list positions, build types and reward
    // ids.
    std::string number(Engine::Int32 id, Engine::Int32 value) {
        return std::string(1, static_cast<char>(id)) + i32(value);
    }

    // A guild made by the rules with the master and the members given.
    Guild* makeGuild(const char* name, Player* master, std::vector<Player*> members = {}) {
        // The master is lent exactly the price of 1,000,000 and gets his former money back
        // afterwards, so a test sees his funds untouched by the setup.
        const Engine::Int32 money = master->getMoney();
        master->setMoney(1000000);
        EXPECT_EQ(Err_Ok, manager().createGuild(master, name, false));
        master->setMoney(money);
        Guild* guild = guilds().getGuildByName(name);
        for (Player* member : members) {
            // Each member goes through applying and approval, so the usual limits hold: a new
            // guild admits three in all, the master included.
            EXPECT_EQ(Err_Ok, manager().applyJoinGuild(member, name));
            EXPECT_EQ(Err_Ok, manager().approvalGuildApplication(master, member, true));
        }
        return guild;
    }

    // The world's calendar clock reads this on each call, so assigning it moves the time for every
    // guild rule.
    std::time_t mNow = kNow;
    ScratchDir mDir;
    GameDB mDB;
    Player* mAlice = nullptr;
    Player* mBob = nullptr;
    Player* mCid = nullptr;
    Player* mDan = nullptr;
};

TEST_F(GuildMessagesTest, CreatingChecksInOrderAndChargesOnlyASetUpGuild) {
    // A pending application is withdrawn once the name passed, whatever the price says.
    Guild* other = makeGuild("Other", mBob);
    // The application is there only to be withdrawn. 287 gold money is one short of the price of
    // 288.
    ASSERT_EQ(Err_Ok, manager().applyJoinGuild(mAlice, "Other"));
    mAlice->setGoldMoney(287);
    send(create("Gold", true));
    EXPECT_EQ(Err_NotEnoughGoldMoney, code(S2C_CreateGuild));
    EXPECT_EQ(287, mAlice->getGoldMoney());
    EXPECT_EQ(2000000, mAlice->getMoney());
    // The creation failed and nothing was charged, yet the application to Other is gone, because
    // it is withdrawn before the price is looked at.
    EXPECT_EQ(0, other->getApplicationsNum());

    struct Case {
        const char* what;
        std::string name;
        Engine::Int32 code;
    };
    // 24 bytes are refused here and 23 are accepted further down, which fixes the longest name.
    // Alice can pay the price in money in these cases, so the name alone decides.
    const Case cases[] = {
        {"24 bytes", std::string(24, 'n'), Err_Invalid},
        {"not UTF-8", "Bad\xff", Err_Invalid},
        {"control byte", "Bad\x01", Err_Invalid},
        {"taken", "Other", Err_Repetition},
    };
    for (const Case& c : cases) {
        send(create(c.name));
        EXPECT_EQ(c.code, code(S2C_CreateGuild)) << c.what;
    }
    // One below the price of 1,000,000.
    mAlice->setMoney(999999);
    send(create("Poor"));
    EXPECT_EQ(Err_NotEnoughMoney, code(S2C_CreateGuild));

    mAlice->setMoney(2000000);
    // Leaves only the records of the creation that follows.
    mLogs.clear();
    const std::string name23(23, 'g');
    send(create(name23));
    // The join notice arrives before the result, so it has to be read first.
    const S2CGuildNotice notice = readAs<S2CGuildNotice>(next(S2C_GuildNotice));
    EXPECT_EQ(GNT_JoinGuild, +notice.mGuildNoticeType);
    EXPECT_STREQ("Alice", notice.mName);
    // The plus turns the array field into a pointer, which then compares as text with the string.
    // For a join the target is the guild name.
    EXPECT_EQ(name23, +notice.mTargetName);
    EXPECT_EQ(Err_Ok, code(S2C_CreateGuild));
    EXPECT_EQ(1000000, mAlice->getMoney());
    EXPECT_EQ(name23, mAlice->getGuildName());
    Guild* guild = guilds().getGuildByName(name23.c_str());
    ASSERT_NE(nullptr, guild);
    EXPECT_STREQ("Alice", guild->getMasterName());
    EXPECT_EQ(GuildMember::MP_Master, guild->getMember("Alice")->getPost());
    // Creating a guild writes two events, the creation and then the joining of its master.
    ASSERT_EQ(2, guild->getAllEventsNum());
    EXPECT_EQ(Guild::ET_CreateGuild, guild->getAllEvents().front().mType);
    EXPECT_EQ(Guild::ET_JoinGuild, guild->getAllEvents().back().mType);
    std::vector<Engine::Int32> types;
    for (const DbLogRecord& log : mLogs) types.push_back(log.mType);
    EXPECT_EQ((std::vector<Engine::Int32>{17, 43}), types);

    // Alice has a guild now, so even a free name is refused.
    send(create("Again"));
    EXPECT_EQ(Err_HaveThis, code(S2C_CreateGuild));
    // A full pool answers 5 before anything else is looked at.
    makeGuild("Third", mCid);
    // Other, the 23-letter guild and Third fill the pool. The name is too long and Alice has a
    // guild already, so Err_Invalid or Err_HaveThis would show that another check ran first.
    send(create(std::string(30, 'x')));
    EXPECT_EQ(Err_Max, code(S2C_CreateGuild));
}

TEST_F(GuildMessagesTest, ApplyingCountsTheLimitsAndTheListsShowTheApplicant) {
    makeGuild("A", mBob);
    makeGuild("B", mCid);
    makeGuild("C", mDan);
    // One level below the required 20.
    mAlice->setLevel(19);
    send(named(C2S_ApplyJoinGuild, "A"));
    EXPECT_EQ(Err_LevelLimitation, code(S2C_ApplyJoinGuild));
    mAlice->setLevel(30);
    // A true answer from the script to getJoinGuildCD stops the application with Err_Invalid. The
    // answers are cleared afterwards so that the next requests get past it.
    run("recorder.answers['getJoinGuildCD'] = True");
    send(named(C2S_ApplyJoinGuild, "A"));
    EXPECT_EQ(Err_Invalid, code(S2C_ApplyJoinGuild));
    run("recorder.answers.clear()");
    send(named(C2S_ApplyJoinGuild, "Nowhere"));
    EXPECT_EQ(Err_Unknown, code(S2C_ApplyJoinGuild));
    for (const char* name : {"A", "B"}) {
        send(named(C2S_ApplyJoinGuild, name));
        EXPECT_EQ(Err_Ok, code(S2C_ApplyJoinGuild)) << name;
    }
    send(named(C2S_ApplyJoinGuild, "A"));
    EXPECT_EQ(Err_Repetition, code(S2C_ApplyJoinGuild));
    // Alice has applied to A and B. With the limit lowered to 2, a third guild is refused with the
    // same code as a repeated application.
    manager().setApplicationMaxNum(2);
    send(named(C2S_ApplyJoinGuild, "C"));
    EXPECT_EQ(Err_Repetition, code(S2C_ApplyJoinGuild));

    // The guild list from -5 answers from the first place, with the applied flag.
    guilds().recalRank();
    // The ranks have just been recalculated, so the entries below carry 1, 2 and 3 in list order.
    // The start of -5 is answered as 0.
    send(number(C2S_GetGuildList, -5));
    const std::string list = next(S2C_GetGuildList);
    // A header of 23 bytes and three entries of 145 bytes make 458.
    ASSERT_EQ(23u + 3 * 145u, list.size());
    const S2CGetGuildList header = readAs<S2CGetGuildList>(list);
    EXPECT_EQ(1000000, +header.mCreateMoney);
    EXPECT_EQ(288, +header.mCreateGoldMoney);
    EXPECT_EQ(20, +header.mCreateLevelLimitation);
    EXPECT_EQ(0, +header.mBeginIndex);
    EXPECT_EQ(3, +header.mMaxNum);
    EXPECT_EQ(3, +header.mNum);
    Engine::Int32 applied = 0;
    for (int i = 0; i < 3; ++i) {
        // The second entry starts at 23 + 145 = 168. substr gives each entry its own string, and
        // readAs copies from that.
        const GuildBriefInfo entry = readAs<GuildBriefInfo>(list.substr(23 + 145 * i));
        EXPECT_EQ(i + 1, +entry.mRank);
        EXPECT_EQ(1, +entry.mMemberNum);
        EXPECT_EQ(3, +entry.mMemberMaxNum);
        applied += entry.mApplied;
    }
    // The flag is set for A and B, where Alice has applied, and not for C.
    EXPECT_EQ(2, applied);
    // Starting past the end gives the bare header: the total is still 3, the number of entries 0.
    send(number(C2S_GetGuildList, 7));
    const std::string past = next(S2C_GetGuildList);
    ASSERT_EQ(23u, past.size());
    EXPECT_EQ(3, +readAs<S2CGetGuildList>(past).mMaxNum);
    EXPECT_EQ(0, +readAs<S2CGetGuildList>(past).mNum);

    // Withdrawing from A leaves B.
    send(named(C2S_CancelApplyJoinGuild, "A"));
    EXPECT_EQ(Err_Ok, code(S2C_CancelApplyJoinGuild));
    // An application is kept twice, by player in the manager and in the guild itself, and
    // withdrawing must clear both.
    EXPECT_EQ((std::vector<std::string>{"B"}), manager().getGuildApplications("Alice"));
    EXPECT_EQ(0, guilds().getGuildByName("A")->getApplicationsNum());
}

TEST_F(GuildMessagesTest, OfficersApproveRefuseAndTheRefusalMailGoesOnlyForADecision) {
    Guild* guild = makeGuild("Oak", mAlice, {mBob});
    ASSERT_EQ(Err_Ok, manager().applyJoinGuild(mCid, "Oak"));
    // Oak has two members and a limit of three, yet both applications are taken; the limit counts
    // only on approval.
    ASSERT_EQ(Err_Ok, manager().applyJoinGuild(mDan, "Oak"));

    // The application list for a member.
    send(number(C2S_GetGuildApplicationList, 0));
    const std::string apps = next(S2C_GetGuildApplicationList);
    // The page header takes 13 bytes and each application 70, with the earlier applicant first.
    ASSERT_EQ(13u + 2 * 70u, apps.size());
    EXPECT_EQ(2, +readAs<S2CGuildPage>(apps).mMaxNum);
    const GuildApplicationInfo first = readAs<GuildApplicationInfo>(apps.substr(13));
    EXPECT_STREQ("Cid", first.mName);
    EXPECT_EQ(30, +first.mLevel);
    EXPECT_EQ(kNow, +first.mApplyTime);

    // A refusal that succeeds: result 1, agree 0, no mail asked for.
    run("recorder.clear()");
    // The layout is id, 64-byte name and the agree byte, here 0 to refuse. The recorder was
    // cleared so that the count below covers this request alone.
    std::string request = std::string(1, static_cast<char>(C2S_ApprovalGuildApplication)) +
                          name64("Cid") + std::string(1, 0);
    send(request);
    S2CApprovalGuildApplication reply =
        readAs<S2CApprovalGuildApplication>(next(S2C_ApprovalGuildApplication));
    EXPECT_EQ(Err_Ok, +reply.mResult);
    EXPECT_EQ(0, +reply.mAgree);
    EXPECT_STREQ("Cid", reply.mName);
    EXPECT_EQ(0, bp::extract<int>(eval(
                     "len([c for c in recorder.calls if c[0] == 'getGuildRefuseMailDesc'])"))());

    // A name that has not applied is answered 12 at once, without a mail or a load.
    request = std::string(1, static_cast<char>(C2S_ApprovalGuildApplication)) + name64("Nobody") +
              std::string(1, 1);
    send(request);
    reply = readAs<S2CApprovalGuildApplication>(next(S2C_ApprovalGuildApplication));
    EXPECT_EQ(Err_NotExist, +reply.mResult);

    // The guild is full (limit 3): approving Dan fails with 5 and mails the refusal.
    ASSERT_EQ(Err_Ok, manager().applyJoinGuild(mCid, "Oak"));
    // The earlier refusal does not stop Cid from applying again. His approval takes the third and
    // last place.
    ASSERT_EQ(Err_Ok, manager().approvalGuildApplication(mAlice, mCid, true));
    EXPECT_EQ(3, guild->getAllMembersNum());
    request = std::string(1, static_cast<char>(C2S_ApprovalGuildApplication)) + name64("") +
              std::string(1, 1);
    send(request);
    reply = readAs<S2CApprovalGuildApplication>(next(S2C_ApprovalGuildApplication));
    // The request carried an empty name, and the reply names Dan, the one applicant left. The
    // agree byte still repeats the wish to approve although the approval failed.
    EXPECT_EQ(Err_Max, +reply.mResult);
    EXPECT_EQ(1, +reply.mAgree);
    EXPECT_STREQ("Dan", reply.mName);
    EXPECT_EQ(1, bp::extract<int>(eval(
                     "len([c for c in recorder.calls if c[0] == 'getGuildRefuseMailDesc'])"))());

    // A member without the right gets 22 before anything else is looked at.
    guild->getMember("Bob")->setPost(GuildMember::MP_Normal);
    // The guild is still full, so getting Err_PermissionLimitation and not Err_Max shows that the
    // right is checked before the room.
    EXPECT_EQ(Err_PermissionLimitation, manager().approvalGuildApplication(mBob, mDan, true));
}

TEST_F(GuildMessagesTest, InvitationsNeedAnOfficerAndArePendingUntilAnswered) {
    // Anyone naming a guild in an answer does not get in.
    makeGuild("Oak", mBob);
    // The answer holds id, an accepting byte of 1, the name of the inviter and the guild name. It
    // is kept and sent again at several points below, each time with a different invitation state.
    std::string reply = std::string(1, static_cast<char>(C2S_ReplyInviteJoinGuild)) +
                        std::string(1, 1) + name64("Bob") + name64("Oak");
    send(reply);
    EXPECT_EQ(Err_Unknown, code(S2C_ReplyInviteJoinGuild));
    EXPECT_STREQ("", mAlice->getGuildName());

    // An inviter without a guild: 12.
    send(named(C2S_InviteJoinGuild, "Cid"));
    EXPECT_EQ(Err_NotExist, code(S2C_InviteJoinGuild));

    // Bob invites Alice (Bob is the master): the invitation is pending for Oak only.
    ASSERT_EQ(Err_Ok, manager().inviteJoinGuild(mBob, mAlice));
    // Agrees to Elm while the invitation is for Oak. Elm is created before sending, so the refusal
    // cannot come from a guild that does not exist.
    const std::string wrong = std::string(1, static_cast<char>(C2S_ReplyInviteJoinGuild)) +
                              std::string(1, 1) + name64("Bob") + name64("Elm");
    makeGuild("Elm", mCid);
    send(wrong);
    EXPECT_EQ(Err_Unknown, code(S2C_ReplyInviteJoinGuild));
    // The wrong answer consumed it.
    send(reply);
    EXPECT_EQ(Err_Unknown, code(S2C_ReplyInviteJoinGuild));

    ASSERT_EQ(Err_Ok, manager().inviteJoinGuild(mBob, mAlice));
    // Three hours and one second later the invitation has lapsed.
    mNow += 10801;
    send(reply);
    EXPECT_EQ(Err_Unknown, code(S2C_ReplyInviteJoinGuild));

    ASSERT_EQ(Err_Ok, manager().inviteJoinGuild(mBob, mAlice));
    // A fresh invitation after the lapsed one works as usual.
    send(reply);
    EXPECT_EQ(Err_Ok, code(S2C_ReplyInviteJoinGuild));
    // Here the result comes before the notice, the other way round from creating a guild.
    const S2CGuildNotice notice = readAs<S2CGuildNotice>(next(S2C_GuildNotice));
    EXPECT_EQ(GNT_JoinGuild, +notice.mGuildNoticeType);
    EXPECT_STREQ("Oak", mAlice->getGuildName());

    // A normal member cannot invite.
    guilds().getGuildByName("Oak")->getMember("Alice")->setPost(GuildMember::MP_Normal);
    // Alice was just set to a normal post, so the refusal rests on her post and not on Dan.
    send(named(C2S_InviteJoinGuild, "Dan"));
    EXPECT_EQ(Err_PermissionLimitation, code(S2C_InviteJoinGuild));
}

TEST_F(GuildMessagesTest, LeavingDismissingAndHandingOver) {
    Guild* guild = makeGuild("Oak", mAlice, {mBob, mCid});
    // The master of a guild with members cannot leave.
    send(std::string(1, static_cast<char>(C2S_QuitGuild)));
    EXPECT_EQ(Err_Cannot, code(S2C_QuitGuild));

    struct Case {
        const char* what;
        const char* target;
        Engine::Int32 code;
    };
    // Neither case changes the guild, so all three members are still there for the steps that
    // follow.
    const Case cases[] = {
        {"himself", "Alice", Err_Cannot},
        {"no member", "Dan", Err_NotExist},
    };
    for (const Case& c : cases) {
        send(named(C2S_DismissGuildMember, c.target));
        EXPECT_EQ(c.code, code(S2C_DismissGuildMember)) << c.what;
    }
    // Handing over to oneself gives Err_Invalid, whereas dismissing oneself gives Err_Cannot.
    send(named(C2S_ChangeGuildMaster, "Alice"));
    EXPECT_EQ(Err_Invalid, code(S2C_ChangeGuildMaster));

    send(named(C2S_DismissGuildMember, "Cid"));
    EXPECT_EQ(Err_Ok, code(S2C_DismissGuildMember));
    const S2CGuildNotice notice = readAs<S2CGuildNotice>(next(S2C_GuildNotice));
    EXPECT_EQ(GNT_DismissGuildMember, +notice.mGuildNoticeType);
    // For a dismissal the name is the member sent away and the target is the one who did it.
    EXPECT_STREQ("Cid", notice.mName);
    EXPECT_STREQ("Alice", notice.mTargetName);
    EXPECT_EQ(nullptr, guild->getMember("Cid"));
    // Both sides must be cleared, the guild's member record and the guild name held by the player.
    EXPECT_STREQ("", mCid->getGuildName());
    EXPECT_EQ(Guild::ET_DismissFromGuild, guild->getAllEvents().back().mType);
    EXPECT_STREQ("Cid", guild->getAllEvents().back().mParamDescription);

    send(named(C2S_ChangeGuildMaster, "Bob"));
    EXPECT_EQ(Err_Ok, code(S2C_ChangeGuildMaster));
    EXPECT_STREQ("Bob", guild->getMasterName());
    EXPECT_EQ(GuildMember::MP_Master, guild->getMember("Bob")->getPost());
    // There must be one master afterwards, so the old one has to lose the post in the same step.
    EXPECT_NE(GuildMember::MP_Master, guild->getMember("Alice")->getPost());

    // A deputy cannot hand over.
    send(named(C2S_ChangeGuildMaster, "Bob"));
    EXPECT_EQ(Err_PermissionLimitation, code(S2C_ChangeGuildMaster));

    // Alice leaves; Bob, the last member, dissolves the guild.
    send(std::string(1, static_cast<char>(C2S_QuitGuild)));
    EXPECT_EQ(Err_Ok, code(S2C_QuitGuild));
    // Alice's leaving is not to be counted, only that of the last member.
    mLogs.clear();
    // Bob has no client, so his leaving goes through the manager directly.
    EXPECT_EQ(Err_Ok, manager().quitGuild(mBob));
    EXPECT_EQ(nullptr, guilds().getGuildByName("Oak"));
    std::vector<Engine::Int32> types;
    for (const DbLogRecord& log : mLogs) types.push_back(log.mType);
    // Leaving alone gives two records, 46 and then 60. The automatic dissolving at the day change
    // writes type 60 as well.
    EXPECT_EQ((std::vector<Engine::Int32>{46, 60}), types);
}

TEST_F(GuildMessagesTest, BuildsAndRewardsMailTheirEntries) {
    makeGuild("Oak", mAlice);
    // The script reports one build done, which uses up the single free build of the day.
    run("recorder.answers['getBuildTimes'] = 1");
    send(number(C2S_BuildGuild, 1));
    EXPECT_EQ(Err_NotEnoughCount, code(S2C_BuildGuild));
    run("recorder.answers.clear()");
    // One short of the 50 that the paid build costs.
    mAlice->setGoldMoney(49);
    send(number(C2S_BuildGuild, 2));
    EXPECT_EQ(Err_NotEnoughGoldMoney, code(S2C_BuildGuild));
    // The table has rows for types 1 and 2 only.
    send(number(C2S_BuildGuild, 3));
    EXPECT_EQ(Err_Unknown, code(S2C_BuildGuild));

    send(number(C2S_BuildGuild, 1));
    // The construction info is sent before the result of the build, so it is read first.
    const std::string info = next(S2C_GetGuildConstructInfo);
    ASSERT_EQ(45u + 72u, info.size());
    const S2CGetGuildConstructInfo header = readAs<S2CGetGuildConstructInfo>(info);
    // The build gives 100 experience, exactly what level 1 needs, so the guild reaches level 2
    // with 0 left over and 200 to go.
    EXPECT_EQ(2, +header.mLevel);
    EXPECT_EQ(0, +header.mExperience);
    EXPECT_EQ(200, +header.mMaxExperience);
    // The next three values come from the build table: one free build, three paid ones and a price
    // of 50.
    EXPECT_EQ(1, +header.mFreeBuildTime);
    EXPECT_EQ(3, +header.mGoldBuildTime);
    EXPECT_EQ(50, +header.mGoldConsume);
    EXPECT_EQ(1, +header.mBuildPlayerInfo);
    // The build records follow the 45-byte header, here one of 72 bytes.
    const stBuildGuildInfo record = readAs<stBuildGuildInfo>(info.substr(45));
    EXPECT_STREQ("Alice", record.mplayerName);
    EXPECT_EQ(100, +record.mgetExp);
    EXPECT_EQ(kNow, +record.mTime);
    EXPECT_EQ(Err_Ok, code(S2C_BuildGuild));

    // Rewards: 2 mails "1,200;" and "2,3,5;"; taking it twice answers 13; 3 has no row.
    send(number(C2S_GetGuildReward, 2));
    EXPECT_EQ(Err_Ok, code(S2C_GetGuildReward));
    send(number(C2S_GetGuildReward, 2));
    EXPECT_EQ(Err_Used, code(S2C_GetGuildReward));
    send(number(C2S_GetGuildReward, 3));
    EXPECT_EQ(Err_Unknown, code(S2C_GetGuildReward));
    send(number(C2S_GetGuildReward, 4));
    EXPECT_EQ(Err_Used, code(S2C_GetGuildReward));
    GuildMember* member = guilds().getGuildByName("Oak")->getMember("Alice");
    EXPECT_EQ(4, member->getGotReward());
    // The total equals the 100 of the build plus the 20 in the row of reward 2.
    EXPECT_EQ(120, member->getTotalMeritorious());
    const GuildManager::stBuildGuildReward* row = manager().getBuildGuildReward(2);
    ASSERT_NE(nullptr, row);
    // Semicolons part the entries and commas stay inside them, so "1,200;2,3,5;" gives two
    // entries. The closing semicolon adds no empty third one.
    EXPECT_EQ((std::vector<std::string>{"1,200", "2,3,5"}), row->mvecRewardInfo);
}

TEST_F(GuildMessagesTest, DetailsAndSearchHaveTheirLayouts) {
    // No guild: zero records.
    send(std::string(1, static_cast<char>(C2S_GetGuildInfo)));
    // Without a guild the reply keeps its full size of 163 bytes, and everything after the id is
    // zero. The search for an unknown name does the same with 145 bytes.
    std::string info = next(S2C_GetGuildInfo);
    ASSERT_EQ(163u, info.size());
    EXPECT_EQ(std::string(162, '\0'), info.substr(1));
    send(named(C2S_FindSingleGuild, "Nope"));
    std::string found = next(S2C_FindSingleGuild);
    ASSERT_EQ(145u, found.size());
    EXPECT_EQ(std::string(144, '\0'), found.substr(1));

    Guild* guild = makeGuild("Oak", mAlice, {mBob});
    guild->setAnnouncement("hello");
    guilds().recalRank();
    send(std::string(1, static_cast<char>(C2S_GetGuildInfo)));
    info = next(S2C_GetGuildInfo);
    const S2CGetGuildInfo header = readAs<S2CGetGuildInfo>(info);
    EXPECT_STREQ("Oak", header.mGuildName);
    EXPECT_STREQ("Alice", header.mMasterName);
    // The experience needed at level 1, from the first row of the level table.
    EXPECT_EQ(100, +header.mMaxExperience);
    EXPECT_EQ(2, +header.mMemberNum);
    EXPECT_EQ(5, +header.mAnnouncementLength);
    EXPECT_EQ(GuildMember::MP_Master, +header.mSelfPost);
    EXPECT_EQ(4, +header.mGuildEventNum);
    // The announcement follows the header directly and has no terminating zero of its own in the
    // layout, so its length decides where the events start: 163 + 5 = 168.
    EXPECT_EQ("hello", info.substr(163, 5));
    // The oldest event first: the creation with its name.
    const GuildEventInfo event = readAs<GuildEventInfo>(info.substr(168));
    EXPECT_EQ(Guild::ET_CreateGuild, +event.mType);
    EXPECT_EQ(3, +event.mDescriptionLength);
    // An event record takes 86 bytes and its text follows it, so the name starts at byte 254. The
    // next event starts after the text and not at a fixed distance.
    EXPECT_EQ("Oak", info.substr(168 + 86, 3));

    send(named(C2S_FindSingleGuild, "Oak"));
    const S2CFindSingleGuild search = readAs<S2CFindSingleGuild>(next(S2C_FindSingleGuild));
    EXPECT_EQ(0, +search.mRank);
    EXPECT_EQ(2, +search.mMemberNum);

    // The member list: master first, Bob logged out 100 seconds ago (in memory, offline).
    mBob->setLogoutTime(kNow - 100);
    // Starting at 1 skips the master, so one entry of 76 bytes follows the 13-byte header while
    // the total stays 2.
    send(number(C2S_GetGuildMemberList, 1));
    const std::string members = next(S2C_GetGuildMemberList);
    ASSERT_EQ(13u + 76u, members.size());
    EXPECT_EQ(2, +readAs<S2CGuildPage>(members).mMaxNum);
    const GuildMemberInfo bob = readAs<GuildMemberInfo>(members.substr(13));
    EXPECT_STREQ("Bob", bob.mPlayerName);
    // The entry carries the seconds since the logout, not the time of it.
    EXPECT_EQ(100, +bob.mLastLogoutTime);

    // A stale name (no member of it) sees no member list.
    guild->removeMember("Alice");
    // removeMember was called on the guild itself, so Alice's player still names Oak. Her
    // membership decides and not the name, and the page comes back without entries.
    send(number(C2S_GetGuildMemberList, 0));
    EXPECT_EQ(13u, next(S2C_GetGuildMemberList).size());
}

TEST_F(GuildMessagesTest, MessagesOfTheWrongLengthGetNoReply) {
    makeGuild("Oak", mAlice);
    // quiet() takes the message it finds, so the loop empties the connection of notices from
    // making the guild. One left over would look like a reply to the first case.
    while (!quiet()) {
    }
    // In order: a trailing byte, a missing price byte, a text one byte over the limit, more text
    // than announced, a negative length, and for the activity action a negative length and a text
    // shorter than announced.
    const std::string cases[] = {
        std::string(1, static_cast<char>(C2S_GetGuildList)) + i32(0) + "x",
        std::string(1, static_cast<char>(C2S_CreateGuild)) + name64("New"),
        // An announcement of 1,024 bytes, and one byte more than announced.
        std::string(1, static_cast<char>(C2S_ModifyGuildAnnouncement)) + i32(1024) +
            std::string(1024, 'a'),
        std::string(1, static_cast<char>(C2S_ModifyGuildAnnouncement)) + i32(3) + "abcd",
        std::string(1, static_cast<char>(C2S_ModifyGuildAnnouncement)) + i32(-1),
        std::string(1, static_cast<char>(C2S_DoGuildActivityAction)) + i32(1) + i32(-1),
        std::string(1, static_cast<char>(C2S_DoGuildActivityAction)) + i32(1) + i32(2) + "a",
    };
    for (const std::string& message : cases) {
        send(message);
        EXPECT_TRUE(quiet()) << static_cast<int>(static_cast<Engine::UInt8>(message[0]));
    }
    // At the limits the requests are answered.
    send(std::string(1, static_cast<char>(C2S_ModifyGuildAnnouncement)) + i32(1023) +
         std::string(1023, 'a'));
    EXPECT_EQ(Err_Ok, code(S2C_ModifyGuildAnnouncement));
    // 1,023 bytes are stored whole, one fewer than the length dropped above.
    EXPECT_EQ(1023u, std::strlen(guilds().getGuildByName("Oak")->getAnnouncement()));
    send(std::string(1, static_cast<char>(C2S_ModifyGuildAnnouncement)) + i32(2) + "\xff\xfe");
    // The length is right but the text is not UTF-8, so this request gets an error code where the
    // malformed ones got silence.
    EXPECT_EQ(Err_Invalid, code(S2C_ModifyGuildAnnouncement));
    send(std::string(1, static_cast<char>(C2S_DoGuildActivityAction)) + i32(4) + i32(2) + "ab");
    const std::string action = next(S2C_DoGuildActivityAction);
    // The reply repeats the 4 and then gives its own length and text: "{}" is two bytes long.
    EXPECT_EQ(std::string(1, static_cast<char>(S2C_DoGuildActivityAction)) + i32(4) + i32(2) + "{}",
              action);
    send(std::string(1, static_cast<char>(C2S_GetGuildActivityList)));
    // No activities are listed, so the reply is the id and a count of 0.
    EXPECT_EQ(std::string(1, static_cast<char>(S2C_GetGuildActivityList)) + i32(0),
              next(S2C_GetGuildActivityList));
}

TEST_F(GuildMessagesTest, TheActingPlayersRightsAreCheckedBeforeAnyoneIsLoaded) {
    // Ghost is a member and an applicant of Bob's guild but not in memory: a load of him would
    // never be answered here (no database), so each answer below came before any load.
    Guild* guild = makeGuild("Oak", mBob, {mAlice});
    auto ghost = std::make_unique<GuildMember>();
    ghost->setName("Ghost");
    ghost->setGuildName("Oak");
    ASSERT_TRUE(guild->addMember(ghost.get()));
    // The guild holds the member from here on. Letting go only after addMember succeeded means
    // that a refused member is still freed by the unique_ptr.
    ghost.release();
    Guild::Application application{};
    // The record was zeroed first, so only the name is set.
    std::snprintf(application.mName, sizeof(application.mName), "Ghost");
    ASSERT_TRUE(guild->addApplication(application, false));
    guild->getMember("Alice")->setPost(GuildMember::MP_Normal);
    const std::string approve = std::string(1, static_cast<char>(C2S_ApprovalGuildApplication)) +
                                name64("Ghost") + std::string(1, 1);

    struct Case {
        const char* what;
        Engine::Int32 code;
    };
    // As a plain member (22), then with a stale guild name (12).
    const Case cases[] = {{"plain member", Err_PermissionLimitation}, {"stale name", Err_NotExist}};
    // The order of the cases matters, because the second removes Alice from the guild for good.
    for (const Case& c : cases) {
        if (c.code == Err_NotExist) {
            ASSERT_TRUE(guild->removeMember("Alice"));
        }
        // Her player is made to name Oak in both passes; in the second the guild no longer knows
        // her, which makes the name stale.
        mAlice->setGuildName("Oak");
        send(named(C2S_DismissGuildMember, "Ghost"));
        EXPECT_EQ(c.code, code(S2C_DismissGuildMember)) << c.what;
        send(named(C2S_ChangeGuildMaster, "Ghost"));
        EXPECT_EQ(c.code, code(S2C_ChangeGuildMaster)) << c.what;
        send(approve);
        const S2CApprovalGuildApplication reply =
            readAs<S2CApprovalGuildApplication>(next(S2C_ApprovalGuildApplication));
        EXPECT_EQ(c.code, +reply.mResult) << c.what;
        // The reply repeats the requested name even when the request is refused.
        EXPECT_STREQ("Ghost", reply.mName) << c.what;
    }
    // After six refused requests Ghost is still both member and applicant, and the master is
    // unchanged.
    EXPECT_NE(nullptr, guild->getMember("Ghost"));
    EXPECT_NE(nullptr, guild->getApplication("Ghost"));
    EXPECT_STREQ("Bob", guild->getMasterName());
}

// Only a member's login keeps his guild active; a name the guild no longer counts is cleared
// and leaves the guild's active time as it was.
TEST_F(GuildMessagesTest, ALoginRefreshesOnlyHisOwnGuildAndClearsANameThatNoLongerCountsHim) {
    Guild* oak = makeGuild("Oak", mBob, {mCid});
    // One day back, so that a refreshed time (kNow) can be told from an untouched one.
    constexpr Engine::Int32 kIdleSince = kNow - 86400;
    struct Case {
        const char* what;
        Player* player;
        const char* guildName;
        const char* kept;
        Engine::Int32 activeTime;
    };
    // Dan names Oak without having joined it, and Alice names a guild that does not exist. Only
    // Cid is counted by the guild he names.
    const Case cases[] = {
        {"no member of his name", mDan, "Oak", "", kIdleSince},
        {"guild gone", mAlice, "Gone", "", kIdleSince},
        {"member", mCid, "Oak", "Oak", kNow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, so that a refresh in one cannot be taken for a refresh in the
        // next.
        oak->setGuildActiveTime(kIdleSince);
        c.player->setGuildName(c.guildName);
        mApp->handlePlayerOnline(c.player);
        EXPECT_STREQ(c.kept, c.player->getGuildName());
        EXPECT_EQ(c.activeTime, oak->getGuildActiveTime());
    }
    // Clearing a name on a player must not remove anyone from the guild.
    EXPECT_EQ(2, oak->getAllMembersNum());
}

TEST_F(GuildMessagesTest, TheDayChangeDissolvesGuildsIdleTenDays) {
    Guild* idle = makeGuild("Idle", mAlice);
    Guild* edge = makeGuild("Edge", mBob);
    Guild* other = makeGuild("Other", mCid);
    // Ten days are 864,000 seconds. Idle is one second over and goes; Edge, at exactly ten days,
    // stays.
    idle->setGuildActiveTime(kNow - 864001);
    other->setGuildActiveTime(kNow - 900000);
    edge->setGuildActiveTime(kNow - 864000);
    // Drops the records from making the three guilds, so that two dissolved guilds give exactly
    // two records.
    mLogs.clear();
    EXPECT_EQ(Err_Ok, manager().destroyGuild());
    EXPECT_EQ(nullptr, guilds().getGuildByName("Idle"));
    EXPECT_EQ(nullptr, guilds().getGuildByName("Other"));
    EXPECT_NE(nullptr, guilds().getGuildByName("Edge"));
    ASSERT_EQ(2u, mLogs.size());
    EXPECT_EQ("AutoDetroy", mLogs[0].mName);
    EXPECT_EQ(60, mLogs[0].mType);
}

// The world's minute event, not a direct call: every minute lapses old applications, and
// only the minute that finds a new local date dissolves the idle guilds.
TEST_F(GuildMessagesTest, TheMinuteEventLapsesApplicationsAndTheDayChangeDissolvesIdleGuilds) {
    std::tm local{};
    local.tm_year = 2023 - 1900;
    // Months count from 0, so 10 is November.
    local.tm_mon = 10;
    local.tm_mday = 15;
    local.tm_hour = 1;
    // Lets mktime find out whether daylight saving time applies, so the hour stays 01:00 in any
    // zone.
    local.tm_isdst = -1;
    const std::time_t start = std::mktime(&local);  // 01:00 local time
    ++local.tm_mday;
    // Raising the day and converting again gives 01:00 on the next local date. Adding 86,400
    // seconds would depend on the day having 24 hours.
    const std::time_t nextDay = std::mktime(&local);
    mNow = start;
    Guild* idle = makeGuild("Idle", mAlice);
    Guild* oak = makeGuild("Oak", mBob);
    ASSERT_EQ(Err_Ok, manager().applyJoinGuild(mCid, "Oak"));
    // Idle is over ten days old from the first step on, so only the missing day change keeps it
    // alive until the last one.
    idle->setGuildActiveTime(static_cast<Engine::Int32>(start) - 864001);

    struct Step {
        const char* what;
        std::time_t now;
        bool applied;
        bool idleKept;
    };
    // The second step is 04:00:01 on the same date: late enough for the three-hour lapse of an
    // application, too early for a day change. That separates the two effects.
    const Step steps[] = {
        {"the first minute has no day before it", start, true, true},
        {"three hours and a second later, the same day", start + 10801, false, true},
        {"the next day", nextDay, false, false},
    };
    Engine::UInt64 frame = 0;
    for (const Step& s : steps) {
        mNow = s.now;
        // 3,000 frames of 20 ms are 60,000 ms, so each step moves the world by one minute, however
        // far the calendar clock jumps.
        frame += 3000;
        mProbe->runTimeEvents(frame, frame * 20);
        EXPECT_EQ(s.applied, oak->getApplication("Cid") != nullptr) << s.what;
        // The guild and the manager each hold the application, and it must lapse in both together.
        EXPECT_EQ(s.applied, manager().hasAppliedGuild("Cid", "Oak")) << s.what;
        EXPECT_EQ(s.idleKept, guilds().getGuildByName("Idle") != nullptr) << s.what;
        // Oak was made at the start time and is only a day old at the end, so the day change must
        // leave it alone.
        EXPECT_NE(nullptr, guilds().getGuildByName("Oak")) << s.what;
    }
}

}  // namespace
