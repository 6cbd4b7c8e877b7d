// Payments: the client's product list, purchase check and order serial requests, the purchase
// results of the payment server, and the crediting of confirmed purchases.
//
// A confirmed purchase is credited exactly once, even when the payment server sends it again
// (a replay, the unfinished-order query after a restart): the game database keeps a ledger of
// settled transaction ids. Confirmation -> pay-processing entry -> player in memory (loaded
// when needed) -> ledger read on the player's worker -> new id: credit in memory and settle
// (ledger row, gold money, purchased gold and VIP level in one transaction) -> client notice
// and settlement notice. An id found settled credits nothing and is answered handled again.

#include <algorithm>
#include <boost/python.hpp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Database/DBPacket.h"
#include "Engine/Database/DBSystem.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Links/PaymentRecords.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Operation-log type of gold-money purchases and its two parameters.
constexpr Engine::Int32 kPayLogType = 12;
constexpr Engine::Int32 kPayLogPurchase = 12;
constexpr Engine::Int32 kPayLogFromPython = 13;
// The six parts of a transaction id and the ones read.
constexpr size_t kTransactionParts = 6;
// Indexes count from zero, so a well-formed id has the product in its second field and the gold
// amount in its fifth. In "a:qx_zr_520:c:d:600:f" the product is qx_zr_520 and the gold is 600.
constexpr size_t kProductPart = 1;
constexpr size_t kDescriptionPart = 2;
constexpr size_t kGoldPart = 4;
// Bounds of the gold amount an order may credit.
constexpr long long kMinOrderGold = 1;
// The upper bound lies below 2,147,483,647, so an accepted amount can be cast to Int32 when it is
// credited.
constexpr long long kMaxOrderGold = 2000000000;
// Products that only count towards the VIP progress.
const char* const kNoGoldProducts[] = {"qx_zr_yk_300", "qx_zr_zsk_2090", "qx_zr_520"};
// Gold granted by the scripts.
const char* const kPythonProductPrefix = "qx_zr_python_";
const char* const kPythonPayText = "yeyesonggeinideyuanbaoo";
// Channel whose product list shows each product's own gold money.
constexpr Engine::Int32 kOwnGoldChannel = 80;  // AT_KingNet
// Client request limits.
constexpr Engine::Int64 kMaxPayCheckBytes = 5120;
constexpr Engine::Int32 kMaxProductIDBytes = 1024;
// A product list answer stays within one client frame.
constexpr size_t kMaxClientFrameBytes = 65000;
// Appended directly to mWebCenterUrl, so the separating slash has to be the last character of that
// URL.
const char* const kPayReportPath = "private/pay";
// Pause between two retries of failed ledger steps (ms).
constexpr Engine::UInt64 kPayRetryMs = 1000;
// Refusals of the database after which an order's ledger steps are given up.
constexpr Engine::Int32 kMaxPayStepFailures = 5;
// Longest transaction id, in bytes: it fits the ledger's column and the result record.
constexpr size_t kMaxTransactionIDBytes = sizeof(PayClient::ResponseForPay::mTransactionID) - 1;

// A transaction id as it came from the payment server: whole (no zero byte inside, not cut),
// within its bound, well-formed UTF-8 without control characters.
bool isAcceptableTransactionID(const PayClient::ResponseForPay& result) {
    // strnlen stops at the end of the array. An id without a terminating zero yields the full
    // array size, which is one above kMaxTransactionIDBytes and is refused below.
    const size_t length = strnlen(result.mTransactionID, sizeof(result.mTransactionID));
    // The sign is tested before the cast, since a negative length would turn into a huge size_t.
    // The stated length must then equal the distance to the first zero byte: a stated 20 with a
    // zero at position 12 is refused.
    return result.mTransactionIDLength >= 0 &&
           static_cast<size_t>(result.mTransactionIDLength) == length &&
           length <= kMaxTransactionIDBytes &&
           Engine::StringUtils::isPlainText(result.mTransactionID, length);
}

// The gold amount of a transaction id's part 4: a decimal from 1 to 2,000,000,000, or -1.
long long readOrderGold(const std::string& text) {
    // Ten characters are enough for 2,000,000,000 and always fit a long long, so strtoll cannot
    // overflow below.
    if (text.empty() || text.size() > 10) return -1;
    for (const char c : text) {
        // Signs, spaces and decimal points are refused here, because strtoll would accept some of
        // them or stop at them silently.
        if (c < '0' || c > '9') return -1;
    }
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // "2000000000" yields 2000000000, while "0" and "2000000001" both yield -1.
    return value >= kMinOrderGold && value <= kMaxOrderGold ? value : -1;
}

// The parts of a well-formed transaction id; empty when it is not.
std::vector<std::string> splitOrder(const std::string& transactionID) {
    std::vector<std::string> parts;
    Engine::StringUtils::splitString(transactionID, ":", parts);
    // An empty vector is the one sign of a malformed id. Callers test empty() and may then index
    // any of the six parts and rely on the gold amount being in range.
    if (parts.size() != kTransactionParts || readOrderGold(parts[kGoldPart]) < 0) parts.clear();
    return parts;
}

}  // namespace

// ---- Pay-processing table ----

Engine::Int32 Worldhost::addPayProcessing(Engine::Int32 payType, const char* account,
                                          const char* name, const char* orderSerial,
                                          const char* transactionID) {
    PayProcessing record;
    record.mPayType = payType;
    record.mAccount = account ? account : "";
    record.mName = name ? name : "";
    record.mOrderSerial = orderSerial ? orderSerial : "";
    record.mTransactionID = transactionID ? transactionID : "";
    // The id must enter mPayInProgress before the next line moves the record away and leaves its
    // strings unspecified. The set and the table are changed together here and in
    // answerPayProcessing.
    mPayInProgress.insert(record.mTransactionID);
    mPayProcessing[++mPayProcessingIdx] = std::move(record);
    return mPayProcessingIdx;
}

// Closes an entry: tells the payment server whether the order was handled, then drops the entry
// and its in-progress mark. An unknown index does nothing, so a second answer for one entry is
// harmless. Any reference to the record is dead after this call, so callers read what they need
// from it first and return afterwards.
void Worldhost::answerPayProcessing(Engine::Int32 idx, bool handled) {
    auto found = mPayProcessing.find(idx);
    if (found == mPayProcessing.end()) return;
    mPayClient.requestPayFinished(found->second.mPayType, handled,
                                  found->second.mTransactionID.c_str());
    // The mark is erased through the record's own id, so the record itself has to go last. Once
    // the mark is gone, a repeat of the order is processed anew and the ledger decides about it.
    mPayInProgress.erase(found->second.mTransactionID);
    mPayProcessing.erase(found);
}

std::string Worldhost::getPayProcessingOrderSerial(Engine::Int32 idx) const {
    auto found = mPayProcessing.find(idx);
    return found == mPayProcessing.end() ? std::string() : found->second.mOrderSerial;
}

// Returns a copy, which stays valid after the entry is closed. An unknown index gives an empty
// string, which handlePlayerAddGoldMoney then rejects as a malformed order.
std::string Worldhost::getPayProcessingTransactionID(Engine::Int32 idx) const {
    auto found = mPayProcessing.find(idx);
    return found == mPayProcessing.end() ? std::string() : found->second.mTransactionID;
}

// ---- Results of the payment server ----

void Worldhost::processPay() {
    PayClient::ResponseForPay result;
    while (mPayClient.hasResponseForPay(result)) handlePayResult(result);
    // Runs after the new results, so a ledger read that could not be started a moment ago may be
    // tried again in the same call when the retry pause has passed.
    retryPaySteps();
    PayClient::ResponseForOrderSerial answer;
    while (mPayClient.hasResponseForOrderSerial(answer)) handleOrderSerial(answer);
}

// Sorts a purchase result into one of these ends: a failed purchase is only reported to the
// client, a malformed one is refused, a repeat of a running order is dropped, and a good one gets
// a table entry. That entry goes to the ledger read at once when the player is in memory, or after
// an offline load.
void Worldhost::handlePayResult(const PayClient::ResponseForPay& result) {
    Player* player = mPlayerSet.getPlayerByAccount(result.mAccount, mServerID);
    if (result.mResult != 1) {
        if (player != nullptr) handlePlayerFinishPay(player, result.mResult, result.mOrderSerial);
        return;
    }
    // Tested before the id is used as a key, because the lookups below read it as a
    // zero-terminated string.
    if (!isAcceptableTransactionID(result)) {
        refuseOrder(player, result);
        return;
    }
    // The repeat gets no answer of its own: the entry already running answers the payment server
    // for this id when it closes.
    if (mPayInProgress.count(result.mTransactionID) != 0) {
        mLogger.log("Order %s is being credited already.",
                    Engine::StringUtils::logText(result.mTransactionID).c_str());
        return;
    }
    // The format is checked before an entry exists, so the order is refused without loading a
    // player or asking the ledger.
    if (splitOrder(result.mTransactionID).empty() || result.mMoney < 0) {
        refuseOrder(player, result);
        return;
    }
    // The account finds a player in memory, but an offline load goes by name, so an empty name
    // matters only when no player was found.
    if (player == nullptr && result.mName[0] == '\0') {
        // Nobody to credit it to: the payment server keeps the order.
        mLogger.error("Order %s names no player.",
                      Engine::StringUtils::logText(result.mTransactionID).c_str());
        mPayClient.requestPayFinished(result.mPayType, false, result.mTransactionID);
        return;
    }
    const Engine::Int32 idx = addPayProcessing(result.mPayType, result.mAccount, result.mName,
                                               result.mOrderSerial, result.mTransactionID);
    // The money has to be in the entry before the ledger read starts, since the read's callback
    // takes the amount to credit from there.
    mPayProcessing[idx].mMoney = result.mMoney;
    if (player != nullptr) {
        readPayLedger(idx, player);
        return;
    }
    // The table index travels with the load and comes back to finishPayLoad as mParams[1]. If the
    // load cannot be queued, the entry is closed at once; otherwise its in-progress mark would
    // block every later offer of this order.
    if (!queueOfflinePlayerLoad(result.mName, OPLO_ForAddGoldMoney, result.mMoney, idx, 0, 0)) {
        answerPayProcessing(idx, false);
    }
}

void Worldhost::refuseOrder(Player* player, const PayClient::ResponseForPay& result) {
    // An id the database would refuse goes into the operation log escaped.
    const std::string logged = isAcceptableTransactionID(result)
                                   ? std::string(result.mTransactionID)
                                   : Engine::StringUtils::logText(result.mTransactionID);
    // A player in memory is logged with his current level, VIP level and gold balance; without one
    // the fields are zero and the names come from the payment result.
    if (player != nullptr) {
        dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
              kPayLogType, kPayLogPurchase, 0, result.mMoney, player->getGoldMoney(),
              logged.c_str(), "NULL");
    } else {
        dbLog(result.mAccount, result.mName, 0, 0, kPayLogType, kPayLogPurchase, 0, result.mMoney,
              0, logged.c_str(), "NULL");
    }
    mLogger.error("order is error !!!");
    mPayClient.requestPayFinished(result.mPayType, false, result.mTransactionID);
    if (player != nullptr) handlePlayerFinishPay(player, 0, result.mOrderSerial);
}

void Worldhost::finishPayLoad(const GameDB::OfflinePlayerInfo& info) {
    const Engine::Int32 idx = info.mParams[1];
    Player* player = info.mIsOk ? mPlayerSet.getPlayer(info.mPlayerIndex) : nullptr;
    // The entry must still exist, because readPayLedger uses operator[] and would create a blank
    // record for a missing index. Answering is fine in both cases, as an unknown index is ignored
    // there.
    if (player == nullptr || mPayProcessing.count(idx) == 0) {
        answerPayProcessing(idx, false);
        return;
    }
    handlePlayerLoaded(player);
    mOfflinePlayers[player->getUUID()] = player->getIndex();
    readPayLedger(idx, player);
}

// Starts or repeats the ledger read for an entry; onLoadPaySettled continues from its reply. The
// index must be in the table.
void Worldhost::readPayLedger(Engine::Int32 idx, Player* player) {
    PayProcessing& record = mPayProcessing[idx];
    // The uuid is stored rather than the pointer, since the player may leave memory before the
    // reply arrives. Each later step looks him up again.
    record.mPlayerUUID = player->getUUID();
    // PS_Waiting keeps retryPaySteps away while the request is under way. It is set before the
    // request because a refused request makes payStepFailed write the step to retry, which must
    // not be overwritten.
    record.mStep = PayProcessing::PS_Waiting;
    if (!mGameDB.loadPaySettled(player->getName(), record.mTransactionID.c_str(),
                                static_cast<Engine::UInt64>(idx), &Worldhost::onLoadPaySettled)) {
        payStepFailed(idx, PayProcessing::PS_ReadLedger, false);
    }
}

void Worldhost::onLoadPaySettled(bool isOk, unsigned long customParam, int,
                                 Engine::DB::DBPacket& packet) {
    Worldhost* world = getInstance();
    if (world == nullptr) return;
    const Engine::Int32 idx = static_cast<Engine::Int32>(customParam);
    auto found = world->mPayProcessing.find(idx);
    // A reply for an entry that has been closed in the meantime is ignored.
    if (found == world->mPayProcessing.end()) return;
    PayProcessing& record = found->second;
    // Three outcomes: negative means the read failed or its reply could not be used, 0 means the
    // id is new, and a positive value means it is already in the ledger.
    const Engine::Int32 settled = isOk ? GameDB::readPaySettled(packet) : -1;
    if (settled < 0) {
        // The connection is examined only when the query itself failed. A successful query with an
        // unusable reply therefore counts towards the failure limit.
        world->payStepFailed(idx, PayProcessing::PS_ReadLedger,
                             !isOk && Engine::DB::DBSystem::lostConnection(packet));
        return;
    }
    Player* player = world->mPlayerSet.getPlayerByUUID(record.mPlayerUUID.c_str());
    if (player == nullptr) {
        // The player left memory meanwhile: the payment server offers the order again.
        world->answerPayProcessing(idx, false);
        return;
    }
    if (settled > 0) {
        world->mLogger.log("Order %s was credited before.",
                           Engine::StringUtils::logText(record.mTransactionID).c_str());
        world->answerPayProcessing(idx, true);
        return;
    }
    // On success the entry stays open and the settlement started inside closes it. On failure that
    // settlement was not reached, so the record is still there; the client is told first because
    // the answer erases it.
    if (!world->handlePlayerAddGoldMoney(player, record.mMoney, idx, false)) {
        world->handlePlayerFinishPay(player, 0, record.mOrderSerial.c_str());
        world->answerPayProcessing(idx, false);
    }
}

// Stores a credit the player already holds in memory. A retry comes straight here and not through
// handlePlayerAddGoldMoney, so the gold is added once however often the settlement is repeated.
void Worldhost::settlePay(Engine::Int32 idx) {
    PayProcessing& record = mPayProcessing[idx];
    record.mStep = PayProcessing::PS_Waiting;
    Player* player = mPlayerSet.getPlayerByUUID(record.mPlayerUUID.c_str());
    if (player == nullptr) {
        // The credit left memory with the player and was never stored: offered again later.
        mLogger.error("Order %s lost its player before it was settled.",
                      Engine::StringUtils::logText(record.mTransactionID).c_str());
        answerPayProcessing(idx, false);
        return;
    }
    if (!mGameDB.settlePay(player, record.mTransactionID.c_str(), record.mMoney,
                           static_cast<Engine::UInt64>(idx), &Worldhost::onSettlePay)) {
        payStepFailed(idx, PayProcessing::PS_Settle, false);
    }
}

void Worldhost::onSettlePay(bool isOk, unsigned long customParam, int,
                            Engine::DB::DBPacket& packet) {
    Worldhost* world = getInstance();
    if (world == nullptr) return;
    const Engine::Int32 idx = static_cast<Engine::Int32>(customParam);
    auto found = world->mPayProcessing.find(idx);
    if (found == world->mPayProcessing.end()) return;
    PayProcessing& record = found->second;
    if (!isOk) {
        world->payStepFailed(idx, PayProcessing::PS_Settle,
                             Engine::DB::DBSystem::lostConnection(packet));
        return;
    }
    // The player may have left since the transaction was stored. Only his client notice is skipped
    // then; the order is still answered as handled.
    if (Player* player = world->mPlayerSet.getPlayerByUUID(record.mPlayerUUID.c_str())) {
        world->handlePlayerFinishPay(player, 1, record.mOrderSerial.c_str());
    }
    world->answerPayProcessing(idx, true);
}

void Worldhost::retryPaySteps() {
    // A database that keeps failing is asked again once a second, not every frame.
    const Engine::UInt64 now = clockNow();
    // With a retry round at 5000 ms, calls up to 5999 return here and the next round can run at
    // 6000.
    if (now < mNextPayRetry) return;
    // The due steps are copied out first, because running one may close its entry and erase it
    // from the table being walked.
    std::vector<std::pair<Engine::Int32, PayProcessing::Step>> due;
    for (const auto& entry : mPayProcessing) {
        if (entry.second.mStep != PayProcessing::PS_Waiting) {
            due.emplace_back(entry.first, entry.second.mStep);
        }
    }
    // The pause starts only when something was due, so the first failure after a quiet time does
    // not wait for it.
    if (due.empty()) return;
    mNextPayRetry = now + kPayRetryMs;
    for (const auto& step : due) {
        if (step.second == PayProcessing::PS_Settle) {
            settlePay(step.first);
            continue;
        }
        Player* player = mPlayerSet.getPlayerByUUID(mPayProcessing[step.first].mPlayerUUID.c_str());
        if (player == nullptr) {
            // Only a ledger read gets here, so nothing has been credited and the order can be
            // handed back as not handled.
            answerPayProcessing(step.first, false);
        } else {
            readPayLedger(step.first, player);
        }
    }
}

// Decides what follows a failed ledger read or settlement: schedule it again by writing the step
// into the record, or give up and close the entry. The two steps close differently, because only a
// settlement has a credit behind it.
void Worldhost::payStepFailed(Engine::Int32 idx, PayProcessing::Step step, bool connectionLost) {
    auto found = mPayProcessing.find(idx);
    if (found == mPayProcessing.end()) return;
    PayProcessing& record = found->second;
    const bool settling = step == PayProcessing::PS_Settle;
    const std::string order = Engine::StringUtils::logText(record.mTransactionID);
    if (connectionLost) {
        // Nothing is given up while the database is away: the step runs again until it is
        // back, and the ledger keeps it from crediting twice.
        if (!record.mLostReported) {
            mLogger.error("%s order %s lost the database connection; retrying until it is back.",
                          settling ? "Settling" : "Reading the ledger for", order.c_str());
            // Limits the message to one for each order, although the step may fail again every
            // second. A lost connection does not count in mFailures.
            record.mLostReported = true;
        }
        record.mStep = step;
        return;
    }
    // Failures one to four schedule the step again and the fifth gives up. The count is shared by
    // both steps and is not reset between them: three failed reads followed by two failed
    // settlements end the order.
    if (++record.mFailures < kMaxPayStepFailures) {
        record.mStep = step;
        return;
    }
    Player* player = mPlayerSet.getPlayerByUUID(record.mPlayerUUID.c_str());
    if (!settling) {
        // Nothing was credited: the payment server keeps the order and offers it again.
        mLogger.error("Reading the ledger for order %s failed %d times; given up.", order.c_str(),
                      record.mFailures);
        if (player != nullptr) handlePlayerFinishPay(player, 0, record.mOrderSerial.c_str());
        answerPayProcessing(idx, false);
        return;
    }
    // The player holds the credit and keeps it (his own saves store it); only the ledger
    // row is missing, so the order is closed as handled rather than offered again.
    mLogger.error("Settling order %s failed %d times; given up: credited, not in the ledger.",
                  order.c_str(), record.mFailures);
    if (player != nullptr) handlePlayerFinishPay(player, 1, record.mOrderSerial.c_str());
    answerPayProcessing(idx, true);
}

void Worldhost::handleOrderSerial(const PayClient::ResponseForOrderSerial& answer) {
    Player* player = mPlayerSet.getPlayerByName(answer.mName);
    // A client ID of -1 marks a player in memory without a client, for example one loaded to
    // receive an order.
    if (player == nullptr || player->getClientID() == -1) return;
    const std::string productID = answer.mProductID;
    const std::string orderSerial = answer.mOrderSerial;
    // The two strings follow the header without separators, so the client can only split them by
    // these lengths. They must be sent in the same order as their sizes.
    const S2CIAPGetOrderSerial header{S2C_IAPGetOrderSerial,
                                      static_cast<Engine::Int32>(productID.size()),
                                      static_cast<Engine::Int32>(orderSerial.size())};
    (void)sendToClient(player->getClientID(),
                       ClientMessages::recordBytes(header) + productID + orderSerial);
}

// ---- Crediting ----

bool Worldhost::handlePlayerAddGoldMoney(Player* player, int rmbMoney, int answerIndex,
                                         bool fromPython) {
    if (player == nullptr) return false;
    // The amount and the product come from the table entry's transaction id, not from the caller.
    // An index without an entry gives an empty id and is refused below.
    const std::string transactionID = getPayProcessingTransactionID(answerIndex);
    const std::vector<std::string> parts = splitOrder(transactionID);
    // Everything that can refuse the order is tested here, before the player is changed. From this
    // point on the method returns true, so a false result means that nothing was credited.
    if (parts.empty() || rmbMoney < 0) {
        dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
              kPayLogType, kPayLogPurchase, 0, rmbMoney, player->getGoldMoney(),
              transactionID.c_str(), "NULL");
        mLogger.error("order is error !!!");
        return false;
    }
    const std::string& productID = parts[kProductPart];
    const Engine::Int32 gold = static_cast<Engine::Int32>(readOrderGold(parts[kGoldPart]));
    bool addsGold = true;
    for (const char* noGold : kNoGoldProducts) {
        // For "a:qx_zr_520:c:d:600:f" the balance stays as it is, while the purchased total below
        // still grows by 600 and may raise the VIP level.
        if (productID == noGold) addsGold = false;
    }
    if (addsGold) {
        player->addGoldMoney(gold);
    } else {
        mLogger.log("goldMoney change to %s", Engine::StringUtils::logText(productID).c_str());
    }
    player->addGoldMoneyPurchased(gold);
    // Needs the purchased total that was just updated, and runs before the reports and the log so
    // that they carry the new VIP level.
    raiseVipByPurchase(player);
    const Engine::Int32 kind = fromPython ? GMCW_PayFromGift : GMCW_Pay;
    const Engine::Int32 logParam = fromPython ? kPayLogFromPython : kPayLogPurchase;
    // Script gifts are not reported as payments, neither to DataEye nor to the web center. The
    // result of the web request is ignored, so a failed report does not affect the credit.
    if (!fromPython) {
        mDataEye.log(DataEye::DET_Pay, mServerID, mServerName.c_str(), player->getAccount(),
                     player->getLevel(), player->getVipLevel(), rmbMoney, 0, 0,
                     player->getChannel(), "", "");
        std::map<std::string, std::string> params{
            {"svrid", std::to_string(mServerID)},
            {"t", std::to_string(player->getChannel())},
            {"a", player->getAccount()},
            {"r", std::to_string(rmbMoney)},
        };
        (void)mHttpQueue.sendRequest(mWebCenterUrl + kPayReportPath, params, false, 0);
    }
    // Written after the credit, so the logged balance already includes this order's gold.
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
          kPayLogType, logParam, gold, rmbMoney, player->getGoldMoney(), transactionID.c_str(),
          "NULL");
    mLogger.log("%s:%s pay %d:%d - %s", Engine::StringUtils::logText(player->getAccount()).c_str(),
                Engine::StringUtils::logText(player->getName()).c_str(), rmbMoney, gold,
                Engine::StringUtils::logText(parts[kDescriptionPart]).c_str());
    if (PythonEngine::isRunning()) {
        PythonEngine::invoke(MSG_PLAYER_GOLDMONEY_CHANGED, player->getPyObject(),
                             boost::python::make_tuple(gold, kind, toPyText(productID)));
    }
    const int purchased =
        PythonEngine::isRunning() && PythonEngine::isPlayerPurchased(player) ? 1 : 0;
    notifyModified(player, MAT_Purchased, purchased, purchased);
    // The settlement goes first: on the player's worker it runs before his save.
    if (!fromPython && mPayProcessing.count(answerIndex) != 0) {
        // The count test above keeps operator[] from creating a blank entry. The settlement may
        // close the entry at once, so it must not be used after the next call.
        mPayProcessing[answerIndex].mGoldMoney = gold;
        settlePay(answerIndex);
    }
    player->saveToDB();
    // True means credited in memory, even if the settlement could not be started; payStepFailed
    // has then scheduled it again or closed the order.
    return true;
}

// Derives the level from the total gold purchased and only ever raises it, so a level that is
// already higher is kept.
void Worldhost::raiseVipByPurchase(Player* player) {
    if (VipManager* vip = VipManager::getInstance()) {
        const Engine::Int32 level =
            vip->getVipLevelByGoldMoneyPurchased(player->getGoldMoneyPurchased());
        if (level > player->getVipLevel()) {
            player->setVipLevel(level);
            mLogger.log("%s:%s vip level up to %d!",
                        Engine::StringUtils::logText(player->getAccount()).c_str(),
                        Engine::StringUtils::logText(player->getName()).c_str(), level);
        }
    }
}

// Credits gold granted by a script. There is no transaction id, table entry or ledger row, so each
// call credits again; the save at the end stores the result. A grant of 100 is recorded as product
// qx_zr_python_100.
void Worldhost::handlePlayerAddGoldMoneyFromPython(Player* player, int goldMoney) {
    if (player == nullptr) return;
    const std::string productID = kPythonProductPrefix + std::to_string(goldMoney);
    const std::string description = productID + kPythonPayText;
    player->addGoldMoney(goldMoney);
    player->addGoldMoneyPurchased(goldMoney);
    raiseVipByPurchase(player);
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
          kPayLogType, kPayLogFromPython, goldMoney, goldMoney, player->getGoldMoney(),
          description.c_str(), "NULL");
    mLogger.log("%s:%s pay %d:%d - %s", Engine::StringUtils::logText(player->getAccount()).c_str(),
                Engine::StringUtils::logText(player->getName()).c_str(), goldMoney, goldMoney,
                kPythonPayText);
    if (PythonEngine::isRunning()) {
        PythonEngine::invoke(
            MSG_PLAYER_GOLDMONEY_CHANGED, player->getPyObject(),
            boost::python::make_tuple(goldMoney, static_cast<int>(GMCW_PayFromGift),
                                      toPyText(productID)));
    }
    player->saveToDB();
}

// Tells the client how a purchase ended: 1 for credited, 0 for refused or given up, or the payment
// server's own code for a failed purchase. The code is sent as an Int8. Without a client nothing
// is sent.
void Worldhost::handlePlayerFinishPay(Player* player, int payResult, const char* orderSerial) {
    if (player == nullptr || player->getClientID() == -1) return;
    const std::string serial = orderSerial ? orderSerial : "";
    const S2CIAPPayForProduct header{S2C_IAPPayForProduct, static_cast<Engine::Int8>(payResult),
                                     static_cast<Engine::Int32>(serial.size())};
    (void)sendToClient(player->getClientID(), ClientMessages::recordBytes(header) + serial);
}

// ---- Client requests ----

bool Worldhost::processProtocol_IAPGetAllProducts(GameClient* client, const char* data,
                                                  int length) {
    C2SIAPGetAllProducts request;
    if (length != static_cast<int>(sizeof(request))) return false;
    Player* player = mPlayerSet.getPlayer(client->getPlayerIndex());
    if (player == nullptr) return false;
    std::memcpy(&request, data, sizeof(request));
    std::string body;
    Engine::Int16 count = 0;
    for (const PayClient::ProductInfo& product : mPayClient.getProductInfo(request.mPayType)) {
        const std::string id = product.mProductID;
        // On other channels the gold is derived from the price: a price of 650 with a convert
        // parameter of 100 gives 6, as the fraction is dropped. A parameter of 0 gives 0 instead
        // of a division by zero.
        const Engine::Int32 gold =
            player->getChannel() == kOwnGoldChannel
                ? product.mGoldMoney
                : (mGoldMoneyConvertParam != 0 ? product.mPrice / mGoldMoneyConvertParam : 0);
        const IAPProductInfo info{request.mPayType, static_cast<Engine::Int32>(id.size()), gold,
                                  product.mPrice};
        const std::string entry = ClientMessages::recordBytes(info) + id;
        // Tested before the entry is appended, so the answer stays within the frame limit and
        // count matches the entries sent. The list ends at the first product that does not fit.
        // The second test keeps the Int16 count from overflowing.
        if (sizeof(S2CIAPGetAllProducts) + body.size() + entry.size() > kMaxClientFrameBytes ||
            count == INT16_MAX) {
            break;
        }
        body += entry;
        ++count;
    }
    const S2CIAPGetAllProducts header{S2C_IAPGetAllProducts, count};
    return sendToClient(client->getClientID(), ClientMessages::recordBytes(header) + body);
}

bool Worldhost::processProtocol_IAPPayForProduct(GameClient* client, const char* data, int length) {
    C2SPayForProduct request;
    if (length < static_cast<int>(sizeof(request))) return false;
    std::memcpy(&request, data, sizeof(request));
    // Negative lengths have to be refused before they are cast to size_t for the strings below.
    if (request.mReceiptDataLength < 0 || request.mOrderSerialLength < 0) return false;
    // Summed in 64 bits: two lengths of 2,000,000,000 would overflow an Int32 and could slip past
    // the checks.
    const Engine::Int64 variable =
        static_cast<Engine::Int64>(request.mReceiptDataLength) + request.mOrderSerialLength;
    // The exact match guarantees that both strings lie inside the received data and that no bytes
    // are left over.
    if (static_cast<Engine::Int64>(sizeof(request)) + variable != length) return false;
    Player* player = mPlayerSet.getPlayer(client->getPlayerIndex());
    if (player == nullptr || !mCanMakePayments || variable > kMaxPayCheckBytes) return false;
    const char* receipt = data + sizeof(request);
    const std::string receiptData(receipt, static_cast<size_t>(request.mReceiptDataLength));
    const std::string orderSerial(receipt + request.mReceiptDataLength,
                                  static_cast<size_t>(request.mOrderSerialLength));
    // Only asks for the check. The outcome arrives later through processPay, which finds the
    // player again by the account sent here.
    mPayClient.requestPayCheck(request.mPayType, player->getAccount(), player->getName(),
                               orderSerial.c_str(), receiptData.c_str());
    return true;
}

bool Worldhost::processProtocol_IAPGetOrderSerial(GameClient* client, const char* data,
                                                  int length) {
    C2SIAPGetOrderSerial request;
    if (length < static_cast<int>(sizeof(request))) return false;
    std::memcpy(&request, data, sizeof(request));
    // As with the purchase check, the product id must fill the rest of the message exactly, and
    // the sum is formed in 64 bits so that a huge length cannot wrap.
    if (request.mProductIDLength < 0 ||
        static_cast<Engine::Int64>(sizeof(request)) + request.mProductIDLength != length) {
        return false;
    }
    Player* player = mPlayerSet.getPlayer(client->getPlayerIndex());
    if (player == nullptr || !mCanMakePayments || request.mProductIDLength > kMaxProductIDBytes) {
        return false;
    }
    std::string productID(data + sizeof(request), static_cast<size_t>(request.mProductIDLength));
    // Removes every '#', so "ab#c" is requested as "abc". The size limit above applies to the id
    // as received.
    productID.erase(std::remove(productID.begin(), productID.end(), '#'), productID.end());
    // The answer comes back through processPay to handleOrderSerial, which finds the player by the
    // name given here.
    mPayClient.requestOrderSerial(request.mPayType, player->getAccount(), player->getName(),
                                  productID.c_str());
    return true;
}
