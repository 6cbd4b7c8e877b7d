// Purchases end to end: a bot buys gold through the real Worldhost and the fake payment server,
// against a private game database, and every confirmed order is credited exactly once, across
// replays, an orderly restart and a Worldhost killed at any moment after a confirmation.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Projects/Worldhost/Links/PayProtocolData.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/PrivateGameDatabase.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "support/WaitFor.h"
#include "tools/botclient/BotPool.h"

namespace {

constexpr Engine::Int8 kAppStore = 3;
constexpr Engine::Int32 kMoneyConvert = 2;
// Attribute notices of the gold money and the purchased gold.
constexpr Engine::UInt16 kGoldMoney = 2;
constexpr Engine::UInt16 kGoldMoneyPurchased = 3;
constexpr Engine::UInt8 kNotifyModifiedId = 41;
const char* const kPrefix = "payroad";
const char* const kAccount = "hm_payroad0";
const char* const kName = "payroad0";

int occurrences(const std::string& text, const std::string& line) {
    int found = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++found;
    }
    return found;
}

std::string toHex(const std::string& bytes) {
    std::string hex;
    char pair[3];
    for (const char c : bytes) {
        std::snprintf(pair, sizeof(pair), "%02x", static_cast<unsigned char>(c));
        hex += pair;
    }
    return hex;
}

template <typename Record>
std::string bytesOf(const Record& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// A purchase result of the payment server as its bytes; lengths as given.
std::string orderFrame(const std::string& transactionID, Engine::Int32 serialLength,
                       Engine::Int32 transactionLength) {
    PS2COrderPurchased record{};
    record.mProtocol = PS2C_OrderPurchased;
    record.mResult = 1;
    record.mPayType = kAppStore;
    std::strncpy(record.mAccount, kAccount, sizeof(record.mAccount) - 1);
    std::strncpy(record.mName, kName, sizeof(record.mName) - 1);
    record.mOrderSerialLength = serialLength;
    record.mTransactionIDLength = transactionLength;
    record.mGoldMoney = 6;
    return bytesOf(record) + "SN" + transactionID;
}

// What a bot was told about its purchases.
struct PayResult {
    int mResult;
    std::string mOrderSerial;
};
struct Notice {
    Engine::UInt16 mType;
    Engine::Int32 mValue;
    Engine::Int32 mAbsValue;
};

std::vector<PayResult> payResults(const std::vector<std::string>& messages) {
    std::vector<PayResult> results;
    for (const std::string& message : messages) {
        S2CIAPPayForProduct header;
        if (message.size() < sizeof(header) ||
            static_cast<Engine::UInt8>(message[0]) != S2C_IAPPayForProduct) {
            continue;
        }
        std::memcpy(&header, message.data(), sizeof(header));
        results.push_back({header.mResult, message.substr(sizeof(header))});
    }
    return results;
}

std::vector<Notice> notices(const std::vector<std::string>& messages, Engine::UInt16 type) {
    std::vector<Notice> found;
    for (const std::string& message : messages) {
        if (message.size() != 11 || static_cast<Engine::UInt8>(message[0]) != kNotifyModifiedId) {
            continue;
        }
        Notice notice{};
        std::memcpy(&notice.mType, message.data() + 1, sizeof(notice.mType));
        std::memcpy(&notice.mValue, message.data() + 3, sizeof(notice.mValue));
        std::memcpy(&notice.mAbsValue, message.data() + 7, sizeof(notice.mAbsValue));
        if (notice.mType == type) found.push_back(notice);
    }
    return found;
}

std::vector<std::string> messagesOf(const std::vector<std::string>& messages, Engine::UInt8 id) {
    std::vector<std::string> found;
    for (const std::string& message : messages) {
        if (!message.empty() && static_cast<Engine::UInt8>(message[0]) == id) {
            found.push_back(message);
        }
    }
    return found;
}

// The real Worldhost with its real Gatehost and Skirmbroker and the fake payment and GM
// servers, its game database a private one; one bot account that buys.
class PayRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramProcess("Worldhost").isBuilt() || !ProgramProcess("FakePayServer").isBuilt())
            GTEST_SKIP() << "the programs are not built";
        if (!WorldPeers::hasDatabase()) GTEST_SKIP() << "the tests' MariaDB is not named";
        ASSERT_TRUE(mDatabase.create()) << mDatabase.error();
        ASSERT_TRUE(mPeers.start());
        ASSERT_NO_FATAL_FAILURE(startWorld());
    }

    void TearDown() override {
        if (mBot) mBot->stop();
        if (!mWorld) return;
        mWorld->signal(31);
        EXPECT_EQ(0, mWorld->waitExit()) << mWorld->output();
    }

    // A new Worldhost process on the same folder and database. The last one's output goes
    // first, so that no wait reads its lines as the new one's.
    void startWorld() {
        mWorld.reset();
        std::filesystem::remove(mWorldDir.file("out.log"));
        mWorldDir.write("tlog.xml", kTlogXml);
        mWorldDir.write("wh.config",
                        mPeers.config("[Game]\nMoneyConvert = " + std::to_string(kMoneyConvert) +
                                      "\n[GameDatabase]\nDatabase = " + mDatabase.name() + "\n"));
        mWorld.reset(new WorldhostProcess(mWorldDir));
        ASSERT_TRUE(mWorld->start({}));
        ASSERT_TRUE(mWorld->waitForOutput("Worldhost startup ok")) << mWorld->output();
    }

    // Stops the world in order (signal 31) and starts it again.
    void restartInOrder() {
        if (mBot) mBot->stop();
        mWorld->signal(31);
        ASSERT_EQ(0, mWorld->waitExit()) << mWorld->output();
        ASSERT_NO_FATAL_FAILURE(startWorld());
    }

    // The bot logged in and bound to its character (created on the first login).
    void bringBot() {
        if (mBot) mBot->stop();
        BotConfig config;
        config.mPort = static_cast<Engine::UInt16>(mPeers.servicePort());
        config.mHMKey = "hmkey";
        config.mServerID = 3;
        config.mAccountPrefix = kPrefix;
        mBot.reset(new BotPool(config));
        ASSERT_TRUE(mBot->connect(1));
        ASSERT_TRUE(mBot->start());
        mBot->login();
        mBot->create();
        ASSERT_TRUE(mWorld->waitForOutput("Player [hm_payroad0:payroad0] online."))
            << mWorld->output();
        ASSERT_TRUE(waitFor([&] {
            const BotStats stats = mBot->stats();
            return stats.mCreated == 1 || (stats.mLoggedIn == 1 && stats.mMustCreate == 0);
        }));
    }

    // Appends a command line for the fake payment server.
    void command(const std::string& line) {
        std::ofstream file(mPeers.folder("pay") + "/commands.txt", std::ios::app);
        file << line << "\n";
    }
    void confirm(const std::string& transactionID, const std::string& serial) {
        command(std::string("confirm 1 3 ") + kAccount + " " + kName + " " + serial + " " +
                transactionID + " 6");
    }

    // The number of times the fake printed a line.
    int fakeCount(const std::string& line) const { return occurrences(mPeers.output("pay"), line); }
    bool waitForFake(const std::string& line, int times) {
        return waitFor([&] { return fakeCount(line) >= times; });
    }

    std::vector<std::string> payMessages() const { return mBot->payMessages(0); }

    Engine::Int64 stored(const std::string& column) {
        return mDatabase.number("SELECT " + column + " FROM Player WHERE name = '" + kName + "'");
    }
    Engine::Int64 settled(const std::string& transactionID) {
        return mDatabase.number("SELECT COUNT(*) FROM PaySettled WHERE transactionID = '" +
                                transactionID + "'");
    }
    Engine::Int64 ledgerRows() { return mDatabase.number("SELECT COUNT(*) FROM PaySettled"); }

    PrivateGameDatabase mDatabase;
    WorldPeers mPeers;
    ScratchDir mWorldDir;
    std::unique_ptr<WorldhostProcess> mWorld;
    std::unique_ptr<BotPool> mBot;
};

TEST_F(PayRoadTest, ABotBuysGoldAndMalformedRecordsCreditNothing) {
    bringBot();
    // The product list shows price / MoneyConvert on this channel; the order serial request
    // reaches the payment server without its "#" characters.
    mBot->requestProducts(0, kAppStore);
    mBot->requestOrderSerial(0, kAppStore, "gold#_60#");
    ASSERT_TRUE(waitFor([&] {
        return !messagesOf(payMessages(), S2C_IAPGetAllProducts).empty() &&
               !messagesOf(payMessages(), S2C_IAPGetOrderSerial).empty();
    })) << mWorld->output();
    const std::string list = messagesOf(payMessages(), S2C_IAPGetAllProducts)[0];
    S2CIAPGetAllProducts listHeader;
    std::memcpy(&listHeader, list.data(), sizeof(listHeader));
    ASSERT_EQ(2, +listHeader.mProductNum);
    IAPProductInfo first;
    std::memcpy(&first, list.data() + sizeof(listHeader), sizeof(first));
    EXPECT_EQ(kAppStore, +first.mPayType);
    EXPECT_EQ(6, +first.mPrice);
    EXPECT_EQ(6 / kMoneyConvert, +first.mGoldMoney);
    EXPECT_EQ("gold_60", list.substr(sizeof(listHeader) + sizeof(first), 7));
    EXPECT_EQ(1, fakeCount("serial 3 hm_payroad0 payroad0 gold_60\n")) << mPeers.output("pay");
    EXPECT_EQ(std::string("\x0b\x07\x00\x00\x00\x03\x00\x00\x00", 9) + "gold_60SN1",
              messagesOf(payMessages(), S2C_IAPGetOrderSerial)[0]);

    // Records the world must drop: a purchase result one byte shorter than it announces,
    // one with a negative length whose lengths still add up, and the same bytes under an unknown
    // id. Read as purchase results, the first two would credit 500.
    const std::string dropped = "m:qx_zr_gold_500:bad:x:500:y";
    const std::string whole = orderFrame(dropped, 2, static_cast<Engine::Int32>(dropped.size()));
    command("raw " + toHex(whole.substr(0, whole.size() - 1)));
    command("raw " +
            toHex(orderFrame(dropped, -1, static_cast<Engine::Int32>(dropped.size()) + 3)));
    command("raw 09" + toHex(whole.substr(1)));
    ASSERT_TRUE(waitForFake("sent raw", 3));

    // The purchase: the fake confirms the receipt, the world credits and tells the bot.
    const std::string id = "a:qx_zr_gold_60:sixty:x:60:y";
    mBot->payForProduct(0, kAppStore, id, "SN1");
    ASSERT_TRUE(waitForFake("finished 3 1 " + id, 1)) << mPeers.output("pay") << mWorld->output();
    ASSERT_TRUE(waitFor([&] { return !payResults(payMessages()).empty(); }));
    EXPECT_EQ(1, fakeCount("check 3 hm_payroad0 payroad0 SN1 " + id + "\n"));
    const std::vector<PayResult> results = payResults(payMessages());
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(1, results[0].mResult);
    EXPECT_EQ("SN1", results[0].mOrderSerial);
    const std::vector<Notice> gold = notices(payMessages(), kGoldMoney);
    ASSERT_EQ(1u, gold.size());
    EXPECT_EQ(60, gold[0].mValue);
    EXPECT_EQ(60, gold[0].mAbsValue);
    const std::vector<Notice> purchased = notices(payMessages(), kGoldMoneyPurchased);
    ASSERT_EQ(1u, purchased.size());
    EXPECT_EQ(60, purchased[0].mAbsValue);
    EXPECT_TRUE(mWorld->waitForOutput("hm_payroad0:payroad0 pay 6:60 - sixty"));

    EXPECT_EQ(60, stored("goldMoney"));
    EXPECT_EQ(60, stored("goldMoneyPurchased"));
    EXPECT_EQ(1, settled(id));
    EXPECT_EQ(6, mDatabase.number("SELECT goldMoney FROM PaySettled")) << "the amount paid";
    EXPECT_EQ(1, mDatabase.number("SELECT COUNT(*) FROM PaySettled s JOIN Player p ON "
                                  "p.uuid = s.playerUUID WHERE p.name = 'payroad0'"));
    EXPECT_EQ(0, settled(dropped));

    // A transaction id of five parts credits nothing: result 0 to the bot, not handled.
    const std::string fiveParts = "a:qx_zr_gold_60:five:x:60";
    confirm(fiveParts, "SN2");
    ASSERT_TRUE(waitForFake("finished 3 0 " + fiveParts, 1)) << mPeers.output("pay");
    ASSERT_TRUE(waitFor([&] { return payResults(payMessages()).size() == 2; }));
    EXPECT_EQ(0, payResults(payMessages())[1].mResult);
    EXPECT_EQ("SN2", payResults(payMessages())[1].mOrderSerial);
    EXPECT_TRUE(mWorld->waitForOutput("order is error !!!"));
    EXPECT_EQ(60, stored("goldMoney"));
    EXPECT_EQ(1, ledgerRows());
    EXPECT_EQ(1u, notices(payMessages(), kGoldMoney).size());
}

TEST_F(PayRoadTest, AnOrderReplayedAtOnceLaterAndAfterAnOrderlyRestartIsCreditedOnce) {
    bringBot();
    const std::string id = "r:qx_zr_gold_60:replay:x:60:y";
    // At once: the second arrives while the first is being credited.
    command(std::string("confirm 1 3 ") + kAccount + " " + kName + " SN7 " + id + " 6\n" +
            "confirm 1 3 " + kAccount + " " + kName + " SN7 " + id + " 6");
    ASSERT_TRUE(waitForFake("finished 3 1 " + id, 1)) << mPeers.output("pay") << mWorld->output();
    ASSERT_TRUE(waitFor([&] { return !payResults(payMessages()).empty(); }));

    // Later: the ledger knows it; answered handled again, nothing credited.
    const int before = fakeCount("finished 3 1 " + id);
    confirm(id, "SN7");
    ASSERT_TRUE(waitForFake("finished 3 1 " + id, before + 1)) << mPeers.output("pay");
    EXPECT_TRUE(mWorld->waitForOutput("Order " + id + " was credited before."));
    EXPECT_EQ(1u, payResults(payMessages()).size()) << "a replay is not told again";
    ASSERT_EQ(1u, notices(payMessages(), kGoldMoney).size());
    EXPECT_EQ(60, notices(payMessages(), kGoldMoney)[0].mAbsValue);
    EXPECT_EQ(60, stored("goldMoney"));

    // After an orderly restart: the player loads 60 and the replay credits nothing.
    restartInOrder();
    bringBot();
    const int afterRestart = fakeCount("finished 3 1 " + id);
    confirm(id, "SN7");
    ASSERT_TRUE(waitForFake("finished 3 1 " + id, afterRestart + 1)) << mPeers.output("pay");
    EXPECT_TRUE(mWorld->waitForOutput("Order " + id + " was credited before."))
        << mWorld->output();
    EXPECT_TRUE(payResults(payMessages()).empty());
    EXPECT_TRUE(notices(payMessages(), kGoldMoney).empty());
    EXPECT_EQ(60, stored("goldMoney"));
    EXPECT_EQ(60, stored("goldMoneyPurchased"));
    EXPECT_EQ(1, settled(id));
    EXPECT_EQ(1, ledgerRows());
}

TEST_F(PayRoadTest, AWorldKilledAtAnyMomentAfterAConfirmationCreditsEachOrderOnce) {
    // The fake forgets settlements: every order goes out again on each unfinished-order
    // query, that is, each time the bot comes on line.
    command("keep");
    ASSERT_TRUE(waitForFake("keeping settled orders", 1));
    bringBot();
    // From before the world reads the confirmation to long after it settled it.
    const int delaysMs[] = {0, 10, 25, 50, 200, 1000};
    std::vector<std::string> ids;
    Engine::Int64 total = 0;
    int round = 0;
    for (const int delayMs : delaysMs) {
        SCOPED_TRACE("killed " + std::to_string(delayMs) + " ms after the confirmation");
        const int gold = 10 * ++round;
        const std::string id =
            "k" + std::to_string(round) + ":qx_zr_gold:kill:x:" + std::to_string(gold) + ":y";
        ids.push_back(id);
        total += gold;
        mBot->payForProduct(0, kAppStore, id, "SNK" + std::to_string(round));
        ASSERT_TRUE(waitForFake("sent order " + id, 1)) << mPeers.output("pay");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        mWorld->signal(SIGKILL);
        ASSERT_EQ(-100 - SIGKILL, mWorld->waitExit());
        mBot->stop();

        std::vector<int> finished;
        for (const std::string& each : ids) finished.push_back(fakeCount("finished 3 1 " + each));
        ASSERT_NO_FATAL_FAILURE(startWorld());
        bringBot();
        // Every order so far comes back on the query and is answered handled.
        for (size_t i = 0; i < ids.size(); ++i) {
            ASSERT_TRUE(waitForFake("finished 3 1 " + ids[i], finished[i] + 1))
                << ids[i] << "\n"
                << mPeers.output("pay") << mWorld->output();
        }
        EXPECT_EQ(total, stored("goldMoney")) << mWorld->output();
        EXPECT_EQ(total, stored("goldMoneyPurchased"));
        EXPECT_EQ(static_cast<Engine::Int64>(ids.size()), ledgerRows());
        EXPECT_EQ(6 * round, mDatabase.number("SELECT SUM(goldMoney) FROM PaySettled"));
        for (const std::string& each : ids) EXPECT_EQ(1, settled(each)) << each;
    }
}

TEST_F(PayRoadTest, AnOrderForAPlayerOffLineIsCreditedOnceAfterLoadingHim) {
    command("keep");
    ASSERT_TRUE(waitForFake("keeping settled orders", 1));
    bringBot();
    restartInOrder();  // nobody in memory now
    const std::string id = "o:qx_zr_gold_60:offline:x:60:y";
    confirm(id, "SN5");
    ASSERT_TRUE(waitForFake("finished 3 1 " + id, 1)) << mPeers.output("pay") << mWorld->output();
    EXPECT_TRUE(mWorld->waitForOutput("hm_payroad0:payroad0 pay 6:60 - offline"));
    EXPECT_EQ(60, stored("goldMoney"));
    EXPECT_EQ(1, settled(id));

    // Killed and started again: the order comes back when the bot comes on line, and the
    // player loaded from the database keeps his 60.
    mWorld->signal(SIGKILL);
    ASSERT_EQ(-100 - SIGKILL, mWorld->waitExit());
    const int before = fakeCount("finished 3 1 " + id);
    ASSERT_NO_FATAL_FAILURE(startWorld());
    bringBot();
    ASSERT_TRUE(waitForFake("finished 3 1 " + id, before + 1)) << mPeers.output("pay");
    EXPECT_TRUE(mWorld->waitForOutput("Order " + id + " was credited before."));
    EXPECT_TRUE(payResults(payMessages()).empty());
    EXPECT_EQ(60, stored("goldMoney"));
    EXPECT_EQ(60, stored("goldMoneyPurchased"));
    EXPECT_EQ(1, ledgerRows());
}

}  // namespace
