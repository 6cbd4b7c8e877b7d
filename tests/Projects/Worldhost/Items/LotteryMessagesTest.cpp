/*
 * Sends lottery requests as raw bytes to a world server's handler and checks the reply together
 * with its effects on bag, money, draw counts, script events and mail. handle() passes a message
 * in for the client's slot, and next() reads the client's end until the wanted reply arrives,
 * setting other messages aside in mOthers. The push counts therefore cover just what next() has
 * read so far. Script events and announcements are read back from Python lists that SetUp empties.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Persistence/MailDB.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/WorldRandom.h"
#include "support/Bytes.h"
#include "support/PlayingWorld.h"
#include "support/PrivateGameDatabase.h"
#include "support/ScratchDir.h"

namespace bp = boost::python;

namespace {

// Replaces the lottery's clock, so cool-downs and mail times can be compared exactly.
constexpr Engine::Int64 kNow = 1700000000;
// How long a test listens before it takes silence to mean no reply.
constexpr int kQuietMs = 200;
constexpr Engine::Int32 kMaterial = 55010001;
constexpr Engine::Int32 kHeavy = 55020001;  // stacks of 99

// The quote sends these prices in another order than the columns: 1000, 100, 9000, 900 and so on.
// Begin and End are empty and the Off of 80 is not applied: ten draws of kind 1 cost the full
// 9000.
const char* const kPrices =
    "IOM\tITM\tIOG\tITG\tPOM\tPTM\tPOG\tPTG\tOff\tBegin\tEnd\n"
    "1000\t9000\t100\t900\t1100\t9900\t200\t1800\t80\t\t\n";

// Action 1 asks for one draw and action 2 for ten.
std::string lottery(Engine::Int32 kind, Engine::Int32 action) {
    return Bytes().i8(C2S_Lottery).i8(kind).i8(action);
}
// Seven bytes: three single bytes and a 32-bit count. The count is the number of prizes, which can
// differ from the number of records that follow.
std::string header(Engine::Int32 kind, Engine::Int32 result, Engine::Int32 num) {
    return Bytes().i8(S2C_Lottery).i8(kind).i8(result).i32(num);
}
// Thirteen bytes: the item kind, then ID, count and pool index as 32-bit values.
std::string record(Engine::Int32 type, Engine::Int32 id, Engine::Int32 num, Engine::Int32 index) {
    return Bytes().i8(type).i32(id).i32(num).i32(index);
}

// Turns a Python value into its str() text, so whole lists can be compared as one string such as
// "[(1, 2)]".
std::string show(const bp::object& value) { return bp::extract<std::string>(bp::str(value)); }

// A world server on the sample scripts whose game listener (127.0.0.1, ephemeral port) serves
// one client in the Playing state, bound to Alice, a new player (lottery counts 5, 3, 5, 5)
// with a job-1 role, 20 open bag slots, money and gold money. The lottery has the prices
// above and one prize row per pool; time stands at kNow.
class LotteryMessagesTest : public PlayingWorld {
protected:
    // Leaves room for the twenty stacks of fillBag plus the prizes.
    void configure() override { mItemPoolSize = 64; }

    void SetUp() override {
        PlayingWorld::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so without this check
        // the code below would run on a half-built world.
        if (HasFatalFailure()) return;
        for (const auto& kind : {std::make_pair(Item::IMT_Material, kMaterial),
                                 std::make_pair(Item::IMT_Material, kHeavy),
                                 std::make_pair(Item::IMT_Consumable, 44010001),
                                 std::make_pair(Item::IMT_Consumable, 44310001),
                                 std::make_pair(Item::IMT_Weapon, 11011114)}) {
            auto made = std::make_unique<ItemTemplate>();
            made->setItemSubType(Item::IST_Material);
            // The stack sizes decide how prizes land: 999 lets ten prizes merge into one stack, 99
            // splits a prize of 150, and a weapon does not stack.
            made->setMaxNum(kind.second == kHeavy ? 99
                                                  : (kind.first == Item::IMT_Weapon ? 1 : 999));
            ItemTemplateSet::getInstance()->addTemplate(kind.first, kind.second, std::move(made));
        }
        RandomSystem& lottery = mProbe->randomSystem();
        lottery.setClock([] { return kNow; });
        ASSERT_TRUE(lottery.loadCost(mDir.write("lotteryprice.txt", kPrices).c_str()));
        // Alice's job 1 role draws kind 1 from the job 0 row. The job 2 row joins in only for a
        // job 2 role, with an equal rate of 100.
        ASSERT_TRUE(lottery.loadConfigs(mDir.write("lottery.txt",
                                                   "Kind\tJob\tTier\tRate\tPrize\tAnnounce\n"
                                                   "1\t0\t0\t100\t5,55010001,5\t0\n"
                                                   "1\t2\t0\t100\t5,55020001,150\t1\n"
                                                   "2\t0\t0\t100\t4,44010001,2\t0\n"
                                                   "2\t0\t1\t100\t1,11011114,1\t1\n"
                                                   "4\t0\t0\t100\t4,44310001,1\t0\n"
                                                   "4\t0\t1\t100\t4,44310001,10\t1\n")
                                            .c_str()));

        mAlice = addPlayer("Alice");
        ASSERT_NE(nullptr, mAlice);
        // Slots 0 to 19 are opened and the rest locked, so the bag counts as full after twenty
        // stacks.
        for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot)
            mAlice->setBagLocked(slot, slot >= kBagSlots);
        mAlice->initRandom();
        mAlice->setMoney(100000);
        mAlice->setGoldMoney(10000);
        RoleSet* roles = RoleSet::getInstance();
        mRole = roles->getRole(roles->addRole(1030, nullptr));
        ASSERT_NE(nullptr, mRole);
        // The job picks the rows of the kind 1 pool; one test changes it to 2.
        mRole->setJob(Role::Job(1));
        ASSERT_TRUE(mAlice->addRole(mRole->getIndex()));
        mAlice->setCurRole(mRole->getIndex());
        bindClient(mAlice);

        bind("engine", PythonEngine::getSingleton(PythonEngine::SS_Engine));
        bind("maintask", PythonEngine::getSingleton(PythonEngine::SS_MainTask));
        // Drops events and calls recorded during set-up, so the tests see their own alone. The
        // answer to getLostLootDesc becomes the body of the mail for prizes that do not fit.
        run("engine.events = []\nmaintask.clear()\n"
            "maintask.answers = {'getLostLootDesc': 'Your bag was full.'}");
    }

    // Returns false when the server drops the message.
    bool handle(const std::string& message) {
        return mProbe->handle(mSlot, message.data(), static_cast<int>(message.size()));
    }
    // The next message with that id; others are kept in mOthers. "" when none comes.
    std::string next(Engine::UInt8 id, int waitMs = 5000) {
        // Bounded, so a stream of other messages cannot keep a test here for ever.
        for (int seen = 0; seen < 256; ++seen) {
            std::string message = mEnd->receive(waitMs);
            // An empty message means the wait ran out. The cast matters where char is signed,
            // since an ID above 127 would otherwise compare as negative.
            if (message.empty() || static_cast<Engine::UInt8>(message[0]) == id) return message;
            mOthers.push_back(message);
        }
        return std::string();
    }
    // The item pushes seen of a kind (0 added, 1 count changed).
    size_t itemPushes(Engine::Int8 type) const {
        size_t count = 0;
        for (const std::string& message : mOthers) {
            count += message.size() > 1 &&
                             static_cast<Engine::UInt8>(message[0]) == S2C_NotifyAddItem &&
                             message[1] == type
                         ? 1
                         : 0;
        }
        return count;
    }
    // The lottery events the scripts saw, as text.
    std::string lotteryEvents() {
        // Event 147 carries the kind and the action of the draw.
        return show(eval("[e[2] for e in engine.events if e[0] == 147]"));
    }
    // The announcements handed to the scripts, as text (prizes only).
    std::string announcements() {
        // "[]" means the script was not called, while "[[]]" means one call with no prize worth
        // announcing.
        return show(eval("[c[2] for c in maintask.calls if c[0] == 'sendItemHorseMsg']"));
    }
    // Fills every open bag slot but the first `free` with a stack of another kind.
    void fillBag(Engine::Int32 free) {
        ItemSet* items = ItemSet::getInstance();
        for (Engine::Int32 slot = free; slot < kBagSlots; ++slot) {
            Item* item = items->getItem(items->createItem(Item::IMT_Consumable, 44010001, nullptr));
            ASSERT_NE(nullptr, item);
            // The stacks are full, so a prize of the same kind could not merge into them either.
            item->setNum(999);
            ASSERT_TRUE(mAlice->addItemByBagIndex(item->getIndex(), slot));
        }
    }
    Item* bagItem(Engine::Int32 index) {
        // Null when the index is not in Alice's bag, even if the pool has such an item.
        return mAlice->hasItem(index) ? ItemSet::getInstance()->getItem(index) : nullptr;
    }

    static constexpr Engine::Int32 kBagSlots = 20;
    ScratchDir mDir;
    Player* mAlice = nullptr;
    Role* mRole = nullptr;
    std::vector<std::string> mOthers;
};

TEST_F(LotteryMessagesTest, APriceQuoteOfANewPlayerCarriesTheStoredPricesAndHisCounts) {
    ASSERT_TRUE(handle(Bytes().i8(C2S_LotteryBase)));
    // clang-format off
    const std::string expected = Bytes()
                                     .i8(S2C_LotteryBase)
                                     .i32(1000).i32(100).i32(9000).i32(900)
                                     .i32(1100).i32(200).i32(9900).i32(1800)
                                     .i32(80).i32(0).i32(0)
                                     .i8(5).i8(3).i32(-kNow).i32(-kNow)
                                     .i8(5).i8(5).i32(-kNow).i32(-kNow);
    // clang-format on
    ASSERT_EQ(65u, expected.size());
    // A cool-down is sent as its end minus the present time, so one that was never set shows as 0
    // - kNow.
    EXPECT_EQ(expected, next(S2C_LotteryBase));

    // After the free money draw its cool-down shows as time left.
    ASSERT_TRUE(handle(lottery(1, 1)));
    ASSERT_FALSE(next(S2C_Lottery).empty());
    ASSERT_TRUE(handle(Bytes().i8(C2S_LotteryBase)));
    const std::string quote = next(S2C_LotteryBase);
    ASSERT_EQ(65u, quote.size());
    // One ID byte and eleven 32-bit values put the counts at offset 45. The free draw took the
    // first count from 5 to 4, and its cool-down has 600 seconds left.
    EXPECT_EQ(std::string(Bytes().i8(4).i8(3).i32(600)), quote.substr(45, 6));
}

TEST_F(LotteryMessagesTest, MalformedRequestsAndUnboundClientsAreDroppedWithoutReply) {
    // One byte too many for a quote, then one too few and one too many for a draw.
    for (const std::string& bad : {std::string(Bytes().i8(C2S_LotteryBase).i8(0)),
                                   std::string(Bytes().i8(C2S_Lottery).i8(1)),
                                   std::string(Bytes().i8(C2S_Lottery).i8(1).i8(1).i8(1))}) {
        EXPECT_FALSE(handle(bad));
    }
    // Detaches the client from Alice, so even a well-formed request has no player to act for.
    mSlot->setPlayerIndex(-1);
    EXPECT_FALSE(handle(lottery(1, 1)));
    EXPECT_EQ("", mEnd->receive(kQuietMs));
    EXPECT_EQ(5, mAlice->getRandomCount(1));
}

TEST_F(LotteryMessagesTest, ATenDrawThatFitsAnswersOneRecordPerStackAndRaisesItsEvent) {
    ASSERT_TRUE(handle(lottery(1, 2)));
    const std::string answer = next(S2C_Lottery);
    ASSERT_EQ(7u + 13u * 10u, answer.size());
    EXPECT_EQ(header(1, Err_Ok, 10), answer.substr(0, 7));
    const Engine::Int32 index = mAlice->getItemByType(Item::IMT_Material, kMaterial);
    ASSERT_NE(-1, index);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(record(5, kMaterial, 5, index), answer.substr(7 + 13 * i, 13)) << i;
    EXPECT_EQ(50, bagItem(index)->getNum());
    // 100000 less the 9000 for ten draws.
    EXPECT_EQ(91000, mAlice->getMoney());
    // The first prize took a slot of its own and was announced as added; the rest merged
    // into it, each told by the stack's count push.
    EXPECT_EQ(1u, itemPushes(0));
    EXPECT_EQ(9u, itemPushes(1));
    EXPECT_EQ("[(1, 2)]", lotteryEvents());
    // The script is called even though the row's Announce is 0, but with an empty list.
    EXPECT_EQ("[[]]", announcements());
}

TEST_F(LotteryMessagesTest, APrizeOverItsStackSizeGivesARecordPerStackEachWithTheWholeCount) {
    mRole->setJob(Role::Job(2));
    // Job 2 draws from both rows; a draw of 100 or more lands on its own row.
    WorldRandom::setSource([](Engine::Int32, Engine::Int32 high) { return high; });
    ASSERT_TRUE(handle(lottery(1, 1)));
    // Put back before the assertions below, since a failed ASSERT would leave the test and skip
    // it.
    WorldRandom::setSource({});
    const std::string answer = next(S2C_Lottery);
    ASSERT_EQ(7u + 13u * 2u, answer.size());
    EXPECT_EQ(header(1, Err_Ok, 1), answer.substr(0, 7));
    std::vector<Engine::Int32> stacks;
    mAlice->getItemNumAndIndex(Item::IMT_Material, kHeavy, stacks);
    ASSERT_EQ(2u, stacks.size());
    // 150 pieces need two stacks of at most 99. Both records say 150, so adding them up would give
    // 300 where the bag holds 150.
    EXPECT_EQ(record(5, kHeavy, 150, stacks[0]) + record(5, kHeavy, 150, stacks[1]),
              answer.substr(7));
    EXPECT_EQ(150, mAlice->getItemNum(Item::IMT_Material, kHeavy));
    EXPECT_EQ("[[[5, 55020001, 150]]]", announcements());
}

TEST_F(LotteryMessagesTest, ATenDrawThatDoesNotFitGoesWholeIntoOneLostLootMail) {
    PrivateGameDatabase database;
    if (!database.create()) {
        // A database that is not available skips the test; any other failure to create it fails
        // the test.
        if (database.skipped()) GTEST_SKIP() << database.error();
        FAIL() << database.error();
    }
    MailDB mail;
    const auto& server = database.server();
    ASSERT_TRUE(mail.startup(1, 1, server.host.c_str(), server.user.c_str(),
                             server.password.c_str(), database.name().c_str(), server.port));
    // Leaves neither a free slot nor a stack of the prize's kind to merge into.
    fillBag(0);

    ASSERT_TRUE(handle(lottery(1, 2)));
    // The reply still counts ten prizes but carries no records, because nothing entered the bag.
    // The price is charged and the event raised as usual.
    EXPECT_EQ(header(1, Err_Ok, 10), next(S2C_Lottery));
    EXPECT_EQ(-1, mAlice->getItemByType(Item::IMT_Material, kMaterial));
    EXPECT_EQ(91000, mAlice->getMoney());
    EXPECT_EQ(0u, itemPushes(0) + itemPushes(1));
    EXPECT_EQ("[(1, 2)]", lotteryEvents());

    // The first prize of the pet kind goes the same way when the bag cannot take it.
    ASSERT_TRUE(handle(lottery(4, 1)));
    EXPECT_EQ(header(4, Err_Ok, 1), next(S2C_Lottery));

    std::string items;
    // The mail lists the ten prizes one by one and does not merge them into a single entry of 50.
    for (int i = 0; i < 10; ++i) items += "5,55010001,5;";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The rows may arrive some time after the reply, so the test polls for both. If the ten
    // seconds run out, the comparison below reports what is there.
    while (database.number("SELECT COUNT(*) FROM Mail") != 2 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The mail is valid for 604800 seconds, seven days from kNow. Empty columns show as nothing
    // between two bars, since CONCAT_WS leaves out NULLs but keeps empty strings.
    EXPECT_EQ(
        (std::vector<std::string>{
            "1|1700000000|1700604800|||uuid-Alice|Alice||Your bag was full.||" + items,
            "1|1700000000|1700604800|||uuid-Alice|Alice||Your bag was full.||4,44310001,10;"}),
        database.admin().queryColumn(
            "SELECT CONCAT_WS('|', readFlag, createTime, validTime, senderUUID, "
            "senderName, recverUUID, recverName, head, body, resources, items) FROM Mail "
            "ORDER BY id"));
    mail.shutdown();
}

TEST_F(LotteryMessagesTest, TheFirstPetDrawGivesTheFixedPrizeAloneWhateverTheAction) {
    // Asks for ten draws, yet the reply holds one prize and one record.
    ASSERT_TRUE(handle(lottery(4, 2)));
    const std::string answer = next(S2C_Lottery);
    const Engine::Int32 index = mAlice->getItemByType(Item::IMT_Consumable, 44310001);
    ASSERT_NE(-1, index);
    EXPECT_EQ(header(4, Err_Ok, 1) + record(4, 44310001, 10, index), answer);
    // The first draw costs no gold money and uses up no count, but it does start the one-day
    // cool-down. Its event is (0, 0) instead of the requested kind and action.
    EXPECT_EQ(10000, mAlice->getGoldMoney());
    EXPECT_EQ(5, mAlice->getRandomCount(4));
    EXPECT_EQ(kNow + 86400, mAlice->getRandomCD(4));
    EXPECT_EQ("[(0, 0)]", lotteryEvents());
    EXPECT_EQ("[]", announcements());
    // The flag is cleared in the player's twin; the item kind's is not.
    EXPECT_FALSE(PythonEngine::isFirstLottery(mAlice, 1));
    EXPECT_TRUE(PythonEngine::isFirstLottery(mAlice, 0));

    // The next single pet draw is no longer first, nor free before a day has passed.
    ASSERT_TRUE(handle(lottery(4, 1)));
    const std::string paid = next(S2C_Lottery);
    // Only the header is compared, as the prize is left to the draw.
    EXPECT_EQ(header(4, Err_Ok, 1), paid.substr(0, 7));
    // 10000 less the single price of 200. This time the count drops as well, from 5 to 4.
    EXPECT_EQ(9800, mAlice->getGoldMoney());
    EXPECT_EQ(4, mAlice->getRandomCount(4));
    EXPECT_EQ("[(0, 0), (4, 1)]", lotteryEvents());
    // The item kind keeps its own first prize.
    ASSERT_TRUE(handle(lottery(2, 1)));
    const Engine::Int32 sword = mAlice->getItemByType(Item::IMT_Weapon, 11011114);
    ASSERT_NE(-1, sword);
    EXPECT_EQ(header(2, Err_Ok, 1) + record(1, 11011114, 1, sword), next(S2C_Lottery));
    EXPECT_EQ(3, mAlice->getRandomCount(2));
    EXPECT_EQ(kNow + 86400, mAlice->getRandomCD(2));
}

TEST_F(LotteryMessagesTest, RefusedKindsAnswerTheirCodeWithoutRecordsOrEvent) {
    const struct {
        Engine::Int32 mKind;
        Engine::Int32 mAction;
        Engine::Int32 mResult;
    } cases[] = {{3, 1, Err_NotEnoughMoney},
                 {3, 2, Err_NotEnoughMoney},
                 {9, 1, Err_Failed},
                 {1, 3, Err_Failed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mKind) + "/" + std::to_string(c.mAction));
        // Unlike a malformed message, a refused draw is handled and answered, with a count of 0.
        ASSERT_TRUE(handle(lottery(c.mKind, c.mAction)));
        EXPECT_EQ(header(c.mKind, c.mResult, 0), next(S2C_Lottery));
    }
    EXPECT_EQ("[]", lotteryEvents());
    EXPECT_EQ(100000, mAlice->getMoney());
    EXPECT_EQ(5, mAlice->getRandomCount(1));
}

}  // namespace
