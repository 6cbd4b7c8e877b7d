/*
 * Checks how the bot cuts item messages out of a frame, keeps its picture of bag and worn items
 * from them, and sends item requests. The first tests feed hand-built bytes straight to
 * BotItemMessages and look at the returned lengths or at the BotItems they change. The BotPool
 * tests run a real server and one bot over a local connection: the listener callback stores the
 * connection id in gConnection, and the test waits for it before it sends anything. Each of them
 * resets that shared id first, as one left by an earlier test would end the wait too soon.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "support/Bytes.h"
#include "tools/botclient/BotItems.h"
#include "tools/botclient/BotPool.h"

namespace {

// An item record: pool index, kind, count and position, with attrs attributes of type
// 0, 1, ... (base 10 x type, add 5, percent 90).
std::string item(Engine::Int32 index, Engine::Int32 type, Engine::Int32 id, Engine::Int32 num,
                 Engine::Int32 position, Engine::Int32 attrs = 0) {
    // The fixed part is 37 bytes: eight 32-bit numbers (32), two 16-bit ones (4) and the attribute
    // count (1). Each attribute adds 1 + 3 * 4 = 13, so an item with two takes 37 + 26 = 63. The
    // lengths expected below are sums of these.
    Bytes bytes;
    bytes.i32(index)
        .i32(type)
        .i32(id)
        .i32(2)
        .i32(20)
        .i32(0)
        .i32(0)
        .i32(0)
        .i16(num)
        .i16(position)
        .i8(attrs);
    // The bytes written must match the count just sent, since the reader finds the end of the
    // record only from that count.
    for (Engine::Int32 a = 0; a < attrs; ++a) bytes.i8(a).i32(10 * a).i32(5).i32(90);
    return bytes;
}

Engine::Int32 lengthOf(const std::string& bytes) {
    return BotItemMessages::length(bytes.data(), static_cast<Engine::Int32>(bytes.size()));
}

// Hands over exactly one message; nothing is split here.
void apply(BotItems& items, const std::string& message) {
    BotItemMessages::apply(items, message.data(), static_cast<Engine::Int32>(message.size()));
}

// Each message followed by the next one's bytes: the length is its own; a message that
// announces more than the frame holds takes the rest; other ids are not the items' to split.
TEST(BotItemMessages, EachMessageIsSplitAtItsOwnLength) {
    // A complete message of 6 bytes, so a length that runs over would swallow real bytes instead
    // of stopping at the frame's end.
    const std::string next = Bytes().i8(S2C_UseItem).i8(1).i32(9);
    struct Case {
        const char* mName;
        std::string mMessage;
        Engine::Int32 mLength;  // -1: the whole frame
    };
    // The sums are written out as fixed part plus records. A worn item has a 10-byte head (id,
    // result and two 32-bit numbers), a 37-byte record and two attributes: 73. A refusal carries
    // no record and stays at the bare 10. The atlas of three is 1 + 4 + 2 + 3 * 4 = 19.
    const Case cases[] = {
        {"worn, with its record",
         Bytes().i8(S2C_EquipItem).i8(1).i32(4).i32(1).raw(item(4, 1, 11011011, 1, 0, 2)),
         10 + 37 + 2 * 13},
        {"refused wear", Bytes().i8(S2C_EquipItem).i8(-1).i32(4).i32(1), 10},
        {"taken off", Bytes().i8(S2C_UnequipItem).i8(1).i32(1).i32(0), 10},
        {"use", Bytes().i8(S2C_UseItem).i8(1).i32(4), 6},
        {"drop", Bytes().i8(S2C_DropItem).i8(1).i32(4), 6},
        {"sale", Bytes().i8(S2C_SellItem).i8(1), 2},
        {"upgrade", Bytes().i8(S2C_UpgradeItem).i32(1).i8(1).i8(0).i8(3), 8},
        {"advance", Bytes().i8(S2C_AdvanceItem).i32(1).i8(1).i8(0).i8(3), 8},
        {"atlas of three", Bytes().i8(S2C_AtlasLoot).i32(7).i16(3).i32(1).i32(2).i32(3), 19},
        {"atlas announcing too many", Bytes().i8(S2C_AtlasLoot).i32(7).i16(30).i32(1), -1},
        {"combine", Bytes().i8(S2C_CombineItem).i8(1).i8(0).i32(77010002), 7},
        {"socketed stone",
         Bytes().i8(S2C_EquipStone).i8(1).i32(1).i8(0).i8(0).raw(item(5, 7, 77010001, 1, 0, 1)),
         8 + 37 + 13},
        {"refused stone", Bytes().i8(S2C_CombineStone).i8(-1).i32(1).i8(0).i8(0), 8},
        {"stone taken out", Bytes().i8(S2C_UnequipStone).i8(1).i32(1).i8(0).i8(0), 8},
        {"push of a removal", Bytes().i8(S2C_NotifyAddItem).i8(2).i32(4), 6},
        {"push of a new item",
         Bytes().i8(S2C_NotifyAddItem).i8(0).i32(4).raw(item(4, 4, 44010001, 3, 0, 1)),
         6 + 37 + 13},
        {"bag of two",
         Bytes()
             .i8(S2C_GetBagData)
             .i16(20)
             .i16(2)
             .raw(item(4, 4, 44010001, 3, 0))
             .raw(item(6, 1, 11011011, 1, 5, 1)),
         5 + 2 * 37 + 13},
        {"bag announcing three",
         Bytes().i8(S2C_GetBagData).i16(20).i16(3).raw(item(4, 4, 44010001, 3, 0)), -1},
        {"quote",
         Bytes().i8(S2C_GetGoldMoneyUsage).i32(0).i32(0).i32(0).i32(0).i32(120).i32(2).i32(2), 29},
        {"purchase", Bytes().i8(S2C_UseGoldMoney).i8(0).i8(1).i32(0).i32(0), 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string frame = c.mMessage + next;
        // For -1 the following message counts as well: the atlas that announces 30 entries holds
        // 11 bytes, and with the 6 behind it the expected length is 17.
        EXPECT_EQ(c.mLength == -1 ? static_cast<Engine::Int32>(frame.size()) : c.mLength,
                  lengthOf(frame));
        // Checks the table itself: the length written by hand must equal the bytes built, so a
        // mistyped case cannot pass for a splitting error. A -1 case has no number to compare.
        EXPECT_EQ(static_cast<Engine::Int32>(c.mMessage.size()),
                  c.mLength == -1 ? static_cast<Engine::Int32>(c.mMessage.size()) : c.mLength);
    }
    EXPECT_EQ(0, lengthOf(Bytes().i8(S2C_GetPlayerInfo).i32(1)));
    EXPECT_EQ(0, lengthOf(Bytes().i8(200).i32(1)));
}

TEST(BotItemMessages, TheBagFollowsListingsPushesAndWearing) {
    BotItems items;
    // -1 stands for a bag not listed yet, which differs from a listed size of 0.
    EXPECT_EQ(-1, items.mBagSize);
    apply(items, Bytes()
                     .i8(S2C_GetBagData)
                     .i16(20)
                     .i16(2)
                     .raw(item(4, 4, 44010001, 3, 0))
                     .raw(item(6, 1, 11011011, 1, 5, 1)));
    ASSERT_EQ(2u, items.mBag.size());
    EXPECT_EQ(20, items.mBagSize);
    EXPECT_EQ(1, items.mBagListings);
    // inBag looks up by bag position, not by pool index: position 5 holds the item with index 6.
    // bagCount goes by kind and id instead.
    ASSERT_NE(nullptr, items.inBag(5));
    EXPECT_EQ(6, items.inBag(5)->mIndex);
    ASSERT_EQ(1u, items.inBag(5)->mAttributes.size());
    EXPECT_EQ(90, items.inBag(5)->mAttributes[0].mPercent);
    EXPECT_EQ(3, items.bagCount(4, 44010001));

    // A count change, a removal and a new stack.
    apply(items, Bytes().i8(S2C_NotifyAddItem).i8(1).i32(4).raw(item(4, 4, 44010001, 2, 0)));
    EXPECT_EQ(2, items.bagCount(4, 44010001));
    apply(items, Bytes().i8(S2C_NotifyAddItem).i8(2).i32(4));
    EXPECT_EQ(0, items.bagCount(4, 44010001));
    apply(items, Bytes().i8(S2C_NotifyAddItem).i8(0).i32(8).raw(item(8, 5, 55010001, 9, 1)));
    EXPECT_EQ(9, items.bagCount(5, 55010001));
    // A count change of an item the bot does not hold in the bag adds nothing.
    apply(items, Bytes().i8(S2C_NotifyAddItem).i8(1).i32(30).raw(item(30, 5, 55010001, 4, 2)));
    EXPECT_EQ(9, items.bagCount(5, 55010001));

    // Worn: the item leaves the bag for the role; taken off, the push brings it back.
    apply(items, Bytes().i8(S2C_EquipItem).i8(1).i32(6).i32(3).raw(item(6, 1, 11011011, 1, 0)));
    EXPECT_EQ(nullptr, items.inBag(5));
    ASSERT_EQ(1u, items.mWorn[3].count(0));
    EXPECT_EQ(11011011, items.mWorn[3][0].mID);
    // A refusal changes neither bag nor role, yet it is kept as an answer and counted below.
    apply(items, Bytes().i8(S2C_EquipItem).i8(-1).i32(8).i32(3));
    EXPECT_EQ(1u, items.mWorn[3].size());
    // The push comes before the answer here. Only the push carries the record with the new bag
    // position, 7; the answer names just role 3 and slot 0, and clears that slot.
    apply(items, Bytes().i8(S2C_NotifyAddItem).i8(0).i32(6).raw(item(6, 1, 11011011, 1, 7)));
    apply(items, Bytes().i8(S2C_UnequipItem).i8(1).i32(3).i32(0));
    EXPECT_TRUE(items.mWorn[3].empty());
    ASSERT_NE(nullptr, items.inBag(7));
    EXPECT_EQ(6, items.inBag(7)->mIndex);

    // Answers are kept in order; notices keep their last absolute value.
    apply(items, Bytes().i8(41).i16(1).i32(100).i32(150));
    apply(items, Bytes().i8(41).i16(1).i32(-50).i32(100));
    EXPECT_EQ(100, items.mAttributes[1]);
    apply(items, Bytes().i8(S2C_SellItem).i8(1));
    // The four are two wearing answers, one taking off and one sale. Listings, pushes and
    // attribute notices are not counted as answers.
    EXPECT_EQ(4u, items.mReplies.size());
    EXPECT_EQ(1u, items.repliesOf(S2C_SellItem).size());
    EXPECT_EQ(2u, items.repliesOf(S2C_EquipItem).size());
    EXPECT_EQ(1u, items.repliesOf(S2C_UnequipItem).size());

    // A new listing replaces the bag.
    apply(items, Bytes().i8(S2C_GetBagData).i16(30).i16(0));
    EXPECT_TRUE(items.mBag.empty());
    EXPECT_EQ(30, items.mBagSize);
    EXPECT_EQ(2, items.mBagListings);
}

// One role record: a skill, a casket with a socketed stone in slot 2, a worn weapon, a sign.
std::string roleRecord(Engine::Int32 index, Engine::Int32 job) {
    // The counts set here announce the parts that follow, in the order skills, caskets, equipment,
    // sign. A count that disagrees with the bytes written below would shift everything after it.
    RoleInfo info{};
    info.mIndex = index;
    info.mID = job * 1000 + 1;
    info.mJob = static_cast<Engine::Int8>(job);
    info.mLevel = 1;
    info.mSkillNum = 1;
    info.mCasketNum = 1;
    info.mEquipmentNum = 1;
    info.mSignLength = 32;
    Bytes bytes;
    bytes.raw(std::string(reinterpret_cast<const char*>(&info), sizeof(info)));
    bytes.i32(101).i32(1);             // skill
    bytes.i32(3).i32(0).i32(0).i8(4);  // casket at position 3, four slots
    // Slots 0 and 1, three bytes each. The second byte is the slot number and the third tells
    // whether a stone follows; here it is 0 for both.
    bytes.i8(1).i8(0).i8(0).i8(0).i8(1).i8(0);
    // Slot 2 has its third byte set, so one more byte and a whole item record follow before slot 3
    // begins.
    bytes.i8(1).i8(2).i8(1).i8(2).raw(item(40, 7, 77010001, 1, 2, 1));
    bytes.i8(0).i8(3).i8(0);
    // One byte stands before the item record of each worn piece.
    bytes.i8(0).raw(item(41, 1, 11011011, 1, 0, 1));  // the weapon
    bytes.raw(std::string(32, 'f'));
    return bytes;
}

TEST(BotItemMessages, RoleRecordsCarryWornItemsAndStones) {
    // The four bytes behind the two records show that reading stops after the roles asked for,
    // with offset left on the first byte not read.
    const std::string records = roleRecord(3, 1) + roleRecord(4, 2) + "tail";
    Engine::Int32 offset = 0;
    std::vector<BotRole> roles;
    ASSERT_TRUE(BotItemMessages::readRoles(
        records.data(), static_cast<Engine::Int32>(records.size()), offset, 2, roles));
    EXPECT_EQ(static_cast<Engine::Int32>(records.size()) - 4, offset);
    ASSERT_EQ(2u, roles.size());
    EXPECT_EQ(4, roles[1].mIndex);
    EXPECT_EQ(2, roles[1].mJob);
    ASSERT_EQ(1u, roles[0].mEquipment.size());
    EXPECT_EQ(11011011, roles[0].mEquipment[0].mID);
    EXPECT_EQ(0, roles[0].mEquipment[0].mPosition);
    ASSERT_EQ(1u, roles[0].mStones.size());
    // A stone's position joins casket and slot in one number: casket position 3 and slot 2 give
    // 14, not the 2 its own record carries.
    EXPECT_EQ(3 * 4 + 2, roles[0].mStones[0].mPosition);

    BotItems items;
    // Role 99 is not among the records read. It must be gone afterwards, as applyRoles replaces
    // the worn items instead of adding to them.
    apply(items, Bytes().i8(S2C_EquipItem).i8(1).i32(9).i32(99).raw(item(9, 1, 1, 1, 0)));
    BotItemMessages::applyRoles(items, roles);
    EXPECT_EQ(0u, items.mWorn.count(99));
    // Worn items are filed under the role's index, 4, not its place in the list, 1.
    EXPECT_EQ(41, items.mWorn[4][0].mIndex);

    // Records that end early read nothing.
    roles.clear();
    offset = 0;
    // 200 bytes are too few for the two roles asked for. The failure leaves offset at 0 and the
    // list empty, so a caller gets no half-read role.
    EXPECT_FALSE(BotItemMessages::readRoles(records.data(), 200, offset, 2, roles));
    EXPECT_EQ(0, offset);
    EXPECT_TRUE(roles.empty());
}

// The callback writes this while the test only sleeps and polls, so the write comes from another
// thread and has to be atomic. -1 means no connection yet.
std::atomic<Engine::Int32> gConnection{-1};

void onListenerEvent(void*, Engine::Int32 connectionID, Engine::Int32 event) {
    if (event == Engine::Net::SE_Connected) gConnection = connectionID;
}

// Polls every 2 ms, up to 5000 times. Only the sleeps are counted, so a slow condition can stretch
// the wait beyond ten seconds.
template <typename Done>
bool waitUntil(Done done) {
    for (int waited = 0; waited < 10000; waited += 2) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Item messages packed into one frame are split by their lengths; an id the bot does not
// know takes the rest of its frame, so a message hidden behind it is not read.
TEST(BotPoolItems, ItemMessagesInAFrameAreSplitAndAnUnknownIdEndsTheFrame) {
    gConnection = -1;
    Engine::Net::Server server(4, 65536, 65536, 65536, false, true);
    server.setCallback(nullptr, onListenerEvent);
    // Port 0 lets the system pick a free port; the bot's config then takes the one really in use.
    ASSERT_TRUE(server.startService(0));
    BotConfig config;
    config.mPort = server.getListenPort();
    BotPool pool(config);
    ASSERT_TRUE(pool.connect(1));
    ASSERT_TRUE(pool.start());
    ASSERT_TRUE(waitUntil([&] { return gConnection >= 0; }));

    const std::string sale = Bytes().i8(S2C_SellItem).i8(1);
    // The bot should read the listing, the removal of index 6 and the first sale. Id 201 is the
    // unknown one, and the sale behind it must stay unread.
    const std::string packed = Bytes()
                                   .i8(S2C_GetBagData)
                                   .i16(20)
                                   .i16(2)
                                   .raw(item(4, 4, 44010001, 3, 0, 1))
                                   .raw(item(6, 1, 11011011, 1, 5))
                                   .i8(S2C_NotifyAddItem)
                                   .i8(2)
                                   .i32(6)
                                   .raw(sale)
                                   .i8(201)
                                   .i32(77)
                                   .raw(sale)
                                   .str();
    ASSERT_EQ(
        0, server.packData(gConnection, packed.data(), static_cast<Engine::Int32>(packed.size())));
    ASSERT_EQ(0, server.sendData(gConnection));
    // Sent in a frame of its own, this shows that the unknown id ended only its frame. It also
    // marks the end of the wait: had the hidden sale been read, it would stand second among the
    // answers instead of the purchase.
    const std::string purchase = Bytes().i8(S2C_UseGoldMoney).i8(0).i8(1).i32(0).i32(0);
    ASSERT_EQ(0, server.sendDataDirect(gConnection, purchase.data(),
                                       static_cast<Engine::Int32>(purchase.size())));
    const BotItems items = pool.waitForItems(
        0, [](const BotItems& seen) { return seen.mReplies.size() >= 2; }, 10000);
    EXPECT_EQ(20, items.mBagSize);
    ASSERT_EQ(1u, items.mBag.size());
    EXPECT_EQ(3, items.bagCount(4, 44010001));
    ASSERT_EQ(2u, items.mReplies.size());
    EXPECT_EQ(sale, items.mReplies[0]);
    EXPECT_EQ(purchase, items.mReplies[1]);
    // An unknown id neither counts as a bad frame nor closes the connection.
    EXPECT_EQ(0, pool.stats().mBadFrames);
    EXPECT_FALSE(pool.isClosed(0));
    pool.stop();
}

// Every item request leaves the bot as its client record, in the order asked, once the bot
// is bound to a character.
TEST(BotPoolItems, ItemRequestsGoOutAsTheirRecords) {
    gConnection = -1;
    Engine::Net::Server server(4, 65536, 65536, 65536, false, true);
    server.setCallback(nullptr, onListenerEvent);
    ASSERT_TRUE(server.startService(0));
    BotConfig config;
    config.mPort = server.getListenPort();
    BotPool pool(config);
    ASSERT_TRUE(pool.connect(1));
    ASSERT_TRUE(pool.start());
    ASSERT_TRUE(waitUntil([&] { return gConnection >= 0; }));

    // All requests are made before the server has sent anything, so they have to wait in the pool
    // until the login below. The first argument is the bot's number and does not travel.
    pool.requestBag(0);
    pool.equipItem(0, 12, 3);
    pool.unequipItem(0, 3, 7);
    pool.useItem(0, 12, true);
    pool.dropItem(0, 13);
    pool.sellItem(0, 14);
    pool.upgradeItem(0, 15, true);
    pool.advanceItem(0, 16, false);
    pool.askAtlasLoot(0, 11011011);
    pool.combineItem(0, 17, false);
    pool.equipStone(0, 18, 2, 3);
    pool.unequipStone(0, 2, 1);
    pool.combineStone(0, 4, 0);
    pool.askGoldMoneyUsage(0, 12, 208, -5);
    pool.useGoldMoney(0, 0, 1, 2);
    // Flags go out as single bytes, and the -5 is passed on unchanged. Taking out and combining
    // stones send a leading 32-bit 0 that the caller does not supply.
    const std::vector<std::string> expected = {
        Bytes().i8(C2S_GetBagData),
        Bytes().i8(C2S_EquipItem).i32(12).i32(3),
        Bytes().i8(C2S_UnequipItem).i32(3).i8(7),
        Bytes().i8(C2S_UseItem).i32(12).i8(1),
        Bytes().i8(C2S_DropItem).i32(13),
        Bytes().i8(C2S_SellItem).i32(14),
        Bytes().i8(C2S_UpgradeItem).i32(15).i8(1),
        Bytes().i8(C2S_AdvanceItem).i32(16).i8(0),
        Bytes().i8(C2S_AtlasLoot).i32(11011011),
        Bytes().i8(C2S_CombineItem).i32(17).i8(0),
        Bytes().i8(C2S_EquipStone).i32(18).i8(2).i8(3),
        Bytes().i8(C2S_UnequipStone).i32(0).i8(2).i8(1),
        Bytes().i8(C2S_CombineStone).i32(0).i8(4).i8(0),
        Bytes().i8(C2S_GetGoldMoneyUsage).i32(12).i32(208).i32(-5),
        Bytes().i8(C2S_UseGoldMoney).i32(0).i32(1).i32(2),
    };

    // Greeted, then bound: the requests go out.
    const S2CPing greeting{S2C_Ping, kProtocolVersion};
    ASSERT_EQ(0, server.sendDataDirect(gConnection, &greeting, sizeof(greeting)));
    const S2CLogin bound{S2C_Login, 1, 1, 0, 0};
    ASSERT_EQ(0, server.sendDataDirect(gConnection, &bound, sizeof(bound)));
    std::vector<std::string> received;
    // One poll takes at most one message, so the 15 requests need at least 15 polls. Each is kept
    // whole, so two requests joined in one message would fail the comparison.
    ASSERT_TRUE(waitUntil([&] {
        Engine::Int32 length = 0;
        const char* data = server.recvData(gConnection, length);
        // The greeting's ping answer is no item request.
        if (data != nullptr && length > 0 && static_cast<Engine::UInt8>(data[0]) != C2S_Ping)
            received.emplace_back(data, static_cast<size_t>(length));
        return received.size() >= expected.size();
    }));
    EXPECT_EQ(expected, received);
    pool.stop();
}

}  // namespace
