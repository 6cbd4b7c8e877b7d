// A payment server stand-in: accepts every world server's login (answer 1) and sends the
// same small product list to each. Usage: FakePayServer [port (9191)]

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/Links/PayProtocolData.h"
#include "tools/peers/FakeShell.h"

namespace {

constexpr Engine::Int32 kBufferSize = 1048576;
constexpr Engine::Int32 kMaxPeers = 16;

struct Product {
    Engine::Int8 mPayType;
    const char* mID;
    Engine::Int32 mGoldMoney;
    Engine::Int32 mPrice;
};
// Two AppStore products and one of the internal test channel.
const Product kProducts[] = {
    {3, "gold_60", 60, 6},
    {3, "gold_300", 300, 30},
    {1, "test_gold_10", 10, 1},
};

std::string loginAnswer() {
    PS2CLogin header{PS2C_Login, kPayLoginAccepted,
                     static_cast<Engine::Int32>(sizeof(kProducts) / sizeof(kProducts[0]))};
    std::string frame(reinterpret_cast<const char*>(&header), sizeof(header));
    for (const Product& product : kProducts) {
        IAPProduct_Internal entry{product.mPayType, static_cast<Engine::Int32>(strlen(product.mID)),
                                  product.mGoldMoney, product.mPrice};
        frame.append(reinterpret_cast<const char*>(&entry), sizeof(entry));
        frame += product.mID;
    }
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    fake::installStopSignals();
    const long port = fake::argNumber(argc, argv, 1, 9191);
    // The peer set outlives the server: closing the server reports its last connections.
    fake::PeerSet peers;
    Engine::Net::Server server(kMaxPeers, kBufferSize, kBufferSize, kBufferSize, false, true);
    server.setCallback(&peers, &fake::PeerSet::onEvent);
    if (!server.startService(static_cast<Engine::UInt16>(port))) {
        fake::say("FakePayServer cannot listen on " + std::to_string(port));
        return 1;
    }
    fake::say("FakePayServer listening on " + std::to_string(server.getListenPort()));
    const std::string answer = loginAnswer();
    while (!fake::stopFlag()) {
        for (const Engine::Int32 id : peers.snapshot()) {
            Engine::Int32 length = 0;
            for (const char* data = server.recvData(id, length); data != nullptr && length > 0;
                 data = server.recvData(id, length)) {
                if (static_cast<Engine::UInt8>(data[0]) == PC2S_Login &&
                    length == static_cast<Engine::Int32>(sizeof(PC2SLogin))) {
                    PC2SLogin login;
                    std::memcpy(&login, data, sizeof(login));
                    fake::say("login of server " + std::to_string(login.mServerID));
                    (void)server.sendDataDirect(id, answer.data(),
                                                static_cast<Engine::Int32>(answer.size()));
                } else {
                    fake::say("message " + std::to_string(static_cast<Engine::UInt8>(data[0])));
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    fake::say("FakePayServer stopped");
    return 0;
}
