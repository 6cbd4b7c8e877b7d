#include "Engine/Net/ListenThread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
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
std::atomic<UInt64> ListenThread::sPeerRefusals{0};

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
            sockaddr_in peer{};
            socklen_t peerLength = sizeof peer;
            const int s = accept4(listenSocket, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                  SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (s < 0) break;  // nothing more to take, or a failed accept: ignored
            const UInt32 ip = peer.sin_family == AF_INET ? peer.sin_addr.s_addr : 0;
            // Checked before the connection takes a slot, so that refused peers can never
            // crowd out allowed ones.
            if (!mNetwork->isAllowedPeer(ip)) {
                ::close(s);
                sPeerRefusals.fetch_add(1);
                if (mNetwork->firstRefusal(ip)) {
                    char text[INET_ADDRSTRLEN] = {0};
                    in_addr address{};
                    address.s_addr = ip;
                    if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) text[0] = 0;
                    console.error("Refused connection from %s to port %u: not an allowed peer.",
                                  text, static_cast<unsigned>(mListenConnection->port));
                }
                continue;
            }
            const UInt16 peerPort = peer.sin_family == AF_INET ? ntohs(peer.sin_port) : 0;
            if (mNetwork->addConnection(s, mListenConnection->port, ip, peerPort) < 0) {
                // addConnection has closed the socket.
                if (sRefusals.fetch_add(1) % kRefusalLogEvery == 0)
                    console.error("Max connection(%d) reached.", mNetwork->maxClient());
            }
        }
    }
}

}  // namespace Net
}  // namespace Engine
