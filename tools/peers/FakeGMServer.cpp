// A GM tool server stand-in: accepts every world server's login (answer 1), sends each a
// heartbeat every few seconds, sends the commands a test drops into its inbox folder and
// prints what comes back (heartbeats and command answers).
// Usage: FakeGMServer [port (9393)] [heartbeat seconds (30)] [inbox folder (none)]
//
// Inbox: every file "*.cmd" holds one command, its first line "<serial> <action> [length]"
// and the JSON body after that line's newline, sent as it is; the length field of the
// record is the body's size unless given. Files go out in name order to every logged-in
// world server and are removed once sent; they wait while nobody is logged in. A file
// "drop.ctl" closes every connection instead. Answers print as
// "answer <serial> result <r> body <body>" with a newline of the body shown as "\n".

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/GMClient/GMProtocolData.h"
#include "tools/peers/FakeShell.h"

namespace {

namespace fs = std::filesystem;

constexpr Engine::Int32 kBufferSize = 1048576;
constexpr Engine::Int32 kMaxPeers = 16;
const char* const kCommandSuffix = ".cmd";
const char* const kDropFile = "drop.ctl";

std::string escapeNewlines(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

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
        const std::string body(data + sizeof(answer), length - sizeof(answer));
        const bool whole = answer.mJsonDataLength == static_cast<Engine::Int32>(body.size());
        fake::say("answer " + std::string(answer.mSerialID) + " result " +
                  std::to_string(answer.mResult) + (whole ? " body " : " bad length body ") +
                  escapeNewlines(body));
    } else {
        fake::say("message " + std::to_string(type));
    }
}

// A command file as its frame; empty when the first line does not name a serial and action.
std::string commandFrame(const std::string& text) {
    const size_t lineEnd = text.find('\n');
    std::istringstream line(text.substr(0, lineEnd));
    std::string serial;
    long action = 0;
    if (!(line >> serial >> action)) return std::string();
    const std::string body =
        lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1);
    long declared = static_cast<long>(body.size());
    line >> declared;
    GMS2CCommand header;
    std::memset(&header, 0, sizeof(header));
    header.mProtocol = GMS2C_Command;
    std::memcpy(header.mSerialID, serial.data(), std::min(serial.size(), sizeof(header.mSerialID)));
    header.mAction = static_cast<Engine::Int32>(action);
    header.mJsonDataLength = static_cast<Engine::Int32>(declared);
    return std::string(reinterpret_cast<const char*>(&header), sizeof(header)) + body;
}

// Sends the inbox's commands to the logged-in peers, or drops every connection.
void drainInbox(const std::string& inbox, Engine::Net::Server& server,
                const std::vector<Engine::Int32>& peers, std::map<Engine::Int32, bool>& loggedIn) {
    std::error_code error;
    if (fs::exists(fs::path(inbox) / kDropFile, error)) {
        for (const Engine::Int32 id : peers) (void)server.shutdownClient(id);
        fake::say("dropped " + std::to_string(peers.size()));
        fs::remove(fs::path(inbox) / kDropFile, error);
        return;
    }
    std::vector<Engine::Int32> ready;
    for (const Engine::Int32 id : peers) {
        if (loggedIn[id]) ready.push_back(id);
    }
    if (ready.empty()) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(inbox, error)) {
        if (entry.path().extension() == kCommandSuffix) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const std::string frame = commandFrame(text);
        if (frame.empty()) {
            fake::say("command file " + file.filename().string() + " refused");
        } else {
            for (const Engine::Int32 id : ready) {
                (void)server.sendDataDirect(id, frame.data(),
                                            static_cast<Engine::Int32>(frame.size()));
            }
            fake::say("command " + file.filename().string() + " sent");
        }
        fs::remove(file, error);
    }
}

}  // namespace

int main(int argc, char** argv) {
    fake::installStopSignals();
    const long port = fake::argNumber(argc, argv, 1, 9393);
    const long heartbeatSeconds = fake::argNumber(argc, argv, 2, 30);
    const std::string inbox = argc > 3 ? argv[3] : "";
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
        const std::vector<Engine::Int32> ids = peers.snapshot();
        for (const Engine::Int32 id : ids) {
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
        if (!inbox.empty()) drainInbox(inbox, server, ids, loggedIn);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    fake::say("FakeGMServer stopped");
    return 0;
}
