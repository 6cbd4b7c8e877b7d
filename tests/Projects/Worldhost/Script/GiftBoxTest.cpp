/*
 * Follows gifts from the waiting queue of a player into boxes in the bag. addGift queues an id and
 * notifies the client with message 70; message 71 then claims the gift at the front, and message
 * 70 sent by the client asks whether one is waiting. The tests check the reply bytes together with
 * the bag, the queue, the item count and the log records, because a claim may touch all of them.
 * The last test calls GiftSet directly and reads the box content through its Python object.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/Items/GiftSet.h"
#include "Projects/Worldhost/Items/ItemTemplate.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Login/support/ClientEnd.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/PlayingWorld.h"

namespace bp = boost::python;

namespace {

// Gift ids that have a box template, and one that has none.
constexpr Engine::Int32 kFirstGift = 30000001;
constexpr Engine::Int32 kSecondGift = 30000002;
// No template is added for this id, so claiming it takes the path where no box can be made.
constexpr Engine::Int32 kNoBoxGift = 30000099;

// Built byte by byte so that zero bytes, as in {70, 0}, are kept.
std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text += static_cast<char>(value & 0xFF);
    return text;
}

// The playing world's client is bound to Alice (two open bag slots). The catalogue has box
// templates for the first two gift ids.
class GiftBoxTest : public PlayingWorld {
protected:
    void SetUp() override {
        PlayingWorld::SetUp();
        if (HasFatalFailure()) return;
        for (Engine::Int32 id : {kFirstGift, kSecondGift}) {
            ItemTemplateSet::getInstance()->addTemplate(Item::IMT_Box, id,
                                                        std::make_unique<ItemTemplate>());
        }
        mAlice = addPlayer("Alice");
        ASSERT_NE(nullptr, mAlice);
        // Only two slots are unlocked, so two items are enough to fill the bag.
        mAlice->setBagLocked(0, false);
        mAlice->setBagLocked(1, false);
        bindClient(mAlice);
    }

    void send(const std::string& message) { mProbe->dispatchPlaying(mSlot, message); }
    std::string reply(int waitMs = 5000) { return mEnd->receive(waitMs); }
    // The next reply that is not an attribute notice (41), an added-item notice (40) or an item
    // push (42).
    std::string answer() {
        // Reads at most eight messages and drops the notices among them. An empty receive is
        // returned at once and means that nothing came in time.
        for (int i = 0; i < 8; ++i) {
            const std::string message = reply();
            if (message.empty()) return message;
            const int id = static_cast<Engine::UInt8>(message[0]);
            if (id != 40 && id != 41 && id != 42) return message;
        }
        return std::string();
    }
    // The box items in Alice's bag, in slot order.
    std::vector<Item*> boxes() {
        std::vector<Item*> found;
        for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot) {
            Item* item = ItemSet::getInstance()->getItem(mAlice->getItem(slot));
            // An empty slot gives no item, and items of other types are passed over, so the result
            // may be shorter than the number of used slots.
            if (item != nullptr && item->getItemType() == Item::IMT_Box) found.push_back(item);
        }
        return found;
    }

    Player* mAlice = nullptr;
};

TEST_F(GiftBoxTest, TheFirstOfTwoGiftsBecomesABoxAndTheSecondWaits) {
    ASSERT_TRUE(mAlice->addGift(kFirstGift));
    EXPECT_EQ(bytes({70, 1}), reply());
    ASSERT_TRUE(mAlice->addGift(kSecondGift));
    // Each queued gift sends its own notice, so both must be read here or they would be taken for
    // the answer to the claim.
    EXPECT_EQ(bytes({70, 1}), reply());

    send(bytes({71}));
    EXPECT_EQ(bytes({71, 1}), answer());
    std::vector<Item*> inBag = boxes();
    ASSERT_EQ(1u, inBag.size());
    // Gifts are claimed in the order they were added.
    EXPECT_EQ(kFirstGift, inBag[0]->getID());
    // Nothing is registered: the box carries an empty object.
    EXPECT_EQ("{}", std::string(bp::extract<std::string>(
                        inBag[0]->getPyObject().attr("__dict__")["s_Content"])()));
    EXPECT_EQ(kSecondGift, mAlice->getGift());
    ASSERT_EQ(1u, mLogs.size());
    EXPECT_EQ(14, mLogs[0].mType);
    // The four leading log parameters are compared in order, with the box type and the gift id in
    // the middle; the index printed on failure tells which one differs.
    const Engine::Int32 params[] = {8, Item::IMT_Box, kFirstGift, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(params[i], mLogs[0].mParams[i]) << i;
    EXPECT_EQ("NULL", mLogs[0].mExtra);

    // One claim takes one gift, so the query still answers 1 for the second.
    send(bytes({70}));
    EXPECT_EQ(bytes({70, 1}), reply());
}

TEST_F(GiftBoxTest, AFullBagKeepsTheGiftWaiting) {
    ASSERT_TRUE(mAlice->addGift(kFirstGift));
    EXPECT_EQ(bytes({70, 1}), reply());
    for (Engine::Int32 slot = 0; slot < 2; ++slot) {
        ItemTemplateSet::getInstance()->addTemplate(Item::IMT_Stone, 7001 + slot,
                                                    std::make_unique<ItemTemplate>());
        // Both open slots get a stone, which leaves no room for the box.
        const Engine::Int32 index =
            ItemSet::getInstance()->createItem(Item::IMT_Stone, 7001 + slot, nullptr);
        ASSERT_TRUE(mAlice->addItemByBagIndex(index, slot));
    }
    send(bytes({71}));
    // Read with reply() and not answer(), so the refusal must be the very next message, with no
    // item push before it.
    EXPECT_EQ(bytes({71, 6}), reply());
    EXPECT_EQ(kFirstGift, mAlice->getGift());
    // A refused claim writes no log record.
    EXPECT_TRUE(mLogs.empty());
}

TEST_F(GiftBoxTest, AGiftWithoutABoxTemplateIsDroppedAndTheNextOneWaits) {
    ASSERT_TRUE(mAlice->addGift(kNoBoxGift));
    ASSERT_TRUE(mAlice->addGift(kSecondGift));
    EXPECT_EQ(bytes({70, 1}), reply());
    EXPECT_EQ(bytes({70, 1}), reply());
    // Remembered so that the failed claim can be shown to leave no item behind in the set.
    const Engine::Int32 used = ItemSet::getInstance()->getUsed();
    send(bytes({71}));
    EXPECT_EQ(bytes({71, 12}), reply());
    EXPECT_EQ(used, ItemSet::getInstance()->getUsed());
    // The gift that cannot become a box leaves the queue. If it stayed at the front, it would
    // block the second gift for good.
    EXPECT_EQ(kSecondGift, mAlice->getGift());
    send(bytes({71}));
    EXPECT_EQ(bytes({71, 1}), answer());
    // An empty queue gives -1, and the query below then answers 0.
    EXPECT_EQ(-1, mAlice->getGift());
    send(bytes({70}));
    EXPECT_EQ(bytes({70, 0}), reply());
}

TEST_F(GiftBoxTest, ABoxCarriesItsGiftsContentOrAnEmptyObject) {
    GiftSet* gifts = GiftSet::getInstance();
    ASSERT_NE(nullptr, gifts);
    // createBox returns an index into ItemSet, not a pointer, so the item has to be looked up. It
    // is not put into a bag.
    const Engine::Int32 index = gifts->createBox(kFirstGift, "box-uuid");
    Item* box = ItemSet::getInstance()->getItem(index);
    ASSERT_NE(nullptr, box);
    EXPECT_STREQ("box-uuid", box->getUUID());
    // Bound under a name so that a Python expression can compare the attribute as a script would
    // see it.
    bind("box", box->getPyObject());
    EXPECT_TRUE(bp::extract<bool>(eval("box.s_Content == '{}'"))());
    // A registered gift gives its own content.
    gifts->updateGiftInfo(kSecondGift, "{\"money\": 5}");
    // The content must be registered before the box is made. This box is created without a UUID.
    Item* second = ItemSet::getInstance()->getItem(gifts->createBox(kSecondGift, nullptr));
    ASSERT_NE(nullptr, second);
    bind("second", second->getPyObject());
    EXPECT_TRUE(bp::extract<bool>(eval("second.s_Content == '{\"money\": 5}'"))());
}

}  // namespace
