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
    if (length > N - 1) length = N - 1;
    std::memcpy(field, bytes, length);
    field[length] = '\0';
}

const std::vector<PayClient::ProductInfo> kNoProducts;

}  // namespace

PayClient::PayClient()
    : mHostname{},
      mHostport(0),
      mServerID(-1),
      mIsRunning(false),
      mLoginWaitMs(kLoginWaitMs),
      mLogger("PayClient") {}

PayClient::~PayClient() { shutdown(); }

bool PayClient::startup(Engine::Int32 serverID, const char* hostname, Engine::Int32 hostport) {
    {
        Engine::ScopedLock lock(mClientMutex);
        if (mClient) return false;
        const char* host = hostname ? hostname : "";
        mServerID = serverID;
        copyTerminated(mHostname, host, strnlen(host, sizeof(mHostname)));
        mHostport = hostport;
        std::unique_ptr<Engine::Net::Client> client(
            new Engine::Net::Client(kBufferSize, kBufferSize, true));
        mLogger.log("Connecting to payment server...");
        if (!client->connectTo(mHostname, static_cast<Engine::UInt16>(mHostport))) {
            mLogger.error("Connecting to payment server failed.");
            return false;
        }
        mClient = std::move(client);
        mLogger.log("Connected to payment server.");
    }
    if (!login()) return false;
    mIsRunning = true;
    return true;
}

bool PayClient::login() {
    mProductInfo.clear();
    mLogger.log("Waiting for payment server...");
    {
        Engine::ScopedLock lock(mClientMutex);
        if (!mClient) return false;
        const PC2SLogin request{PC2S_Login, mServerID};
        if (!mClient->sendData(&request, sizeof(request))) return false;
    }
    Engine::Timer timer;
    const Engine::UInt64 deadline = timer.now() + mLoginWaitMs;
    while (timer.now() < deadline) {
        {
            Engine::ScopedLock lock(mClientMutex);
            if (!mClient || !mClient->isConnected()) break;
            Engine::Int32 length = 0;
            const char* data = mClient->recvData(length);
            if (data != nullptr && length > 0) {
                if (static_cast<Engine::UInt8>(data[0]) != PS2C_Login) continue;
                PS2CLogin answer;
                if (length < static_cast<Engine::Int32>(sizeof(answer))) continue;
                std::memcpy(&answer, data, sizeof(answer));
                if (answer.mResult == kPayLoginAccepted) {
                    if (!readProducts(data, length, answer.mProductNum)) {
                        mLogger.error("Login to payment server failed...");
                        return false;
                    }
                    mLogger.log("Logined to payment server.");
                    return true;
                }
                if (answer.mResult == kPayLoginIdRepeat) {
                    mLogger.error("Login to payment server failed because of id repeat.");
                } else {
                    mLogger.error("Login to payment server failed...");
                }
                return false;
            }
        }
        timer.sleep(1);
    }
    // A silent or lost payment server must not hold the start-up forever.
    mLogger.error("Login to payment server failed...");
    return false;
}

bool PayClient::readProducts(const char* data, Engine::Int32 length, Engine::Int32 count) {
    if (count < 0) return false;
    Engine::Int64 offset = sizeof(PS2CLogin);
    for (Engine::Int32 i = 0; i < count; ++i) {
        IAPProduct_Internal product;
        if (offset + static_cast<Engine::Int64>(sizeof(product)) > length) return false;
        std::memcpy(&product, data + offset, sizeof(product));
        offset += sizeof(product);
        if (product.mProductIDLength < 0 || offset + product.mProductIDLength > length) {
            return false;
        }
        ProductInfo info;
        copyTerminated(info.mProductID, data + offset,
                       static_cast<size_t>(product.mProductIDLength));
        info.mGoldMoney = product.mGoldMoney;
        info.mPrice = product.mPrice;
        mProductInfo[product.mPayType].push_back(info);
        offset += product.mProductIDLength;
    }
    return true;
}

const std::vector<PayClient::ProductInfo>& PayClient::getProductInfo(Engine::Int32 payType) const {
    const auto found = mProductInfo.find(payType);
    return found == mProductInfo.end() ? kNoProducts : found->second;
}

void PayClient::update() {}

void PayClient::shutdown() {
    mIsRunning = false;
    Engine::ScopedLock lock(mClientMutex);
    if (!mClient) return;
    mClient->shutdown();
    mClient.reset();
}
