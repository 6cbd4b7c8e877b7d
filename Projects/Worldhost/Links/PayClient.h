#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/Types.h"

namespace Engine {
namespace Net {
class Client;
}  // namespace Net
}  // namespace Engine

// The link to the payment server: registers the world server under its id and keeps the
// product list of every payment channel from the login answer.
//
// Threads: the main thread; mClientMutex guards the connection.
class PayClient {
public:
    struct ProductInfo {
        char mProductID[64] = {};
        Engine::Int32 mGoldMoney = 0;
        Engine::Int32 mPrice = 0;
    };

    // Send and receive buffers of the connection, in bytes.
    static constexpr Engine::Int32 kBufferSize = 2097152;
    // Longest wait for the login answer (ms): a silent server fails the login.
    static constexpr Engine::UInt64 kLoginWaitMs = 10000;

    PayClient();
    ~PayClient();
    PayClient(const PayClient&) = delete;
    PayClient& operator=(const PayClient&) = delete;

    // Connects and logs in; false when already connected, or when the connection or the
    // login fails.
    [[nodiscard]] bool startup(Engine::Int32 serverID, const char* hostname,
                               Engine::Int32 hostport);
    void update();
    // Closes the link; harmless when it never connected.
    void shutdown();

    // Sends the login and waits for its answer (at most the login wait); true when the
    // payment server accepted the server id. Replaces the product lists.
    [[nodiscard]] bool login();

    // The products of a payment channel; empty for an unknown one.
    const std::vector<ProductInfo>& getProductInfo(Engine::Int32 payType) const;

    // Asks the payment server for the account's orders not yet finished.
    void requestCheckUnfinished(const char* account, const char* name);

    // Test seam: the longest wait for the login answer (ms).
    void setLoginWait(Engine::UInt64 ms) { mLoginWaitMs = ms; }

private:
    // Reads the products of an accepted login answer; false when they overrun the frame.
    bool readProducts(const char* data, Engine::Int32 length, Engine::Int32 count);

    // Guarded by mClientMutex
    std::unique_ptr<Engine::Net::Client> mClient;
    Engine::Mutex mClientMutex;
    // Replaced at every login
    std::map<Engine::Int32, std::vector<ProductInfo>> mProductInfo;
    // Set at start-up
    char mHostname[64];
    Engine::Int32 mHostport;
    Engine::Int32 mServerID;
    std::atomic<bool> mIsRunning;
    Engine::UInt64 mLoginWaitMs;
    Engine::ConsoleLogger mLogger;
};
