// The script modules MGuild and MGuildMember: their method lists, the answers of unbound
// proxies, and the changes a script makes to a guild and its members through them.

#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

// The names a class defines, in definition order (dunder names left out).
std::vector<std::string> namesOf(const bp::object& holder) {
    // The keys are copied into a list, so they can be indexed whatever kind of view keys() gives
    // back. The order comes from the holder's dictionary keeping insertion order, and the listing
    // test rests on that.
    std::vector<std::string> names;
    bp::list keys(holder.attr("__dict__").attr("keys")());
    for (bp::ssize_t i = 0; i < bp::len(keys); ++i) {
        std::string name = bp::extract<std::string>(keys[i]);
        // rfind() with start 0 can match only at the very beginning, so this is a prefix test:
        // "__module__" is dropped, while a name with two underscores further in stays.
        if (name.rfind("__", 0) != 0) names.push_back(name);
    }
    return names;
}

// Guild "Oak" in a pool of its own with the members Ann (merit 30, total 70) and Bob; the
// script sees it as "guild".
class GuildModulesTest : public ScriptFixture {
protected:
    // When an ASSERT here fails, the test body is skipped but TearDown() still runs, so TearDown()
    // has to cope with a set that was never made.
    void SetUp() override {
        startSample();
        mGuilds = std::make_unique<GuildSet>();
        ASSERT_TRUE(mGuilds->initData(2));
        // mGuild is borrowed from mGuilds and is valid only until the set is reset.
        mGuild = mGuilds->getGuild(mGuilds->addGuild("Oak"));
        ASSERT_NE(nullptr, mGuild);
        for (const char* name : {"Ann", "Bob"}) {
            // The unique_ptr keeps the member until addMember() has accepted it. If the ASSERT
            // returns early the member is freed here; release() after a success leaves it to the
            // guild and prevents a second delete.
            auto member = std::make_unique<GuildMember>();
            member->setName(name);
            member->setGuildName("Oak");
            ASSERT_TRUE(mGuild->addMember(member.get()));
            member.release();
        }
        // Merit and total get different values, so a test can tell which of the two a change
        // touched.
        mGuild->getMember("Ann")->setMeritorious(30);
        mGuild->getMember("Ann")->setTotalMeritorious(70);
        bind("guild", mGuild->getPyObject());
        run("import MGuild, MGuildMember");
    }
    // The script's names let go of the guild and member twins before the set is destroyed, and the
    // base fixture comes down last. Assigning None also works in tests that never defined ann or
    // bob.
    void TearDown() override {
        bind("guild", bp::object());
        run("ann = None\nbob = None");
        mGuilds.reset();
        ScriptFixture::TearDown();
    }
    // Comparing the repr text keeps the type of an answer visible: 0, False, None and '' give four
    // different texts, where a plain truth test would treat them alike.
    std::string reprOf(const std::string& expression) {
        std::string text;
        fromPyText(eval("repr(" + expression + ")"), text);
        return text;
    }

    std::unique_ptr<GuildSet> mGuilds;
    Guild* mGuild = nullptr;
};

// The complete lists are compared, so a method that is missing, added or moved fails the test. A
// new script method has to be entered here at the place where it is defined.
TEST_F(GuildModulesTest, ClassesHoldExactlyTheirMethodsInOrder) {
    EXPECT_EQ(namesOf(eval("MGuild")), std::vector<std::string>{"GuildProxy"});
    // The parentheses around the braced list keep its commas from being read as separators of the
    // macro's arguments.
    EXPECT_EQ(namesOf(eval("MGuild.GuildProxy")), (std::vector<std::string>{"getIndex",
                                                                            "getName",
                                                                            "setName",
                                                                            "getMasterName",
                                                                            "setMasterName",
                                                                            "getLevel",
                                                                            "setLevel",
                                                                            "getRank",
                                                                            "setRank",
                                                                            "getExperience",
                                                                            "setExperience",
                                                                            "addExperience",
                                                                            "getAnnouncement",
                                                                            "setAnnouncement",
                                                                            "getMember",
                                                                            "getAllMembers",
                                                                            "getAllMembersByRank",
                                                                            "getAllMembersNum",
                                                                            "removeMember",
                                                                            "getApplicationsNum",
                                                                            "removeApplication",
                                                                            "getAllEventsNum",
                                                                            "addBuildGuildProgress",
                                                                            "saveToDB",
                                                                            "getBattle",
                                                                            "setBattle",
                                                                            "addBattle",
                                                                            "getBattleAuc",
                                                                            "setBattleAuc",
                                                                            "addBattleAuc",
                                                                            "updatePost"}));
    EXPECT_EQ(namesOf(eval("MGuildMember")), std::vector<std::string>{"GuildMemberProxy"});
    EXPECT_EQ(namesOf(eval("MGuildMember.GuildMemberProxy")),
              (std::vector<std::string>{
                  "getName",          "getGuildName", "getPost",        "setPost",
                  "getJoinTime",      "setJoinTime",  "getLogoutTime",  "setLogoutTime",
                  "getLevel",         "setLevel",     "getVipLevel",    "setVipLevel",
                  "getIcon",          "setIcon",      "getMeritorious", "setMeritorious",
                  "addMeritorious",   "isGotReward",  "setGotReward",   "getGotRewardTime",
                  "setGotRewardTime", "saveToDB"}));
}

TEST_F(GuildModulesTest, UnboundProxiesAnswerTheirNeutralValues) {
    // Proxies created straight from the script classes have no guild or member behind them.
    run("g = MGuild.GuildProxy()\nm = MGuildMember.GuildMemberProxy()");
    struct Case {
        const char* expression;
        const char* repr;
    };
    // Indexes, ranks and posts answer -1, counts and amounts 0, names an empty text, lookups None
    // and removals False. isGotReward() answers the number 0, not False, and the repr comparison
    // would show the difference.
    const Case cases[] = {
        {"g.getIndex()", "-1"},
        {"g.getName()", "''"},
        {"g.getRank()", "-1"},
        {"g.getLevel()", "0"},
        {"g.getExperience()", "0"},
        {"g.getMember('Ann')", "None"},
        {"g.getAllMembers()", "None"},
        {"g.getAllMembersByRank()", "None"},
        {"g.getAllMembersNum()", "0"},
        {"g.removeMember('Ann')", "False"},
        {"g.removeApplication('x')", "False"},
        {"g.getBattleAuc()", "0"},
        {"m.getName()", "''"},
        {"m.getGuildName()", "''"},
        {"m.getPost()", "-1"},
        {"m.getMeritorious()", "0"},
        {"m.isGotReward(5)", "0"},
        {"m.getGotRewardTime()", "0"},
    };
    // EXPECT lets the loop go on after a mismatch, and the expression in the message tells which
    // case failed.
    for (const Case& c : cases) EXPECT_EQ(c.repr, reprOf(c.expression)) << c.expression;
    // Changes on unbound proxies do nothing and raise nothing.
    run("g.setName('x')\ng.addExperience(5)\ng.updatePost()\ng.saveToDB()\n"
        "m.setPost(2)\nm.addMeritorious(5)\nm.saveToDB()");
}

TEST_F(GuildModulesTest, ScriptsChangeTheBoundGuildAndItsMembers) {
    // A name of 100 characters keeps its first 63.
    run("guild.setName('n' * 100)");
    // The shortened name is checked on the C++ side and then through the script, so both must give
    // the same 63 characters.
    EXPECT_EQ(std::string(63, 'n'), mGuild->getName());
    EXPECT_EQ(std::string(63, 'n'), bp::extract<std::string>(eval("guild.getName()"))());

    // Taking 50 from a merit of 30 leaves 0 and the total as it was; adding counts in both.
    run("ann = guild.getMember('Ann')\nann.addMeritorious(-50)");
    // 30 - 50 would be -20, so the merit stops at 0 while the total stays at 70. The 5 added next
    // gives 5 and 75; had the loss been taken from the total as well, it would end at 25.
    EXPECT_EQ(0, mGuild->getMember("Ann")->getMeritorious());
    EXPECT_EQ(70, mGuild->getMember("Ann")->getTotalMeritorious());
    run("ann.addMeritorious(5)");
    EXPECT_EQ(5, mGuild->getMember("Ann")->getMeritorious());
    EXPECT_EQ(75, mGuild->getMember("Ann")->getTotalMeritorious());

    // The dictionary of members holds the members' own twins.
    EXPECT_EQ("['Ann', 'Bob']", reprOf("sorted(guild.getAllMembers().keys())"));
    // The twin taken from the dictionary is kept under the name bob, because the checks after his
    // removal need a reference that outlives his membership.
    run("bob = guild.getAllMembers()['Bob']\nbob.setPost(2)");
    EXPECT_EQ(2, mGuild->getMember("Bob")->getPost());

    // A kept twin of a removed member is unbound: it answers neutral values and changes
    // nothing; removing him again answers false.
    EXPECT_EQ("True", reprOf("guild.removeMember('Bob')"));
    EXPECT_EQ(nullptr, mGuild->getMember("Bob"));
    // One tuple gathers the five answers in a single repr: two empty names, post -1 and two zeros.
    // The post of 2 set above is no longer visible through the twin.
    EXPECT_EQ("('', '', -1, 0, 0)",
              reprOf("(bob.getName(), bob.getGuildName(), bob.getPost(), bob.getMeritorious(), "
                     "bob.isGotReward(1))"));
    run("bob.setPost(4)\nbob.addMeritorious(9)\nbob.saveToDB()");
    EXPECT_EQ("False", reprOf("guild.removeMember('Bob')"));
    // Two members less one removal leave 1; the second, refused removal must not lower the count
    // again.
    EXPECT_EQ(1, bp::extract<int>(eval("guild.getAllMembersNum()"))());
}

}  // namespace
