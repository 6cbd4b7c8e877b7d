/*
 * Talks to the payment server: logs in with the server id, receives the product list, then
 * exchanges purchase and order records. Each kind of request has its own queue, which update()
 * sends from, and the two kinds of answer are queued until the hasResponse calls take them. A lost
 * connection only sets mNeedReconnect; the next update() starts the thread that runs reconnect(),
 * which connects and logs in again. mClientMutex guards the connection, which both threads use,
 * while the request and answer queues have no lock of their own.
 */
#include "Projects/Worldhost/Links/PayClient.h"

#include <cstring>

#include "Engine/Net/Client.h"
#include "Engine/ScopedLock.h"
#include "Engine/Timer.h"
#include "Projects/Worldhost/Links/PayProtocolData.h"

namespace {

// Copies at most N - 1 bytes and terminates.
template <size_t N>
void copyTerminated(char (&field)[N], const char* bytes, size_t length) {
    // The last byte is reserved for the terminator: 10 bytes into a 4-byte field leave 3 and the
    // NUL.
    if (length > N - 1) length = N - 1;
    std::memcpy(field, bytes, length);
    field[length] = '\0';
}

// A text that is too long for the record's field is cut silently rather than refused.
template <size_t N>
void copyText(char (&field)[N], const std::string& text) {
    copyTerminated(field, text.data(), text.size());
}

// The frame length a record announces: its fixed part and variable parts, which must not be
// negative; -1 when one is. Summed in 64 bits so that large lengths cannot wrap.
Engine::Int64 announcedLength(size_t fixed, std::initializer_list<Engine::Int32> lengths) {
    // With a fixed part of 100 and lengths 8 and 20 this gives 128; any negative length gives -1,
    // which no received frame length can equal.
    Engine::Int64 total = static_cast<Engine::Int64>(fixed);
    for (const Engine::Int32 length : lengths) {
        if (length < 0) return -1;
        total += length;
    }
    return total;
}

template <typename Record>
std::string recordWith(const Record& record, std::initializer_list<const std::string*> parts) {
    // The raw bytes of the record come first, then the parts in the order given, with no separator
    // or terminator. The caller must have put each part's length into the record, as nothing else
    // marks where a part ends.
    std::string message(reinterpret_cast<const char*>(&record), sizeof(record));
    for (const std::string* part : parts) message += *part;
    return message;
}

}  // namespace

PayClient::PayClient()
    : LinkClient("PayClient", "payment server", kBufferSize, &PayClient::netCallback),
      mServerID(-1),
      mNeedReconnect(false),
      mLoginFailed(false) {}

PayClient::~PayClient() { shutdown(); }

bool PayClient::startup(Engine::Int32 serverID, const char* hostname, Engine::Int32 hostport) {
    // Stored before connecting because login() sends it, now and again after each reconnect.
    mServerID = serverID;
    if (!connectFirst(hostname, hostport)) return false;
    if (!login()) return false;
    // A loss seen before the link ran is no reason to reconnect.
    mNeedReconnect = false;
    // Set last, so that update() and reconnect() do nothing until the first login has been
    // accepted.
    mIsRunning = true;
    return true;
}

// Used by startup() and, after a loss, by reconnect() on its own thread. It sends the login
// record, waits for the answer and returns true only if the server accepted and the whole product
// list could be read.
bool PayClient::login() {
    {
        Engine::ScopedLock lock(mClientMutex);
        // The old list is dropped before the request goes out, so getProductInfo() finds nothing
        // until a login is accepted.
        mProductInfo.clear();
    }
    mLogger.log("Waiting for payment server...");
    {
        // This lock covers only the check and the send; the block ends before the wait for the
        // answer begins.
        Engine::ScopedLock lock(mClientMutex);
        if (!mClient) return false;
        const PC2SLogin request{PC2S_Login, mServerID};
        if (!sendLoginRequest(&request, sizeof(request))) return false;
    }
    // Separates a refusal, which the handler below has already logged, from no answer at all,
    // which is logged after the wait.
    bool answered = false;
    const bool accepted = awaitLogin(
        nullptr, PS2C_Login, static_cast<Engine::Int32>(sizeof(PS2CLogin)),
        [this](const char* data, Engine::Int32 length) {
            PS2CLogin answer;
            std::memcpy(&answer, data, sizeof(answer));
            if (answer.mResult == kPayLoginAccepted) {
                // Read into a local map and swapped in only when complete, so a malformed list
                // leaves no partial products behind.
                std::map<Engine::Int32, std::vector<ProductInfo>> products;
                if (!readProducts(data, length, answer.mProductNum, products)) {
                    mLogger.error("Login to payment server failed...");
                    return false;
                }
                mProductInfo.swap(products);
                mLogger.log("Logined to payment server.");
                return true;
            }
            if (answer.mResult == kPayLoginIdRepeat) {
                mLogger.error("Login to payment server failed because of id repeat.");
            } else {
                mLogger.error("Login to payment server failed...");
            }
            return false;
        },
        &answered);
    if (answered) return accepted;
    // A silent or lost payment server must not hold the start-up forever.
    mLogger.error("Login to payment server failed...");
    return false;
}

// Walks count entries behind the login record, each a fixed part followed by the bytes of its
// product id, and groups them by pay type. On false, products may already hold the entries read so
// far, so the caller must discard it.
bool PayClient::readProducts(const char* data, Engine::Int32 length, Engine::Int32 count,
                             std::map<Engine::Int32, std::vector<ProductInfo>>& products) {
    if (count < 0) return false;
    Engine::Int64 offset = sizeof(PS2CLogin);
    for (Engine::Int32 i = 0; i < count; ++i) {
        IAPProduct_Internal product;
        // The fixed part must lie wholly inside the frame before it is copied: at offset 90 of a
        // 100-byte frame, a 16-byte entry would end at 106 and is refused.
        if (offset + static_cast<Engine::Int64>(sizeof(product)) > length) return false;
        std::memcpy(&product, data + offset, sizeof(product));
        offset += sizeof(product);
        // The sign is tested first, since a negative length would pass the end test and move the
        // offset backwards.
        if (product.mProductIDLength < 0 || offset + product.mProductIDLength > length) {
            return false;
        }
        ProductInfo info;
        // The id has no terminator in the frame, so its length field alone says where it ends.
        copyTerminated(info.mProductID, data + offset,
                       static_cast<size_t>(product.mProductIDLength));
        info.mGoldMoney = product.mGoldMoney;
        info.mPrice = product.mPrice;
        products[product.mPayType].push_back(info);
        // Advances by the full announced length even when the copied id was cut, or the next entry
        // would be read from the wrong place.
        offset += product.mProductIDLength;
    }
    return true;
}

// Returns a copy made under the lock, because a login on the reconnect thread can replace the list
// at any moment. An unknown pay type gives an empty list.
std::vector<PayClient::ProductInfo> PayClient::getProductInfo(Engine::Int32 payType) const {
    Engine::ScopedLock lock(mClientMutex);
    const auto found = mProductInfo.find(payType);
    return found == mProductInfo.end() ? std::vector<ProductInfo>() : found->second;
}

void PayClient::update() {
    if (!mIsRunning) return;
    // exchange() reads and clears the flag in one step, so a loss reported meanwhile sets it anew
    // and is not swallowed. If the thread cannot be started, the flag is put back and the next
    // frame tries again.
    if (mNeedReconnect.exchange(false) && !startReconnectThread(new PSReconnectThread(this))) {
        mNeedReconnect = true;
    }
    Engine::ScopedLock lock(mClientMutex);
    if (!mClient) return;
    if (linkReadable()) receiveResults();
    if (mClient) sendRequests();
}

// Called with mClientMutex held. Takes frames until recvData() has no more, checks each one and
// turns it into a queued answer.
void PayClient::receiveResults() {
    Engine::Int32 length = 0;
    for (const char* data = mClient->recvData(length); data != nullptr && length > 0;
         data = mClient->recvData(length)) {
        const Engine::UInt8 id = static_cast<Engine::UInt8>(data[0]);
        // The id and the minimum size are tested together, so the fixed record can be copied
        // without reading past the frame.
        if (id == PS2C_OrderPurchased &&
            length >= static_cast<Engine::Int32>(sizeof(PS2COrderPurchased))) {
            PS2COrderPurchased result;
            std::memcpy(&result, data, sizeof(result));
            // The announced lengths must add up to the frame exactly: with 10, 20 and 30 the frame
            // has to be the record size plus 60. This also keeps the reads behind the record
            // inside the frame.
            if (announcedLength(sizeof(result), {result.mProductIDLength, result.mOrderSerialLength,
                                                 result.mTransactionIDLength}) != length) {
                continue;
            }
            ResponseForPay response;
            response.mResult = result.mResult;
            response.mPayType = result.mPayType;
            // Account and name are fixed fields that may be full without a NUL, so strnlen limits
            // the search to the field.
            copyTerminated(response.mAccount, result.mAccount,
                           strnlen(result.mAccount, sizeof(result.mAccount)));
            copyTerminated(response.mName, result.mName,
                           strnlen(result.mName, sizeof(result.mName)));
            const char* serial = data + sizeof(result);
            copyTerminated(response.mOrderSerial, serial,
                           static_cast<size_t>(result.mOrderSerialLength));
            copyTerminated(response.mTransactionID, serial + result.mOrderSerialLength,
                           static_cast<size_t>(result.mTransactionIDLength));
            response.mTransactionIDLength = result.mTransactionIDLength;
            response.mMoney = result.mGoldMoney;
            mResponsesForPay.push_back(response);
        } else if (id == PS2C_GetOrderSerial &&
                   length >= static_cast<Engine::Int32>(sizeof(PS2CGetOrderSerial))) {
            PS2CGetOrderSerial answer;
            std::memcpy(&answer, data, sizeof(answer));
            // Same exact test as for a purchase, here with two variable parts.
            if (announcedLength(sizeof(answer),
                                {answer.mOrderSerialLength, answer.mProductIDLength}) != length) {
                continue;
            }
            ResponseForOrderSerial response;
            copyTerminated(response.mAccount, answer.mAccount,
                           strnlen(answer.mAccount, sizeof(answer.mAccount)));
            copyTerminated(response.mName, answer.mName,
                           strnlen(answer.mName, sizeof(answer.mName)));
            // The serial comes right behind the record and the product id right behind the serial:
            // with a serial of 12 bytes, the product id starts at byte 12 of the variable part.
            const char* serial = data + sizeof(answer);
            copyTerminated(response.mOrderSerial, serial,
                           static_cast<size_t>(answer.mOrderSerialLength));
            copyTerminated(response.mProductID, serial + answer.mOrderSerialLength,
                           static_cast<size_t>(answer.mProductIDLength));
            mResponsesForOrderSerial.push_back(response);
        }
        // Anything else, a wrong length included, is dropped.
    }
}

// Called with mClientMutex held. In each queue a request is removed only after its send succeeded,
// so a failure neither loses it nor changes the order.
void PayClient::sendRequests() {
    // Each queue sends its oldest requests until one fails; that one waits for the next
    // frame and the next queue goes on.
    while (!mRequestsForPay.empty() && mClient) {
        const RequestForPay& request = mRequestsForPay.front();
        // The braces zero the record, so the unused tails of the text fields go out as zeros and
        // not as leftover stack bytes.
        PC2SCheckPlayerOrderPurchased record{};
        record.mProtocol = PC2S_CheckPlayerOrderPurchased;
        // The pay type travels as one signed byte, so values must stay within -128 to 127.
        record.mPayType = static_cast<Engine::Int8>(request.mPayType);
        copyText(record.mAccount, request.mAccount);
        copyText(record.mName, request.mName);
        record.mOrderSerialLength = static_cast<Engine::Int32>(request.mOrderSerial.size());
        record.mReceiptLength = static_cast<Engine::Int32>(request.mReceiptData.size());
        // The serial goes before the receipt, in the same order as their length fields are filled.
        const std::string message =
            recordWith(record, {&request.mOrderSerial, &request.mReceiptData});
        if (!mClient->sendData(message.data(), static_cast<Engine::Int32>(message.size()))) {
            mLogger.error("Send data to check order purchased failed.");
            break;
        }
        mRequestsForPay.pop_front();
    }
    while (!mRequestsForOrderSerial.empty() && mClient) {
        const RequestForOrderSerial& request = mRequestsForOrderSerial.front();
        PC2SGetOrderSerial record{};
        record.mProtocol = PC2S_GetOrderSerial;
        record.mPayType = static_cast<Engine::Int8>(request.mPayType);
        copyText(record.mAccount, request.mAccount);
        copyText(record.mName, request.mName);
        record.mProductIDLength = static_cast<Engine::Int32>(request.mProductID.size());
        // The product id is the only variable part; account and name travel inside the fixed
        // record.
        const std::string message = recordWith(record, {&request.mProductID});
        if (!mClient->sendData(message.data(), static_cast<Engine::Int32>(message.size()))) {
            mLogger.error("Send data to get orderserial failed.");
            break;
        }
        mRequestsForOrderSerial.pop_front();
    }
    while (!mRequestsForPayFinished.empty() && mClient) {
        const RequestForPayFinished& request = mRequestsForPayFinished.front();
        PC2SOrderPurchased record{};
        record.mProtocol = PC2S_OrderPurchased;
        record.mPayType = static_cast<Engine::Int8>(request.mPayType);
        // The flag is written as exactly 1 or 0.
        record.mHandled = request.mHandled ? 1 : 0;
        record.mTransactionIDLength = static_cast<Engine::Int32>(request.mTransactionID.size());
        const std::string message = recordWith(record, {&request.mTransactionID});
        if (!mClient->sendData(message.data(), static_cast<Engine::Int32>(message.size()))) {
            mLogger.error("Send data to finish pay failed.");
            break;
        }
        mRequestsForPayFinished.pop_front();
    }
    while (!mRequestsForUnfinished.empty() && mClient) {
        const RequestForUnfinished& request = mRequestsForUnfinished.front();
        PC2SCheckPlayerUnfinishedOrder record{};
        record.mProtocol = PC2S_CheckPlayerUnfinishedOrder;
        copyText(record.mAccount, request.mAccount);
        copyText(record.mName, request.mName);
        // This record has no variable part, so it is sent straight from the struct.
        if (!mClient->sendData(&record, sizeof(record))) {
            mLogger.error("Send data to request for unfinished failed.");
            break;
        }
        mRequestsForUnfinished.pop_front();
    }
}

// Only queues the request; update() sends it. No lock is taken here or in the other request
// methods, so they belong on the thread that runs update(). Null texts become empty ones and go
// out with length 0.
void PayClient::requestPayCheck(Engine::Int32 payType, const char* account, const char* name,
                                const char* orderSerial, const char* receiptData) {
    RequestForPay request;
    request.mPayType = payType;
    request.mAccount = account ? account : "";
    request.mName = name ? name : "";
    request.mOrderSerial = orderSerial ? orderSerial : "";
    request.mReceiptData = receiptData ? receiptData : "";
    mRequestsForPay.push_back(std::move(request));
}

// The answer comes back later through hasResponseForOrderSerial(), matched by account, name and
// product id, as no request number is sent.
void PayClient::requestOrderSerial(Engine::Int32 payType, const char* account, const char* name,
                                   const char* productID) {
    RequestForOrderSerial request;
    request.mPayType = payType;
    request.mAccount = account ? account : "";
    request.mName = name ? name : "";
    request.mProductID = productID ? productID : "";
    mRequestsForOrderSerial.push_back(std::move(request));
}

// Tells the server whether a transaction was handled. receiveResults() knows no answer record for
// this, so success here means no more than sent.
void PayClient::requestPayFinished(Engine::Int32 payType, bool handled, const char* transactionID) {
    RequestForPayFinished request;
    request.mPayType = payType;
    request.mHandled = handled;
    request.mTransactionID = transactionID ? transactionID : "";
    mRequestsForPayFinished.push_back(std::move(request));
}

void PayClient::requestCheckUnfinished(const char* account, const char* name) {
    RequestForUnfinished request;
    request.mAccount = account ? account : "";
    request.mName = name ? name : "";
    mRequestsForUnfinished.push_back(std::move(request));
}

// Hands out the oldest answer and removes it; on false, response is left as it was. Calling it
// until it returns false empties the queue.
bool PayClient::hasResponseForPay(ResponseForPay& response) {
    if (mResponsesForPay.empty()) return false;
    response = mResponsesForPay.front();
    mResponsesForPay.pop_front();
    return true;
}

// Purchases and order serials wait in separate queues, so the order in which the two kinds arrived
// relative to each other is not kept.
bool PayClient::hasResponseForOrderSerial(ResponseForOrderSerial& response) {
    if (mResponsesForOrderSerial.empty()) return false;
    response = mResponsesForOrderSerial.front();
    mResponsesForOrderSerial.pop_front();
    return true;
}

void PayClient::netCallback(void* param, Engine::Int32 event) {
    // Cast to LinkClient first, the type behind the void pointer, and only then down to PayClient.
    LinkClient* link = static_cast<LinkClient*>(param);
    if (link == nullptr || event != Engine::Net::CE_Disconnected) return;
    // The next update() starts the reconnect, so the thread that noticed the loss never
    // waits for a reconnect under way.
    static_cast<PayClient*>(link)->mNeedReconnect = true;
}

// Runs on the reconnect thread: closes the old connection, connects anew, installs the result and
// logs in. A failed login ends this run and leaves the next attempt to a new thread started by
// update().
void PayClient::reconnect() {
    if (!mIsRunning) return;
    {
        Engine::ScopedLock lock(mClientMutex);
        closeConnection(mClient);
    }
    // A refused login is not retried at once either.
    if (mLoginFailed && !pauseBeforeRetry()) return;
    // Connects without holding the mutex, so update() can go on meanwhile; requests stay queued
    // because it finds no client.
    std::unique_ptr<Engine::Net::Client> client = connectRetrying(true);
    if (!client) return;
    {
        // The scope ends before login(), which takes the same mutex itself.
        Engine::ScopedLock lock(mClientMutex);
        // shutdown() may have been called during the connect; the new connection is then closed
        // and not installed.
        if (!mIsRunning) {
            closeConnection(client);
            return;
        }
        mClient = std::move(client);
    }
    mLogger.log("Connected to payment server.");
    mLoginFailed = false;
    if (login()) return;
    // Remembered for the next run, which pauses before it connects.
    mLoginFailed = true;
    // Shutting the connection down raises its lost event, which starts the next reconnect.
    Engine::ScopedLock lock(mClientMutex);
    // The client object stays in mClient; the next reconnect() closes it properly before
    // connecting.
    if (mClient) mClient->shutdown();
}

void PayClient::shutdown() {
    // The flags are set before the wait, since they are what makes the thread give up. Requests
    // and answers still queued are not cleared.
    mIsRunning = false;
    mShuttingDown = true;
    // Waits for a reconnect under way: it sees the flag within one pause step or login wait.
    stopReconnectThread();
    // Locked only once the thread has ended, because reconnect() and login() take this mutex too
    // and could not finish while it is held here.
    Engine::ScopedLock lock(mClientMutex);
    closeConnection(mClient);
}
