/*
 * Drives the mail requests of a playing client from raw request bytes to raw answer bytes. Mails
 * go straight into the mail cache, a request is handed to the probe as if it came from the
 * client's connection, and the answer is read at the client's end and compared with bytes built by
 * hand. Attachments are texts of pieces ended by semicolons: a type and an amount for resources, a
 * type, a kind and a count for items. A mail's mRead is 1 while it is new and 0 once it is
 * collected, and this state decides whether a later request may still grant anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Worldhost.h"
#include "support/Bytes.h"
#include "support/PlayingWorld.h"

namespace {

constexpr Engine::Int32 kWood = 50000001;  // stacks of 10
constexpr Engine::Int32 kStone = 50000002;  // stacks of 99
constexpr Engine::Int32 kMissingKind = 50000099;

// Copies the bytes because a field inside a message may lie at an unaligned offset. The caller
// must make sure that four bytes exist from there on.
Engine::Int32 readI32(const std::string& bytes, std::size_t at) {
    Engine::Int32 value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

// Alice (on line, 20 open bag slots) and her cached mails; the mail database is absent, so
// the tests fill the cache as the database's answer would.
class MailMessagesTest : public PlayingWorld {
protected:
    void SetUp() override {
        PlayingWorld::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be asked for
        // here before its world is used.
        if (HasFatalFailure()) return;
        addKind(kWood, 10);
        addKind(kStone, 99);
        mAlice = addPlayer("Alice");
        openBag(mAlice, kBagSlots);
        bindClient(mAlice);
        mMail = MailSystem::getInstance();
        ASSERT_NE(mMail, nullptr);
    }

    // The stack size decides into how many pieces an attachment is split, and so how many bag
    // slots it needs. The catalogue takes over the template.
    static void addKind(Engine::Int32 id, Engine::UInt16 stack) {
        auto kind = std::make_unique<ItemTemplate>();
        kind->setItemSubType(Item::IST_Material);
        kind->setMaxNum(stack);
        ItemTemplateSet::getInstance()->addTemplate(Item::IMT_Material, id, std::move(kind));
    }

    // Sets every slot and not just the open ones, so a later call can also shrink the bag.
    static void openBag(Player* player, Engine::Int32 slots) {
        for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot)
            player->setBagLocked(slot, slot >= slots);
    }

    // Caches a new mail for Alice that is valid for one day. The fixed default creation time makes
    // the listed times predictable: 1000 gives an end of 87400.
    MailSystem::Mail cached(Engine::UInt32 id, const std::string& resources,
                            const std::string& items, Engine::UInt32 created = 1000) {
        MailSystem::Mail mail;
        mail.mRead = 1;
        mail.mUUID = id;
        mail.mCreateTime = created;
        mail.mValidTime = created + 86400;
        mail.mSenderName = "System";
        mail.mRecverUUID = mAlice->getUUID();
        mail.mRecverName = "Alice";
        mail.mHead = "Head" + std::to_string(id);
        mail.mBody = "Body";
        mail.mResources = resources;
        mail.mItems = items;
        mMail->setCacheMail(mail);
        return mail;
    }

    bool handle(const std::string& message) {
        return mProbe->handle(mSlot, message.data(), static_cast<int>(message.size()));
    }
    // The next message but attribute and item notices.
    std::string reply(int waitMs = 5000) {
        // The limit keeps an endless run of notices from hanging the test. An empty message means
        // that nothing came within the wait, and it is returned as it is.
        for (int skipped = 0; skipped < 512; ++skipped) {
            std::string message = mEnd->receive(waitMs);
            const Engine::UInt8 id = message.empty() ? 0 : static_cast<Engine::UInt8>(message[0]);
            if (message.empty() ||
                (id != S2C_NotifyModified && id != 159 && id != S2C_NotifyAddItem))
                return message;
        }
        return std::string();
    }
    std::string collect(Engine::UInt32 id) {
        EXPECT_TRUE(handle(Bytes().i8(C2S_GetRewardByMail).i32(static_cast<Engine::Int32>(id))));
        return reply();
    }
    // Six bytes: the protocol, the result cut to one byte, and the mail's id in four.
    static std::string answer(Engine::UInt8 protocol, Engine::Int32 result, Engine::UInt32 id) {
        return Bytes().i8(protocol).i8(result).i32(static_cast<Engine::Int32>(id));
    }
    // Adds up the units over all slots, locked ones included, so the total does not depend on how
    // the stacks were split.
    Engine::Int32 countOf(Engine::Int32 itemID) {
        Engine::Int32 count = 0;
        for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot) {
            Item* item = ItemSet::getInstance()->getItem(mAlice->getItem(slot));
            if (item != nullptr && item->getID() == itemID) count += item->getNum();
        }
        return count;
    }
    // The list of the player's cached mails as the frame sends it.
    std::string listOf(Player* player) {
        // The order matters: the list is prepared for the player, fetched into info, and only then
        // sent to the client.
        mMail->setMailInfo(player->getUUID());
        MailSystem::MailInfo info;
        EXPECT_TRUE(mMail->hasMailInfo(info));
        mApp->handlePlayerGetMail(player, &info);
        return reply();
    }

    static constexpr Engine::Int32 kBagSlots = 20;
    Player* mAlice = nullptr;
    MailSystem* mMail = nullptr;
};

TEST_F(MailMessagesTest, ListHoldsTheTwentyNewestMailsWithTheirAttachments) {
    // No mail: an empty list.
    EXPECT_EQ(listOf(mAlice), std::string(Bytes().i8(S2C_GetMailList).i32(0)));

    // One mail, byte for byte: a two-field item piece is logged and left out, the resource of
    // id 3 and the negative amount are listed, a huge amount saturates.
    cached(7, "3,5;1,-20;2,99999999999;", "5,1;5,50000001,12;");
    // The malformed piece is reported while the list is built, not when the mail is cached, so the
    // capture has to enclose this call.
    testing::internal::CaptureStdout();
    const std::string one = listOf(mAlice);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("Mail item error: 5,1")) << output;
    // The sender's name fills a fixed field of 64 bytes, padded with zeros.
    std::string name(64, '\0');
    name.replace(0, 6, "System");
    // After the name come the id, the read state, the two times, the lengths of head and body (5
    // and 4) and the numbers of resources and items (3 and 1). Then follow the two texts without
    // terminators, the resource pairs and the items. An item takes 13 bytes: a type byte, the
    // kind, the count and a last field of -1.
    EXPECT_EQ(one, std::string(Bytes()
                                   .i8(S2C_GetMailList)
                                   .i32(1)
                                   .raw(name)
                                   .i32(7)
                                   .i32(1)
                                   .i32(1000)
                                   .i32(87400)
                                   .i32(5)
                                   .i32(4)
                                   .i32(3)
                                   .i32(1)
                                   .raw("Head7Body")
                                   .i32(3)
                                   .i32(5)
                                   .i32(1)
                                   .i32(-20)
                                   .i32(2)
                                   .i32(2147483647)
                                   .i8(5)
                                   .i32(kWood)
                                   .i32(12)
                                   .i32(-1)));

    // 25 mails: the 20 newest, newest first; the others stay collectable.
    for (Engine::UInt32 id = 100; id < 125; ++id) cached(id, "", "", 2000 + id);
    // The new mails were created at 2100 to 2124, all later than mail 7 at 1000, so the list
    // should run from id 124 down to 105.
    const std::string list = listOf(mAlice);
    ASSERT_GE(list.size(), 5u);
    EXPECT_EQ(20, readI32(list, 1));
    std::vector<Engine::Int32> ids;
    // Starts behind the protocol byte and the count. Each mail has 96 fixed bytes, then its texts,
    // 8 bytes for a resource and 13 for an item. Mail 124 with "Head124" and "Body" and no
    // attachments takes 96 + 7 + 4 = 107 bytes.
    for (std::size_t at = 5; at + 96 <= list.size();) {
        ids.push_back(readI32(list, at + 64));
        at += 96 + static_cast<std::size_t>(readI32(list, at + 80) + readI32(list, at + 84)) +
              8 * static_cast<std::size_t>(readI32(list, at + 88)) +
              13 * static_cast<std::size_t>(readI32(list, at + 92));
    }
    ASSERT_EQ(20u, ids.size());
    EXPECT_EQ(124, ids.front());
    EXPECT_EQ(105, ids.back());
    EXPECT_EQ(collect(100), answer(S2C_GetRewardByMail, Err_Ok, 100));
    EXPECT_EQ(collect(7), answer(S2C_GetRewardByMail, Err_Ok, 7));
}

TEST_F(MailMessagesTest, AMailIsCollectedOnceWithItemsFirstAndOnlyPositiveAmounts) {
    const Engine::Int32 money = mAlice->getMoney();
    const Engine::Int32 gold = mAlice->getGoldMoney();
    const Engine::Int32 spar = mAlice->getSpar();
    cached(1, "1,100;3,5;2,-50;9,1;7,3;", "5,50000001,25;5,50000002,4;5,50000001,5;");
    // Cleared so that the records compared below come from this one collection. Of the mail's
    // resources only type 1 (money) and type 7 (spar) add anything: the -50 for type 2 must not
    // lower the gold, and types 3 and 9 change none of the three balances.
    mLogs.clear();
    EXPECT_EQ(collect(1), answer(S2C_GetRewardByMail, Err_Ok, 1));
    EXPECT_EQ(30, countOf(kWood));
    EXPECT_EQ(4, countOf(kStone));
    EXPECT_EQ(money + 100, mAlice->getMoney());
    EXPECT_EQ(gold, mAlice->getGoldMoney());
    EXPECT_EQ(spar + 3, mAlice->getSpar());
    // A collected mail stays in the cache and is only marked, and that mark is what refuses the
    // second request.
    EXPECT_EQ(0u, mMail->getCacheMail(mAlice->getUUID(), 1)->mRead);
    // Three wood pieces of 10 and one stone piece, then money and spar.
    std::vector<std::vector<Engine::Int32>> logged;
    // Other record types may be written as well, so only the four compared here are kept, in the
    // order they were logged.
    for (const DbLogRecord& record : mLogs)
        if (record.mType == 14 || record.mType == 11 || record.mType == 12 || record.mType == 31)
            logged.push_back({record.mType, record.mParams[0], record.mParams[1], record.mParams[2],
                          record.mParams[3]});
    // The two wood attachments are added together before they are split: 25 + 5 = 30 gives three
    // full stacks of 10, not 10, 10, 5 and 5. The money and spar records carry the amount granted
    // and the balance after it.
    const std::vector<std::vector<Engine::Int32>> expected = {
        {14, 5, 5, kWood, 10},     {14, 5, 5, kWood, 10},        {14, 5, 5, kWood, 10},
        {14, 5, 5, kStone, 4},     {11, 5, 100, 0, money + 100}, {31, 5, 3, 0, spar + 3},
    };
    EXPECT_EQ(expected, logged);

    // Twice: -1, nothing more.
    EXPECT_EQ(collect(1), answer(S2C_GetRewardByMail, Err_Unknown, 1));
    EXPECT_EQ(30, countOf(kWood));
    EXPECT_EQ(money + 100, mAlice->getMoney());
    // A mail never listed: -1.
    EXPECT_EQ(collect(55), answer(S2C_GetRewardByMail, Err_Unknown, 55));
}

TEST_F(MailMessagesTest, AFullBagOrAPieceThatCannotBeMadeGrantsNothing) {
    // 35 wood in stacks of 10 needs four slots (10, 10, 10 and 5). With three open slots nothing
    // is granted, not even the money, and the mail stays new so that it can be asked for again
    // once a fourth slot is open.
    openBag(mAlice, 3);
    const Engine::Int32 money = mAlice->getMoney();
    cached(2, "1,100;", "5,50000001,35;");
    EXPECT_EQ(collect(2), answer(S2C_GetRewardByMail, Err_NotEnouthSpace, 2));
    EXPECT_EQ(0, countOf(kWood));
    EXPECT_EQ(money, mAlice->getMoney());
    EXPECT_EQ(1u, mMail->getCacheMail(mAlice->getUUID(), 2)->mRead);
    openBag(mAlice, 4);
    EXPECT_EQ(collect(2), answer(S2C_GetRewardByMail, Err_Ok, 2));
    EXPECT_EQ(35, countOf(kWood));
    EXPECT_EQ(money + 100, mAlice->getMoney());

    // A kind missing from the catalogue: nothing of the mail is given and it stays new.
    openBag(mAlice, kBagSlots);
    // The stone piece can be made and the second one cannot. An unchanged number of used items
    // shows that nothing made for the failed collection is left behind.
    const Engine::Int32 usedItems = ItemSet::getInstance()->getUsed();
    cached(3, "1,100;", "5,50000002,5;5," + std::to_string(kMissingKind) + ",1;");
    EXPECT_EQ(collect(3), answer(S2C_GetRewardByMail, Err_Unknown, 3));
    EXPECT_EQ(0, countOf(kStone));
    EXPECT_EQ(money + 100, mAlice->getMoney());
    EXPECT_EQ(1u, mMail->getCacheMail(mAlice->getUUID(), 3)->mRead);
    EXPECT_EQ(usedItems, ItemSet::getInstance()->getUsed());

    // A mail without attachments is collected and marked read.
    cached(4, "", "");
    EXPECT_EQ(collect(4), answer(S2C_GetRewardByMail, Err_Ok, 4));
    EXPECT_EQ(0u, mMail->getCacheMail(mAlice->getUUID(), 4)->mRead);
}

TEST_F(MailMessagesTest, RemovingAnswersOkAndMalformedRequestsAreDropped) {
    // A mail may be removed with its money still uncollected, and afterwards it can no longer be
    // collected.
    cached(5, "1,100;", "");
    EXPECT_TRUE(handle(Bytes().i8(C2S_RemoveMail).i32(5)));
    EXPECT_EQ(reply(), answer(S2C_RemoveMail, Err_Ok, 5));
    EXPECT_EQ(nullptr, mMail->getCacheMail(mAlice->getUUID(), 5));
    EXPECT_EQ(collect(5), answer(S2C_GetRewardByMail, Err_Unknown, 5));
    // Not cached: still 1.
    EXPECT_TRUE(handle(Bytes().i8(C2S_RemoveMail).i32(77)));
    EXPECT_EQ(reply(), answer(S2C_RemoveMail, Err_Ok, 77));

    // The length must match exactly: five bytes for a request with an id, one for the list
    // request. These are too short, one byte too long and one byte too long.
    EXPECT_FALSE(handle(Bytes().i8(C2S_RemoveMail).i8(5)));
    EXPECT_FALSE(handle(Bytes().i8(C2S_GetRewardByMail).i32(5).i8(0)));
    EXPECT_FALSE(handle(Bytes().i8(C2S_GetMailList).i8(0)));
    // Accepted but not answered, as the next reply read below is already that of the list request.
    EXPECT_TRUE(handle(Bytes().i8(C2S_SendMail).i32(1).i32(2)));
    // Without the mail database a list request answers an empty list at once.
    EXPECT_TRUE(handle(Bytes().i8(C2S_GetMailList)));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_GetMailList).i32(0)));
    // An unbound connection: dropped.
    mSlot->setPlayerIndex(-1);
    EXPECT_FALSE(handle(Bytes().i8(C2S_RemoveMail).i32(5)));
    EXPECT_FALSE(handle(Bytes().i8(C2S_GetRewardByMail).i32(5)));
    EXPECT_EQ(mEnd->receive(200), "");
}

TEST_F(MailMessagesTest, NewMailTipsItsReceiverAtOnceUnlessItIsDatedLater) {
    Player* bob = addPlayer("Bob");  // in memory, no connection
    const std::string tip = Bytes().i8(S2C_NotifyMail);
    MailSystem::Mail mail;
    mail.mRecverName = "Alice";
    mail.mCreateTime = static_cast<Engine::UInt32>(std::time(nullptr));
    mApp->addMail(mail);
    EXPECT_EQ(reply(), tip);
    mail.mRecverName.clear();  // to every player
    mApp->addMail(mail);
    EXPECT_EQ(reply(), tip);
    // Bob has no connection and Alice's mail is dated an hour ahead, so one quiet wait covers
    // both.
    mail.mRecverName = "Bob";
    mApp->addMail(mail);
    mail.mRecverName = "Alice";
    mail.mCreateTime += 3600;
    mApp->addMail(mail);
    EXPECT_EQ(mEnd->receive(200), "");

    // The database's count at log-in: above 0 tips a loaded player.
    mMail->setNewMailNum(mAlice->getUUID(), 0);
    mMail->setNewMailNum(bob->getUUID(), 3);
    mMail->setNewMailNum("uuid-nobody", 3);
    EXPECT_EQ(mEnd->receive(200), "");
    mMail->setNewMailNum(mAlice->getUUID(), 2);
    EXPECT_EQ(reply(), tip);
}

}  // namespace
