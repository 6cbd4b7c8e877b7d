// A GM tool server stand-in: accepts every world server's login (answer 1), sends each a
// heartbeat every few seconds and prints what comes back (heartbeats and command answers).
// Usage: FakeGMServer [port (9393)] [heartbeat seconds (30)]

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "Engine/Net/Server.h"
#include "Projects/GMClient/GMProtocolData.h"
#include "tools/peers/FakeShell.h"

namespace {

constexpr Engine::Int32 kBufferSize = 1048576;
constexpr Engine::Int32 kMaxPeers = 16;

void serve(Engine::Net::Server& server, Engine::Int32 id, const char* data, Engine::Int32 length,
           std::map<Engine::Int32, bool>& loggedIn) {
    const Engine::UInt8 type = static_cast<Engine::UInt8>(data[0]);
    if (type == GMC2S_Login && length == static_cast<Engine::Int32>(sizeof(GMC2SLogin))) {
        GMC2SLogin login;
        std::memcpy(&login, data, sizeof(login));
        login.mServerName[sizeof(login.mServerName) - 1] = '\0';
        fake::say("login of server " + std::to_string(login.mServerID) + " " + login.mServerName);
        loggedIn[id] = true;
        const GMS2CLogin answer{GMS2C_Login, kGMLoginAccepted};
        (void)server.sendDataDirect(id, &answer, sizeof(answer));
    } else if (type == GMC2S_HeartBeat) {
        fake::say("heartbeat answered");
    } else if (type == GMC2S_Command &&
               length >= static_cast<Engine::Int32>(sizeof(GMC2SCommand))) {
        GMC2SCommand answer;
        std::memcpy(&answer, data, sizeof(answer));
        answer.mSerialID[sizeof(answer.mSerialID) - 1] = '\0';
        fake::say("answer " + std::string(answer.mSerialID) + " result " +
                  std::to_string(answer.mResult));
    } else {
        fake::say("message " + std::to_string(type));
    }
}

}  // namespace

int main(int argc, char** argv) {
    fake::installStopSignals();
    const long port = fake::argNumber(argc, argv, 1, 9393);
    const long heartbeatSeconds = fake::argNumber(argc, argv, 2, 30);
    // The peer set outlives the server: closing the server reports its last connections.
    fake::PeerSet peers;
    Engine::Net::Server server(kMaxPeers, kBufferSize, kBufferSize, kBufferSize, false, true);
    server.setCallback(&peers, &fake::PeerSet::onEvent);
    if (!server.startService(static_cast<Engine::UInt16>(port))) {
        fake::say("FakeGMServer cannot listen on " + std::to_string(port));
        return 1;
    }
    fake::say("FakeGMServer listening on " + std::to_string(server.getListenPort()));
    std::map<Engine::Int32, bool> loggedIn;
    auto nextBeat = std::chrono::steady_clock::now() + std::chrono::seconds(heartbeatSeconds);
    while (!fake::stopFlag()) {
        const bool beat = std::chrono::steady_clock::now() >= nextBeat;
        if (beat) nextBeat += std::chrono::seconds(heartbeatSeconds);
        for (const Engine::Int32 id : peers.snapshot()) {
            Engine::Int32 length = 0;
            for (const char* data = server.recvData(id, length); data != nullptr && length > 0;
                 data = server.recvData(id, length)) {
                serve(server, id, data, length, loggedIn);
            }
            if (beat && loggedIn[id]) {
                const GMHeartBeat heartbeat{GMS2C_HeartBeat};
                (void)server.sendDataDirect(id, &heartbeat, sizeof(heartbeat));
                fake::say("heartbeat sent");
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    fake::say("FakeGMServer stopped");
    return 0;
}
