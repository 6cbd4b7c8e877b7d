// The guild model without scripts: levels and the level table, posts and the master
// hand-over, the ranking, the capped history and build records, reward bits and rights, and
// the expiry of applications. A game database object that never started stands in: rows
// are not written, events are kept.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildClock.h"
#include "Projects/Worldhost/Social/GuildEventConstructor.h"
#include "Projects/Worldhost/Social/GuildManager.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "Projects/Worldhost/support/RecordingWorldOutbox.h"
#include "support/ScratchDir.h"

namespace {

constexpr Engine::Int32 kNow = 1700000000;

// Time and logs are shared through callbacks: a test moves the clock by assigning mNow, and log
// records gather in mLogs in the order they are made.
class GuildModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        GuildClock::set([this] { return mNow; });
        setDbLogObserver([this](const DbLogRecord& record) { mLogs.push_back(record); });
        ASSERT_TRUE(mPlayers.initPlayers(16));
        ASSERT_TRUE(mGuilds.initData(4));
        // Levels 1..3 need 100, 200 and 300.
        levels("Level\tExp\tMax\n1\t100\t3\n2\t200\t20\n3\t300\t30\n");
    }
    // Both callbacks capture this, so they have to be cleared before the fixture is destroyed.
    void TearDown() override {
        setDbLogObserver({});
        GuildClock::set({});
    }

    // The level table belongs to the Guild class and not to one guild, so a load holds for all
    // guilds; SetUp loads it again for each test.
    void levels(const std::string& rows) {
        ASSERT_TRUE(Guild::loadLevelInfo(mDir.write("guildlevel.txt", rows).c_str()));
    }

    // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. The
    // caller gets null when the guild could not be added, for example when its name is taken.
    Guild* guild(const char* name, Engine::Int32 level = 1) {
        Guild* made = mGuilds.getGuild(mGuilds.addGuild(name));
        EXPECT_NE(nullptr, made);
        if (made != nullptr) made->setLevel(level);
        return made;
    }

    // Fills in the fields that the post order and the hand-over depend on before the member joins.
    // Merit here is the total, not the amount left to spend, and a member counts as just logged
    // out unless told otherwise.
    GuildMember* member(Guild* owner, const char* name, Engine::Int32 merit,
                        Engine::Int32 level = 1, Engine::Int32 logout = kNow) {
        GuildMember* made = new GuildMember();
        made->setName(name);
        made->setGuildName(owner->getName());
        made->setPost(GuildMember::MP_Normal);
        made->setTotalMeritorious(merit);
        made->setLevel(level);
        made->setLogoutTime(logout);
        EXPECT_TRUE(owner->addMember(made));
        return made;
    }

    // The ids derive from the name: "Ann" has the uuid u-Ann and the account a-Ann, which later
    // checks rely on.
    Player* player(const char* name) {
        return mPlayers.getPlayer(mPlayers.addBlankPlayer(1, (std::string("u-") + name).c_str(),
                                                          (std::string("a-") + name).c_str(),
                                                          name));
    }

    std::time_t mNow = kNow;
    ScratchDir mDir;
    GameDB mDB;
    PlayerSet mPlayers;
    GuildSet mGuilds;
    GuildManager mManager;
    std::vector<DbLogRecord> mLogs;
};

// 350 points pay 100 for level 1 and 200 for level 2, which leaves 50 at level 3. Each level
// gained has its own log, with 2 and then 3 as its parameter, while the guild's history gets one
// event with the final level.
TEST_F(GuildModelTest, ExperienceRaisesLevelsWithOneEventAndALogPerLevel) {
    Guild* g = guild("Oak");
    g->addExperience(350);
    EXPECT_EQ(3, g->getLevel());
    EXPECT_EQ(50, g->getExperience());
    ASSERT_EQ(2u, mLogs.size());
    for (size_t i = 0; i < mLogs.size(); ++i) {
        EXPECT_EQ("#[System]", mLogs[i].mAccount);
        EXPECT_EQ("guildUpgrade", mLogs[i].mName);
        EXPECT_EQ(59, mLogs[i].mType);
        EXPECT_EQ(static_cast<Engine::Int32>(i) + 2, mLogs[i].mParams[0]);
        EXPECT_EQ("Oak", mLogs[i].mDescription);
    }
    ASSERT_EQ(1, g->getAllEventsNum());
    EXPECT_EQ(Guild::ET_GuildLevelUpgrade, g->getAllEvents().front().mType);
    EXPECT_EQ(3, g->getAllEvents().front().mParams[0]);
    EXPECT_STREQ("", g->getAllEvents().front().mUUID);

    // The last row: no level beyond it, the experience stops at its requirement.
    g->addExperience(1000);
    // 50 + 1000 is cut to the 300 of the last row, and no event is added.
    EXPECT_EQ(3, g->getLevel());
    EXPECT_EQ(300, g->getExperience());
    EXPECT_EQ(1, g->getAllEventsNum());
    // A level outside the table, below the first row or above the last, gives -1.
    EXPECT_EQ(-1, Guild::getMaxExperience(0));
    EXPECT_EQ(-1, Guild::getMaxMemberNum(4));
}

TEST_F(GuildModelTest, PostsFollowTotalMeritUnderTheMaster) {
    Guild* g = guild("Elm");
    GuildMember* master = member(g, "Boss", 0);
    master->setPost(GuildMember::MP_Master);
    g->setMasterName("Boss");
    // Merits run from 100 down to 89, so the expected order is M0 to M11.
    for (int i = 0; i < 12; ++i) member(g, ("M" + std::to_string(i)).c_str(), 100 - i);
    g->updatePost();
    const std::vector<GuildMember*>& order = g->getAllMembersByRank();
    ASSERT_EQ(13u, order.size());
    EXPECT_EQ(master, order[0]);
    EXPECT_EQ(GuildMember::MP_Master, master->getPost());
    // Places under the master: two with post 4, three with 3, five with 2, and the rest with 1.
    // M10 and M11 keep the post they joined with, so ten events remain of twelve members.
    const Engine::Int32 expected[] = {4, 4, 3, 3, 3, 2, 2, 2, 2, 2, 1, 1};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ("M" + std::to_string(i), order[i + 1]->getName());
        EXPECT_EQ(expected[i], order[i + 1]->getPost()) << i;
    }
    // One post event for each of the ten members whose post changed.
    EXPECT_EQ(10, g->getAllEventsNum());
    // The parameters are the new post and then the old one: M0 went from 1 to 4.
    EXPECT_EQ(Guild::ET_PostUpgrade, g->getAllEvents().front().mType);
    EXPECT_EQ(4, g->getAllEvents().front().mParams[0]);
    EXPECT_EQ(1, g->getAllEvents().front().mParams[1]);

    // Equal merit: the higher level first.
    Guild* h = guild("Ash");
    member(h, "Low", 5, 10);
    member(h, "High", 5, 30);
    h->updatePost();
    // This guild has no master, so index 0 is the first ordinary member.
    EXPECT_STREQ("High", h->getAllMembersByRank()[0]->getName());
}

// The limit is 7 days, 7 * 86400 = 604800 seconds, and exactly that age still counts as present.
// It applies to the master and the candidate alike, and being on line outweighs any logout time.
TEST_F(GuildModelTest, AnAbsentMasterHandsOverToThePresentMemberFirstInOrder) {
    struct Case {
        const char* what;
        Engine::Int32 masterAge;
        bool masterOnline;
        bool candidateOnline;
        Engine::Int32 candidateAge;
        const char* master;
    };
    const Case cases[] = {
        {"master back 7 days ago", 604800, false, false, 10, "Boss"},
        {"master gone a second longer", 604801, false, false, 10, "Next"},
        {"nobody present", 604801, false, false, 604801, "Boss"},
        {"master on line", 900000, true, false, 10, "Boss"},
        {"candidate on line", 604801, false, true, 900000, "Next"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Guild* g = guild("Fir");
        GuildMember* boss = member(g, "Boss", 0, 1, kNow - c.masterAge);
        boss->setPost(GuildMember::MP_Master);
        g->setMasterName("Boss");
        member(g, "Next", 50, 1, kNow - c.candidateAge);
        member(g, "Last", 10, 1, kNow - 900000);
        // Being on line takes a player in memory with a client id; a member without a player is
        // judged by his logout time.
        Player* online[] = {c.masterOnline ? player("Boss") : nullptr,
                            c.candidateOnline ? player("Next") : nullptr};
        for (Player* p : online) {
            if (p != nullptr) p->setClientID(7);
        }
        // The first recalculation only builds the post order.
        mNow = kNow - 1000000;
        g->updatePost();
        mNow = kNow;
        g->updatePost();
        EXPECT_STREQ(c.master, g->getMasterName());
        EXPECT_EQ(GuildMember::MP_Master, g->getMember(c.master)->getPost());
        // A deposed master is walked with the others again.
        if (std::string(c.master) != "Boss") {
            // Only Boss and Last stand under Next, so Boss gets one of the two top places even
            // with a merit of 0.
            EXPECT_EQ(GuildMember::MP_Deputy, boss->getPost());
        }
        // Players and guild are removed because every case uses the same names again, and a guild
        // name that is still taken is refused.
        for (Player* p : online) {
            if (p != nullptr) mPlayers.removePlayer(p->getIndex());
        }
        mGuilds.removeGuild(g->getIndex());
    }
}

// The guilds are added in the order Low, Top, Mid, so slot order cannot pass for rank order. Level
// decides first, and experience only between the two guilds of level 3. Ranks start at 0.
TEST_F(GuildModelTest, GuildsRankByLevelThenExperience) {
    Guild* low = guild("Low", 3);
    low->setExperience(10);
    Guild* top = guild("Top", 4);
    Guild* mid = guild("Mid", 3);
    mid->setExperience(50);
    mGuilds.recalRank();
    EXPECT_EQ(0, top->getRank());
    EXPECT_EQ(1, mid->getRank());
    EXPECT_EQ(2, low->getRank());
    EXPECT_EQ((std::vector<Engine::Int32>{top->getIndex(), mid->getIndex(), low->getIndex()}),
              mGuilds.getAllGuildsOrderByRank());
}

TEST_F(GuildModelTest, HistoryKeepsThirtyEventsAndBuildsKeepEleven) {
    Guild* g = guild("Yew");
    Player* p = player("Ann");
    // Donations 0 to 30 are one more than the history holds: the oldest, 0, drops out, and 1 to 30
    // remain.
    for (int i = 0; i < 31; ++i) GuildEventConstructor::eventDonate(p, g, i);
    EXPECT_EQ(30, g->getAllEventsNum());
    EXPECT_EQ(1, g->getAllEvents().front().mParams[0]);
    EXPECT_EQ(30, g->getAllEvents().back().mParams[0]);
    EXPECT_STREQ("a-Ann", g->getAllEvents().back().mAccount);
    // The donor's uuid u-Ann has five characters, so the event's mUUID is not a copy of it.
    EXPECT_EQ(32u, std::string(g->getAllEvents().back().mUUID).size());

    // Twelve builds for eleven places: build 0 drops out and 1 is the oldest left.
    for (int i = 0; i < 12; ++i) g->setBuildGuildInfo("Ann", i);
    ASSERT_EQ(11u, g->getBuildGuildInfo().size());
    EXPECT_EQ(1, g->getBuildGuildInfo().front().buildexp);
    EXPECT_EQ(kNow, g->getBuildGuildInfo().back().buildtime);

    // A talk text of 600 bytes keeps 508 of them and "...".
    GuildEventConstructor::eventMemberTalk(p, g, std::string(600, 'x').c_str());
    // 508 + 3 gives 511 characters. The 507 of the next text pass whole, without dots.
    EXPECT_EQ(std::string(508, 'x') + "...", g->getAllEvents().back().mParamDescription);
    GuildEventConstructor::eventMemberTalk(p, g, std::string(507, 'y').c_str());
    EXPECT_EQ(std::string(507, 'y'), g->getAllEvents().back().mParamDescription);
}

// Rewards are numbered 1 to 3, and a number outside that range reads as already taken, so it
// cannot be claimed.
TEST_F(GuildModelTest, RewardBitsMeritAndRights) {
    GuildMember m;
    EXPECT_TRUE(m.isGotReward(0));
    EXPECT_TRUE(m.isGotReward(4));
    EXPECT_FALSE(m.isGotReward(2));
    // Reward n sets bit n: 2 + 4 + 8 = 14, and bit 0 stays unused.
    for (int n = 1; n <= 3; ++n) m.changeRewardStatus(n);
    EXPECT_EQ(14, m.getGotReward());
    m.setGotReward(15);
    EXPECT_TRUE(m.isGotReward(1));

    m.setMeritorious(3);
    m.setTotalMeritorious(3);
    // Spending stops at 0 (3 - 5) and leaves the total alone; earning raises both, so the total
    // goes from 3 to 8.
    m.addMeritorious(-5);
    EXPECT_EQ(0, m.getMeritorious());
    EXPECT_EQ(3, m.getTotalMeritorious());
    m.addMeritorious(5);
    EXPECT_EQ(5, m.getMeritorious());
    EXPECT_EQ(8, m.getTotalMeritorious());

    // One word of rights for each post from 0 to 5. Post 1 has 140 = 128 + 8 + 4, so it holds
    // these three bits and no others.
    const Engine::Int32 words[] = {0, 140, 188, 444, 447, 383};
    for (Engine::Int32 post = 0; post <= 6; ++post) {
        m.setPost(post);
        for (Engine::Int32 bit = 1; bit <= 256; bit <<= 1) {
            // Post 6 has no word and is granted nothing; testing the post first also keeps the
            // index inside the array.
            const bool expected = post <= 5 && (words[post] & bit) != 0;
            EXPECT_EQ(expected, m.isHasPermission(bit)) << "post " << post << " bit " << bit;
        }
    }
}

// An application lives 10800 seconds, three hours: at that age it stays, and one second later it
// goes. It is held in two places, the guild's list and the manager's record by player name, and
// the lapse has to clear both.
TEST_F(GuildModelTest, ApplicationsLapseAtTheFirstMinutePastTheirTime) {
    Guild* g = guild("Ivy");
    mManager.setApplicationMaxNum(3);
    Guild::Application application;
    std::strcpy(application.mName, "Ann");
    application.mApplyTime = kNow;
    ASSERT_TRUE(g->addApplication(application, false));
    ASSERT_TRUE(mManager.addGuildApplication("Ann", "Ivy"));
    mNow = kNow + 10800;
    mGuilds.recalApplication();
    EXPECT_EQ(1, g->getApplicationsNum());
    mNow = kNow + 10801;
    mGuilds.recalApplication();
    EXPECT_EQ(0, g->getApplicationsNum());
    EXPECT_FALSE(mManager.hasAppliedGuild("Ann", "Ivy"));
}

// The set has four slots. A removed guild's slot is the next one given out, and nothing of the old
// guild may show in the new one.
TEST_F(GuildModelTest, SlotsAreTakenOnceAndComeBackClean) {
    EXPECT_EQ(-1, mGuilds.addGuild(nullptr));
    EXPECT_EQ(-1, mGuilds.addGuild(""));
    Guild* g = guild("Oak");
    EXPECT_EQ(-1, mGuilds.addGuild("Oak"));
    member(g, "Ann", 1);
    g->setGuildMoney(50);
    g->setBuildGuildInfo("Ann", 5);
    GuildEventConstructor::eventJoinGuild(player("Ann"), g);
    // Read before the removal, since g no longer stands for Oak afterwards.
    const Engine::Int32 slot = g->getIndex();
    mGuilds.removeGuild(slot);
    EXPECT_EQ(nullptr, mGuilds.getGuildByName("Oak"));
    Guild* again = mGuilds.getGuild(mGuilds.addGuild("Pine"));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(slot, again->getIndex());
    EXPECT_EQ(0, again->getAllMembersNum());
    EXPECT_EQ(0, again->getAllEventsNum());
    EXPECT_EQ(0, again->getGuildMoney());
    EXPECT_TRUE(again->getBuildGuildInfo().empty());
    // A new guild has no rank until the next recalculation.
    EXPECT_EQ(-1, again->getRank());
    // Pine and these three fill the four slots, so a fifth guild is refused with -1.
    for (int i = 0; i < 3; ++i) guild(("G" + std::to_string(i)).c_str());
    EXPECT_TRUE(mGuilds.isMaxNum());
    EXPECT_EQ(-1, mGuilds.addGuild("Full"));
}

TEST_F(GuildModelTest, ABuildRewardIsMailedThroughTheOutboxOnce) {
    // The outbox is not handed to the manager; constructing it is enough for the manager's mail to
    // land in it.
    RecordingWorldOutbox outbox;
    // Reward 2 asks for a progress of 0, so a new guild can claim it at once. The pair 1,100 goes
    // into the mail as a resource, the triple 3001,7,4 as an item, and the 5 is added to the
    // member's merit.
    mDir.write(GuildManager::kBuildRewardFile,
               "ID\tProgress\tContribute\tRewards\n2\t0\t5\t1,100;3001,7,4;\n");
    ASSERT_TRUE(mManager.loadConfig((mDir.path() + "/").c_str()));
    Guild* g = guild("Oak");
    GuildMember* m = member(g, "Ann", 0);
    Player* ann = player("Ann");
    // The member row alone does not tie the player to the guild; his own guild name has to be set
    // as well.
    ann->setGuildName("Oak");

    EXPECT_EQ(Err_Ok, mManager.getBuildGuildReward(ann, 2));
    ASSERT_EQ(std::vector<std::string>{"addMail"}, outbox.calls);
    const MailSystem::Mail& mail = outbox.mails[0];
    EXPECT_EQ("u-Ann", mail.mRecverUUID);
    EXPECT_EQ("Ann", mail.mRecverName);
    EXPECT_EQ("1,100;", mail.mResources);
    EXPECT_EQ("3001,7,4;", mail.mItems);
    EXPECT_EQ(1u, mail.mRead);
    EXPECT_GT(mail.mValidTime, mail.mCreateTime);
    EXPECT_EQ(5, m->getMeritorious());

    // Taken once: the second claim mails nothing.
    EXPECT_EQ(Err_Used, mManager.getBuildGuildReward(ann, 2));
    EXPECT_EQ(1u, outbox.mails.size());
}

}  // namespace
