/*
 * Feeds item requests as raw bytes into the server's table of message handlers and reads the
 * answers at the other end of the client's connection. ItemMessagesTest sets up two players with
 * roles and bags and binds the client to one of them; StoneMessagesTest adds casket tables, stone
 * templates and recipes. A test gives out items, calls handle(), takes the answers with reply() in
 * the order they were sent, and then checks players, items, log records and the events the script
 * side recorded. An unread message stays queued and turns up in a later reply(), so pushes have to
 * be read or skipped before the answer.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/Items/ItemUse.h"
#include "Projects/Worldhost/Login/support/ClientEnd.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/Bytes.h"
#include "support/PlayingWorld.h"
#include "support/ScratchDir.h"

namespace bp = boost::python;

namespace {

// How long a reply that is not expected is waited for (ms).
constexpr int kQuietMs = 200;
// Id of the shared-attribute notice.
constexpr Engine::UInt8 kSharedAttrNotice = 159;

// The ItemInfo of an item with its attributes, as a client reads it.
std::string itemInfo(Item* item, Engine::Int32 position) {
    // The position is an argument and not read from the item, so a caller can state the slot or
    // equipment position it expects the server to send.
    Bytes bytes;
    const Item::AttributeTable attributes = item->getItemAttribute();
    // Eight 32-bit fields, two 16-bit fields and the attribute count make 37 bytes, and an
    // attribute adds 13 (1 + 3 x 4). The bag test checks its total size against these numbers.
    bytes.i32(item->getIndex())
        .i32(item->getItemType())
        .i32(item->getID())
        .i32(item->getQuality())
        .i32(item->getSpar())
        .i32(item->getSuitID())
        .i32(item->getSpecialID())
        .i32(item->getAvailableTime())
        .i16(item->getNum())
        .i16(position)
        .i8(static_cast<Engine::Int32>(attributes.size()));
    for (const auto& entry : attributes)
        bytes.i8(entry.first)
            .i32(entry.second.mBase)
            .i32(entry.second.mAdd)
            .i32(entry.second.mWeight);
    return bytes;
}

// The next answer of an id, past the item pushes and other answers before it ("" when none).
std::string answerOf(const std::function<std::string()>& next, Engine::UInt8 id) {
    // An empty message means the wait ran out and ends the search at once. The limit of 64 ends it
    // too when other messages keep coming.
    for (int i = 0; i < 64; ++i) {
        const std::string message = next();
        if (message.empty() || static_cast<Engine::UInt8>(message[0]) == id) return message;
    }
    return std::string();
}

// The playing world's client is bound to Alice (level 30) with a job-1 role (current)
// and a job-2 role; Bob, off line, has a job-1 role of his own. Replies are read at the
// client's end.
class ItemMessagesTest : public PlayingWorld {
protected:
    void SetUp() override {
        PlayingWorld::SetUp();
        // An ASSERT that fails in the base SetUp() only leaves that function, so without this
        // check the setup would go on with a world that is not there.
        if (HasFatalFailure()) return;
        mAlice = addPlayer("Alice");
        mAlice->setLevel(30);
        // addRole() makes the role it adds the current one, so the job-1 role has to be added last
        // to end up current.
        mSecond = addRole(mAlice, 2);
        mRole = addRole(mAlice, 1);
        mBob = addPlayer("Bob");
        mForeign = addRole(mBob, 1);
        bindClient(mAlice);
        bind("engine", PythonEngine::getSingleton(PythonEngine::SS_Engine));
        bind("doublespar", PythonEngine::getSingleton(PythonEngine::SS_Doublespar));
        // The event list is emptied as the last step, so that tests count only what their own
        // requests raise. The item module is imported for the test that replaces its use methods.
        run("import item\nengine.events = []");
    }

    // Hides the base fixture's addPlayer() and also fixes the bag's size: slots 0 to 19 are open
    // and the rest locked, whatever the player started with.
    Player* addPlayer(const char* name) {
        Player* player = PlayingWorld::addPlayer(name);
        if (player == nullptr) return nullptr;
        for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot)
            player->setBagLocked(slot, slot >= kBagSlots);
        return player;
    }

    // Creates a role of the job at level 30 with its casket data prepared, and makes it the
    // player's current role. After several calls the role added last is therefore the current one.
    Role* addRole(Player* player, Engine::Int32 job) {
        RoleSet* roles = RoleSet::getInstance();
        Role* role = roles->getRole(roles->addRole(job * 1000 + 30, nullptr));
        EXPECT_NE(role, nullptr);
        role->setJob(static_cast<Role::Job>(job));
        role->setLevel(30);
        role->initCasketInfo();
        EXPECT_TRUE(player->addRole(role->getIndex()));
        player->setCurRole(role->getIndex());
        return role;
    }

    // An item of a kind put into a bag slot of the player (the first free one when slot is
    // -1).
    Item* giveItem(Player* player, Item::ItemType type, Item::ItemSubType subType, Engine::Int32 id,
                   Engine::Int32 num = 1, Engine::Int32 slot = -1) {
        ItemSet* items = ItemSet::getInstance();
        ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
        // A kind's template is registered once per type and id. Later calls reuse it together with
        // whatever a test has changed in it since, such as a sell price.
        if (catalogue->getTemplate(type, id) == nullptr) {
            auto kind = std::make_unique<ItemTemplate>();
            kind->setItemSubType(subType);
            kind->setMaxNum(99);
            catalogue->addTemplate(type, id, std::move(kind));
        }
        Item* item = items->getItem(items->createItem(type, id, nullptr));
        EXPECT_NE(item, nullptr);
        if (item == nullptr) return nullptr;
        // Subtype and stack limit are set on the item too, and the limit comes before the count,
        // so a stack of 99 is within its limit when the count is set.
        item->setItemSubType(subType);
        item->setMaxNum(99);
        item->setNum(num);
        // A given slot is where the search starts, not a promise: if slot 3 is locked or taken,
        // the item goes into the next free one above. getItem() gives -1 for an empty slot.
        for (Engine::Int32 at = slot == -1 ? 0 : slot; at < Player::MaxBagSize; ++at) {
            if (!player->isBagLocked(at) && player->getItem(at) == -1) {
                EXPECT_TRUE(player->addItemByBagIndex(item->getIndex(), at));
                return item;
            }
        }
        // The failure is recorded without ending the test, and the item returned then lies in no
        // bag.
        ADD_FAILURE() << "no free bag slot";
        return item;
    }

    // A message through the Playing-state table; false when its handler drops it.
    bool handle(const std::string& message) {
        return mProbe->handle(mSlot, message.data(), static_cast<int>(message.size()));
    }
    // The next message but the attribute notices (id 41: money, spar, bag room; id 159: the
    // shared attributes), which the tests read from the player instead; "" when nothing
    // comes within the wait.
    std::string reply(int waitMs = 5000) {
        // waitMs applies to each receive, so skipped notices can stretch the whole wait beyond it.
        // The limit of 512 ends the loop if nothing but notices arrives.
        for (int skipped = 0; skipped < 512; ++skipped) {
            std::string message = mEnd->receive(waitMs);
            // The first byte is looked at only when there is one. The cast to an unsigned type
            // matters where char is signed: there 159 would read as -97 and never equal the
            // notice's id.
            const Engine::UInt8 id = message.empty() ? 0 : static_cast<Engine::UInt8>(message[0]);
            if (message.empty() || (id != S2C_NotifyModified && id != kSharedAttrNotice))
                return message;
        }
        return std::string();
    }
    // Shows that nothing was sent before: the next message the client reads is the answer to
    // a sale of an index that names nothing.
    void expectNothingBefore() {
        // Messages arrive in the order they were sent, so an earlier unread answer would be read
        // in place of this one and fail the comparison. That needs no wait for a silence to run
        // out. The notices reply() skips are not noticed here.
        ASSERT_TRUE(handle(Bytes().i8(C2S_SellItem).i32(-7)));
        EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_SellItem).i8(Err_Failed)));
    }
    std::vector<int> eventIds() {
        // Entries marked 'text' have no number in first place and would fail the conversion to
        // int, so they are left out.
        return toInts(eval("[e[0] for e in engine.events if e[0] != 'text']"));
    }
    static std::vector<int> toInts(const bp::object& list) {
        std::vector<int> values;
        for (bp::ssize_t i = 0; i < bp::len(list); ++i) values.push_back(bp::extract<int>(list[i]));
        return values;
    }
    // Copies the matching records in the order they were logged; an empty result means that
    // nothing of the type was logged.
    std::vector<DbLogRecord> logsOf(Engine::Int32 type) const {
        std::vector<DbLogRecord> found;
        for (const DbLogRecord& record : mLogs)
            if (record.mType == type) found.push_back(record);
        return found;
    }
    // Only the first four parameters are taken, so expected lists have exactly four numbers.
    static std::vector<Engine::Int32> params(const DbLogRecord& record) {
        return {record.mParams[0], record.mParams[1], record.mParams[2], record.mParams[3]};
    }

    // Unlocked bag slots of a player.
    static constexpr Engine::Int32 kBagSlots = 20;
    Player* mAlice = nullptr;
    Player* mBob = nullptr;
    Role* mRole = nullptr;
    Role* mSecond = nullptr;
    // Bob's role. Requests that name it must be refused, since the client plays Alice.
    Role* mForeign = nullptr;
};

TEST_F(ItemMessagesTest, ItemPushesCarryTheItemRecordExceptForARemoval) {
    // Slot 4 is given so that the record's position field has a value of its own to check.
    Item* sword = giveItem(mAlice, Item::IMT_Weapon, Item::IST_HandWeapon, 10000001, 1, 4);
    sword->setQuality(3);
    sword->setSpar(20);
    sword->setSuitID(9);
    sword->setSpecialID(77);
    sword->setAvailableTime(12345);
    sword->setItemAttribute(1, {10, 250, 80});
    sword->setItemAttribute(0, {5, 0, 100});

    mApp->notifyAddItem(mAlice->getClientID(), 2, sword, sword->getIndex());
    // A push of kind 2 ends after the index: 6 bytes, without an item record.
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_NotifyAddItem).i8(2).i32(sword->getIndex())));
    // Written out field by field and not built with itemInfo(), so the layout is checked
    // independently of that helper. The index stands twice, once for the push and once as the
    // record's first field. Attribute 0 comes before attribute 1 although it was set second.
    const std::string added = Bytes()
                                  .i8(S2C_NotifyAddItem)
                                  .i8(0)
                                  .i32(sword->getIndex())
                                  .i32(sword->getIndex())
                                  .i32(1)
                                  .i32(10000001)
                                  .i32(3)
                                  .i32(20)
                                  .i32(9)
                                  .i32(77)
                                  .i32(12345)
                                  .i16(1)
                                  .i16(4)
                                  .i8(2)
                                  .i8(0)
                                  .i32(5)
                                  .i32(0)
                                  .i32(100)
                                  .i8(1)
                                  .i32(10)
                                  .i32(250)
                                  .i32(80);
    mApp->notifyAddItem(mAlice->getClientID(), 0, sword, sword->getIndex());
    EXPECT_EQ(reply(), added);
    // Off line: nothing goes anywhere.
    mApp->notifyAddItem(-1, 0, sword, sword->getIndex());
    // The two pushes above have been read, so anything the call for client -1 had sent would be
    // the next message.
    expectNothingBefore();
}

TEST_F(ItemMessagesTest, BagListsTheUnlockedSlotsAndTheirItemsInSlotOrder) {
    // Opens 200 slots in place of the usual 20, so that slot 199 is the last usable one.
    for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot)
        mAlice->setBagLocked(slot, slot >= 200);
    // The items are created in the order 199, 0, 5, so a listing by age would differ from one by
    // slot.
    Item* last = giveItem(mAlice, Item::IMT_Material, Item::IST_Material, 50000003, 7, 199);
    Item* first = giveItem(mAlice, Item::IMT_Consumable, Item::IST_Medecine, 40000001, 2, 0);
    Item* middle = giveItem(mAlice, Item::IMT_Armor, Item::IST_Clothes, 20000001, 1, 5);
    middle->setItemAttribute(2, {30, 100, 95});

    // A trailing byte: no answer.
    EXPECT_FALSE(handle(Bytes().i8(C2S_GetBagData).i8(0)));
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetBagData)));
    // The two counts are different things: 200 unlocked slots, then 3 items. Empty slots have no
    // entry of their own; each record carries its slot number.
    const std::string bag = Bytes()
                                .i8(S2C_GetBagData)
                                .i16(200)
                                .i16(3)
                                .raw(itemInfo(first, 0))
                                .raw(itemInfo(middle, 5))
                                .raw(itemInfo(last, 199));
    EXPECT_EQ(reply(), bag);
    // The header takes 5 bytes (1 + 2 + 2), three records 37 each, and the one attribute of the
    // middle item 13, which makes 129.
    EXPECT_EQ(5 + 3 * 37 + 13, static_cast<int>(bag.size()));
    // The bag push of a log-in is the same listing.
    mApp->sendPlayerBag(mAlice);
    EXPECT_EQ(reply(), bag);
    expectNothingBefore();
}

TEST_F(ItemMessagesTest, MalformedAndUnboundRequestsAreDroppedSilently) {
    Item* potion = giveItem(mAlice, Item::IMT_Consumable, Item::IST_Medecine, 40000001, 2);
    const Engine::Int32 index = potion->getIndex();
    const Engine::Int32 role = mRole->getIndex();
    // The ids are valid but the bodies are one to three bytes too long or too short. A handler has
    // to compare the exact length before it acts, as the untouched stack and the empty event list
    // below show.
    const std::string requests[] = {
        Bytes().i8(C2S_EquipItem).i32(index).i32(role).i8(0),
        Bytes().i8(C2S_EquipItem).i32(index).i16(role),
        Bytes().i8(C2S_UnequipItem).i32(role),
        Bytes().i8(C2S_UnequipItem).i32(role).i8(0).i8(0),
        Bytes().i8(C2S_UseItem).i32(index),
        Bytes().i8(C2S_UseItem).i32(index).i8(0).i8(0),
        Bytes().i8(C2S_DropItem).i32(index).i8(0),
        Bytes().i8(C2S_DropItem).i16(index),
        Bytes().i8(C2S_SellItem).i32(index).i8(0),
        Bytes().i8(C2S_SellItem).i8(0),
    };
    for (const std::string& request : requests) {
        SCOPED_TRACE(static_cast<int>(request[0]));
        EXPECT_FALSE(handle(request));
    }
    // The same slot without a player index: now even well-formed requests are dropped.
    GameClient* unbound = mSlot;
    const Engine::Int32 bound = unbound->getPlayerIndex();
    unbound->setPlayerIndex(-1);
    EXPECT_FALSE(handle(Bytes().i8(C2S_SellItem).i32(index)));
    EXPECT_FALSE(handle(Bytes().i8(C2S_GetBagData)));
    // The player is bound again first, because the sale in expectNothingBefore() is answered only
    // for a bound client.
    unbound->setPlayerIndex(bound);
    expectNothingBefore();
    EXPECT_EQ(2, potion->getNum());
    EXPECT_TRUE(eventIds().empty());
}

TEST_F(ItemMessagesTest, EquipRefusalsAnswerTheirCodeAndOnlyRealAttemptsReachTheScripts) {
    Item* sword = giveItem(mAlice, Item::IMT_Weapon, Item::IST_HandWeapon, 10000001);
    Item* bobs = giveItem(mBob, Item::IMT_Weapon, Item::IST_HandWeapon, 10000002);
    // The request names item and role in this order, and a refusal repeats both after its code, so
    // a client can match the answer to its request.
    auto equip = [](Item* item, Role* role) {
        return Bytes().i8(C2S_EquipItem).i32(item->getIndex()).i32(role->getIndex()).str();
    };
    auto refusal = [](Engine::Int32 result, Item* item, Role* role) {
        return Bytes()
            .i8(S2C_EquipItem)
            .i8(result)
            .i32(item->getIndex())
            .i32(role->getIndex())
            .str();
    };
    // Another player's role, or an item outside the bag: -1 and no event.
    ASSERT_TRUE(handle(equip(sword, mForeign)));
    EXPECT_EQ(reply(), refusal(Err_Unknown, sword, mForeign));
    ASSERT_TRUE(handle(equip(bobs, mRole)));
    EXPECT_EQ(reply(), refusal(Err_Unknown, bobs, mRole));
    // The list adds up over the whole test, so this must come before the attempts that do reach
    // the scripts.
    EXPECT_TRUE(eventIds().empty());

    // The wearing rule refuses a job-2 weapon on the job-1 role: its code, and the event.
    sword->setJobLimitation(2);
    ASSERT_TRUE(handle(equip(sword, mRole)));
    EXPECT_EQ(reply(), refusal(Err_JobLimitation, sword, mRole));
    // The refused attempt raises the event as well, so a script must not take it as proof that the
    // item is worn.
    EXPECT_EQ(eventIds(), std::vector<int>{MSG_PLAYER_EQUIP_ITEM});
    EXPECT_TRUE(mAlice->hasItem(sword->getIndex()));

    // Worn: the item record at its equipment position follows; the event carries the pair.
    sword->setJobLimitation(1);
    ASSERT_TRUE(handle(equip(sword, mRole)));
    // Built after the request from the sword as it now is. A success is the refusal's layout with
    // code Err_Ok and the item record appended, its position being the equipment position and not
    // the old bag slot.
    const std::string worn =
        std::string(
            Bytes().i8(S2C_EquipItem).i8(Err_Ok).i32(sword->getIndex()).i32(mRole->getIndex())) +
        itemInfo(sword, Role::EP_Weapon);
    // The bag tells of the removal first.
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_NotifyAddItem).i8(2).i32(sword->getIndex())));
    EXPECT_EQ(reply(), worn);
    EXPECT_EQ(sword, mRole->getEquipment(Role::EP_Weapon));
    EXPECT_EQ(eventIds(), (std::vector<int>{MSG_PLAYER_EQUIP_ITEM, MSG_PLAYER_EQUIP_ITEM}));
    bind("alice", mAlice->getPyObject());
    bind("role", mRole->getPyObject());
    bind("sword", sword->getPyObject());
    // "is" asks for the very same Python object: the event has to hand over the player's existing
    // twin and not a new proxy for her.
    EXPECT_TRUE(bp::extract<bool>(
        eval("engine.events[-1][1] is alice and engine.events[-1][2] == (role, sword)"))());
}

TEST_F(ItemMessagesTest, UnequipPutsTheItemBackAndRefusesOtherPositionsAndRoles) {
    Item* coat = giveItem(mAlice, Item::IMT_Armor, Item::IST_Clothes, 20000001);
    // Worn through the role itself and not by a request, so there is no equip answer; the push of
    // the bag removal must still be read before the first request.
    ASSERT_EQ(Err_Ok, mSecond->setEquipment(coat));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_NotifyAddItem).i8(2).i32(coat->getIndex())));
    auto unequip = [](Role* role, Engine::Int32 position) {
        return Bytes().i8(C2S_UnequipItem).i32(role->getIndex()).i8(position).str();
    };
    // The position is one byte in the request but four in the answer. Position -1 has to come back
    // as -1, so the byte must be read as signed.
    auto answer = [](Engine::Int32 result, Role* role, Engine::Int32 position) {
        return Bytes().i8(S2C_UnequipItem).i8(result).i32(role->getIndex()).i32(position).str();
    };
    struct Case {
        const char* mName;
        Role* mRole;
        Engine::Int32 mPosition;
    };
    // The four refusals share one code and repeat the position asked for, even one outside the
    // equipment range. The coat is worn by the role that is not current, so the request must work
    // on the role it names.
    const Case refused[] = {
        {"empty position", mSecond, Role::EP_Weapon},
        {"position 8", mSecond, 8},
        {"position -1", mSecond, -1},
        {"another player's role", mForeign, Role::EP_Clothes},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(handle(unequip(c.mRole, c.mPosition)));
        EXPECT_EQ(reply(), answer(Err_Failed, c.mRole, c.mPosition));
    }
    EXPECT_EQ(coat, mSecond->getEquipment(Role::EP_Clothes));

    ASSERT_TRUE(handle(unequip(mSecond, Role::EP_Clothes)));
    const std::string back = reply();
    // substr() would quietly give a shorter text for a short message, so the size is asserted
    // first. Only id, kind and index are compared; the item record behind them is left out.
    ASSERT_GE(back.size(), 6u);
    EXPECT_EQ(back.substr(0, 6),
              std::string(Bytes().i8(S2C_NotifyAddItem).i8(0).i32(coat->getIndex())));
    EXPECT_EQ(reply(), answer(Err_Ok, mSecond, Role::EP_Clothes));
    EXPECT_TRUE(mAlice->hasItem(coat->getIndex()));
    EXPECT_EQ(nullptr, mSecond->getEquipment(Role::EP_Clothes));
    // Taking an item off raises no event, unlike putting one on.
    EXPECT_TRUE(eventIds().empty());
}

TEST_F(ItemMessagesTest, DropRefusalsLeaveTheItemAndKeepTheirOrder) {
    Item* potion = giveItem(mAlice, Item::IMT_Consumable, Item::IST_Medecine, 40000001, 3);
    Item* bobs = giveItem(mBob, Item::IMT_Armor, Item::IST_Clothes, 20000001);
    // The pairs are the index asked for and the code expected. Bob's clothes are equipment, so it
    // is ownership that refuses them; the potion is Alice's, so it is its kind. The last three
    // indexes name no item: a free slot, a negative number and one far outside the pool.
    const std::pair<Engine::Int32, Engine::Int32> cases[] = {
        {potion->getIndex(), Err_Unknown},  // not equipment
        {bobs->getIndex(), Err_NotOwner},   // not in the bag
        {4 * kPoolSize - 1, Err_Invalid},   // a free pool slot
        {-1, Err_Invalid},
        {1 << 30, Err_Invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(handle(Bytes().i8(C2S_DropItem).i32(c.first)));
        EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_DropItem).i8(c.second).i32(c.first)));
    }
    EXPECT_EQ(3, potion->getNum());
    EXPECT_TRUE(mAlice->hasItem(potion->getIndex()));
    EXPECT_TRUE(mBob->hasItem(bobs->getIndex()));
    EXPECT_EQ(0, mAlice->getSpar());
    // No log record, no spar and no event: a refusal must end before the first side effect.
    EXPECT_TRUE(logsOf(31).empty());
    EXPECT_TRUE(eventIds().empty());
}

TEST_F(ItemMessagesTest, DropTurnsAStackOfArmourIntoSparTimesTheScriptsFactor) {
    Item* boots = giveItem(mAlice, Item::IMT_Armor, Item::IST_Shoe, 20000301, 3);
    boots->setSpar(20);
    boots->setQuality(4);
    // The index is kept because the drop destroys the boots, after which the pointer must not be
    // used.
    const Engine::Int32 index = boots->getIndex();
    mAlice->addSpar(5);
    // Sets what the script's getDoubleSpar returns, the factor applied to the gain.
    run("doublespar.answers['getDoubleSpar'] = 2");

    ASSERT_TRUE(handle(Bytes().i8(C2S_DropItem).i32(index)));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_NotifyAddItem).i8(2).i32(index)));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_DropItem).i8(Err_Ok).i32(index)));
    // 3 boots x 20 spar x factor 2 = 120, and the 5 she already had make 125.
    EXPECT_EQ(125, mAlice->getSpar());
    EXPECT_FALSE(mAlice->hasItem(index));
    EXPECT_EQ(nullptr, ItemSet::getInstance()->getItem(index));

    const std::vector<DbLogRecord> spar = logsOf(31);
    ASSERT_EQ(1u, spar.size());
    // The spar record holds the value of a single piece (20) and the balance after the drop (125),
    // while the flow record below holds the whole gain (120) and the same balance.
    EXPECT_EQ((std::vector<Engine::Int32>{6, 20, 20000301, 125}), params(spar[0]));
    EXPECT_EQ("20000301", spar[0].mDescription);
    EXPECT_EQ("NULL", spar[0].mExtra);
    const std::vector<DbLogRecord> flow = logsOf(24);
    ASSERT_EQ(1u, flow.size());
    EXPECT_EQ((std::vector<Engine::Int32>{6, 20000301, 120, 125}), params(flow[0]));
    EXPECT_EQ("", flow[0].mDescription);
    EXPECT_EQ(eventIds(), std::vector<int>{MSG_PLAYER_DROP_ITEM});
    // The event passes on the quality of the dropped item, 4 here, which has to be read before the
    // item is destroyed.
    EXPECT_EQ(4, bp::extract<int>(eval("engine.events[-1][2]"))());
}

TEST_F(ItemMessagesTest, DropLeavesAnItemThatTookTheFreedSlotDuringTheEvent) {
    Item* boots = giveItem(mAlice, Item::IMT_Armor, Item::IST_Shoe, 20000301, 2);
    const std::string index = std::to_string(boots->getIndex());
    // The template has to exist before the script creates an item of this kind during the event.
    auto kind = std::make_unique<ItemTemplate>();
    kind->setMaxNum(99);
    ItemTemplateSet::getInstance()->addTemplate(Item::IMT_Material, 50000009, std::move(kind));
    // The scripts destroy the dropped item on the event and give Alice a new stack, which
    // takes the pool slot just freed.
    bind("alice", mAlice->getPyObject());
    // The event's number and the item's index are handed over as script globals, since the
    // function defined next runs later, in the middle of the drop.
    run("dropEvent = " + std::to_string(MSG_PLAYER_DROP_ITEM) + "\ndropped = " + index);
    // Wraps the recording invoke(): on the drop event it takes the old stack's whole count away,
    // puts 3 of a new item into Alice's bag, and then calls the plain version, so the event is
    // still recorded. Type 5 is the material type the lookup below uses.
    run("import MMain\n"
        "plain = engine.invoke\n"
        "def replace(message, param1, param2):\n"
        "    if message == dropEvent:\n"
        "        old = MMain.getItem(dropped)\n"
        "        old.changeNum(-old.getNum())\n"
        "        new = MMain.createItem(5, 50000009, 3)\n"
        "        MMain.addItemToPlayer(alice, new)\n"
        "    return plain(message, param1, param2)\n"
        "engine.invoke = replace");

    ASSERT_TRUE(handle(Bytes().i8(C2S_DropItem).i32(boots->getIndex())));
    // The item pushes caused by the script may come before the drop's answer, so answerOf() reads
    // past them.
    auto next = [this] { return reply(); };
    EXPECT_EQ(answerOf(next, S2C_DropItem),
              std::string(Bytes().i8(S2C_DropItem).i8(Err_Ok).i32(boots->getIndex())));
    Item* made =
        ItemSet::getInstance()->getItem(mAlice->getItemByType(Item::IMT_Material, 50000009));
    ASSERT_NE(made, nullptr);
    // This check gives the test its meaning: only if the new stack has the old index could a drop
    // that still relies on that index hit the wrong item.
    EXPECT_EQ(std::to_string(made->getIndex()), index) << "the new stack took the freed slot";
    // All 3 pieces are still there, so the drop took nothing from the stack that replaced the
    // boots.
    EXPECT_EQ(3, made->getNum());
    EXPECT_EQ(0, mAlice->getItemNum(Item::IMT_Armor, 20000301));
}

TEST_F(ItemMessagesTest, DropGainsStayWithinTheMoneyCeiling) {
    Item* plate = giveItem(mAlice, Item::IMT_Armor, Item::IST_Clothes, 20000001, 99);
    // 99 pieces at 2000000000 make 198000000000, far more than a 32-bit integer holds, so the
    // product must not be formed in 32 bits before the limit is applied.
    plate->setSpar(2000000000);
    const Engine::Int32 index = plate->getIndex();
    ASSERT_TRUE(handle(Bytes().i8(C2S_DropItem).i32(index)));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_NotifyAddItem).i8(2).i32(index)));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_DropItem).i8(Err_Ok).i32(index)));
    EXPECT_EQ(2000000000, mAlice->getSpar());
    const std::vector<DbLogRecord> flow = logsOf(24);
    ASSERT_EQ(1u, flow.size());
    // The log shows the gain after the limit, so it agrees with the balance.
    EXPECT_EQ(2000000000, flow[0].mParams[2]);
}

TEST_F(ItemMessagesTest, SaleTurnsTheWholeStackIntoMoneyButNeverABox) {
    Item* box = giveItem(mAlice, Item::IMT_Box, Item::IST_Box, 30000001);
    Item* herbs = giveItem(mAlice, Item::IMT_Material, Item::IST_Material, 50000001, 5);
    for (Item* sold : {box, herbs}) {
        // The price goes into the shared template, and updateTemplate() then brings it to an item
        // that already exists. The box gets the same price as the herbs, so its refusal is not due
        // to a price of 0.
        ItemTemplate* kind =
            ItemTemplateSet::getInstance()->getTemplate(sold->getItemType(), sold->getID());
        kind->setSellPrice(10);
        sold->updateTemplate(kind);
    }
    // Kept for the checks after the sale, which destroys the item.
    const Engine::Int32 index = herbs->getIndex();
    mAlice->addMoney(7);

    ASSERT_TRUE(handle(Bytes().i8(C2S_SellItem).i32(box->getIndex())));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_SellItem).i8(Err_Failed)));
    EXPECT_TRUE(mAlice->hasItem(box->getIndex()));

    ASSERT_TRUE(handle(Bytes().i8(C2S_SellItem).i32(index)));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_NotifyAddItem).i8(2).i32(index)));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_SellItem).i8(Err_Ok)));
    // 5 herbs at 10 each are 50, added to the 7 she had. The log record below holds both the gain
    // of 50 and the balance of 57.
    EXPECT_EQ(57, mAlice->getMoney());
    EXPECT_FALSE(mAlice->hasItem(index));
    EXPECT_EQ(nullptr, ItemSet::getInstance()->getItem(index));
    const std::vector<DbLogRecord> sales = logsOf(11);
    ASSERT_EQ(1u, sales.size());
    EXPECT_EQ((std::vector<Engine::Int32>{6, 50, 0, 57}), params(sales[0]));
    EXPECT_EQ("50000001", sales[0].mDescription);
    EXPECT_EQ("NULL", sales[0].mExtra);

    // An item of another player's bag sells for nothing.
    Item* bobs = giveItem(mBob, Item::IMT_Material, Item::IST_Material, 50000001, 5);
    ASSERT_TRUE(handle(Bytes().i8(C2S_SellItem).i32(bobs->getIndex())));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_SellItem).i8(Err_Failed)));
    EXPECT_EQ(5, bobs->getNum());
    EXPECT_EQ(57, mAlice->getMoney());
}

TEST_F(ItemMessagesTest, UseAsksTheScriptsOnceOrUpToTheStackCount) {
    Item* potion = giveItem(mAlice, Item::IMT_Consumable, Item::IST_Medecine, 40000001, 5);
    const Engine::Int32 index = potion->getIndex();
    // The script accepts a use while its allowance lasts and never consumes the item.
    run("uses = []\n"
        "allowance = [100]\n"
        "item.ItemConsumable.canUse = lambda self, owner: len(uses) < allowance[0]\n"
        "item.ItemConsumable.doUse = lambda self, owner: uses.append(owner) is None\n");
    auto use = [index](Engine::Int32 automatic) {
        return Bytes().i8(C2S_UseItem).i32(index).i8(automatic).str();
    };
    auto answer = [index](Engine::Int32 result) {
        return Bytes().i8(S2C_UseItem).i8(result).i32(index).str();
    };
    // mAllowance is the number of uses the script accepts and mUses the number it must have seen.
    struct Case {
        const char* mName;
        Engine::Int32 mAutomatic;
        Engine::Int32 mAllowance;
        Engine::Int32 mResult;
        Engine::Int32 mUses;
    };
    // The script consumes nothing, so the stack stays at 5 and every case starts alike. With an
    // allowance of 100 the automatic use has to stop by itself after 5 calls; with 3 the script
    // stops it, and the result is still Err_Ok because some uses succeeded. Err_Failed means that
    // not even the first one did.
    const Case cases[] = {
        {"single use", 0, 100, Err_Ok, 1},
        {"automatic use ends after the stack count", 1, 100, Err_Ok, 5},
        {"automatic use ends at the first refusal", 1, 3, Err_Ok, 3},
        {"a refused single use", 0, 0, Err_Failed, 0},
        {"a refused automatic use", 2, 0, Err_Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Emptied for each case, since the replaced canUse compares the list's length with the
        // allowance and old entries would count against it.
        run("del uses[:]\nallowance[0] = " + std::to_string(c.mAllowance));
        ASSERT_TRUE(handle(use(c.mAutomatic)));
        EXPECT_EQ(reply(), answer(c.mResult));
        EXPECT_EQ(c.mUses, bp::extract<int>(eval("len(uses)"))());
    }
    // The script hears of the owner.
    bind("alice", mAlice->getPyObject());
    run("del uses[:]\nallowance[0] = 100");
    ASSERT_TRUE(handle(use(0)));
    EXPECT_EQ(reply(), answer(Err_Ok));
    EXPECT_TRUE(bp::extract<bool>(eval("len(uses) == 1 and uses[0] is alice"))());

    // An item outside the bag is not used.
    Item* bobs = giveItem(mBob, Item::IMT_Consumable, Item::IST_Medecine, 40000001, 5);
    run("del uses[:]\nallowance[0] = 100");
    // Asked for as an automatic use, with an allowance that would permit one, so only the bag
    // check can keep the script from being called.
    ASSERT_TRUE(handle(Bytes().i8(C2S_UseItem).i32(bobs->getIndex()).i8(1)));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_UseItem).i8(Err_Failed).i32(bobs->getIndex())));
    EXPECT_EQ(0, bp::extract<int>(eval("len(uses)"))());
}

// The request counts as handled, unlike a malformed one, but the client gets no reply to it.
TEST_F(ItemMessagesTest, BuyAnswersNothing) {
    EXPECT_TRUE(handle(Bytes().i8(C2S_BuyItem).i32(1)));
    expectNothingBefore();
}

}  // namespace

namespace {

// A fixed text field: the text, then zeros up to 64 bytes.
std::string name64(const std::string& text) {
    // resize() would also cut a text longer than 64 bytes; the names used here are far shorter.
    std::string field = text;
    field.resize(64, '\0');
    return field;
}

TEST_F(ItemMessagesTest, WearingANewLookShowsTheCurrentRoleToTheLineOnly) {
    // Bob watches from his own connection on the same line of map 7.
    ClientEnd watcher;
    ASSERT_TRUE(watcher.connect(mPort));
    // The server's end runs only when its clients are drained, so that happens while the watcher
    // waits. The greeting is read here so that the watcher's next message can only come from the
    // test.
    ASSERT_EQ(watcher.receiveRunning([&] { mProbe->drainClients(); }),
              std::string(Bytes().i8(S2C_Ping).i32(kProtocolVersion)));
    // The new connection's slot is not reported, so the pool is searched for a connected slot
    // other than Alice's own.
    GameClient* bobsSlot = nullptr;
    for (Engine::Int32 index = 0; index < kPoolSize && bobsSlot == nullptr; ++index) {
        GameClient* slot = mProbe->clients().getClient(index);
        if (slot != nullptr && slot != mSlot && slot->getClientID() >= 0) bobsSlot = slot;
    }
    ASSERT_NE(bobsSlot, nullptr);
    // Gives Bob the connection, so that what is sent to him arrives at the watcher.
    mBob->setClientID(bobsSlot->getClientID());
    // The set's entry for map 7 takes ownership of the map; the raw pointer is kept only to add
    // the players.
    Map* map = new Map(7);
    MapSet::getInstance()->getAllMaps()[7].reset(map);
    ASSERT_TRUE(map->addPlayer(mAlice->getIndex(), 0, 0, 2));
    ASSERT_TRUE(map->addPlayer(mBob->getIndex(), 0, 0, 2));
    mAlice->setSceneID(7);
    mAlice->setMapPosX(12);
    mAlice->setMapPosY(34);

    auto equip = [](Item* item, Role* role) {
        return Bytes().i8(C2S_EquipItem).i32(item->getIndex()).i32(role->getIndex()).str();
    };
    // Only the clothes id varies. Name, scene position 12/34 and the other fields stay the same,
    // so two notices differ only if the visible clothes do.
    auto presence = [this](Engine::Int32 clothesID) {
        return Bytes()
            .i8(S2C_PlayerMoveIn)
            .i32(mAlice->getIndex())
            .raw(name64("Alice"))
            .raw(name64(""))
            .i8(0)
            .i8(1)
            .i32(0)
            .i32(0)
            .i32(0)
            .i32(clothesID)
            .i32(12)
            .i32(34)
            .str();
    };
    // Jewellery changes nothing others see.
    Item* ring = giveItem(mAlice, Item::IMT_Armor, Item::IST_Jewellery, 20000601);
    ASSERT_TRUE(handle(equip(ring, mRole)));
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_NotifyAddItem).i8(2).i32(ring->getIndex())));
    // Id and result code are enough here; the rest of the equip answer is checked in the equip
    // test.
    EXPECT_EQ(reply().substr(0, 2), std::string(Bytes().i8(S2C_EquipItem).i8(Err_Ok)));
    // A missing message can only be shown by waiting, so the short wait is used and not the usual
    // one.
    EXPECT_EQ("", watcher.receive(kQuietMs));

    // Clothes on the current role show at once.
    Item* coat = giveItem(mAlice, Item::IMT_Armor, Item::IST_Clothes, 20000001);
    ASSERT_TRUE(handle(equip(coat, mRole)));
    EXPECT_EQ(watcher.receive(), presence(20000001));
    // Clothes on the other role: the line still sees the current role's look.
    Item* robe = giveItem(mAlice, Item::IMT_Armor, Item::IST_Clothes, 20000002);
    // The robe has another id than the coat, so a notice that took its look from the role being
    // dressed would show 20000002.
    ASSERT_TRUE(handle(equip(robe, mSecond)));
    EXPECT_EQ(watcher.receive(), presence(20000001));
    // Exactly one notice for the change; a second one for the robe would turn up here.
    EXPECT_EQ("", watcher.receive(kQuietMs));
}

}  // namespace

namespace {

// The same world with casket tables (upgrades from every level 0..99 cost 1 money; the
// weapon casket opens stone slot 0 at level 1), stone templates and the stone recipe
// 3 x 70000001 -> 70000002 (attack 40 + 5 per level), 2 x 70000000 -> 70000001.
class StoneMessagesTest : public ItemMessagesTest {
protected:
    // Writes the tables to the scratch folder before each loadConfig() call, registers the stone
    // templates, and raises Alice's level and money so that neither stands in the way of a test
    // that does not lower them.
    void SetUp() override {
        ItemMessagesTest::SetUp();
        if (HasFatalFailure()) return;
        std::vector<std::string> upgrades;
        // A row has level, money and an empty material field: level 7 becomes "7", tab, "1", tab.
        for (int level = 0; level < 100; ++level)
            upgrades.push_back(std::to_string(level) + "\t1\t");
        write("strengthen/roleCasketUpgrade.txt", "level\tmoney\tmaterial", upgrades);
        // A header without rows: no advance is possible until a test writes a row of its own.
        write("strengthen/roleCasketAdvance.txt", "job\tpos\tquality\tlevel\tcos\tmoney\tmaterial",
              {});
        write("strengthen/roleCasketInvoke.txt", "pos\tslot\tlevel", {"0\t0\t1"});
        write("strengthen/roleTrainExtra.txt", "level\texp\tl\ta\td\tc\tac\th\tdo", {});
        for (const char* file : {"role1Train.txt", "role2Train.txt", "role3Train.txt"})
            write(std::string("strengthen/") + file, "job\tlevel\texp\tl\ta\td\tc\tac\th\tdo", {});
        ASSERT_TRUE(
            RoleStrengthen::getInstance()->loadConfig((mDir.path() + "/strengthen/").c_str()));

        ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
        for (Engine::Int32 id : {70000000, 70000001, 70000002}) {
            auto kind = std::make_unique<ItemTemplate>();
            kind->setMaxNum(99);
            // Only the highest stone has an attribute in its template. An item freshly made from
            // one of the other two therefore has none, which tells it apart from a stone made by
            // giveStone().
            if (id == 70000002) kind->setItemAttribute(1, {40, 500, 0});
            catalogue->addTemplate(Item::IMT_Stone, id, std::move(kind));
        }
        ASSERT_TRUE(ItemCombine::getInstance()->loadConfig(
            write("itemcombine.txt", "MaterialID\tNum\tResult",
                  {"70000000\t2\t70000001", "70000001\t3\t70000002"})
                .c_str()));
        // Level 100 leaves room for a long run of upgrades; at 30 the player's level would end it
        // early.
        mAlice->setLevel(100);
        mAlice->addMoney(1000);
        mRole->invokeStone(Role::EP_Weapon, 0);
        // Emptied again, so that nothing the additional setup raised counts as a test's event.
        run("engine.events = []");
    }

    // Creates the folder when needed and replaces a file of the same name, so a test can write a
    // table again and load it anew. The stream is closed on return, so the rows are in the file
    // before the caller hands the path on.
    std::string write(const std::string& name, const std::string& header,
                      const std::vector<std::string>& rows) {
        const std::string path = mDir.path() + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path);
        out << header << "\n";
        for (const std::string& row : rows) out << row << "\n";
        return path;
    }

    Item* giveStone(Engine::Int32 id, Engine::Int32 num) {
        Item* stone = giveItem(mAlice, Item::IMT_Stone, Item::IST_Stone_COMM, id, num);
        // Values that no template here has: 87 shows whether a stone kept its rolled percentage,
        // and the entry itself tells an original stone from a fresh one.
        stone->setItemAttribute(1, {10, 100, 87});
        return stone;
    }

    // The common part of the stone answers, for Alice's current role and its weapon position. On
    // success the item record is appended by the test.
    std::string stoneReply(Engine::Int32 id, Engine::Int32 result, Engine::Int32 order = 0) {
        return Bytes().i8(id).i8(result).i32(mRole->getIndex()).i8(Role::EP_Weapon).i8(order).str();
    }

    ScratchDir mDir;
};

TEST_F(StoneMessagesTest, CasketUpgradeCountsOnlyWornItemsAndStopsAfterFiftyOneAutomaticSteps) {
    Item* sword = giveItem(mAlice, Item::IMT_Weapon, Item::IST_HandWeapon, 10000001);
    auto upgrade = [&](Engine::Int32 automatic) {
        return Bytes().i8(C2S_UpgradeItem).i32(sword->getIndex()).i8(automatic).str();
    };
    auto answer = [&](Engine::Int32 result, Engine::Int32 position, Engine::Int32 level) {
        return Bytes()
            .i8(S2C_UpgradeItem)
            .i32(mRole->getIndex())
            .i8(result)
            .i8(position)
            .i8(level)
            .str();
    };
    // In the bag the item names no casket.
    ASSERT_TRUE(handle(upgrade(1)));
    // With no casket found, position and level are both -1, and no money is taken.
    EXPECT_EQ(reply(), answer(Err_Unknown, -1, -1));
    EXPECT_EQ(1000, mAlice->getMoney());

    ASSERT_EQ(Err_Ok, mRole->setEquipment(sword));
    (void)reply();
    // The starting level is read and not assumed, so the counts below hold for whatever level the
    // role begins with.
    const Engine::Int32 start = mRole->getCasketInfoByPos(Role::EP_Weapon)->mLevel;
    ASSERT_TRUE(handle(upgrade(0)));
    EXPECT_EQ(reply(), answer(Err_Ok, Role::EP_Weapon, start + 1));
    ASSERT_TRUE(handle(upgrade(1)));
    // The single step leads to start + 1 and the automatic request adds 51 more. At 1 money each,
    // 52 are spent in total.
    EXPECT_EQ(reply(), answer(Err_Ok, Role::EP_Weapon, start + 52));
    EXPECT_EQ(1000 - 52, mAlice->getMoney());
    // The player's level ends an automatic request early; the first answer is the reply's.
    mAlice->setLevel(start + 55);
    ASSERT_TRUE(handle(upgrade(1)));
    // The new player level leaves room for 3 steps from start + 52. Once some steps have
    // succeeded, the refusal that ends the run is not what the client is told.
    EXPECT_EQ(reply(), answer(Err_Ok, Role::EP_Weapon, start + 55));
    ASSERT_TRUE(handle(upgrade(1)));
    EXPECT_EQ(reply(), answer(Err_LevelLimitation, -1, -1));
    // Another player's item counts for nothing.
    Item* bobs = giveItem(mBob, Item::IMT_Weapon, Item::IST_HandWeapon, 10000001);
    ASSERT_EQ(Err_Ok, mForeign->setEquipment(bobs));
    ASSERT_TRUE(handle(Bytes().i8(C2S_UpgradeItem).i32(bobs->getIndex()).i8(0)));
    // Alice is at her level limit here, yet the answer is Err_Unknown: the item has to be found on
    // one of her own roles before the level matters.
    EXPECT_EQ(reply(), answer(Err_Unknown, -1, -1));
}

TEST_F(StoneMessagesTest, AtlasCarriesTheScriptsListUpToAValueItCannotRead) {
    bind("rewards", PythonEngine::getSingleton(PythonEngine::SS_CommReward));
    struct Case {
        const char* mName;
        const char* mList;
        std::string mReply;
    };
    // In the third case the count is 1 but two numbers follow: the 5 that was read and a 0 in the
    // place of the text. The 7 behind it is not sent. Something that is no list gives the same
    // answer as an empty one.
    const Case cases[] = {
        {"empty", "[]", Bytes().i8(S2C_AtlasLoot).i32(42).i16(0)},
        {"two values", "[5, -6]", Bytes().i8(S2C_AtlasLoot).i32(42).i16(2).i32(5).i32(-6)},
        {"a text in the list", "[5, 'x', 7]",
         Bytes().i8(S2C_AtlasLoot).i32(42).i16(1).i32(5).i32(0)},
        {"no list", "None", Bytes().i8(S2C_AtlasLoot).i32(42).i16(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The text is evaluated by Python, so a case can hold any value a script might return,
        // None included.
        run(std::string("rewards.answers['getAtlasLoot'] = ") + c.mList);
        ASSERT_TRUE(handle(Bytes().i8(C2S_AtlasLoot).i32(42)));
        EXPECT_EQ(reply(), c.mReply);
    }
    EXPECT_FALSE(handle(Bytes().i8(C2S_AtlasLoot).i32(42).i8(0)));
}

TEST_F(StoneMessagesTest, SocketingTakesOneStoneAndGivesTheRestBackAsANewStack) {
    // Five stones in one stack, since the test is about what becomes of the other four.
    Item* stones = giveStone(70000001, 5);
    const Engine::Int32 index = stones->getIndex();
    // The request names no role; the stone goes to the current one.
    auto socket = [index](Engine::Int32 order) {
        return Bytes().i8(C2S_EquipStone).i32(index).i8(Role::EP_Weapon).i8(order).str();
    };
    // A slot that is not open: the stack stays whole.
    ASSERT_TRUE(handle(socket(1)));
    std::string answer = reply();
    // Item pushes may come before the refusal, so they are skipped until another message or the
    // end of the wait.
    while (!answer.empty() && static_cast<Engine::UInt8>(answer[0]) == S2C_NotifyAddItem)
        answer = reply();
    EXPECT_EQ(answer, stoneReply(S2C_EquipStone, Err_NotOpen, 1));
    EXPECT_EQ(5, stones->getNum());
    EXPECT_TRUE(mAlice->hasItem(index));
    // Order 4 is no slot.
    ASSERT_TRUE(handle(socket(4)));
    // A slot that exists but is closed answers Err_NotOpen, while a number outside the slots
    // answers Err_Unknown.
    EXPECT_EQ(reply(), stoneReply(S2C_EquipStone, Err_Unknown, 4));

    ASSERT_TRUE(handle(socket(0)));
    // The original item object is the one that goes into the slot, reduced to a count of 1.
    // Pointers and index therefore stay with the socketed stone, and the remaining 4 get a new
    // item.
    EXPECT_EQ(stones, mRole->getStone(Role::EP_Weapon, 0));
    EXPECT_EQ(1, stones->getNum());
    EXPECT_FALSE(mAlice->hasItem(index));
    EXPECT_EQ(4, mAlice->getItemNum(Item::IMT_Stone, 70000001));
    // The rest is a fresh item of the kind (whose template lists no attribute), not a copy of
    // the socketed stone's rolled attributes.
    Item* rest = ItemSet::getInstance()->getItem(mAlice->getItemByType(Item::IMT_Stone, 70000001));
    ASSERT_NE(rest, nullptr);
    // Two items must not share one UUID after the split.
    EXPECT_STRNE(stones->getUUID(), rest->getUUID());
    EXPECT_TRUE(rest->getItemAttribute().empty());
    EXPECT_EQ(1u, stones->getItemAttribute().size());
    const std::vector<DbLogRecord> logs = logsOf(50);
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ((std::vector<Engine::Int32>{70000001, 0, 0, 0}), params(logs[0]));
    EXPECT_EQ(eventIds(), std::vector<int>{MSG_PLAYER_STONE_USE});
    // The socketed stone's record closes the reply.
    std::string socketed;
    // Pushes for the stack and the rest come before the answer, so up to 8 messages are searched;
    // if it is not among them, the text stays empty and the comparison fails.
    for (int i = 0; i < 8 && socketed.empty(); ++i) {
        const std::string message = reply();
        if (message.empty()) break;
        if (static_cast<Engine::UInt8>(message[0]) == S2C_EquipStone) socketed = message;
    }
    EXPECT_EQ(socketed,
              stoneReply(S2C_EquipStone, Err_Ok) + itemInfo(stones, stones->getPosition()));
}

TEST_F(StoneMessagesTest, CombiningASocketedStoneSpendsTheBagsStonesAndSetsEveryPercentTo100) {
    Item* socketed = giveStone(70000001, 1);
    // Socketed through the role itself; the push this causes stays unread and is skipped in the
    // loop that looks for the answer.
    ASSERT_EQ(Err_Ok, mRole->setStone(socketed, Role::EP_Weapon, 0));
    const std::string combine = Bytes().i8(C2S_CombineStone).i32(0).i8(Role::EP_Weapon).i8(0).str();
    // One more in the bag and two lower ones: the missing one is made from them first.
    giveStone(70000001, 1);
    // The recipe takes 3 x 70000001. The socketed stone and the one in the bag make 2, and these
    // two lower stones are combined into the third.
    giveStone(70000000, 2);
    ASSERT_TRUE(handle(combine));
    std::string answer;
    for (int i = 0; i < 16; ++i) {
        answer = reply();
        if (answer.empty() || static_cast<Engine::UInt8>(answer[0]) == S2C_CombineStone) break;
    }
    EXPECT_EQ(answer,
              stoneReply(S2C_CombineStone, Err_Ok) + itemInfo(socketed, socketed->getPosition()));
    // The socketed item itself changes its id, so it keeps its slot and its index.
    EXPECT_EQ(70000002, socketed->getID());
    const Item::AttributeTable attributes = socketed->getItemAttribute();
    // The rolled values 10, 100 and 87 are gone. Base 40 and add 500 come from the new kind's
    // template, and the percentage is 100 although the template lists 0.
    ASSERT_EQ(1u, attributes.size());
    EXPECT_EQ(40, attributes.at(1).mBase);
    EXPECT_EQ(500, attributes.at(1).mAdd);
    EXPECT_EQ(100, attributes.at(1).mWeight);
    EXPECT_EQ(0, mAlice->getItemNum(Item::IMT_Stone, 70000001));
    EXPECT_EQ(0, mAlice->getItemNum(Item::IMT_Stone, 70000000));

    // 70000002 is no recipe's material; an empty slot has no stone.
    ASSERT_TRUE(handle(combine));
    EXPECT_EQ(reply(), stoneReply(S2C_CombineStone, Err_Unknown));
    ASSERT_TRUE(handle(Bytes().i8(C2S_CombineStone).i32(0).i8(Role::EP_Weapon).i8(1)));
    EXPECT_EQ(reply(), stoneReply(S2C_CombineStone, Err_Unknown, 1));
    // A refused combination leaves the stone as the last success made it.
    EXPECT_EQ(70000002, socketed->getID());
}

TEST_F(StoneMessagesTest, ARecipeOfOneStoneNeedsAStackOfItInTheBagAndGivesEveryAttribute) {
    // 1 x 70000002 -> 70000003, whose attribute 2 has base and add 0.
    auto kind = std::make_unique<ItemTemplate>();
    kind->setMaxNum(99);
    kind->setItemAttribute(1, {60, 700, 0});
    kind->setItemAttribute(2, {0, 0, 0});
    ItemTemplateSet::getInstance()->addTemplate(Item::IMT_Stone, 70000003, std::move(kind));
    // The file is written anew with the two earlier recipes included, so the folder holds one
    // complete table.
    ASSERT_TRUE(ItemCombine::getInstance()->loadConfig(
        write("itemcombine.txt", "MaterialID\tNum\tResult",
              {"70000000\t2\t70000001", "70000001\t3\t70000002", "70000002\t1\t70000003"})
            .c_str()));
    Item* socketed = giveStone(70000002, 1);
    ASSERT_EQ(Err_Ok, mRole->setStone(socketed, Role::EP_Weapon, 0));
    const std::string combine = Bytes().i8(C2S_CombineStone).i32(0).i8(Role::EP_Weapon).i8(0).str();
    auto next = [this] { return reply(); };

    ASSERT_TRUE(handle(combine));
    // The socketed stone alone would fill a recipe of one, yet with no stone of its kind in the
    // bag the answer is Err_Failed, and the rolled percentage of 87 shows that nothing was
    // changed.
    EXPECT_EQ(answerOf(next, S2C_CombineStone), stoneReply(S2C_CombineStone, Err_Failed));
    EXPECT_EQ(70000002, socketed->getID());
    EXPECT_EQ(87, socketed->getItemAttribute().at(1).mWeight);

    giveStone(70000002, 2);
    ASSERT_TRUE(handle(combine));
    EXPECT_EQ(answerOf(next, S2C_CombineStone),
              stoneReply(S2C_CombineStone, Err_Ok) + itemInfo(socketed, socketed->getPosition()));
    EXPECT_EQ(70000003, socketed->getID());
    const Item::AttributeTable attributes = socketed->getItemAttribute();
    // Attribute 2 must be listed although its base and add are 0, and it gets the percentage of
    // 100 as well.
    ASSERT_EQ(2u, attributes.size());
    EXPECT_EQ(60, attributes.at(1).mBase);
    EXPECT_EQ(700, attributes.at(1).mAdd);
    EXPECT_EQ(100, attributes.at(1).mWeight);
    EXPECT_EQ(0, attributes.at(2).mBase);
    EXPECT_EQ(0, attributes.at(2).mAdd);
    EXPECT_EQ(100, attributes.at(2).mWeight);
    // The socketed stone was the one stone of the recipe: the bag's stack stays.
    EXPECT_EQ(2, mAlice->getItemNum(Item::IMT_Stone, 70000002));
}

TEST_F(StoneMessagesTest, CombiningAStoneWithoutEnoughMaterialSpendsNothing) {
    Item* socketed = giveStone(70000001, 1);
    ASSERT_EQ(Err_Ok, mRole->setStone(socketed, Role::EP_Weapon, 0));
    // One socketed and one in the bag are 2 of the 3 needed, and there are no lower stones to make
    // the third from.
    giveStone(70000001, 1);
    ASSERT_TRUE(handle(Bytes().i8(C2S_CombineStone).i32(0).i8(Role::EP_Weapon).i8(0)));
    std::string answer;
    for (int i = 0; i < 16; ++i) {
        answer = reply();
        if (answer.empty() || static_cast<Engine::UInt8>(answer[0]) == S2C_CombineStone) break;
    }
    EXPECT_EQ(answer, stoneReply(S2C_CombineStone, Err_NotEnoughMaterial));
    EXPECT_EQ(70000001, socketed->getID());
    // The bag's stone must still be there: the material has to be counted in full before the first
    // piece is taken.
    EXPECT_EQ(1, mAlice->getItemNum(Item::IMT_Stone, 70000001));
}

TEST_F(StoneMessagesTest, AutomaticCombineWithoutStonesAnswersUnknown) {
    // The bag is not empty, but what lies in it is no stone, so the automatic run finds nothing to
    // work on.
    giveItem(mAlice, Item::IMT_Material, Item::IST_Material, 50000001, 5);
    ASSERT_TRUE(handle(Bytes().i8(C2S_CombineItem).i32(0).i8(1)));
    // The answer repeats the automatic flag, and -1 stands where a single recipe would report the
    // result's id.
    EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_CombineItem).i8(Err_Unknown).i8(1).i32(-1)));
    // One recipe on a stack outside the bag: no answer at all.
    EXPECT_TRUE(handle(Bytes().i8(C2S_CombineItem).i32(-1).i8(0)) == false);
    expectNothingBefore();
}

TEST_F(StoneMessagesTest, AdvancingThroughABagItemAdvancesTheCasketOfItsBagSlot) {
    // Job 1 may advance the casket at position 3 from quality 1 for 10 money.
    write("strengthen/roleCasketAdvance.txt", "job\tpos\tquality\tlevel\tcos\tmoney\tmaterial",
          {"1\t3\t1\t1\t0\t10\t"});
    ASSERT_TRUE(RoleStrengthen::getInstance()->loadConfig((mDir.path() + "/strengthen/").c_str()));
    // giveItem() may move on to a later slot when the one asked for is taken, so the position is
    // asserted before the test relies on it.
    Item* sword = giveItem(mAlice, Item::IMT_Weapon, Item::IST_HandWeapon, 10000001, 1, 3);
    ASSERT_EQ(3, sword->getPosition());
    auto advance = [](Item* item) {
        return Bytes().i8(C2S_AdvanceItem).i32(item->getIndex()).i8(0).str();
    };
    auto answer = [&](Engine::Int32 result, Engine::Int32 position, Engine::Int32 quality) {
        return Bytes()
            .i8(S2C_AdvanceItem)
            .i32(mRole->getIndex())
            .i8(result)
            .i8(position)
            .i8(quality)
            .str();
    };
    ASSERT_TRUE(handle(advance(sword)));
    // The advance takes the casket at position 3 from quality 1 to 2, because 3 is the sword's bag
    // slot. The weapon casket stays at 1 although the item is a weapon.
    EXPECT_EQ(reply(), answer(Err_Ok, 3, 2));
    EXPECT_EQ(2, mRole->getCasketInfoByPos(3)->mQuality);
    EXPECT_EQ(1, mRole->getCasketInfoByPos(Role::EP_Weapon)->mQuality);
    EXPECT_EQ(1000 - 10, mAlice->getMoney());
    // Quality 2 has no row; a bag slot beyond the positions names no casket; another
    // player's item counts for nothing.
    ASSERT_TRUE(handle(advance(sword)));
    EXPECT_EQ(reply(), answer(Err_Max, -1, -1));
    // Slot 12 lies within the 20 open slots but beyond the casket positions, so the item is valid
    // and still leads to no casket.
    Item* far = giveItem(mAlice, Item::IMT_Weapon, Item::IST_HandWeapon, 10000001, 1, 12);
    ASSERT_TRUE(handle(advance(far)));
    EXPECT_EQ(reply(), answer(Err_Unknown, -1, -1));
    // Bob's sword also lies in slot 3, so its position alone would point to a valid casket.
    Item* bobs = giveItem(mBob, Item::IMT_Weapon, Item::IST_HandWeapon, 10000001, 1, 3);
    ASSERT_TRUE(handle(advance(bobs)));
    EXPECT_EQ(reply(), answer(Err_Unknown, -1, -1));
    EXPECT_EQ(2, mRole->getCasketInfoByPos(3)->mQuality);
    // Only the one success cost money; the three refusals left the 990 alone.
    EXPECT_EQ(1000 - 10, mAlice->getMoney());
}

TEST_F(StoneMessagesTest, OneRecipeCombinesTheNamedStackAndReportsTheResultsID) {
    Item* lower = giveStone(70000000, 5);
    Item* short_ = giveStone(70000001, 2);
    Item* top = giveStone(70000002, 3);
    auto combine = [](Item* stack) {
        return Bytes().i8(C2S_CombineItem).i32(stack->getIndex()).i8(0).str();
    };
    // Refusals answer their code with no result and raise nothing.
    const std::pair<Item*, Engine::Int32> refused[] = {{short_, Err_NotEnoughMaterial},
                                                       {top, Err_Cannot}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.second);
        ASSERT_TRUE(handle(combine(c.first)));
        EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_CombineItem).i8(c.second).i8(0).i32(-1)));
    }
    EXPECT_EQ(2, short_->getNum());
    EXPECT_EQ(3, top->getNum());
    EXPECT_TRUE(eventIds().empty());

    // Two of the five lower stones make one more of the next kind, which joins its stack.
    auto next = [this] { return reply(); };
    ASSERT_TRUE(handle(combine(lower)));
    EXPECT_EQ(answerOf(next, S2C_CombineItem),
              std::string(Bytes().i8(S2C_CombineItem).i8(Err_Ok).i8(0).i32(70000001)));
    // 5 - 2 = 3 lower stones remain: one request performs the recipe once, though a second time
    // would have been possible. The other stack grows from 2 to 3.
    EXPECT_EQ(3, lower->getNum());
    EXPECT_EQ(3, short_->getNum());
    ASSERT_EQ(eventIds(), std::vector<int>{MSG_PLAYER_COMBINE_ITEM});
    // The event names the stack the result joined by its index, while the answer to the client
    // carries the kind's id.
    EXPECT_EQ(short_->getIndex(), bp::extract<int>(eval("engine.events[-1][2]"))());
}

TEST_F(StoneMessagesTest, AutomaticCombineWorksOnTheHigherQualityFirst) {
    // Quality 1 in the first slot, quality 2 after it: slot order alone would merge the
    // lower stones' result into the higher stack first.
    Item* lower = giveStone(70000000, 2);
    lower->setQuality(1);
    Item* higher = giveStone(70000001, 3);
    higher->setQuality(2);
    // The test says something only if slot order and quality order disagree, so the slots are
    // checked first.
    ASSERT_LT(lower->getPosition(), higher->getPosition());
    ASSERT_TRUE(handle(Bytes().i8(C2S_CombineItem).i32(0).i8(1)));
    auto next = [this] { return reply(); };
    EXPECT_EQ(answerOf(next, S2C_CombineItem),
              std::string(Bytes().i8(S2C_CombineItem).i8(Err_Ok).i8(1).i32(-1)));
    // The whole bag follows.
    const std::string bag = reply();
    // Reading the first byte needs a message that is there, so emptiness is ruled out first.
    ASSERT_FALSE(bag.empty());
    EXPECT_EQ(S2C_GetBagData, static_cast<Engine::UInt8>(bag[0]));

    // Each combine event names the item it made, so the list shows the order in which the recipes
    // ran.
    const std::vector<int> made = toInts(eval("[e[2] for e in engine.events if e[0] == " +
                                              std::to_string(MSG_PLAYER_COMBINE_ITEM) + "]"));
    ASSERT_EQ(2u, made.size());
    std::vector<Engine::Int32> ids;
    for (int index : made) {
        Item* item = ItemSet::getInstance()->getItem(index);
        // An index whose item no longer exists gives -1, so the comparison fails clearly and no
        // null pointer is followed.
        ids.push_back(item != nullptr ? item->getID() : -1);
    }
    // Higher quality first: 3 x 70000001 give one 70000002, then 2 x 70000000 give one 70000001.
    // The other way round there would be 4 of the middle kind, 3 of them spent, and the same final
    // counts, so only the order of the events tells the two apart.
    EXPECT_EQ((std::vector<Engine::Int32>{70000002, 70000001}), ids);
    EXPECT_EQ(1, mAlice->getItemNum(Item::IMT_Stone, 70000002));
    EXPECT_EQ(1, mAlice->getItemNum(Item::IMT_Stone, 70000001));
    EXPECT_EQ(0, mAlice->getItemNum(Item::IMT_Stone, 70000000));
}

}  // namespace
