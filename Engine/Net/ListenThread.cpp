#include "Engine/Net/ListenThread.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "Engine/ConsoleLogger.h"
#include "Engine/Net/Network.h"

namespace Engine {
namespace Net {

namespace {

// The accept wait is cut into short polls so that a stop request is seen promptly.
constexpr int kPollMs = 50;
// A full network logs its first refusal and then every hundredth.
constexpr UInt64 kRefusalLogEvery = 100;

}  // namespace

std::atomic<UInt64> ListenThread::sRefusals{0};

ListenThread::ListenThread(Network* network, Connection* listenConnection)
    : mNetwork(network), mListenConnection(listenConnection) {}

ListenThread::~ListenThread() { stop(); }

void ListenThread::run() {
    ConsoleLogger console("Network");
    const int listenSocket = mListenConnection->mSocket;
    pollfd wait{};
    wait.fd = listenSocket;
    wait.events = POLLIN;
    while (!isStop()) {
        const int ready = ::poll(&wait, 1, kPollMs);
        if (ready <= 0 || isStop()) continue;
        for (;;) {
            const int s = accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (s < 0) break;  // nothing more to take, or a failed accept: ignored
            if (mNetwork->addConnection(s, mListenConnection->port) < 0) {
                // addConnection has closed the socket.
                if (sRefusals.fetch_add(1) % kRefusalLogEvery == 0)
                    console.error("Max connection(%d) reached.", mNetwork->maxClient());
            }
        }
    }
}

}  // namespace Net
}  // namespace Engine
