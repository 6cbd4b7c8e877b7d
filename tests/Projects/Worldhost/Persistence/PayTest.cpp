// Payments through the fake payment server against a private game database: confirmed orders
// are credited exactly once across replays and restarts, refused and malformed ones credit
// nothing, and the client's requests reach the payment server.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Links/PayProtocolData.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Script/ScriptClients.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/FreePort.h"
#include "support/PrivateGameDatabase.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

namespace {

// Runs a world server object inside the test process, while the payment server is a separate
// program that takes its orders from a command file. The world's payment work advances only when a
// test pumps frames through PayWorld, so a test writes a command, runs frames until the fake's
// output or the recorded client messages show the outcome, and then compares three places: the
// player in memory, the ledger table and the stored player row. PayTest prepares them in a fixed
// order, first the database row, then the listening fake, then the world, and can replace the
// world while the fake and the database stay.
constexpr int kStartMs = 15000;
constexpr int kWaitMs = 10000;
// Has the same value as kAppStore, so a 3 in an expected line of the fake does not show by itself
// which of the two it is.
constexpr Engine::Int32 kServerID = 3;
constexpr Engine::Int32 kClientID = 7;
constexpr Engine::Int32 kAppStore = 3;

// Messages the world server sends to clients, by connection id.
class RecordingClients : public ScriptClients {
public:
    Engine::Int32 getClientID(Player& player) override { return player.getClientID(); }
    bool sendDataDirect(Engine::Int32 clientID, const void* data, Engine::Int32 length) override {
        // The bytes are copied by length, so zero bytes inside a message survive and the record
        // outlives the sender's buffer. Messages stay in sending order, which lets a test take
        // back() as the newest.
        mSent[clientID].emplace_back(static_cast<const char*>(data), static_cast<size_t>(length));
        return true;
    }
    void shutdownClient(Engine::Int32) override {}

    // The messages of one id sent to a connection.
    std::vector<std::string> of(Engine::Int32 clientID, Engine::UInt8 id) const {
        std::vector<std::string> found;
        // Uses find because the method is const and a connection that was sent nothing must give
        // an empty list.
        auto sent = mSent.find(clientID);
        if (sent == mSent.end()) return found;
        for (const std::string& message : sent->second) {
            // The first byte is the message id. It is cast to unsigned because a plain char may be
            // signed, and an id above 127 would then never match.
            if (!message.empty() && static_cast<Engine::UInt8>(message[0]) == id) {
                found.push_back(message);
            }
        }
        return found;
    }

    // Open to the tests, which clear it between requests so that index 0 is the reply to the
    // latest one.
    std::map<Engine::Int32, std::vector<std::string>> mSent;
};

// The purchase result a client receives: (result, order serial).
std::pair<int, std::string> payResult(const std::string& message) {
    S2CIAPPayForProduct header;
    // A message too short for the header gives -100, which no test expects as a result, so a
    // truncated message fails the comparison instead of being read past its end.
    if (message.size() < sizeof(header)) return {-100, ""};
    std::memcpy(&header, message.data(), sizeof(header));
    return {header.mResult, message.substr(sizeof(header))};
}

// A world server with only what payments need: its payment link to the fake, its game
// database on the private one, and a player pool with one on-line player "Alice" of account
// "acc1" (channel 1). The player's row is stored so that the settlement has a row to write.
class PayWorld {
public:
    PayWorld(PrivateGameDatabase& database, int payPort) : mProbe(mApp) {
        mApp.setScriptClients(&mClients);
        mProbe.setServerID(kServerID);
        // With 10 as the divisor, the listed price of 6 becomes 6 / 10 = 0 gold by integer
        // division, which the product list test expects on channel 1.
        mProbe.setGoldMoneyConvertParam(10);
        const auto& server = database.server();
        // The && chain stops at the first step that fails, and the constructor then returns with
        // mPlayer still null. A constructor cannot report this, so callers must check started()
        // before using the player.
        mStarted = mProbe.gameDB().startup(kServerID, 2, server.host.c_str(), server.user.c_str(),
                                           server.password.c_str(), database.name().c_str(),
                                           server.port) &&
                   mProbe.payClient().startup(kServerID, "127.0.0.1", payPort) &&
                   mProbe.players().initPlayers(4);
        if (!mStarted) return;
        // The uuid, account and name repeat the row that PayTest::SetUp stores. The player is
        // blank, not loaded: his gold in memory starts at 0 whatever the row holds.
        const Engine::Int32 index =
            mProbe.players().addBlankPlayer(kServerID, "uuid-alice", "acc1", "Alice");
        mPlayer = mProbe.players().getPlayer(index);
        if (mPlayer != nullptr) {
            // Ties the player to the key under which RecordingClients files his messages.
            mPlayer->setClientID(kClientID);
            mPlayer->setChannel(1);
        }
    }

    bool started() const { return mStarted && mPlayer != nullptr; }

    // Runs the payment steps of frames until done holds; bounded.
    bool runUntil(const std::function<bool()>& done, int ms = kWaitMs) {
        // A steady clock keeps the bound right when the system time is changed during a test.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            // The frame runs before the check, so a condition that already holds still costs one
            // frame, and what a frame brings about is seen at once. After the deadline the
            // condition is not looked at again.
            mProbe.payFrame();
            if (done()) return true;
            // Leaves the fake and the database time to work between frames. A full wait of 10000
            // ms is therefore at most 5000 frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The condition never holds, so frames run for the whole time. Tests use it before checking
    // that something did not happen, giving a second credit or an unwanted answer time to show.
    void runFor(int ms) {
        runUntil([] { return false; }, ms);
    }

    Worldhost mApp;
    WorldhostProbe mProbe;
    RecordingClients mClients;
    Player* mPlayer = nullptr;

private:
    bool mStarted = false;
};

// Fixture that gives each test its own database, folder, fake and world, with helpers that command
// the fake and read back the results.
class PayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A database that reports itself as skipped skips the test; another failure to create it
        // fails the test.
        if (!mDatabase.create()) {
            if (mDatabase.skipped()) GTEST_SKIP() << mDatabase.error();
            FAIL() << mDatabase.error();
        }
        // The values are given by position without column names, so a column added to Player needs
        // a value here too.
        ASSERT_TRUE(mDatabase.execute(
            "INSERT INTO Player VALUES ('uuid-alice', 3, 3, 'acc1', 'Alice', '', 1, 0, 0, 0, 0, "
            "1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', '')"));
        mPayPort = pickFreePort();
        ASSERT_TRUE(mFake.start(mDir.path(), {std::to_string(mPayPort)}));
        // The world is started after this line appears, so its first attempt to connect finds a
        // listener.
        ASSERT_TRUE(mFake.waitForOutput("listening on", kStartMs)) << mFake.output();
        // An ASSERT inside startWorld leaves only that helper; this wrapper makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(startWorld());
    }

    void startWorld() {
        // The old world must be gone before the new one is built. With the next line alone, the
        // new PayWorld would be constructed first and two worlds would be linked to the fake and
        // the database at once.
        mWorld.reset();
        mWorld.reset(new PayWorld(mDatabase, mPayPort));
        ASSERT_TRUE(mWorld->started());
    }

    // Appends a command line for the fake.
    void command(const std::string& line) {
        // The file is opened in append mode and closed on return, so earlier commands stay and the
        // new line is written out before the test goes on.
        std::ofstream file(mDir.file("commands.txt"), std::ios::app);
        file << line << "\n";
    }
    // The fields are parted by spaces and the command ends at the line break, so an id holding
    // such bytes must go through rawOrder. The money is the amount paid, not the gold: the gold is
    // the fifth colon-separated part of the transaction id, so "a:qx_zr_gold_60:sixty:x:60:y" with
    // money 6 credits 60.
    void confirm(const std::string& transactionID, Engine::Int32 money = 6, int result = 1,
                 const std::string& account = "acc1", const std::string& name = "Alice",
                 const std::string& serial = "SN9") {
        command("confirm " + std::to_string(result) + " 3 " + account + " " + name + " " + serial +
                " " + transactionID + " " + std::to_string(money));
    }

    // The number of times the fake printed a line.
    int count(const std::string& line) const {
        const std::string output = mFake.output();
        int found = 0;
        // Counts occurrences of a text anywhere in the output, so a prefix such as "finished"
        // matches the answers to all orders. Tests give their ids different first letters to keep
        // the counts apart.
        for (size_t at = output.find(line); at != std::string::npos;
             at = output.find(line, at + 1)) {
            ++found;
        }
        return found;
    }
    // Pumps the world while waiting, since the awaited line often depends on the world's own
    // answer. More occurrences than asked also pass, so a test that needs an exact number checks
    // count afterwards.
    bool waitForCount(const std::string& line, int times) {
        return mWorld->runUntil([&] { return count(line) >= times; });
    }
    bool waitForCountWithin(const std::string& line, int times, int ms) {
        return mWorld->runUntil([&] { return count(line) >= times; }, ms);
    }

    // Counts ledger rows instead of asking whether one exists, so an order settled twice would
    // show as 2.
    Engine::Int64 settled(const std::string& transactionID) {
        return mDatabase.number("SELECT COUNT(*) FROM PaySettled WHERE transactionID = '" +
                                transactionID + "'");
    }
    // Reads the stored row, which can differ from the player in memory until a settlement is
    // written.
    Engine::Int64 storedGold() {
        return mDatabase.number("SELECT goldMoney FROM Player WHERE uuid = 'uuid-alice'");
    }
    // The recorder belongs to the world, so after startWorld this list begins empty again.
    std::vector<std::string> clientResults() const {
        return mWorld->mClients.of(kClientID, S2C_IAPPayForProduct);
    }

    // Members are destroyed in reverse order: the world goes first, then the fake, then the folder
    // and the database that both were using.
    PrivateGameDatabase mDatabase;
    ScratchDir mDir;
    ProgramProcess mFake{"FakePayServer"};
    // Picked once for each test, because a new world and a restarted fake must meet on the same
    // port.
    int mPayPort = 0;
    std::unique_ptr<PayWorld> mWorld;
};

TEST_F(PayTest, AConfirmedOrderIsCreditedSettledAndToldOnce) {
    std::vector<DbLogRecord> logs;
    setDbLogObserver([&logs](const DbLogRecord& record) { logs.push_back(record); });
    const std::string id = "a:qx_zr_gold_60:sixty:x:60:y";
    confirm(id);
    ASSERT_TRUE(waitForCount("finished 3 1 " + id, 1)) << mFake.output();
    setDbLogObserver(nullptr);

    EXPECT_EQ(60, mWorld->mPlayer->getGoldMoney());
    EXPECT_EQ(60, mWorld->mPlayer->getGoldMoneyPurchased());
    EXPECT_EQ(1, settled(id));
    EXPECT_EQ(60, storedGold()) << "the settlement writes the player's gold";
    ASSERT_EQ(1u, clientResults().size());
    EXPECT_EQ(std::make_pair(1, std::string("SN9")), payResult(clientResults()[0]));
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ(12, logs[0].mType);
    // The order's log carries 12 in the first parameter, where a script grant carries 13.
    // Parameter 2 is the 6 paid. Parameters 1 and 3 are both 60 because the player began with
    // nothing, so this check cannot tell a sum added from a balance.
    EXPECT_EQ(12, logs[0].mParams[0]);
    EXPECT_EQ(60, logs[0].mParams[1]);
    EXPECT_EQ(6, logs[0].mParams[2]);
    EXPECT_EQ(60, logs[0].mParams[3]);
    EXPECT_EQ(id, logs[0].mDescription);
    // No order may stay marked as in progress once it has been answered.
    EXPECT_EQ(0u, mWorld->mProbe.payProcessingCount());
}

TEST_F(PayTest, AnOrderReplayedAtOnceLaterAndAfterARestartIsCreditedOnce) {
    const std::string id = "a:qx_zr_gold_60:sixty:x:60:y";
    confirm(id);
    confirm(id);  // at once: the first is still being credited
    // One answer is awaited for the two confirmations, because the second arrives during the first
    // and need not get its own. The 300 ms that follow would reveal a second credit as 120.
    ASSERT_TRUE(waitForCount("finished 3 1 " + id, 1)) << mFake.output();
    mWorld->runFor(300);
    EXPECT_EQ(60, mWorld->mPlayer->getGoldMoney());

    confirm(id);  // later: the ledger knows it
    ASSERT_TRUE(waitForCount("finished 3 1 " + id, 2)) << mFake.output();
    EXPECT_EQ(60, mWorld->mPlayer->getGoldMoney());
    EXPECT_EQ(60, mWorld->mPlayer->getGoldMoneyPurchased());
    EXPECT_EQ(1u, clientResults().size()) << "a replay is not told to the client again";

    // An orderly restart: the new world's player starts from nothing in memory.
    ASSERT_NO_FATAL_FAILURE(startWorld());
    // The fake has run since SetUp, so the first world's login is already counted and the new
    // world's is the second. Waiting for it makes the replay go over the new link.
    ASSERT_TRUE(mWorld->runUntil([&] { return count("login of server 3") >= 2; }));
    confirm(id);
    ASSERT_TRUE(waitForCount("finished 3 1 " + id, 3)) << mFake.output();
    // The new player is blank, so 0 here shows that the replay added nothing, and the stored 60
    // below shows that his empty purse was not written over the row.
    EXPECT_EQ(0, mWorld->mPlayer->getGoldMoney());
    EXPECT_EQ(1, settled(id));
    EXPECT_EQ(60, storedGold());
}

// The product name in the transaction id decides which balances grow. The sum still comes from the
// fifth part: 60 is added, not the 300 in the product's name.
TEST_F(PayTest, ProductsThatCountOnlyTowardsVipAddPurchasedGoldOnly) {
    const std::string id = "a:qx_zr_yk_300:month:x:60:y";
    confirm(id);
    ASSERT_TRUE(waitForCount("finished 3 1 " + id, 1)) << mFake.output();
    EXPECT_EQ(0, mWorld->mPlayer->getGoldMoney());
    EXPECT_EQ(60, mWorld->mPlayer->getGoldMoneyPurchased());
}

TEST_F(PayTest, OrdersThatCannotBeCreditedAreAnsweredNotHandled) {
    struct Case {
        const char* name;
        const char* transactionID;
        Engine::Int32 money;
    };
    // Every case has one fault and its own first letter, so its answer cannot be mistaken for an
    // earlier one. 2000000001 still fits a 32-bit integer, whose largest value is 2147483647, so
    // that case tests the limit of two billion and not an overflow.
    const Case cases[] = {
        {"five parts", "a:qx_zr_gold_60:sixty:x:60", 6},
        {"gold not a number", "b:qx_zr_gold_60:sixty:x:6x:y", 6},
        {"no gold", "c:qx_zr_gold_60:sixty:x:0:y", 6},
        {"gold past two billion", "d:qx_zr_gold_60:sixty:x:2000000001:y", 6},
        {"negative gold", "e:qx_zr_gold_60:sixty:x:-5:y", 6},
        {"negative amount paid", "f:qx_zr_gold_60:sixty:x:60:y", -1},
    };
    int told = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        confirm(c.transactionID, c.money);
        ASSERT_TRUE(waitForCount(std::string("finished 3 0 ") + c.transactionID, 1))
            << mFake.output();
        // Each refused order must add exactly one client message, so the running number catches
        // both a missing and a doubled answer.
        ASSERT_EQ(static_cast<size_t>(++told), clientResults().size());
        EXPECT_EQ(0, payResult(clientResults().back()).first);
        EXPECT_EQ(0, settled(c.transactionID));
    }
    EXPECT_EQ(0, mWorld->mPlayer->getGoldMoney());
    EXPECT_EQ(0, mWorld->mPlayer->getGoldMoneyPurchased());
    EXPECT_EQ(0u, mWorld->mProbe.payProcessingCount());
}

// Result 0 means that the payment server itself refused the purchase. The client hears of it, but
// no "finished" goes back, unlike an order that the world could not credit, which is answered with
// "finished 3 0".
TEST_F(PayTest, ARefusedPurchaseIsToldToTheClientWithoutSettlement) {
    confirm("g:qx_zr_gold_60:sixty:x:60:y", 6, 0);
    ASSERT_TRUE(mWorld->runUntil([&] { return clientResults().size() == 1; }));
    EXPECT_EQ(std::make_pair(0, std::string("SN9")), payResult(clientResults()[0]));
    mWorld->runFor(300);
    EXPECT_EQ(0, count("finished"));
    EXPECT_EQ(0, mWorld->mPlayer->getGoldMoney());
}

TEST_F(PayTest, AnOrderForNobodyIsAnsweredNotHandled) {
    // No player of that account in memory, and no name to load one by.
    confirm("h:qx_zr_gold_60:sixty:x:60:y", 6, 1, "nobody", "-");
    // The pay type and result come first in this line, so "3 0" is an order of type 3 answered as
    // not handled.
    ASSERT_TRUE(waitForCount("finished 3 0 h:qx_zr_gold_60:sixty:x:60:y", 1)) << mFake.output();
    // A name whose player cannot be loaded.
    confirm("i:qx_zr_gold_60:sixty:x:60:y", 6, 1, "nobody", "Bob");
    ASSERT_TRUE(waitForCount("finished 3 0 i:qx_zr_gold_60:sixty:x:60:y", 1)) << mFake.output();
    EXPECT_EQ(0u, mWorld->mProbe.payProcessingCount());
}

TEST_F(PayTest, MalformedResultsAreDroppedAndTheLinkGoesOn) {
    // A purchase result one byte shorter than it announces, one with a negative length, an
    // order serial answer with a length too many, and an unknown id.
    PS2COrderPurchased record{};
    record.mProtocol = PS2C_OrderPurchased;
    record.mResult = 1;
    record.mPayType = kAppStore;
    std::strcpy(record.mAccount, "acc1");
    std::strcpy(record.mName, "Alice");
    record.mTransactionIDLength = 28;
    record.mGoldMoney = 6;
    // 27 bytes long, while the record announces 28 with an order serial length of 0, so the first
    // frame is one byte short.
    const std::string body = "j:qx_zr_gold_60:sixty:x:60:";
    auto hex = [](const std::string& bytes) {
        static const char* digits = "0123456789abcdef";
        std::string out;
        // The loop variable is unsigned because a negative char would index before the digits.
        for (const unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    };
    const std::string shortFrame(reinterpret_cast<const char*>(&record), sizeof(record));
    command("raw " + hex(shortFrame + body));
    // The lengths -1 and 29 add up to 28, exactly the 27 bytes of body plus "y". A check of the
    // sum alone would accept this frame, so each length has to be checked for itself.
    record.mOrderSerialLength = -1;
    record.mTransactionIDLength = 29;
    command("raw " +
            hex(std::string(reinterpret_cast<const char*>(&record), sizeof(record)) + body + "y"));
    PS2CGetOrderSerial serial{};
    serial.mProtocol = PS2C_GetOrderSerial;
    std::strcpy(serial.mName, "Alice");
    // Announces three bytes of serial where two follow.
    serial.mOrderSerialLength = 3;
    command("raw " +
            hex(std::string(reinterpret_cast<const char*>(&serial), sizeof(serial)) + "SN"));
    command("raw 09");
    // All four bad frames are out before the good order is sent, so its credit shows that the link
    // outlived them.
    ASSERT_TRUE(mWorld->runUntil([&] { return count("sent raw") == 4; })) << mFake.output();
    const std::string id = "k:qx_zr_gold_60:sixty:x:60:y";
    confirm(id);
    ASSERT_TRUE(waitForCount("finished 3 1 " + id, 1)) << mFake.output();
    EXPECT_EQ(60, mWorld->mPlayer->getGoldMoney());
    EXPECT_EQ(1u, clientResults().size());
    EXPECT_TRUE(mWorld->mClients.of(kClientID, S2C_IAPGetOrderSerial).empty());
}

TEST_F(PayTest, ClientRequestsReachThePaymentServer) {
    GameClient client;
    client.setClientID(kClientID);
    // Binds the connection to the player, as a login would, so that dispatched requests are taken
    // as his.
    client.setPlayerIndex(mWorld->mPlayer->getIndex());
    auto send = [&](const std::string& message) {
        mWorld->mProbe.dispatchPlaying(&client, message.data(), static_cast<int>(message.size()));
    };
    auto orderSerialRequest = [](const std::string& productID) {
        const C2SIAPGetOrderSerial header{C2S_IAPGetOrderSerial, kAppStore,
                                          static_cast<Engine::Int32>(productID.size())};
        return std::string(reinterpret_cast<const char*>(&header), sizeof(header)) + productID;
    };
    auto payCheck = [](Engine::Int32 receiptLength, Engine::Int32 serialLength) {
        const C2SPayForProduct header{C2S_IAPPayForProduct, kAppStore, receiptLength, serialLength};
        // A negative length is sent with the bytes that make the announced sum match.
        const Engine::Int32 receiptBytes = receiptLength < 0 ? 0 : receiptLength;
        // For payCheck(-1, 4) no receipt and three serial bytes are sent: the announced sum is 3
        // and so is the body, leaving the negative length as the sole fault.
        const Engine::Int32 serialBytes =
            receiptLength < 0 ? serialLength + receiptLength : serialLength;
        return std::string(reinterpret_cast<const char*>(&header), sizeof(header)) +
               std::string(static_cast<size_t>(receiptBytes), 'r') +
               std::string(static_cast<size_t>(serialBytes), 's');
    };

    send(orderSerialRequest("gold#_6#0"));
    ASSERT_TRUE(mWorld->runUntil([&] {
        return !mWorld->mClients.of(kClientID, S2C_IAPGetOrderSerial).empty();
    })) << mFake.output();
    // The "#" characters are taken out before the request leaves the world: "gold#_6#0" arrives as
    // "gold_60".
    EXPECT_EQ(1, count("serial 3 acc1 Alice gold_60"));
    const std::string answer = mWorld->mClients.of(kClientID, S2C_IAPGetOrderSerial)[0];
    // One id byte, then the two lengths 7 and 3 as little-endian 32-bit integers, then both texts
    // without a separator. The explicit size 9 is needed because the literal holds zero bytes and
    // would otherwise end at the first.
    EXPECT_EQ(std::string("\x0b\x07\x00\x00\x00\x03\x00\x00\x00", 9) + "gold_60SN1", answer);

    // Too long together, then just short enough; an announced length that does not add up.
    send(payCheck(5000, 121));
    std::string wrong = payCheck(2, 2);
    // The header still announces four bytes, but three are left.
    wrong.pop_back();
    send(wrong);
    send(payCheck(-1, 4));
    // The one acceptable request goes last, so when it arrives the refused ones have already been
    // through the world, and a total of one "check " line proves that none of them was passed on.
    send(payCheck(5000, 120));
    ASSERT_TRUE(waitForCount("check 3 acc1 Alice ", 1)) << mFake.output();
    mWorld->runFor(200);
    EXPECT_EQ(1, count("check 3 acc1 Alice " + std::string(120, 's') + " "));
    EXPECT_EQ(1, count("check "));

    // The product list: price / MoneyConvert for this channel, the own gold on channel 80.
    const C2SIAPGetAllProducts list{C2S_IAPGetAllProducts, kAppStore};
    const std::string listMessage(reinterpret_cast<const char*>(&list), sizeof(list));
    for (const Engine::Int32 channel : {1, 80}) {
        SCOPED_TRACE(channel);
        // Emptied on each pass so that the single reply found below belongs to the channel just
        // set.
        mWorld->mClients.mSent.clear();
        mWorld->mPlayer->setChannel(channel);
        // The list is answered inside the dispatch itself, so no frame has to run before the reply
        // is read.
        send(listMessage);
        const auto lists = mWorld->mClients.of(kClientID, S2C_IAPGetAllProducts);
        ASSERT_EQ(1u, lists.size());
        const std::string& reply = lists[0];
        // Three header bytes, then two product records of 13 bytes, each followed by its product
        // id of 7 and 8 bytes: 44 in all. The second record therefore starts at 3 + 13 + 7 = 23.
        ASSERT_EQ(3u + 13 + 7 + 13 + 8, reply.size());
        EXPECT_EQ(2, reply[1]);
        // Packed fields are compared by value (unary plus): no reference to them is bound.
        IAPProductInfo first;
        std::memcpy(&first, reply.data() + 3, sizeof(first));
        EXPECT_EQ(kAppStore, first.mPayType);
        EXPECT_EQ(7, +first.mProductIDLength);
        EXPECT_EQ(6, +first.mPrice);
        EXPECT_EQ(channel == 80 ? 60 : 0, +first.mGoldMoney);
        IAPProductInfo second;
        std::memcpy(&second, reply.data() + 3 + 13 + 7, sizeof(second));
        EXPECT_EQ(channel == 80 ? 300 : 3, +second.mGoldMoney);
    }
    mWorld->mClients.mSent.clear();
    // The valid request was answered within send, so an empty record right afterwards is enough to
    // show that this one was dropped.
    send(listMessage + "x");  // wrong length: dropped
    EXPECT_TRUE(mWorld->mClients.of(kClientID, S2C_IAPGetAllProducts).empty());
}

TEST_F(PayTest, ScriptGrantsAreLoggedAsScriptPurchasesWithoutSettlement) {
    std::vector<DbLogRecord> logs;
    setDbLogObserver([&logs](const DbLogRecord& record) { logs.push_back(record); });
    mWorld->mApp.handlePlayerAddGoldMoneyFromPython(mWorld->mPlayer, 30);
    // A null player must be passed over: the checks below expect one log record and the 30 gold of
    // the first call.
    mWorld->mApp.handlePlayerAddGoldMoneyFromPython(nullptr, 30);
    setDbLogObserver(nullptr);
    EXPECT_EQ(30, mWorld->mPlayer->getGoldMoney());
    EXPECT_EQ(30, mWorld->mPlayer->getGoldMoneyPurchased());
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ(13, logs[0].mParams[0]);
    // The granted sum, 30, is part of the description, as a script grant has no transaction id to
    // log.
    EXPECT_EQ("qx_zr_python_30yeyesonggeinideyuanbaoo", logs[0].mDescription);
    EXPECT_TRUE(clientResults().empty());
}

TEST_F(PayTest, ALostLinkIsRebuiltAndQueuedNoticesGoOut) {
    // A short pause lets the world try the link again well within the wait.
    mWorld->mProbe.payClient().setReconnectPause(100);
    mFake.stop();
    // Uses the same port as before, because the running world keeps the one it was started with.
    ASSERT_TRUE(mFake.start(mDir.path(), {std::to_string(mPayPort)}));
    ASSERT_TRUE(mFake.waitForOutput("listening on", kStartMs)) << mFake.output();
    ASSERT_TRUE(mWorld->runUntil([&] { return count("login of server 3") >= 1; }))
        << mFake.output();
    mWorld->mProbe.payClient().requestCheckUnfinished("acc1", "Alice");
    ASSERT_TRUE(waitForCount("unfinished acc1 Alice", 1)) << mFake.output();
}

TEST_F(PayTest, ALedgerThatCannotBeReadIsAskedAgainUntilItCan) {
    const std::string id = "l:qx_zr_gold_60:sixty:x:60:y";
    // With the table renamed, the ledger read fails. An order must not be credited until the
    // ledger has said whether it is new.
    ASSERT_TRUE(mDatabase.execute("RENAME TABLE PaySettled TO PaySettledAway"));
    confirm(id);
    ASSERT_TRUE(mWorld->runUntil([&] { return count("sent order " + id) == 1; }));
    // Long enough for a wrong answer to show, yet it must stay shorter than the time after which a
    // refused read is given up, or the order would be answered "finished 3 0".
    mWorld->runFor(1500);
    EXPECT_EQ(0, count("finished")) << "nothing is answered while the ledger is away";
    EXPECT_EQ(0, mWorld->mPlayer->getGoldMoney());
    ASSERT_TRUE(mDatabase.execute("RENAME TABLE PaySettledAway TO PaySettled"));
    ASSERT_TRUE(waitForCount("finished 3 1 " + id, 1)) << mFake.output();
    EXPECT_EQ(60, mWorld->mPlayer->getGoldMoney());
    EXPECT_EQ(1, settled(id));
}

TEST_F(PayTest, AFailedSettlementIsRetriedWithoutCreditingAgain) {
    const std::string id = "m:qx_zr_gold_60:sixty:x:60:y";
    // The trigger makes every update of a Player row fail, so the settlement cannot write the gold
    // although the ledger table itself is in order.
    ASSERT_TRUE(
        mDatabase.execute("CREATE TRIGGER refuseGold BEFORE UPDATE ON Player FOR EACH ROW "
                          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'"));
    confirm(id);
    // The gold is credited in memory before the settlement is stored, so a retry has to repeat the
    // settlement alone.
    ASSERT_TRUE(mWorld->runUntil([&] { return mWorld->mPlayer->getGoldMoney() == 60; }));
    mWorld->runFor(1500);
    EXPECT_EQ(0, count("finished")) << "no settlement notice before the ledger holds the order";
    EXPECT_TRUE(clientResults().empty()) << "nor a client notice";
    // The ledger row and the player's gold are stored together or not at all. A ledger row left
    // alone would make a later replay count as credited while the stored gold lacks it.
    EXPECT_EQ(0, settled(id)) << "the failed settlement left nothing behind";
    ASSERT_TRUE(mDatabase.execute("DROP TRIGGER refuseGold"));
    ASSERT_TRUE(waitForCount("finished 3 1 " + id, 1)) << mFake.output();
    // Still 60 after the failed tries; crediting again on a retry would give 120 or more.
    EXPECT_EQ(60, mWorld->mPlayer->getGoldMoney());
    EXPECT_EQ(1, settled(id));
    EXPECT_EQ(60, storedGold());
    EXPECT_EQ(1u, clientResults().size());
}

// A purchase result with the given transaction id, sent by the fake byte for byte.
std::string rawOrder(const std::string& transactionID) {
    PS2COrderPurchased record{};
    record.mProtocol = PS2C_OrderPurchased;
    record.mResult = 1;
    record.mPayType = kAppStore;
    std::strcpy(record.mAccount, "acc1");
    std::strcpy(record.mName, "Alice");
    record.mOrderSerialLength = 3;
    // size() counts zero bytes inside the id, so the announced length covers the whole id even
    // where a C string would end early.
    record.mTransactionIDLength = static_cast<Engine::Int32>(transactionID.size());
    record.mGoldMoney = 6;
    const std::string bytes =
        std::string(reinterpret_cast<const char*>(&record), sizeof(record)) + "SN9" + transactionID;
    static const char* digits = "0123456789abcdef";
    std::string hex = "raw ";
    for (const unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// The lines of a captured output that contain text.
int linesWith(const std::string& output, const std::string& text) {
    int found = 0;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // The last line counts even without a line break. A line that holds the text twice counts
        // once, unlike in PayTest::count.
        if (end == std::string::npos) end = output.size();
        if (output.substr(start, end - start).find(text) != std::string::npos) ++found;
        start = end + 1;
    }
    return found;
}

TEST_F(PayTest, TransactionIDsThatAreNoPlainTextAreRefusedAtOnce) {
    const std::string well = "q:qx_zr_gold_60:sixty:x:60:y";
    struct Case {
        const char* name;
        std::string transactionID;
    };
    // The zero-byte id needs its length of 29, or the literal would end at "six". The hex escapes
    // end at the "t" because it is no hex digit; a letter from a to f there would be read as part
    // of the byte. The last id has 16 + 120 + 7 = 143 characters, more than the longest accepted
    // length of 127 checked below.
    const Case cases[] = {
        {"line break", "n:qx_zr_gold_60:six\n[ERROR] FORGED:x:60:y"},
        {"invalid byte", "o:qx_zr_gold_60:six\xffty:x:60:y"},
        {"zero byte", std::string("p:qx_zr_gold_60:six\0ty:x:60:y", 29)},
        {"control byte", "r:qx_zr_gold_60:six\x1bty:x:60:y"},
        {"longer than the ledger keeps", "s:qx_zr_gold_60:" + std::string(120, 'a') + ":x:60:y"},
    };
    // The world runs in this process, so its log lines go to the captured standard output.
    testing::internal::CaptureStdout();
    size_t told = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        command(rawOrder(c.transactionID));
        ASSERT_TRUE(mWorld->runUntil([&] { return clientResults().size() == told + 1; }, 3000));
        ++told;
        EXPECT_EQ(0, payResult(clientResults().back()).first);
        EXPECT_EQ(0u, mWorld->mProbe.payProcessingCount()) << "answered at once, not retried";
    }
    // A plain id of the longest length is still credited.
    const std::string longest = "t:qx_zr_gold_60:" + std::string(104, 'a') + ":x:60:y";
    ASSERT_EQ(127u, longest.size());
    confirm(longest);
    ASSERT_TRUE(waitForCount("finished 3 1 " + longest, 1)) << mFake.output();
    confirm(well);
    ASSERT_TRUE(waitForCount("finished 3 1 " + well, 1)) << mFake.output();
    const std::string log = testing::internal::GetCapturedStdout();
    // One line for each of the five refused ids, including the one with a line break, which must
    // not split its log line in two.
    EXPECT_EQ(5, linesWith(log, "order is error !!!")) << log;
    EXPECT_EQ(std::string::npos, log.find("\n[ERROR] FORGED")) << log;
    // 60 for the longest id and 60 for the ordinary one; the five refused ids add nothing.
    EXPECT_EQ(120, mWorld->mPlayer->getGoldMoney());
    EXPECT_EQ(0, count("finished 3 1 n:")) << mFake.output();
}

TEST_F(PayTest, ALedgerReadThatTheDatabaseKeepsRefusingIsGivenUpWithOneLine) {
    const std::string id = "u:qx_zr_gold_60:sixty:x:60:y";
    ASSERT_TRUE(mDatabase.execute("RENAME TABLE PaySettled TO PaySettledAway"));
    testing::internal::CaptureStdout();
    confirm(id);
    // The outcome is kept and asserted later, because an ASSERT here would leave the test with
    // standard output still captured. The bound is twice the usual wait, as the tries must run out
    // before the answer comes.
    const bool answered = waitForCountWithin("finished 3 0 " + id, 1, 20000);
    // Time for a second answer or a second log line to appear, which the exact counts below would
    // catch.
    mWorld->runFor(1500);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answered) << mFake.output();
    EXPECT_EQ(1, count("finished 3 0 " + id)) << "answered once";
    EXPECT_EQ(1, linesWith(log, "given up")) << log;
    EXPECT_EQ(1, linesWith(log, id)) << "no line for each try: " << log;
    ASSERT_EQ(1u, clientResults().size());
    EXPECT_EQ(0, payResult(clientResults()[0]).first);
    EXPECT_EQ(0, mWorld->mPlayer->getGoldMoney());
    EXPECT_EQ(0u, mWorld->mProbe.payProcessingCount());

    // Nothing was lost: offered again once the ledger is back, the order is credited.
    ASSERT_TRUE(mDatabase.execute("RENAME TABLE PaySettledAway TO PaySettled"));
    confirm(id);
    ASSERT_TRUE(waitForCount("finished 3 1 " + id, 1)) << mFake.output();
    EXPECT_EQ(60, mWorld->mPlayer->getGoldMoney());
    EXPECT_EQ(1, settled(id));
}

// A database that refuses the read uses up an order's tries, but a lost connection does not. The
// order therefore has to outlast more cuts than the refusals allowed and still end as credited,
// not as given up.
TEST_F(PayTest, ALedgerReadThatLosesTheConnectionIsRetriedPastTheBoundAndCreditsOnce) {
    const std::string id = "v:qx_zr_gold_60:sixty:x:60:y";
    // The ledger read lingers, so that its connection can be cut while it runs.
    ASSERT_TRUE(mDatabase.execute(
        "CREATE OR REPLACE PROCEDURE loadPaySettled(IN pTransactionID VARCHAR(128)) BEGIN "
        "DECLARE vCount INT DEFAULT 0; DO SLEEP(0.4); "
        "SELECT COUNT(*) INTO vCount FROM PaySettled WHERE transactionID = pTransactionID; "
        "SELECT vCount; END"));
    // Finds a connection of this test's database that is running a statement, leaving out the one
    // that asks.
    const std::string running =
        "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" + mDatabase.name() +
        "' AND ID <> CONNECTION_ID() AND COMMAND IN ('Query', 'Execute') AND STATE <> '' "
        "LIMIT 1";
    confirm(id);
    constexpr int kCuts = 8;  // more than the refusals an order may have
    int cut = 0;
    mWorld->runUntil(
        [&] {
            // Looked up after each frame. A number above 0 is a connection to cut, and a cut
            // counts only when the KILL succeeded.
            const Engine::Int64 connection = mDatabase.number(running);
            if (connection > 0 && mDatabase.execute("KILL CONNECTION " + std::to_string(connection)))
                ++cut;
            return cut >= kCuts;
        },
        40000);
    ASSERT_EQ(kCuts, cut);
    EXPECT_EQ(0, count("finished")) << "nothing is answered while the connection is lost";
    // With the cuts over, the next read can finish. It takes at least 0.4 s because of the sleep
    // in the replaced procedure.
    ASSERT_TRUE(waitForCount("finished 3 1 " + id, 1)) << mFake.output();
    mWorld->runFor(500);
    // Exact after a further 500 ms: the repeated reads must lead to a single answer and a single
    // credit.
    EXPECT_EQ(1, count("finished 3 1 " + id));
    EXPECT_EQ(60, mWorld->mPlayer->getGoldMoney());
    EXPECT_EQ(1, settled(id));
    EXPECT_EQ(60, storedGold());
    EXPECT_EQ(1u, clientResults().size());
}

}  // namespace
