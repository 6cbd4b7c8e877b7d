#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/PrivateGameDatabase.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "support/WaitFor.h"
#include "tools/botclient/BotPool.h"

namespace {

constexpr int kMessageWaitMs = 60000;
constexpr Engine::Int32 kWorldServerID = 3;
// The sample money draw: five whetstones for every job.
constexpr Engine::Int32 kPrizeType = 5;
constexpr Engine::Int32 kPrizeID = 55010001;
constexpr Engine::Int32 kPrizeNum = 5;
constexpr Engine::Int32 kFreeDrawCD = 600;

template <typename T>
T recordOf(const std::string& bytes, size_t at = 0) {
    T record{};
    if (bytes.size() >= at + sizeof(T)) std::memcpy(&record, bytes.data() + at, sizeof(T));
    return record;
}

// The real Worldhost with its peers on a game database of its own and the sample settings and
// scripts: a bot draws the lottery, the world stops in order (signal 31) and a new world on
// the same database serves him again.
class LotteryRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramProcess("Worldhost").isBuilt()) GTEST_SKIP() << "Worldhost is not built";
        if (!WorldPeers::hasDatabase()) GTEST_SKIP() << "GS_MYSQL_HOST is not set";
        ASSERT_TRUE(mDatabase.create()) << mDatabase.error();
        ASSERT_TRUE(mPeers.start());
        mDir.write("tlog.xml", kTlogXml);
        mDir.write("wh.config",
                   mPeers.config("[GameDatabase]\nDatabase = " + mDatabase.name() + "\n"));
    }

    void TearDown() override {
        if (mWorld) stopWorld();
    }

    void startWorld() {
        mWorld.reset(new WorldhostProcess(mDir));
        ASSERT_TRUE(mWorld->start({}));
        ASSERT_TRUE(mWorld->waitForOutput("Worldhost startup ok")) << mWorld->output();
    }
    void stopWorld() {
        mWorld->signal(31);
        EXPECT_EQ(0, mWorld->waitExit()) << mWorld->output();
        mWorld.reset();
    }

    std::unique_ptr<BotPool> startPool() {
        BotConfig config;
        config.mPort = static_cast<Engine::UInt16>(mPeers.servicePort());
        config.mHMKey = "hmkey";
        config.mServerID = kWorldServerID;
        config.mAccountPrefix = "lottery";
        std::unique_ptr<BotPool> pool(new BotPool(config));
        EXPECT_TRUE(pool->connect(1));
        EXPECT_TRUE(pool->start());
        return pool;
    }

    // The bot's next lottery message (number seen), and the output when it does not come.
    std::string lotteryMessage(BotPool& bots, size_t seen) {
        const std::string message = bots.waitForLotteryMessage(0, seen, kMessageWaitMs);
        EXPECT_FALSE(message.empty()) << mWorld->output();
        return message;
    }

    std::vector<std::string> rows(const std::string& sql) {
        return mDatabase.admin().queryColumn(sql.c_str());
    }

    PrivateGameDatabase mDatabase;
    WorldPeers mPeers;
    ScratchDir mDir;
    std::unique_ptr<WorldhostProcess> mWorld;
};

// A new character's free money draw puts the prize into his bag; after an orderly restart he
// logs in again and the price quote shows the free draws and the cool-down that were saved.
TEST_F(LotteryRoadTest, AFreeDrawLandsInTheBagAndItsCountsSurviveARestart) {
    startWorld();
    std::unique_ptr<BotPool> bots = startPool();
    bots->login();
    bots->create();
    ASSERT_TRUE(waitFor([&] { return bots->stats().mCreated == 1; })) << mWorld->output();

    bots->drawLottery(0, 1, 1);
    const std::string drawn = lotteryMessage(*bots, 0);
    ASSERT_EQ(sizeof(S2CLottery) + sizeof(ItemBase), drawn.size());
    const S2CLottery answer = recordOf<S2CLottery>(drawn);
    EXPECT_EQ(1, +answer.mType);
    EXPECT_EQ(Err_Ok, +answer.mResult);
    EXPECT_EQ(1, +answer.mNum);
    const ItemBase prize = recordOf<ItemBase>(drawn, sizeof(S2CLottery));
    EXPECT_EQ(kPrizeType, +prize.mType);
    EXPECT_EQ(kPrizeID, +prize.mID);
    EXPECT_EQ(kPrizeNum, +prize.mNum);

    // Steps on the prize (pets summoned with it) come here, before the restart.

    bots->requestLotteryBase(0);
    const S2CLotteryBase before = recordOf<S2CLotteryBase>(lotteryMessage(*bots, 1));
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

    startWorld();
    std::unique_ptr<BotPool> again = startPool();
    again->login();
    ASSERT_TRUE(waitFor([&] { return again->stats().mLoggedIn == 1; })) << mWorld->output();
    EXPECT_EQ(0, again->stats().mMustCreate);
    again->requestLotteryBase(0);
    const std::string quote = lotteryMessage(*again, 0);
    ASSERT_EQ(sizeof(S2CLotteryBase), quote.size());
    const S2CLotteryBase after = recordOf<S2CLotteryBase>(quote);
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
}

}  // namespace
