#pragma once

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Types.h"
#include "Projects/Public/LinkClient.h"

// Rebuilds a lost payment-server connection and logs in again. One at a time; owned by its
// PayClient.
class PSReconnectThread : public LinkReconnectThread {
public:
    using LinkReconnectThread::LinkReconnectThread;
};

// The link to the payment server: registers the world server under its id, keeps the
// product list of every payment channel from the login answer, relays purchase checks,
// order-serial requests, settlement notices and unfinished-order queries, and keeps the
// purchase results and order serials that come back until the frame collects them. A lost
// connection is rebuilt by a PSReconnectThread while requests keep queueing.
//
// Threads: the main thread calls every operation; the reconnect thread rebuilds the
// connection and logs in. mClientMutex guards the connection and the product lists.
// A lost connection only raises a flag; the next update() starts the reconnect, so the
// thread that noticed the loss never waits for a reconnect under way.
class PayClient : public LinkClient {
public:
    struct ProductInfo {
        char mProductID[64] = {};
        Engine::Int32 mGoldMoney = 0;
        Engine::Int32 mPrice = 0;
    };

    struct RequestForPay {
        Engine::Int32 mPayType = 0;
        std::string mAccount;
        std::string mName;
        std::string mOrderSerial;
        std::string mReceiptData;
    };
    struct RequestForOrderSerial {
        Engine::Int32 mPayType = 0;
        std::string mAccount;
        std::string mName;
        std::string mProductID;
    };
    struct RequestForPayFinished {
        Engine::Int32 mPayType = 0;
        bool mHandled = false;
        std::string mTransactionID;
    };
    struct RequestForUnfinished {
        std::string mAccount;
        std::string mName;
    };

    struct ResponseForPay {
        Engine::Int32 mResult = 0;
        Engine::Int32 mPayType = 0;
        char mAccount[64] = {};
        char mName[64] = {};
        char mOrderSerial[64] = {};
        char mTransactionID[128] = {};
        Engine::Int32 mTransactionIDLength = 0;  // as the payment server sent it
        Engine::Int32 mMoney = 0;
    };
    struct ResponseForOrderSerial {
        char mAccount[64] = {};
        char mName[64] = {};
        char mProductID[64] = {};
        char mOrderSerial[64] = {};
    };

    // Send and receive buffers of the connection, in bytes.
    static constexpr Engine::Int32 kBufferSize = 2097152;

    PayClient();
    ~PayClient() override;

    // Connects and logs in; false when already connected, or when the connection or the
    // login fails.
    [[nodiscard]] bool startup(Engine::Int32 serverID, const char* hostname,
                               Engine::Int32 hostport);
    // Once per frame: starts a reconnect after a loss, takes the results that came in, then
    // sends the four request queues.
    void update();
    // Closes the link, waiting for a reconnect under way; harmless when it never connected.
    void shutdown();

    // Sends the login and waits for its answer (at most the login wait); true when the
    // payment server accepted the server id. Replaces the product lists.
    [[nodiscard]] bool login();
    // Rebuilds the connection and logs in (reconnect thread).
    void reconnect() override;
    static void netCallback(void* param, Engine::Int32 event);

    // Queue a request; it goes out with the next update() that has a connection.
    void requestPayCheck(Engine::Int32 payType, const char* account, const char* name,
                         const char* orderSerial, const char* receiptData);
    void requestOrderSerial(Engine::Int32 payType, const char* account, const char* name,
                            const char* productID);
    void requestPayFinished(Engine::Int32 payType, bool handled, const char* transactionID);
    void requestCheckUnfinished(const char* account, const char* name);

    // Move the oldest result out; false when none waits.
    bool hasResponseForPay(ResponseForPay& response);
    bool hasResponseForOrderSerial(ResponseForOrderSerial& response);

    // The products of a payment channel (a copy: a login on the reconnect thread may replace
    // the lists meanwhile); empty for an unknown one.
    std::vector<ProductInfo> getProductInfo(Engine::Int32 payType) const;

private:
    // Reads the products of an accepted login answer; false when they overrun the frame.
    static bool readProducts(const char* data, Engine::Int32 length, Engine::Int32 count,
                             std::map<Engine::Int32, std::vector<ProductInfo>>& products);
    void receiveResults();
    void sendRequests();

    // Main thread only
    std::list<RequestForPay> mRequestsForPay;
    std::list<RequestForOrderSerial> mRequestsForOrderSerial;
    std::list<RequestForPayFinished> mRequestsForPayFinished;
    std::list<RequestForUnfinished> mRequestsForUnfinished;
    std::list<ResponseForPay> mResponsesForPay;
    std::list<ResponseForOrderSerial> mResponsesForOrderSerial;
    // Replaced at every login (guarded by mClientMutex)
    std::map<Engine::Int32, std::vector<ProductInfo>> mProductInfo;
    // Set at start-up
    Engine::Int32 mServerID;
    // Shared with the reconnect thread and the connection's event callback
    std::atomic<bool> mNeedReconnect;
    std::atomic<bool> mLoginFailed;
};
