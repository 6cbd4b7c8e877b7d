/*
 * Feeds pet requests as raw message bytes to the Playing-state handlers of a world server and
 * compares the replies byte by byte at the client's end. SetUp loads the sample tables before any
 * pet is made, then binds the client to Alice, whose pets and bag the requests act on. Replies
 * queue up in the order they were sent, so a test has to read or skip each message before it can
 * check a later one. Block and foxBlock build the expected pet bytes from plain numbers,
 * independently of the server's own writer. Script events are collected in a Python list and read
 * back by eventIds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/python.hpp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/Power.h"
#include "Projects/Worldhost/Pets/PetStrengthen.h"
#include "Projects/Worldhost/Pets/PetTalentTemplate.h"
#include "Projects/Worldhost/Pets/PetTemplateSet.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/PyMessages.h"
#include "support/Bytes.h"
#include "support/PlayingWorld.h"

namespace bp = boost::python;

namespace {

// The message id that next passes over, so these notices cannot shift the order that the tests
// expect.
constexpr Engine::UInt8 kSharedAttrNotice = 159;
// The sample's invoke material of pet job 1 (a whetstone) and its upgrade material.
constexpr Engine::Int32 kWhetstone = 55010001;

std::string sampleSettings() {
    // Without GS_SOURCE_DIR the path is relative to the working directory. The closing slash
    // matters, because callers append folder and file names directly.
    const char* source = std::getenv("GS_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/sample/Worldhost/settings/";
}

// What a client reads of a pet block, written out from the values the test expects.
struct Block {
    Engine::Int32 mIndex = 0;
    Engine::Int32 mID = 0;
    std::string mName;
    Engine::Int32 mJob = 0;
    Engine::Int32 mLevel = 0;
    Engine::Int32 mStage = 0;
    Engine::Int32 mOrder = 0;
    // The first seven entries are the attributes that mBase, mTrain, mPercent and mFlat also hold,
    // in the same order; the last four have no counterpart there.
    std::vector<Engine::Int32> mFinal;    // 11
    std::vector<Engine::Int32> mBase;     // 7
    std::vector<Engine::Int32> mTrain;    // 7
    std::vector<Engine::Int32> mPercent;  // 7
    std::vector<Engine::Int32> mFlat;     // 7
    Engine::Int32 mBattlePoint = 0;
    // Sent as two 32-bit numbers per pair, in this order, after a one-byte count.
    std::vector<std::pair<Engine::Int32, Engine::Int32>> mSkills;

    // The text whose MD5 closes the block: the first seven finals and the battle point, so mFinal
    // needs at least seven entries. Four digits is a minimum width and longer numbers are not cut.
    // Eight 32-bit numbers take at most 11 characters each, 88 in all, which fits the buffer.
    std::string signText() const {
        char text[128];
        std::snprintf(text, sizeof(text), "%04d%04d%04d%04d%04d%04d%04d%04d", mFinal[0], mFinal[1],
                      mFinal[2], mFinal[3], mFinal[4], mFinal[5], mFinal[6], mBattlePoint);
        return text;
    }
    // The head takes 4 + 4 + 64 + 1 + 4 + 4 + 4 = 85 bytes. The 39 attribute values add 156, which
    // puts the battle point at offset 241, the pair count at 245 and the first pair at 250. The
    // digest follows the last pair, so its offset depends on the count.
    std::string bytes() const {
        Bytes out;
        out.i32(mIndex).i32(mID).text(mName, 64).i8(mJob).i32(mLevel).i32(mStage).i32(mOrder);
        for (const auto* values : {&mFinal, &mBase, &mTrain, &mPercent, &mFlat})
            for (Engine::Int32 value : *values) out.i32(value);
        out.i32(mBattlePoint).i8(static_cast<Engine::Int32>(mSkills.size())).i32(32);
        for (const auto& skill : mSkills) out.i32(skill.first).i32(skill.second);
        return out.raw(Engine::StringUtils::calMD5(signText())).str();
    }
};

// A new pet of the sample template 1001 (Fox Spirit) at stage 1 with the sample weights:
// finals 440, 66, 44, 21, 21, 31, 31, then the base-only 10, 10, 5, 8; battle point
// 44 + 66 + 35.
Block foxBlock(Engine::Int32 index, Engine::Int32 order) {
    Block block;
    block.mIndex = index;
    block.mID = 1001;
    block.mName = "Fox Spirit";
    block.mJob = 1;
    block.mLevel = 1;
    block.mStage = 1;
    // Callers pass -1 for a pet that was never put in a slot. A pet taken out of a slot has 0
    // instead, as the slot test shows.
    block.mOrder = order;
    // With no percentage or flat bonus, each of the first seven finals is base plus train: 400 +
    // 40 = 440 and 60 + 6 = 66.
    block.mFinal = {440, 66, 44, 21, 21, 31, 31, 10, 10, 5, 8};
    block.mBase = {400, 60, 40, 20, 20, 30, 30};
    block.mTrain = {40, 6, 4, 1, 1, 1, 1};
    block.mPercent = std::vector<Engine::Int32>(7, 0);
    block.mFlat = std::vector<Engine::Int32>(7, 0);
    block.mBattlePoint = 145;
    block.mSkills = {{5101, 1}, {5102, 1}, {5104, 0}};
    return block;
}

// A world server on the sample scripts and the sample pet, item and weight tables whose
// game listener (127.0.0.1, ephemeral port) serves one client in the Playing state, bound to
// Alice (level 30); Bob is off line. Replies are read at the client's end.
class PetMessagesTest : public PlayingWorld {
protected:
    bool initPools() override { return mProbe->initWorldPools(kPoolSize); }

    void SetUp() override {
        PlayingWorld::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the lines below would go on with a world that was not set up.
        if (HasFatalFailure()) return;
        const std::string settings = sampleSettings();
        ASSERT_TRUE(mProbe->itemTemplates().loadTemplates((settings + "Item/").c_str()));
        // These tables live in singletons that the message handlers use as well, so a pet made by
        // a test and one made by a request follow the same rows.
        ASSERT_TRUE(PetTemplateSet::getInstance()->loadTemplates(settings.c_str()));
        ASSERT_TRUE(PetStrengthen::getInstance()->loadConfig(settings.c_str()));
        ASSERT_TRUE(PetTalentTemplate::getInstance()->loadConfig(settings.c_str()));
        ASSERT_TRUE(Power::getInstance()->loadConfig((settings + "powercos.txt").c_str()));

        mAlice = addPlayer("Alice");
        mBob = addPlayer("Bob");
        bindClient(mAlice);
        bind("engine", PythonEngine::getSingleton(PythonEngine::SS_Engine));
        // eventIds reads this list. Replacing it last drops whatever the set-up itself raised.
        run("engine.events = []");
    }

    Player* addPlayer(const char* name) {
        Player* player = PlayingWorld::addPlayer(name);
        if (player == nullptr) return nullptr;
        // Level 30 keeps the level limit away from the low-level pets used here. The loop opens
        // the first 20 bag slots and locks the rest.
        player->setLevel(30);
        for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot)
            player->setBagLocked(slot, slot >= 20);
        return player;
    }
    // Makes a pet directly, without the material that an invoke request costs. The slot test reads
    // its first answer with next right afterwards, so this must not queue a notice that next would
    // return. EXPECT is used because ASSERT cannot stand in a function that returns a value;
    // callers check for null themselves.
    Pet* givePet(Player* player, Engine::Int32 job) {
        PetSet* pets = PetSet::getInstance();
        Pet* pet =
            pets->getPet(PlayerSet::getInstance()->createPetToPlayer(player->getIndex(), job));
        EXPECT_NE(nullptr, pet);
        return pet;
    }
    void giveWhetstones(Player* player, Engine::Int32 num) {
        ItemSet* items = ItemSet::getInstance();
        Item* item = items->getItem(items->createItem(Item::IMT_Material, kWhetstone, nullptr));
        ASSERT_NE(nullptr, item);
        // The count is set before the item enters the bag, so it is added as one stack of num
        // units.
        item->setNum(num);
        ASSERT_TRUE(player->addItem(item->getIndex(), nullptr, false));
    }

    // A message through the Playing-state table; false when its handler drops it.
    bool handle(const std::string& message) {
        return mProbe->handle(mSlot, message.data(), static_cast<int>(message.size()));
    }
    // The next message but the shared-attribute notices; "" when nothing comes in time.
    std::string next(int waitMs = 5000) {
        // The limit ends the loop even if notices keep coming. waitMs applies to each receive, so
        // skipped notices lengthen the total wait.
        for (int skipped = 0; skipped < 64; ++skipped) {
            std::string message = mEnd->receive(waitMs);
            if (message.empty() || static_cast<Engine::UInt8>(message[0]) != kSharedAttrNotice)
                return message;
        }
        return std::string();
    }
    // The next message but the attribute and bag notices (money, bag room, items spent).
    std::string reply() {
        // Drops notices that a test does not care about. A test that checks a notice has to read
        // with next, since this would swallow it.
        for (int skipped = 0; skipped < 64; ++skipped) {
            std::string message = next();
            const Engine::UInt8 id = message.empty() ? 0 : static_cast<Engine::UInt8>(message[0]);
            if (message.empty() || (id != S2C_NotifyModified && id != S2C_NotifyAddItem))
                return message;
        }
        return std::string();
    }
    // For a battle point the value is the change and the absolute is the new total: from 145 to
    // 180 it would carry 35 and 180. MAT_InvokePet uses the same two fields for the job and the
    // pet's index.
    static std::string notice(Engine::Int32 type, Engine::Int32 value, Engine::Int32 absolute) {
        return Bytes().i8(S2C_NotifyModified).i8(type).i8(0).i32(value).i32(absolute);
    }
    // Shows that nothing was sent before: the next message is the answer to a pet request
    // that has an answer.
    void expectNothingBefore() {
        // Job 77 is refused with a two-byte answer that is easy to recognise. Messages arrive in
        // sending order, so the answer to an earlier request would be read in its place.
        ASSERT_TRUE(handle(Bytes().i8(C2S_InvokePet).i32(77)));
        EXPECT_EQ(reply(), std::string(Bytes().i8(S2C_InvokePet).i8(Err_Unknown)));
    }
    std::vector<int> eventIds() {
        // Each event's first element is its id, or 'text' for entries that are left out here. The
        // list is not cleared, so the result covers the whole test so far.
        bp::object ids = eval("[e[0] for e in engine.events if e[0] != 'text']");
        std::vector<int> values;
        for (bp::ssize_t i = 0; i < bp::len(ids); ++i) values.push_back(bp::extract<int>(ids[i]));
        return values;
    }

    Player* mAlice = nullptr;
    Player* mBob = nullptr;
};

TEST_F(PetMessagesTest, PetInfoIsTheBlockThenTheTalentList) {
    Pet* pet = givePet(mAlice, 1);
    ASSERT_NE(nullptr, pet);
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetPetInfo).i32(pet->getIndex())));
    const std::string block = foxBlock(pet->getIndex(), -1).bytes();
    // The fixed part is 250 bytes, followed by three pairs of 8 bytes and the 32 characters of the
    // digest, 306 in all.
    ASSERT_EQ(250u + 3 * 8 + 32, block.size());
    const std::string info = reply();
    EXPECT_EQ(Bytes().i8(S2C_GetPetInfo).raw(block).str(), info);
    // The fields at their offsets (after the message id).
    EXPECT_EQ(Bytes().i32(440).str(), info.substr(1 + 85, 4));
    // The extra 1 steps over the message id; 241 is the 85-byte head plus 39 values of 4 bytes.
    EXPECT_EQ(Bytes().i32(145).str(), info.substr(1 + 241, 4));
    EXPECT_EQ(3, info[1 + 245]);
    // Level 1: one talent point, no talents.
    EXPECT_EQ(std::string(Bytes().i8(S2C_PetTalents).i32(pet->getIndex()).i32(1).i32(0)), reply());
    // The same block inside the player-information reply.
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetPlayerInfo).text("Alice", 64)));
    // The player reply carries other fields around the block, so the block is searched for rather
    // than compared with the whole message.
    EXPECT_NE(std::string::npos, reply().find(block));
}

TEST_F(PetMessagesTest, SignFieldsArePaddedToFourDigitsAndLongerNumbersWrittenInFull) {
    Pet* pet = givePet(mAlice, 1);
    ASSERT_NE(nullptr, pet);
    pet->setAttack(93);        // + stage 6 = 99
    pet->setLife(12305);       // + stage 40 = 12345 (the stage follows at its next change)
    pet->setTalentDefence(7);  // 44 + 7
    (void)pet->getBattlePoint(true);
    // Starts from the untouched pet and changes only what the three setters affect. The train
    // values stay as they were, since setting a base value does not recompute them at once.
    Block block = foxBlock(pet->getIndex(), -1);
    block.mFinal[0] = 12345;
    block.mFinal[1] = 99;
    block.mFinal[2] = 51;
    block.mBase[0] = 12305;
    block.mBase[1] = 93;
    block.mFlat[2] = 7;
    // Life counts a tenth, truncated, so 12345 gives 1234, and attack counts in full. The other
    // attributes give 40 instead of 35 because of the 7 extra defence. The sum is 1373.
    block.mBattlePoint = 1234 + 99 + 40;
    // Read in fields, the text is 12345, 0099, 0051, 0021, 0021, 0031, 0031 and 1373. The
    // five-digit Life shifts the fields after it by one place.
    EXPECT_EQ(
        "12345009900510021002100310031"
        "1373",
        block.signText());
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetPetInfo).i32(pet->getIndex())));
    EXPECT_EQ(Bytes().i8(S2C_GetPetInfo).raw(block.bytes()).str(), reply());
}

TEST_F(PetMessagesTest, InvokeSpendsTheMaterialOnceAndAnswersHaveThisAfter) {
    // One whetstone pays for the pet, so two must remain. The same count after the second request
    // shows that Err_HaveThis charges nothing.
    giveWhetstones(mAlice, 3);
    ASSERT_TRUE(handle(Bytes().i8(C2S_InvokePet).i32(1)));
    const std::string answer = reply();
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(Err_Ok, answer[1]);
    ASSERT_NE(-1, mAlice->getPetByID(1001));
    const Engine::Int32 index = mAlice->getPetByID(1001);
    // A successful answer carries the whole pet block behind the code, while the refusals below
    // end after the code.
    EXPECT_EQ(Bytes().i8(S2C_InvokePet).i8(Err_Ok).raw(foxBlock(index, -1).bytes()).str(), answer);
    EXPECT_EQ(2, mAlice->getItemNum(Item::IMT_Material, kWhetstone));
    EXPECT_EQ(std::vector<int>{MSG_PLAYER_PET_INVOKE}, eventIds());
    ASSERT_TRUE(handle(Bytes().i8(C2S_InvokePet).i32(1)));
    EXPECT_EQ(std::string(Bytes().i8(S2C_InvokePet).i8(Err_HaveThis)), reply());
    EXPECT_EQ(2, mAlice->getItemNum(Item::IMT_Material, kWhetstone));
    // Job 2 needs five iron ores.
    ASSERT_TRUE(handle(Bytes().i8(C2S_InvokePet).i32(2)));
    EXPECT_EQ(std::string(Bytes().i8(S2C_InvokePet).i8(Err_NotEnoughMaterial)), reply());
}

TEST_F(PetMessagesTest, SlotsAreCheckedAndTheBattlePointChangeNotified) {
    Pet* fox = givePet(mAlice, 1);
    Pet* turtle = givePet(mAlice, 2);
    ASSERT_NE(nullptr, fox);
    ASSERT_NE(nullptr, turtle);
    const Engine::Int32 foxPoint = fox->getBattlePoint(false);
    // Builds an equip or unequip request; the answer has the same fields with a result byte after
    // the id, 1 for done and 0 for refused.
    auto slot = [](Engine::UInt8 id, Pet* pet, Engine::Int32 order) {
        return Bytes().i8(id).i32(pet->getIndex()).i32(order).str();
    };
    auto answer = [](Engine::UInt8 id, Engine::Int32 result, Pet* pet, Engine::Int32 order) {
        return Bytes().i8(id).i8(result).i32(pet->getIndex()).i32(order).str();
    };
    // Slot 5 is refused, but the answer still repeats the requested slot. The next message read is
    // the answer to the following request, so no notice came in between.
    ASSERT_TRUE(handle(slot(C2S_EquipPet, fox, 5)));
    EXPECT_EQ(answer(S2C_EquipPet, 0, fox, 5), next());
    ASSERT_TRUE(handle(slot(C2S_EquipPet, fox, 3)));
    EXPECT_EQ(answer(S2C_EquipPet, 1, fox, 3), next());
    // Alice had no battle point before, so the change and the new total are the same number.
    EXPECT_EQ(notice(MAT_BattlePoint, foxPoint, foxPoint), next());
    ASSERT_TRUE(handle(slot(C2S_EquipPet, turtle, 2)));
    EXPECT_EQ(answer(S2C_EquipPet, 1, turtle, 2), next());
    const Engine::Int32 both = mAlice->getBattlePoint(false);
    // The change is only what the turtle adds, while the total covers both pets.
    EXPECT_EQ(notice(MAT_BattlePoint, both - foxPoint, both), next());
    // Unequipping slot 2 with the fox's index empties slot 2, the turtle's.
    ASSERT_TRUE(handle(slot(C2S_UnequipPet, fox, 2)));
    // The answer repeats the fox's index from the request even though the turtle was the one
    // removed.
    EXPECT_EQ(answer(S2C_UnequipPet, 1, fox, 2), next());
    EXPECT_EQ(notice(MAT_BattlePoint, foxPoint - both, foxPoint), next());
    EXPECT_EQ(0, turtle->getOrder());
    EXPECT_EQ(3, fox->getOrder());
    // An empty slot: refused, nothing changed, no notice.
    ASSERT_TRUE(handle(slot(C2S_UnequipPet, fox, 2)));
    EXPECT_EQ(answer(S2C_UnequipPet, 0, fox, 2), next());
    expectNothingBefore();
}

TEST_F(PetMessagesTest, UpgradeAnswersItsHeaderAloneOnFailureAndNotifiesAnUnequippedPet) {
    Pet* pet = givePet(mAlice, 1);
    ASSERT_NE(nullptr, pet);
    const Engine::Int32 index = pet->getIndex();
    const std::string request = Bytes().i8(C2S_UpgradePet).i32(index);
    ASSERT_TRUE(handle(request));
    // Alice has no money yet. The answer stops after the id, the code and the index, 6 bytes
    // without a pet block.
    EXPECT_EQ(std::string(Bytes().i8(S2C_UpgradePet).i8(Err_NotEnoughMoney).i32(index)), next());
    mAlice->setMoney(500);
    giveWhetstones(mAlice, 2);
    const Engine::Int32 before = pet->getBattlePoint(false);
    // Read before the upgrade, because the notice checked below must carry this unchanged total.
    const Engine::Int32 playerPoint = mAlice->getBattlePoint(true);
    ASSERT_TRUE(handle(request));
    std::string answer;
    // The money and bag notices of the charge come first.
    for (answer = next(); !answer.empty() && answer[0] != S2C_UpgradePet; answer = next()) {
    }
    // The loop above also ends on an empty message, so this catches an answer that never came
    // before substr is used.
    ASSERT_GE(answer.size(), 6u);
    EXPECT_EQ(std::string(Bytes().i8(S2C_UpgradePet).i8(Err_Ok).i32(index)), answer.substr(0, 6));
    EXPECT_EQ(1002, pet->getID());
    // The block starts after the 6-byte header, and the template id is its second field, 4 bytes
    // further on.
    EXPECT_EQ(Bytes().i32(1002).str(), answer.substr(6 + 4, 4));
    const Engine::Int32 after = pet->getBattlePoint(false);
    // Makes sure that the upgrade really moved the battle point, so the expected notice carries a
    // change other than zero.
    ASSERT_NE(before, after);
    // Not in a slot: the pet's change, the player's battle point as it was.
    EXPECT_EQ(notice(MAT_BattlePoint, after - before, playerPoint), next());
    const std::vector<int> events = eventIds();
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), MSG_PLAYER_PET_UPGRADE));
}

TEST_F(PetMessagesTest, RefundQueriesAnswerTheirCodeWithoutTriples) {
    Pet* pet = givePet(mAlice, 1);
    ASSERT_NE(nullptr, pet);
    const Engine::Int32 index = pet->getIndex();
    ASSERT_TRUE(handle(Bytes().i8(C2S_PetTalentsResetCostReturn).i32(index)));
    // After the code and the pet's index come the money and the number of triples. Both are zero
    // on a refusal, so the message keeps its full shape.
    EXPECT_EQ(std::string(Bytes().i8(157).i8(Err_Cannot).i32(index).i32(0).i32(0)), next());
    ASSERT_TRUE(handle(Bytes().i8(C2S_PetSmeltReturn).i32(index)));
    EXPECT_EQ(std::string(Bytes().i8(161).i8(Err_Unknown).i32(index).i32(0).i32(0)), next());
    // A level-3 pet: levels 1 and 2 cost 300 money and 5 whetstones.
    pet->updateTemplate(PetTemplateSet::getInstance()->getTemplate(1003));
    ASSERT_TRUE(handle(Bytes().i8(C2S_PetSmeltReturn).i32(index)));
    // Half of 300 money is 150, and 5 whetstones x 0.8 = 4. The single triple holds the item type,
    // the item id and the number.
    EXPECT_EQ(std::string(Bytes()
                              .i8(161)
                              .i8(Err_Ok)
                              .i32(index)
                              .i32(150)
                              .i32(1)
                              .i32(Item::IMT_Material)
                              .i32(kWhetstone)
                              .i32(4)),
              next());
}

TEST_F(PetMessagesTest, TalentActivationAndItsList) {
    Pet* pet = givePet(mAlice, 1);
    ASSERT_NE(nullptr, pet);
    const Engine::Int32 index = pet->getIndex();
    ItemSet* items = ItemSet::getInstance();
    Item* pages = items->getItem(items->createItem(Item::IMT_Talent, 66110001, nullptr));
    ASSERT_NE(nullptr, pages);
    pages->setNum(5);
    ASSERT_TRUE(mAlice->addItem(pages->getIndex(), nullptr, false));
    mAlice->setMoney(1000);
    // Kept so that the reset at the end can be shown to take back the whole gain.
    const Engine::Int32 before = pet->getBattlePoint(false);
    ASSERT_TRUE(handle(Bytes().i8(C2S_PetTalentActivate).i32(index).i32(1)));
    EXPECT_EQ(std::string(Bytes().i8(155).i8(Err_Ok).i32(index).i32(1)), reply());
    // Attack +20 (weight 100) and the talent's 15.
    EXPECT_EQ(before + 20 + 15, pet->getBattlePoint(false));
    EXPECT_EQ(900, mAlice->getMoney());
    ASSERT_TRUE(handle(Bytes().i8(C2S_PetTalentActivate).i32(index).i32(99)));
    // An unknown talent is refused with its number repeated, and the talent list read next still
    // holds just the first one.
    EXPECT_EQ(std::string(Bytes().i8(155).i8(Err_NotExist).i32(index).i32(99)), reply());
    ASSERT_TRUE(handle(Bytes().i8(C2S_GetPetInfo).i32(index)));
    (void)reply();
    // The single point of level 1 is now spent: no points left, one talent, then that talent's
    // pair 1 and 1. A new pet's list had 1 and 0 in the first two places.
    EXPECT_EQ(std::string(Bytes().i8(S2C_PetTalents).i32(index).i32(0).i32(1).i32(1).i32(1)),
              reply());
    // The reset refund: 80 money, one page.
    ASSERT_TRUE(handle(Bytes().i8(C2S_PetTalentsReset).i32(index)));
    EXPECT_EQ(std::string(Bytes().i8(156).i8(Err_Ok).i32(index)), reply());
    // 1000 - 100 for the activation + 80 refunded = 980.
    EXPECT_EQ(980, mAlice->getMoney());
    EXPECT_EQ(before, pet->getBattlePoint(false));
}

TEST_F(PetMessagesTest, RequestsThatCannotBeAnsweredAreDropped) {
    Pet* bobs = givePet(mBob, 1);
    Pet* own = givePet(mAlice, 2);
    ASSERT_NE(nullptr, bobs);
    ASSERT_NE(nullptr, own);
    // The requests fail in different ways: a byte too many, a missing field, an index outside the
    // pool (-1 or kPoolSize), or a pet that belongs to Bob. Each has to be dropped without an
    // answer.
    const std::string requests[] = {
        Bytes().i8(C2S_InvokePet).i32(1).i8(0),
        Bytes().i8(C2S_EquipPet).i32(own->getIndex()).i32(1).i8(0),
        Bytes().i8(C2S_EquipPet).i32(bobs->getIndex()).i32(1),
        Bytes().i8(C2S_UnequipPet).i32(bobs->getIndex()).i32(1),
        Bytes().i8(C2S_UpgradePet).i32(bobs->getIndex()),
        Bytes().i8(C2S_AdvancePet).i32(-1),
        Bytes().i8(C2S_PetTalentActivate).i32(own->getIndex()),
        Bytes().i8(C2S_PetTalentsReset).i32(kPoolSize),
        Bytes().i8(C2S_PetTalentsResetCostReturn).i32(bobs->getIndex()),
        Bytes().i8(C2S_PetSmeltReturn).i32(own->getIndex()).i8(0),
        Bytes().i8(C2S_PetSmelt).i32(bobs->getIndex()),
        Bytes().i8(C2S_GetPetInfo).i32(bobs->getIndex()),
    };
    for (const std::string& request : requests) {
        // The message id labels a failing case. The cast through UInt8 keeps ids above 127 from
        // showing as negative where char is signed.
        SCOPED_TRACE(static_cast<int>(static_cast<Engine::UInt8>(request[0])));
        EXPECT_FALSE(handle(request));
    }
    // With no player bound to the connection, even a well-formed invoke is dropped. The index is
    // put back because expectNothingBefore needs a request that gets answered.
    mSlot->setPlayerIndex(-1);
    EXPECT_FALSE(handle(Bytes().i8(C2S_InvokePet).i32(1)));
    mSlot->setPlayerIndex(mAlice->getIndex());
    expectNothingBefore();
    // Still -1, so the equip request with Bob's pet had no effect.
    EXPECT_EQ(-1, bobs->getOrder());
}

TEST_F(PetMessagesTest, ScriptsGiveAPetWithItsInformationAndNotices) {
    bind("alice", mAlice->getPyObject());
    // The script call stands in for a client request, so the pet's information arrives unasked.
    // The messages are read with next because their order is part of the check: information,
    // talent list, invoke notice, battle point notice.
    run("import MMain\nMMain.invokePet(alice, 2)");
    const Engine::Int32 index = mAlice->getPetByID(2001);
    ASSERT_NE(-1, index);
    Pet* pet = PetSet::getInstance()->getPet(index);
    const std::string info = next();
    // One byte of message id plus the 250 fixed bytes of the block.
    ASSERT_GE(info.size(), 251u);
    EXPECT_EQ(S2C_GetPetInfo, static_cast<Engine::UInt8>(info[0]));
    EXPECT_EQ(Bytes().i32(index).i32(2001).str(), info.substr(1, 8));
    EXPECT_EQ(std::string(Bytes().i8(S2C_PetTalents).i32(index).i32(1).i32(0)), next());
    EXPECT_EQ(notice(MAT_InvokePet, 2, index), next());
    // The pet is in no slot, so the change is the pet's own battle point while the total is the
    // player's.
    EXPECT_EQ(notice(MAT_BattlePoint, pet->getBattlePoint(false), mAlice->getBattlePoint(false)),
              next());
    // Nothing is charged and no pet event is raised; a second gift of the job does nothing.
    EXPECT_EQ(std::vector<int>{MSG_PLAYER_BATTLEPOINT_CHANGED}, eventIds());
    run("MMain.invokePet(alice, 2)");
    std::vector<Engine::Int32> pets;
    mAlice->getPetList(pets);
    // The repeated gift leaves one pet and sends no second information message.
    EXPECT_EQ(1u, pets.size());
    expectNothingBefore();
    // The pet's twin answers the pet module's queries.
    bind("pet", pet->getPyObject());
    // The values come from the C++ pet through its script object. Template 2001 is job 2 at level
    // 1, as in the information message above.
    EXPECT_EQ(2001, bp::extract<int>(eval("pet.getID()"))());
    EXPECT_EQ(2, bp::extract<int>(eval("pet.getJob()"))());
    EXPECT_EQ(1, bp::extract<int>(eval("pet.getLevel()"))());
    EXPECT_EQ(pet->getBattlePoint(false), bp::extract<int>(eval("pet.getBattlePoint()"))());
    EXPECT_EQ("Stone Turtle", std::string(bp::extract<std::string>(eval("pet.getName()"))()));
}

}  // namespace
