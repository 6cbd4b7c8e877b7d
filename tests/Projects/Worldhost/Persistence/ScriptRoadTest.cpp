// The scripts act on the real world: bots ask, through a text message handled by the game
// scripts, for the MMain actions (mail, scenes, map lines, guild leave, invitation codes,
// rank awards, player removal), and their effects are read back from the bots, the game and
// gift-code databases and the fake web centre.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <chrono>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Projects/Worldhost/Protocols.h"
#include "support/FreePort.h"
#include "support/RoadWorld.h"
#include "tools/botclient/TextMessage.h"

namespace {

// Drives a running world through bots and compares what comes back with exact bytes, texts or
// database rows. One fixture appends a Python handler to engine.py before the world starts; a
// bot's "act" request runs one branch of it, and the answer returns as another "act" message,
// picked out from the bot's script messages. Effects that land later, in a database, at the web
// centre or in a script's list of calls, are polled with a bound. Scripts and configuration
// therefore come first, then the world, then the login, then the requests. The second fixture
// works without that handler: one request, then a result file compared with a table in both
// directions.
constexpr int kAnswerWaitMs = 30000;

// The game scripts with one more text message, "act" [what, ...]: the sender asks for one
// MMain action and the answer "act" [what, ...] tells what came of it.
const char* const kActHandler = R"(

import invitation
import maintask
import time


def _onAct(self, player, params):
    what = params[0]
    answer = [what]
    if what == "mail":
        # [receiver name, body length]: the receiver's UUID comes from his name.
        uuid = MMain.getPlayerUUIDByName(params[1]) or ""
        mail = {"RecvUUID": uuid, "RecvName": params[1], "ValidTime": 0, "Head": "road mail",
                "Body": "b" * params[2], "Res": [(1, 50), (2, 5)], "Items": [(5, 55010001, 2)]}
        answer.append(int(MMain.sendMail(mail)))
    elif what == "finish":
        MMain.finishScene(player, params[1], params[2])
        finished = [e for e in self.events if e[0] == 115][-1][2]
        answer += [finished[0].getID(), finished[1], finished[2]]
    elif what == "move":
        # A fresh scene time, or the map snapshot sends the player back to the initial scene.
        player.setSceneTime(int(time.time()))
        MMain.movePlayerToMap(player, params[1], params[2])
        answer += [player.getSceneID(), MMain.getMap(params[1]).getPlayerLine(player)]
    elif what == "enter":
        MMain.enterScene(player, params[1])
        answer += [player.getSceneID(), MMain.getMap(params[1]).getPlayerLine(player)]
    elif what == "leave":
        MMain.leaveScene(player, params[1])
        answer += [int(MMain.getMap(params[1]).isPlayerInMap(player))]
    elif what == "rich":
        player.setLevel(40)
        player.setMoney(3000000)
    elif what == "guild":
        answer += [player.getGuildName(), int(MMain.getGuildByName(params[1]) is not None)]
    elif what == "quit":
        MMain.quitGuild(player)
        answer += [player.getGuildName(), int(MMain.getGuildByName(params[1]) is not None)]
    elif what == "commit":
        MMain.commitInvitation(player, params[1], params[2])
    elif what == "count":
        MMain.getInvitationCount(player)
    elif what == "check":
        MMain.checkInvitationCode(player, params[1])
    elif what == "invitations":
        # The answers as texts and integers (a truth value is no text-protocol value).
        for call in invitation.Instance.calls:
            if call[0] == "setInvitationCount":
                answer += [call[0], int(call[2]), int(call[3])]
            elif call[0] == "checkCodeCallback":
                answer += [call[0], str(call[2]), int(call[3])]
    elif what == "rank":
        MMain.httpRankAward()
    elif what == "ranks":
        answer += [c[1] for c in maintask.Instance.calls if c[0] == "notifyTopRank"]
    elif what == "delete":
        MMain.deletePlayer(player)
        return True
    return MMain.sendTextProtocol(player, "act", answer)


Engine.onAct = _onAct
Instance.textHandlers["act"] = Instance.onAct
)";

// Adds the "act" handler and the helpers that talk to it. The handler echoes the action's name as
// the first parameter of its answer and adds the results after it, so a test builds the expected
// answer with the same TextMessage calls as the request and compares whole byte strings. The
// helpers that only need a pool are static; waitForRows is not, as it reads through the fixture's
// database.
class ScriptRoadTest : public RoadWorld {
protected:
    void SetUp() override {
        RoadWorld::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function, so
        // control still arrives here. Without this check the script would be appended in a world
        // directory that may not have been prepared.
        if (IsSkipped() || HasFatalFailure()) return;
        // The handler has to be in engine.py before a test calls startWorld. It goes at the end of
        // the script because its last two lines use Engine and Instance, which must already be
        // defined there.
        appendScript("engine.py", kActHandler);
    }

    // Sends the request from a bot and waits for his "act" answer that comes after it; ""
    // when none comes in time.
    static std::string act(BotPool& bots, Engine::Int32 bot, const TextMessage& request) {
        // Counted before the request goes out, so that answers to earlier requests lie below the
        // starting index. With 5 messages already received, the search begins at index 5. Taken
        // after the send, the count could already include the answer and the wait would miss it.
        size_t seen = bots.scriptMessages(bot).size();
        bots.sendScriptMessage(bot, request.bytes());
        const std::string name = TextMessage("act").bytes().substr(3);
        // Other script messages may arrive before the answer. Up to 64 are looked at, and each
        // gets a wait of its own of up to kAnswerWaitMs, so the 30 seconds bound the silence
        // between two messages and not the whole call.
        for (int count = 0; count < 64; ++count) {
            const std::string message = bots.waitForScriptMessage(bot, seen++, kAnswerWaitMs);
            if (message.empty()) return message;
            // Compares only the encoded name: the first three bytes are left out on both sides and
            // the parameters after the name are ignored. An answer is therefore known by the name
            // "act" alone, not by its action, so a bot's request has to be answered before his
            // next one is sent. A message needs at least three bytes here, since compare throws
            // out_of_range when the start lies beyond the end.
            if (message.compare(3, name.size(), name) == 0) return message;
        }
        // Reached when 64 messages came and none was an "act"; the caller sees the same empty
        // string as after a timeout.
        return std::string();
    }

    // Asks again (a bounded number of times, a little apart) until the answer is the expected
    // one; the last answer.
    static std::string askUntil(BotPool& bots, Engine::Int32 bot, const TextMessage& request,
                                const std::string& expected) {
        std::string answer;
        // Each attempt sends the request anew, so only requests that merely report something
        // belong here; one that changes the world would be carried out up to 40 times. The pauses
        // add up to 40 times 250 ms, 10 seconds, on top of the time the answers take.
        for (int attempt = 0; attempt < 40; ++attempt) {
            answer = act(bots, bot, request);
            // An empty answer means that act already waited its full time, so asking again would
            // only multiply that wait.
            if (answer == expected || answer.empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        // The last answer is returned even when it is not the expected one, so that the caller's
        // EXPECT_EQ shows what the scripts really said.
        return answer;
    }

    // Waits (bounded) for a message of an id among a bot's social messages from `seen` on.
    static bool socialArrives(BotPool& bots, Engine::Int32 bot, Engine::UInt8 id, size_t seen) {
        // The search starts at index `seen`, so the caller takes the count before the action that
        // should cause the message. An empty result stands for 10 seconds without a match and
        // becomes false.
        return !bots
                    .waitForSocialMessage(
                        bot, seen,
                        [id](const std::string& message) {
                            // The id is the first byte; the emptiness test comes first because an
                            // empty message has no such byte. The cast to unsigned keeps ids above
                            // 127 from comparing as negative numbers where char is signed.
                            return !message.empty() && static_cast<Engine::UInt8>(message[0]) == id;
                        },
                        10000)
                    .empty();
    }

    // Polls the query until it gives at least `count` rows, since the world may write them some
    // time after it has answered the bot. The count only ends the waiting: more rows than that are
    // returned too, so a caller that compares the whole vector also notices a surplus row.
    std::vector<std::string> waitForRows(const std::string& sql, size_t count) {
        std::vector<std::string> found;
        (void)waitFor([&] {
            // Each poll replaces the rows of the one before, so the result is one reading of the
            // table and not a mixture of several.
            found = rows(sql);
            return found.size() >= count;
        });
        // The outcome of the wait is dropped on purpose: after a timeout the rows last read are
        // returned, perhaps too few, and the caller's comparison prints them.
        return found;
    }
};

// Mail to one player and to all: the rows of the mail store, the tips of the online bots and
// the refusal of a body the store cannot keep.
TEST_F(ScriptRoadTest, MailGoesToOnePlayerOrToAllAndAnOverlongOneIsRefused) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = startPool(2, "smail");
    bots->login();
    bots->create();
    ASSERT_TRUE(waitFor([&] { return bots->stats().mCreated == 2; })) << mWorld->output();
    // Creation being counted for both bots does not yet say that the receiver is online. The
    // notice checked below goes to online players, so the world's own output line is awaited
    // before any mail is sent.
    ASSERT_TRUE(mWorld->waitForOutput("Player [hm_smail1:smail1] online.")) << mWorld->output();

    // Both counts are taken before the first mail. Bot 0's is kept until the mail to all, as the
    // first mail is addressed to bot 1 alone.
    size_t before0 = bots->socialMessages(0).size();
    size_t before1 = bots->socialMessages(1).size();
    // The handler looks up the receiver's UUID by name and sends a body of 10 letters. The 1 in
    // the answer is the result of sendMail turned into an integer, because a truth value cannot be
    // sent as a text-protocol value.
    EXPECT_EQ(TextMessage("act").text("mail").integer(1).bytes(),
              act(*bots, 0, TextMessage("act").text("mail").text("smail1").integer(10)));
    EXPECT_TRUE(socialArrives(*bots, 1, S2C_NotifyMail, before1)) << "the receiver is told";
    // The count moves past the notice of the first mail. With the old count, that notice would
    // satisfy the check after the mail to all, and the check would prove nothing about it.
    before1 = bots->socialMessages(1).size();
    // The handler's lists are stored as text: Res [(1, 50), (2, 5)] becomes "1,50;2,5;" and Items
    // [(5, 55010001, 2)] becomes "5,55010001,2;", with each entry closed by a semicolon, the last
    // one included. The leading 0 is toAll, and 10 is the length of the body.
    EXPECT_EQ(std::vector<std::string>{"0|smail1|road mail|10|1,50;2,5;|5,55010001,2;"},
              waitForRows("SELECT CONCAT_WS('|', toAll, recverName, head, LENGTH(body), "
                          "resources, items) FROM Mail ORDER BY id",
                          1));

    // An empty name leaves both RecvName and RecvUUID empty, and that addresses the mail to all.
    // The body of 4096 letters is the longest that is accepted: the next request, with one letter
    // more, must answer 0.
    EXPECT_EQ(TextMessage("act").text("mail").integer(1).bytes(),
              act(*bots, 0, TextMessage("act").text("mail").text("").integer(4096)));
    EXPECT_TRUE(socialArrives(*bots, 0, S2C_NotifyMail, before0)) << "every online player";
    EXPECT_TRUE(socialArrives(*bots, 1, S2C_NotifyMail, before1));
    // A body beyond what the store keeps: refused, nothing stored.
    EXPECT_EQ(TextMessage("act").text("mail").integer(0).bytes(),
              act(*bots, 0, TextMessage("act").text("mail").text("smail1").integer(4097)));
    // The refused mail would show up as a third row. In "1||4096" the middle field is an empty
    // receiver name; CONCAT_WS skips NULL but keeps empty strings, so a NULL name would give
    // "1|4096" instead.
    EXPECT_EQ((std::vector<std::string>{"0|smail1|10", "1||4096"}),
              waitForRows("SELECT CONCAT_WS('|', toAll, recverName, LENGTH(body)) FROM Mail "
                          "ORDER BY id",
                          2));
    EXPECT_EQ(0, bots->stats().mBadFrames);
}

// Scenes and map lines: a script-finished dungeon counts 600 seconds; a move takes the asked
// line, an entry the first line with room, and a leave takes the player off the map.
TEST_F(ScriptRoadTest, ScenesAndMapLinesFollowTheScripts) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = logIn("sscene");
    // The handler finishes dungeon 10101 with 3 as the second argument, then answers from the last
    // event numbered 115 that the engine script recorded: the dungeon's id, the 3 handed through,
    // and the 600 seconds.
    EXPECT_EQ(TextMessage("act").text("finish").integer(10101).integer(3).integer(600).bytes(),
              act(*bots, 0, TextMessage("act").text("finish").integer(10101).integer(3)));
    EXPECT_EQ(TextMessage("act").text("move").integer(10001).integer(4).bytes(),
              act(*bots, 0, TextMessage("act").text("move").integer(10001).integer(4)));
    EXPECT_EQ(TextMessage("act").text("enter").integer(10000).integer(1).bytes(),
              act(*bots, 0, TextMessage("act").text("enter").integer(10000)));
    // Leaves the map entered in the step before; the 0 is isPlayerInMap asked after the leave.
    // Without the entry before it, the answer would be 0 whether or not leaving works.
    EXPECT_EQ(TextMessage("act").text("leave").integer(0).bytes(),
              act(*bots, 0, TextMessage("act").text("leave").integer(10000)));
    EXPECT_EQ(0, bots->stats().mBadFrames);
}

// A guild's only member leaves it through the scripts: the guild is dissolved.
TEST_F(ScriptRoadTest, QuittingAsTheOnlyMemberDissolvesTheGuild) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = logIn("squit");
    // The last five digits of the time make the name differ between runs close together, and keep
    // it at nine characters at most: a time ending in 00123 gives "Road123", as the remainder has
    // no leading zeros.
    const std::string guild = "Road" + std::to_string(std::time(nullptr) % 100000);
    // Level 40 and 3000000 money are set by the time this answer is back, so the create request
    // below is handled with them in place.
    EXPECT_EQ(TextMessage("act").text("rich").bytes(), act(*bots, 0, TextMessage("act").text("rich")));
    std::string create(1, static_cast<char>(C2S_CreateGuild));
    // The request is built by hand: one byte of id, a name field of 64 bytes filled up with zeros,
    // and one more zero byte, 66 bytes in all. The copy does not check the length, so the guild
    // name must stay within 64 bytes.
    std::string name(64, '\0');
    std::memcpy(&name[0], guild.data(), guild.size());
    bots->sendScriptMessage(0, create + name + std::string(1, '\0'));
    const std::string member = TextMessage("act").text("guild").text(guild).integer(1).bytes();
    // Nothing waits for an answer to the create request itself, so the state is asked for until
    // the player carries the guild's name and the guild can be found. This is an ASSERT because
    // quitting shows nothing unless he is a member first.
    ASSERT_EQ(member, askUntil(*bots, 0, TextMessage("act").text("guild").text(guild), member))
        << mWorld->output();
    // The guild's name is passed along because the player's own is already empty after the quit
    // and could not be used for the lookup. The empty text shows that he left, the 0 that the
    // guild itself is gone.
    EXPECT_EQ(TextMessage("act").text("quit").text("").integer(0).bytes(),
              act(*bots, 0, TextMessage("act").text("quit").text(guild)));
}

// Invitation codes in the gift-code database: the script commits that another account's code
// was invited by the bot's own; the bot's count and the check of his code come back to the
// invitation script (an unknown code and a count of nothing give no answer).
TEST_F(ScriptRoadTest, InvitationCodesReachTheGiftCodeDatabase) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = logIn("sinv");
    // Time and process id make the codes and the second account differ from run to run. The bot's
    // own account name is fixed, which is why his row has to be deleted before the insert below.
    const std::string tag = std::to_string(std::time(nullptr)) + "-" + std::to_string(getpid());
    const std::string own = "OWN-" + tag;
    const std::string invited = "INVITED-" + tag;
    // The world writes the new player's own code with a request of its own, which may still
    // be on its way: the rows below replace it once it is there.
    ASSERT_EQ(1u,
              waitForRows("SELECT code FROM `ActiveKeys`.Invitation WHERE account = 'hm_sinv0'", 1)
                  .size());
    ASSERT_TRUE(mDatabase.admin().execute(
        ("DELETE FROM `ActiveKeys`.Invitation WHERE account IN ('hm_sinv0', 'other-" + tag +
         "')")
            .c_str()));
    // Only account and code are given; count and upCode start at the table's defaults, so the
    // values checked later come from the commit.
    ASSERT_TRUE(mDatabase.admin().execute(
        ("INSERT INTO `ActiveKeys`.Invitation (account, code) VALUES ('hm_sinv0', '" + own +
         "'), ('other-" + tag + "', '" + invited + "')")
            .c_str()));
    (void)act(*bots, 0, TextMessage("act").text("commit").text(invited).text(own));
    // The count is part of the condition, so the query has no row until the commit has been
    // written. Without it the row inserted above would end the wait at once, with its old count.
    EXPECT_EQ(std::vector<std::string>{"1"},
              waitForRows("SELECT count FROM `ActiveKeys`.Invitation WHERE code = '" + own +
                              "' AND count = 1",
                          1));
    // Read once, without waiting: the link from the invited code to the inviting one has to be in
    // place by the time the count has become 1.
    EXPECT_EQ(std::vector<std::string>{own},
              rows("SELECT upCode FROM `ActiveKeys`.Invitation WHERE code = '" + invited + "'"));
    (void)act(*bots, 0, TextMessage("act").text("count"));
    (void)act(*bots, 0, TextMessage("act").text("check").text("NONE-" + tag));
    (void)act(*bots, 0, TextMessage("act").text("check").text(own));
    // The handler lists the answers recorded so far in the order they came, the count of 1 before
    // the check of the bot's own code. The comparison is exact, so an entry for the unknown code
    // "NONE-..." would make it fail. The integers after 1 and after the code are the handler's
    // call[3].
    const std::string expected = TextMessage("act")
                                     .text("invitations")
                                     .text("setInvitationCount")
                                     .integer(1)
                                     .integer(0)
                                     .text("checkCodeCallback")
                                     .text(own)
                                     .integer(1)
                                     .bytes();
    EXPECT_EQ(expected, askUntil(*bots, 0, TextMessage("act").text("invitations"), expected))
        << mWorld->output();
}

// The rank awards are asked of the web centre with the server id, and its answer's body
// reaches the scripts unread.
TEST_F(ScriptRoadTest, RankAwardsAreAskedOfTheWebCentre) {
    ScratchDir web;
    // Each part of this line has its use: the path the world will ask for, a space, then the body
    // to answer with. The same body text is expected again from the scripts at the end.
    web.write("answers.txt", "/private/ranks_award [[\"road\",1]]\n");
    ProgramProcess centre("FakeWebCentre");
    const int port = pickFreePort();
    // The centre must be up and listening before the world is configured with its port and
    // started, so that the request made by the script finds it there.
    ASSERT_TRUE(centre.start(web.path(), {std::to_string(port)}));
    ASSERT_TRUE(centre.waitForOutput("listening on", kAnswerWaitMs)) << centre.output();
    // This replaces the whole wh.config, so the database section has to be written again along
    // with the centre's address. It must happen before startWorld for the world to use it.
    mDir.write("wh.config",
               mPeers.config("[Main]\nWebCenterUrl = http://127.0.0.1:" + std::to_string(port) +
                             "/\n[GameDatabase]\nDatabase = " + mDatabase.name() + "\n"));
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = logIn("srank");
    (void)act(*bots, 0, TextMessage("act").text("rank"));
    EXPECT_TRUE(centre.waitForOutput("GET /private/ranks_award?svrid=3", kAnswerWaitMs))
        << centre.output();
    // The body is expected as one text parameter with its brackets and quotes intact, which shows
    // that nothing parsed it on the way. Until the centre's answer is in, the handler reports
    // "ranks" with no text after it, and askUntil asks again.
    const std::string expected = TextMessage("act").text("ranks").text("[[\"road\",1]]").bytes();
    EXPECT_EQ(expected, askUntil(*bots, 0, TextMessage("act").text("ranks"), expected))
        << mWorld->output();
}

// A script removes the player of the bot that asks, inside that bot's own message: his
// connection is closed, and the next account to log in plays in the freed slot without the
// old connection reaching him.
TEST_F(ScriptRoadTest, DeletingAnOnlinePlayerClosesHisConnectionFirst) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = logIn("sdel");
    // Sent directly and not through act(), because the handler's delete branch returns before it
    // would send an answer; act() would wait its full time for nothing.
    bots->sendScriptMessage(0, TextMessage("act").text("delete").bytes());
    EXPECT_TRUE(waitFor([&] { return bots->isClosed(0); })) << mWorld->output();
    // The first pool is stopped before the second one logs in, so everything checked from here on
    // belongs to the new connection.
    bots->stop();
    // Another account logs in and plays in the freed slot.
    std::unique_ptr<BotPool> next = logIn("sdelnext");
    // A correct answer for the new player shows that the world still runs after the removal and
    // that his messages reach his own player.
    EXPECT_EQ(TextMessage("act").text("enter").integer(10000).integer(1).bytes(),
              act(*next, 0, TextMessage("act").text("enter").integer(10000)));
    EXPECT_EQ(0, next->stats().mBadFrames);
}

// The sample scripts' survey: every MMain function and every twin method called once for a
// playing bot, each answer compared with what it must be (a pattern where the world decides
// the value, such as a UUID).
class SurveyRoadTest : public RoadWorld {};

// Label of each call and its answer; "~" starts a pattern instead.
const std::pair<const char*, const char*> kSurveyAnswers[] = {
    {"getAllPlayers", "True"},
    {"getPlayer", "True"},
    {"getPlayerByUUID", "True"},
    {"getPlayerByName", "True"},
    {"getPlayerByAccount", "True"},
    {"getPlayerNameByUUID", "True"},
    {"getPlayerUUIDByName", "True"},
    {"createPlayer", "<Player>"},
    {"deletePlayer", "None"},
    {"deletePlayer unbinds", "False"},
    {"createItem", "<ItemMaterial>"},
    {"createItem 0", "None"},
    {"getItem loose", "None"},
    {"getItemByUUID loose", "None"},
    {"getItemName", "'Whetstone'"},
    {"getItemQuality", "1"},
    {"createRole", "<Role>"},
    {"invokeRole", "None"},
    {"invokePet", "None"},
    {"getRole loose", "None"},
    {"getRoleByUUID loose", "None"},
    {"getDungeon", "10101"},
    {"getDungeonName", "'Forest Gate'"},
    {"getMap", "10000"},
    {"getAllMaps", "[10000, 10001]"},
    {"getTalkNpcName", "''"},
    {"isTalkNpcValid", "False"},
    {"getShop", "None"},
    {"getAllShops", "0"},
    {"getGuild", "None"},
    {"getGuildByName", "None"},
    {"sendTextProtocol", "True"},
    {"getSetting", "None"},
    {"setSetting", "None"},
    {"getSetting again", "[1, 2]"},
    {"openMenu", "None"},
    {"openMenu npc", "1"},
    {"sendSysMessage", "None"},
    {"sendCenterMessage", "None"},
    {"sendBoxMessage", "None"},
    {"sendHorseMessage", "None"},
    {"sendAdvancedHorseMessage", "None"},
    {"sendSingleHorseMessage", "None"},
    {"sendAllSysMessage", "None"},
    {"sendAllSysMessageEx", "None"},
    {"sendTaskNotify", "None"},
    {"sendDungeonNotify", "None"},
    {"sendBattleNotify", "None"},
    {"sendTaskList", "None"},
    {"sendGuildNotice", "None"},
    {"notifyModified", "None"},
    {"loadOfflinePlayer", "None"},
    {"getSkillName", "''"},
    {"getRoleName", "''"},
    {"addItemToPlayer", "None"},
    {"addItemToPlayer placed", "True"},
    {"getItem", "True"},
    {"getItemByUUID", "True"},
    {"dbLog", "None"},
    {"dbLogTaskAddMoney", "None"},
    {"dbLogTaskAddGoldMoney", "None"},
    {"dbLogTaskAddItem", "None"},
    {"dbLogTaskAddVitality", "None"},
    {"dbLogTaskAddExperience", "None"},
    {"dbLogTaskAddEnergy", "None"},
    {"dbLogTaskAddSpar", "None"},
    {"dbLogGiftAddMoney", "None"},
    {"dbLogGiftAddGoldMoney", "None"},
    {"dbLogGiftAddItem", "None"},
    {"dbLogGiftAddEnergy", "None"},
    {"dbLogGiftAddSpar", "None"},
    {"dbLogUseGift", "None"},
    {"dbLogActivityAddMoney", "None"},
    {"dbLogActivityAddGoldMoney", "None"},
    {"dbLogActivityAddPurchasedGoldMoney", "None"},
    {"dbLogActivityAddItem", "None"},
    {"dbLogActivityAddVitality", "None"},
    {"dbLogActivityAddExperience", "None"},
    {"dbLogActivityAddEnergy", "None"},
    {"dbLogActivityAddSpar", "None"},
    {"dbLogActivityAddVigor", "None"},
    {"dbLogActivityUseMoney", "None"},
    {"dbLogActivityUseGoldMoney", "None"},
    {"dbLogActivityUseItem", "None"},
    {"dbLogActivityUseVitality", "None"},
    {"dbLogActivityUseEnergy", "None"},
    {"dbLogActivityUseSpar", "None"},
    {"dbLogActivityUseVigor", "None"},
    {"dbLogTaskAccepted", "None"},
    {"dbLogTaskCompleted", "None"},
    {"dbLogGuildBuddha", "None"},
    {"dbLogGuildMiZang", "None"},
    {"dbLogGuildMiZangFight", "None"},
    {"dbLogGuildArena", "None"},
    {"dbLogGuildAcution", "None"},
    {"dbLogGuildBattle", "None"},
    {"dbLogGuildScience", "None"},
    {"dbLogActivityAddGuildExp", "None"},
    {"registerActivity", "None"},
    {"registerGuildActivity", "None"},
    {"notifyActivityInfo", "None"},
    {"reloadActivityConfig", "None"},
    {"reloadAllActivityConfig", "None"},
    {"setWorldChatLevel", "None"},
    {"getBuyNum", "0"},
    {"isDoubleReward", "False"},
    {"getAllDoubleReward", "{}"},
    {"buildTime", "0"},
    {"convertMagicAttribute", "2"},
    {"genUUID", "32"},
    {"hashStr2ID", "3989646898"},
    {"httpRankAward", "None"},
    {"addPlayerPurchasedGoldMoney", "None"},
    {"movePlayerToMap", "None"},
    {"movePlayerToMap placed", "1"},
    {"enterScene", "None"},
    {"leaveScene", "None"},
    {"leaveScene left", "False"},
    {"finishScene", "None"},
    {"completeTask", "None"},
    {"handlePlayerDayChange", "None"},
    {"kickPlayer", "None"},
    {"quitGuild", "None"},
    {"sendMail", "True"},
    {"sendMail missing key", "raised KeyError"},
    {"getFriendNum", "0"},
    {"getFriends", "[]"},
    {"getFriend", "[]"},
    {"getArenaRank", "-1"},
    {"getAllArenaData", "'list'"},
    {"getStoneNumInPlayer", "0"},
    {"getItemNumInPlayer", "0"},
    {"mydebug", "None"},
    {"getGuildScienceBuff", "None"},
    {"getTitleAttr", "None"},
    {"refreshScienceAttr", "None"},
    {"refreshTitleAttrToPlayer", "None"},
    {"getInvitationCount", "None"},
    {"commitInvitation", "None"},
    {"checkInvitationCode", "None"},
    {"editInvitation", "None"},
    {"rtStartGame", "'int'"},
    {"rtPlayerJoinGame", "False"},
    {"rtPlayerQuitGame", "False"},
    {"rtPlayerRevive", "False"},
    {"rtPlayerBuff", "False"},
    {"rtShowRevive", "None"},
    {"rtEndGame", "None"},
    {"P.isValid", "True"},
    {"P.getIndex", "True"},
    {"P.getOldServerID", "3"},
    {"P.getUUID", "32"},
    {"P.getAccount", "True"},
    {"P.setAccount", "None"},
    {"P.getName", "True"},
    {"P.setName", "None"},
    {"P.getGuildName", "''"},
    {"P.setGuildName", "None"},
    {"P.getClientID", "True"},
    {"P.setClientID", "None"},
    {"P.setVitality", "None"},
    {"P.addVitality", "None"},
    {"P.getVitality", "True"},
    {"P.setVigor", "None"},
    {"P.addVigor", "None"},
    {"P.getVigor", "True"},
    {"P.setExperience", "None"},
    {"P.addExperience", "None"},
    {"P.getExperience", "True"},
    {"P.setLevel", "None"},
    {"P.addLevel", "None"},
    {"P.getLevel", "True"},
    {"P.setVipLevel", "None"},
    {"P.addVipLevel", "None"},
    {"P.getVipLevel", "True"},
    {"P.setMoney", "None"},
    {"P.addMoney", "None"},
    {"P.getMoney", "True"},
    {"P.setGoldMoney", "None"},
    {"P.addGoldMoney", "None"},
    {"P.getGoldMoney", "True"},
    {"P.setGoldMoneyPurchased", "None"},
    {"P.addGoldMoneyPurchased", "None"},
    {"P.getGoldMoneyPurchased", "True"},
    {"P.setEnergy", "None"},
    {"P.addEnergy", "None"},
    {"P.getEnergy", "True"},
    {"P.setSpar", "None"},
    {"P.addSpar", "None"},
    {"P.getSpar", "True"},
    {"P.setCreateTime", "None"},
    {"P.addCreateTime", "None"},
    {"P.getCreateTime", "True"},
    {"P.setLoginTime", "None"},
    {"P.addLoginTime", "None"},
    {"P.getLoginTime", "True"},
    {"P.setLogoutTime", "None"},
    {"P.addLogoutTime", "None"},
    {"P.getLogoutTime", "True"},
    {"P.setPlayedTime", "None"},
    {"P.addPlayedTime", "None"},
    {"P.getPlayedTime", "True"},
    {"P.setArenaPoint", "None"},
    {"P.addArenaPoint", "None"},
    {"P.getArenaPoint", "True"},
    {"P.setBossPoint", "None"},
    {"P.addBossPoint", "None"},
    {"P.getBossPoint", "True"},
    {"P.getSceneID", "True"},
    {"P.setSceneID", "None"},
    {"P.getSceneTime", "True"},
    {"P.setSceneTime", "None"},
    {"P.getBattleID", "1"},
    {"P.setBattleID", "None"},
    {"P.hasRole", "True"},
    {"P.hasRoleByID", "True"},
    {"P.hasRoleByUUID", "True"},
    {"P.getCurRole", "True"},
    {"P.addRole", "True"},
    {"P.getTopRole", "~[12]"},
    {"getRole", "True"},
    {"getRoleByUUID", "True"},
    {"P.getRoleByID", "True"},
    {"P.getRoleByUUID", "True"},
    {"P.getRoleList", "3"},
    {"P.hasItem", "True"},
    {"P.hasItemByType", "True"},
    {"P.hasItemByIDPrefix", "True"},
    {"P.hasItemByUUID", "True"},
    {"P.isBagLocked", "False"},
    {"P.setBagLocked", "None"},
    {"P.getBagFreeSpace", "True"},
    {"P.addItem", "True"},
    {"P.getItemNum", "5"},
    {"P.addItemByBagIndex", "True"},
    {"P.getItem", "True"},
    {"P.moveItem", "True"},
    {"P.getItem moved", "True"},
    {"P.getItemByType", "True"},
    {"P.getItemByIDPrefix", "True"},
    {"P.removeItemOnly", "True"},
    {"P.removeItemOnlyByUUID", "False"},
    {"P.removeItemAndDestroy", "True"},
    {"P.sortBag", "None"},
    {"P.canAddToBag", "True"},
    {"P.canAddSingleToBag", "True"},
    {"P.addGift", "True"},
    {"P.getGift", "7"},
    {"P.clearLastGift", "True"},
    {"P.resetDungeon", "False"},
    {"P.setBuyNum", "None"},
    {"P.addBuyNum", "None"},
    {"P.getBuyNum", "5"},
    {"P.getBattlePoint", "True"},
    {"P.getForbiddenLogin", "0"},
    {"P.setForbiddenLogin", "None"},
    {"P.getForbiddenChat", "0"},
    {"P.setForbiddenChat", "None"},
    {"P.saveToDB", "None"},
    {"P.getPetBattleBuf", "'list'"},
    {"R.isValid", "True"},
    {"R.getIndex", "True"},
    {"R.getUUID", "32"},
    {"R.getPlayerUUID", "True"},
    {"R.getID", "True"},
    {"R.getName", "''"},
    {"R.getJob", "1"},
    {"R.setJob", "None"},
    {"R.getEquipment", "0"},
    {"R.removeEquipment", "True"},
    {"R.setEquipment", "1"},
    {"R.getBattlePoint", "True"},
    {"R.getMinCasketInfoLevel", "1"},
    {"R.modifyMagicAttribute", "None"},
    {"R.saveToDB", "None"},
    {"I.getIndex", "True"},
    {"I.getUUID", "32"},
    {"I.getNum", "4"},
    {"I.setNum", "None"},
    {"I.changeNum", "None"},
    {"I.getNum changed", "5"},
    {"I.getAvailableTime", "0"},
    {"I.setAvailableTime", "None"},
    {"I.isAvailable", "True"},
    {"I.getStatus", "0"},
    {"I.setStatus", "None"},
    {"I.getPosition", "0"},
    {"I.setPosition", "None"},
    {"I.getRoleUUID", "''"},
    {"I.getPlayerUUID", "True"},
    {"I.getItemType", "5"},
    {"I.getItemSubType", "501"},
    {"I.getID", "55010001"},
    {"I.getName", "'Whetstone'"},
    {"I.getLevelLimitation", "1"},
    {"I.getMaxNum", "999"},
    {"I.getJobLimitation", "0"},
    {"I.getSellPrice", "2"},
    {"I.getQuality", "1"},
    {"I.getSpar", "0"},
    {"I.getSuitID", "0"},
    {"I.getSpecialID", "0"},
    {"I.doUse", "False"},
    {"I.saveToDB", "None"},
    {"S.isValid", "False"},
    {"S.getID", "-1"},
    {"S.getName", "''"},
    {"S.setName", "None"},
    {"S.getTalkNpcID", "-1"},
    {"S.setTalkNpcID", "None"},
    {"S.getCommodityNum", "0"},
    {"S.getCommodity", "None"},
    {"S.getAllCommodities", "[]"},
    {"Pet.isValid", "False"},
    {"Pet.getIndex", "0"},
    {"Pet.getUUID", "''"},
    {"Pet.getPlayerUUID", "''"},
    {"Pet.getID", "-1"},
    {"Pet.getName", "''"},
    {"Pet.getJob", "-1"},
    {"Pet.setJob", "None"},
    {"Pet.getQuality", "-1"},
    {"Pet.getBattlePoint", "0"},
    {"Pet.getLevel", "0"},
    {"Pet.setLevel", "None"},
    {"Pet.saveToDB", "None"},
    {"G.getIndex", "-1"},
    {"G.getName", "''"},
    {"G.setName", "None"},
    {"G.getMasterName", "''"},
    {"G.setMasterName", "None"},
    {"G.getLevel", "0"},
    {"G.setLevel", "None"},
    {"G.getRank", "-1"},
    {"G.setRank", "None"},
    {"G.getExperience", "0"},
    {"G.setExperience", "None"},
    {"G.addExperience", "None"},
    {"G.getAnnouncement", "''"},
    {"G.setAnnouncement", "None"},
    {"G.getMember", "None"},
    {"G.getAllMembers", "None"},
    {"G.getAllMembersByRank", "None"},
    {"G.getAllMembersNum", "0"},
    {"G.removeMember", "False"},
    {"G.getApplicationsNum", "0"},
    {"G.removeApplication", "False"},
    {"G.getAllEventsNum", "0"},
    {"G.addBuildGuildProgress", "None"},
    {"G.saveToDB", "None"},
    {"G.getBattle", "0"},
    {"G.setBattle", "None"},
    {"G.addBattle", "None"},
    {"G.getBattleAuc", "0"},
    {"G.setBattleAuc", "None"},
    {"G.addBattleAuc", "None"},
    {"G.updatePost", "None"},
    {"GM.getName", "''"},
    {"GM.getGuildName", "''"},
    {"GM.getPost", "-1"},
    {"GM.setPost", "None"},
    {"GM.getJoinTime", "0"},
    {"GM.setJoinTime", "None"},
    {"GM.getLogoutTime", "0"},
    {"GM.setLogoutTime", "None"},
    {"GM.getLevel", "0"},
    {"GM.setLevel", "None"},
    {"GM.getVipLevel", "0"},
    {"GM.setVipLevel", "None"},
    {"GM.getIcon", "0"},
    {"GM.setIcon", "None"},
    {"GM.getMeritorious", "0"},
    {"GM.setMeritorious", "None"},
    {"GM.addMeritorious", "None"},
    {"GM.isGotReward", "0"},
    {"GM.setGotReward", "None"},
    {"GM.getGotRewardTime", "0"},
    {"GM.setGotRewardTime", "None"},
    {"GM.saveToDB", "None"},
    {"Map.isValid", "True"},
    {"Map.getID", "10000"},
    {"Map.getName", "'Town'"},
    {"Map.setName", "None"},
    {"Map.getLevelLimitation", "0"},
    {"Map.isNormalMap", "True"},
    {"Map.getWidth", "6000"},
    {"Map.getHeight", "4000"},
    {"Map.setWidth", "None"},
    {"Map.setHeight", "None"},
    {"Map.getStartX", "1200"},
    {"Map.getStartY", "800"},
    {"Map.setStartX", "None"},
    {"Map.setStartY", "None"},
    {"Map.getMaxPlayersPerLine", "100"},
    {"Map.setMaxPlayersPerLine", "None"},
    {"Map.isPlayerInMap", "True"},
    {"Map.getPlayerLine", "1"},
    {"Map.getLinePlayers", "True"},
    {"Map.isTalkNpcInMap", "False"},
    {"Map.addTalkNpc", "None"},
    {"Map.getAllTalkNpc", "1"},
    {"D.isValid", "True"},
    {"D.getID", "10101"},
    {"D.getName", "'Forest Gate'"},
    {"D.setName", "None"},
    {"D.getBattleID", "1"},
    {"D.setBattleID", "None"},
    {"D.getLevelLimitation", "1"},
    {"D.setLevelLimitation", "None"},
    {"D.getPreTask", "0"},
    {"D.setPreTask", "None"},
    {"D.getVitalityNeeded", "6"},
    {"D.setVitalityNeeded", "None"},
    {"D.getRewardMoney", "200"},
    {"D.setRewardMoney", "None"},
    {"D.getRewardExperience", "100"},
    {"D.setRewardExperience", "None"},
    {"D.getRewardID", "0"},
    {"D.setRewardID", "None"},
    {"D.getDungeonType", "0"},
    {"D.setDungeonType", "None"},
    {"D.getDungeonDegree", "0"},
    {"D.setDungeonDegree", "None"},
    {"D.getCount", "0"},
    {"D.setCount", "None"},
    {"D.getMinTime", "10"},
    {"D.setMinTime", "None"},
};

// Compares two lists of labels and answers, the result file and kSurveyAnswers, in both
// directions: the first loop finds repeated, unknown and wrong entries, the last one finds entries
// that were not called. The checks inside the loops do not stop the test, so one run reports every
// difference. A new call in the survey script needs a row in the table.
TEST_F(SurveyRoadTest, EveryFunctionAndMethodAnswersAsExpected) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = logIn("ssvy");
    bots->sendScriptMessage(0, TextMessage("survey").bytes());
    std::string answer;
    // Looks through the first 16 script messages from index 0, since the request is sent only once
    // and no earlier answer can be confused with it. The loop ends at the answer or at the first
    // wait that brings nothing.
    for (size_t seen = 0; seen < 16 && answer.empty(); ++seen) {
        const std::string message = bots->waitForScriptMessage(0, seen, kAnswerWaitMs);
        if (message.empty()) break;
        // Takes 11 bytes after the first three and compares them with the whole encoded name, so
        // the 11 must stay equal to the encoded length of "survey" without those three bytes; with
        // another name it has to change too.
        if (message.compare(3, 11, TextMessage("survey").bytes().substr(3)) == 0) answer = message;
    }
    ASSERT_FALSE(answer.empty()) << mWorld->output();
    std::vector<std::pair<std::string, std::string>> answers;
    // The file is read only after the answer has come, as the answer is the sign that the survey
    // is through. The answers travel in the file, the message carries just their number.
    std::istringstream lines(mDir.read("survey.txt"));
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        // A line such as "getItemQuality", tab, "1" gives the label and its answer. A line without
        // a tab becomes a label with an empty answer; the case is kept apart because npos + 1
        // wraps to 0 and would return the whole line as its answer.
        answers.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    // The number in the message must equal the number of lines read, which catches a file that was
    // cut short or holds an answer with a line break in it.
    EXPECT_EQ(TextMessage("survey").integer(static_cast<Engine::Int32>(answers.size())).bytes(),
              answer);
    // A map holds one entry for each label, so a label written twice in the table would silently
    // lose one of its answers. Repeated calls therefore carry a suffix, as in "getSetting again"
    // or "getItem loose".
    std::map<std::string, std::string> expected(std::begin(kSurveyAnswers), std::end(kSurveyAnswers));
    std::set<std::string> seenLabels;
    for (const auto& entry : answers) {
        EXPECT_TRUE(seenLabels.insert(entry.first).second) << entry.first << " called twice";
        auto found = expected.find(entry.first);
        if (found == expected.end()) {
            ADD_FAILURE() << "unexpected call " << entry.first << " answered " << entry.second;
            // There is no table entry to compare with, and `found` must not be dereferenced when
            // it is the end iterator.
            continue;
        }
        const std::string& want = found->second;
        if (!want.empty() && want[0] == '~') {
            // The pattern after the "~" must match the whole answer, not a part of it: "~[12]"
            // accepts "1" or "2" but not "12".
            EXPECT_TRUE(std::regex_match(entry.second, std::regex(want.substr(1))))
                << entry.first << " answered " << entry.second << ", expected " << want;
        } else {
            EXPECT_EQ(want, entry.second) << entry.first;
        }
    }
    // The loop above only sees calls that were made. This one goes through the table, so a
    // function dropped from the survey, or a survey that broke off early, is reported by its
    // label.
    for (const auto& entry : expected)
        EXPECT_EQ(1u, seenLabels.count(entry.first)) << entry.first << " was not called";
    EXPECT_EQ(0, bots->stats().mBadFrames);
}

}  // namespace
