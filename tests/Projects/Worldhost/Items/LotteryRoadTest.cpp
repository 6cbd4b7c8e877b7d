#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "support/RoadWorld.h"

namespace {

constexpr int kMessageWaitMs = 60000;
// The sample money draw: five whetstones for every job.
constexpr Engine::Int32 kPrizeType = 5;
constexpr Engine::Int32 kPrizeID = 55010001;
constexpr Engine::Int32 kPrizeNum = 5;
constexpr Engine::Int32 kFreeDrawCD = 600;
// Pet job 1 is summoned with one whetstone; its first talent takes one point, 100 money and
// one talent stone, which the bot gets while the world is down (as a tool writing the item
// table would).
constexpr Engine::Int32 kPetJob = 1;
constexpr Engine::Int32 kPetSlot = 1;
constexpr Engine::Int32 kPetTemplateID = 1001;
constexpr Engine::Int32 kTalentID = 1;
constexpr Engine::Int32 kTalentStoneType = 6;
constexpr Engine::Int32 kTalentStoneID = 66110001;

// The real Worldhost with its peers on a game database of its own and the sample settings and
// scripts: a bot draws the lottery, the world stops in order (signal 31) and a new world on
// the same database serves him again.
class LotteryRoadTest : public RoadWorld {
protected:
    std::unique_ptr<BotPool> startPool() { return RoadWorld::startPool(1, "lottery"); }

    // The bot's next lottery message (number seen), and the output when it does not come.
    std::string lotteryMessage(BotPool& bots, size_t seen) {
        const std::string message = bots.waitForLotteryMessage(0, seen, kMessageWaitMs);
        EXPECT_FALSE(message.empty()) << mWorld->output();
        return message;
    }

    // The bot's next pet message of an id after the seen ones of that id ("" when none comes).
    std::string petMessage(BotPool& bots, Engine::UInt8 id, size_t seen) {
        std::string found;
        waitFor(
            [&] {
                size_t count = 0;
                for (const std::string& message : bots.petMessages(0)) {
                    if (message.empty() || static_cast<Engine::UInt8>(message[0]) != id) continue;
                    if (count++ == seen) {
                        found = message;
                        return true;
                    }
                }
                return false;
            },
            kMessageWaitMs);
        EXPECT_FALSE(found.empty()) << "no pet message " << +id << "\n" << mWorld->output();
        return found;
    }

    // The pet block after a header of headerSize bytes.
    static BotPet petAfter(const std::string& message, size_t headerSize) {
        BotPet pet;
        if (message.size() > headerSize) {
            BotPool::readPetBlock(message.data() + headerSize,
                                  static_cast<Engine::Int32>(message.size() - headerSize), pet);
        }
        return pet;
    }
};

// A new character's free money draw puts the prize into his bag; after an orderly restart he
// logs in again and the price quote shows the free draws and the cool-down that were saved.
// Then the prize summons a pet that takes a battle slot and a talent, and after another
// restart the pet comes back with its slot, values and talent, the lottery counts unchanged.
TEST_F(LotteryRoadTest, AFreeDrawLandsInTheBagAndItsCountsSurviveARestart) {
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> bots = startPool();
    bots->login();
    bots->create();
    ASSERT_TRUE(waitFor([&] { return bots->stats().mCreated == 1; })) << mWorld->output();

    bots->drawLottery(0, 1, 1);
    const std::string drawn = lotteryMessage(*bots, 0);
    ASSERT_EQ(sizeof(S2CLottery) + sizeof(ItemBase), drawn.size());
    const S2CLottery answer = recordAt<S2CLottery>(drawn);
    EXPECT_EQ(1, +answer.mType);
    EXPECT_EQ(Err_Ok, +answer.mResult);
    EXPECT_EQ(1, +answer.mNum);
    const ItemBase prize = recordAt<ItemBase>(drawn, sizeof(S2CLottery));
    EXPECT_EQ(kPrizeType, +prize.mType);
    EXPECT_EQ(kPrizeID, +prize.mID);
    EXPECT_EQ(kPrizeNum, +prize.mNum);

    bots->requestLotteryBase(0);
    const S2CLotteryBase before = recordAt<S2CLotteryBase>(lotteryMessage(*bots, 1));
    EXPECT_EQ(4, +before.mItemMoneyFreeCount);
    EXPECT_GT(+before.mItemMoneyFreeCD, 0);
    EXPECT_LE(+before.mItemMoneyFreeCD, kFreeDrawCD);

    stopWorld();
    bots->stop();
    const std::vector<std::string> uuid =
        rows("SELECT uuid FROM Player WHERE account = 'hm_lottery0'");
    ASSERT_EQ(1u, uuid.size());
    EXPECT_EQ((std::vector<std::string>{"5|55010001|5|0"}),
              rows("SELECT CONCAT_WS('|', itemType, itemID, itemNum, itemStatus) FROM Item "
                   "WHERE itemID = 55010001 AND playerUUID = '" +
                   uuid[0] + "'"));

    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> again = startPool();
    again->login();
    ASSERT_TRUE(waitFor([&] { return again->stats().mLoggedIn == 1; })) << mWorld->output();
    EXPECT_EQ(0, again->stats().mMustCreate);
    again->requestLotteryBase(0);
    const std::string quote = lotteryMessage(*again, 0);
    ASSERT_EQ(sizeof(S2CLotteryBase), quote.size());
    const S2CLotteryBase after = recordAt<S2CLotteryBase>(quote);
    EXPECT_EQ(10000, +after.mItemOneCostMoney);
    EXPECT_EQ(4, +after.mItemMoneyFreeCount);
    EXPECT_EQ(3, +after.mItemGoldHitCount);
    EXPECT_EQ(5, +after.mPetMoneyFreeCount);
    EXPECT_EQ(5, +after.mPetGoldHitCount);
    // The same cool-down, a little closer.
    EXPECT_GT(+after.mItemMoneyFreeCD, 0);
    EXPECT_LE(+after.mItemMoneyFreeCD, +before.mItemMoneyFreeCD);
    EXPECT_LE(+after.mItemGoldFreeCD, 0);
    EXPECT_LE(+after.mPetGoldFreeCD, 0);
    stopWorld();
    again->stop();

    // The prize summons a pet, which goes into a battle slot and learns a talent.
    ASSERT_TRUE(mDatabase.execute(
        "INSERT INTO Item (UUID, roleUUID, playerUUID, itemType, itemID, itemNum, "
        "itemAvailableTime, itemStatus, itemPosition, itemQuality, itemSpar, itemSuitID, "
        "itemSpecialID, itemAttrStr, pythonData) VALUES ('lottery-talent-stone', '', '" +
        uuid[0] + "', " + std::to_string(kTalentStoneType) + ", " +
        std::to_string(kTalentStoneID) + ", 1, 0, 0, 0, 1, 0, 0, 0, '', '')"));
    ASSERT_TRUE(mDatabase.execute("UPDATE Player SET money = GREATEST(money, 1000) WHERE uuid = '" +
                                  uuid[0] + "'"));
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> owner = startPool();
    owner->login();
    ASSERT_TRUE(waitFor([&] { return owner->stats().mLoggedIn == 1; })) << mWorld->output();
    owner->invokePet(0, kPetJob);
    const std::string invoked = petMessage(*owner, S2C_InvokePet, 0);
    ASSERT_EQ(Err_Ok, +recordAt<S2CInvokePet>(invoked).mResult) << mWorld->output();
    const BotPet summoned = petAfter(invoked, sizeof(S2CInvokePet));
    ASSERT_GE(summoned.mIndex, 0);
    EXPECT_EQ(kPetTemplateID, summoned.mID);
    EXPECT_EQ(1, summoned.mLevel);
    owner->equipPet(0, summoned.mIndex, kPetSlot);
    const S2CEquipPet equipped = recordAt<S2CEquipPet>(petMessage(*owner, S2C_EquipPet, 0));
    EXPECT_EQ(1, +equipped.mResult);
    EXPECT_EQ(kPetSlot, +equipped.mOrder);
    owner->activatePetTalent(0, summoned.mIndex, kTalentID);
    const S2CPetTalentActivate learnt =
        recordAt<S2CPetTalentActivate>(petMessage(*owner, S2C_PetTalentActivate, 0));
    EXPECT_EQ(Err_Ok, +learnt.mResult) << mWorld->output();
    EXPECT_EQ(kTalentID, +learnt.mTalentId);
    // The talent's attack shows in the pet's block.
    owner->requestPetInfo(0, summoned.mIndex);
    const BotPet taught = petAfter(petMessage(*owner, S2C_GetPetInfo, 0), sizeof(S2CGetPetInfo));
    ASSERT_EQ(11u, taught.mFinal.size());
    ASSERT_EQ(11u, summoned.mFinal.size());
    EXPECT_GT(taught.mFinal[1], summoned.mFinal[1]);
    stopWorld();
    owner->stop();

    // After an orderly restart the pet comes back from MariaDB with its slot, values and talent.
    ASSERT_NO_FATAL_FAILURE(startWorld());
    std::unique_ptr<BotPool> back = startPool();
    back->login();
    ASSERT_TRUE(waitFor([&] { return back->stats().mLoggedIn == 1; })) << mWorld->output();
    // The pet is the first one each fresh world puts into its pool, so it keeps its index.
    back->requestPetInfo(0, summoned.mIndex);
    const BotPet loaded = petAfter(petMessage(*back, S2C_GetPetInfo, 0), sizeof(S2CGetPetInfo));
    EXPECT_EQ(kPetTemplateID, loaded.mID);
    EXPECT_EQ(1, loaded.mLevel);
    EXPECT_EQ(taught.mStage, loaded.mStage);
    EXPECT_EQ(kPetSlot, loaded.mOrder);
    EXPECT_EQ(taught.mFinal, loaded.mFinal);
    EXPECT_EQ(taught.mBattlePoint, loaded.mBattlePoint);
    const std::string talents = petMessage(*back, S2C_PetTalents, 0);
    ASSERT_EQ(sizeof(S2CPetTalents) + sizeof(PetTalentPair), talents.size());
    EXPECT_EQ(0, +recordAt<S2CPetTalents>(talents).mTalentPointLeft);
    const PetTalentPair pair = recordAt<PetTalentPair>(talents, sizeof(S2CPetTalents));
    EXPECT_EQ(kTalentID, pair.mTalentId);
    EXPECT_EQ(1, pair.mCount);
    // The lottery counts are still as saved.
    back->requestLotteryBase(0);
    const S2CLotteryBase last = recordAt<S2CLotteryBase>(lotteryMessage(*back, 0));
    EXPECT_EQ(4, +last.mItemMoneyFreeCount);
    EXPECT_GT(+last.mItemMoneyFreeCD, 0);
    stopWorld();
    back->stop();
}

}  // namespace
