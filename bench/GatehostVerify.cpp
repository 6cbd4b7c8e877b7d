// Gatehost alone: verifications a second through the real program over the six channels that
// verify without a web service (as bench/WorldLogin.cpp starts them), asked over one world
// server's link with a bounded number of requests in flight, beside a plain loop in this
// process that calls the same verifiers on the same codes, one after another.
// Counters: verifications per second of both and their ratio. Target: Gatehost at least
// 20,000 a second. GS_BENCH_VERIFICATIONS sets the count (default 60,000).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Client.h"
#include "Engine/StringUtils.h"
#include "Projects/Gatehost/AuthSystemHandler.h"
#include "Projects/Gatehost/ProtocolData.h"
#include "Projects/Gatehost/support/GatehostProcess.h"
#include "support/FreePort.h"
#include "support/ScratchDir.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kHMKey = "benchkey";
struct Channel {
    Engine::Int32 mAuthType;
    const char* mName;
};
const Channel kChannels[] = {{8, "AT_HM"},   {12, "AT_GI"}, {14, "AT_YYB"},
                             {18, "AT_360"}, {22, "AT_Mi"}, {34, "AT_DvexIOS"}};
constexpr size_t kChannelCount = std::size(kChannels);
constexpr int kWorkersPerChannel = 3;
// Requests in flight on the link at most: the burst of a world server that 5,000 clients
// log in to at once.
constexpr int kWindow = 5000;
constexpr double kMaxSeconds = 120;
constexpr int kStartMs = 15000;
constexpr int kRingSize = 8 * 1024 * 1024;

int verificationCount() {
    const char* text = std::getenv("GS_BENCH_VERIFICATIONS");
    return std::max(kChannelCount, static_cast<size_t>(text ? std::atoi(text) : 60000));
}

// The code a client of the channel sends for account (HM and DvexIOS as the bot client signs
// them; the other four take any code).
std::string identifyCode(size_t channel, const std::string& account) {
    const std::string sign = Engine::StringUtils::calMD5(account + "|" + kHMKey);
    if (std::string(kChannels[channel].mName) == "AT_DvexIOS") {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        return account + ":" + std::to_string(ms) + ":" + sign;
    }
    return account + ":" + sign;
}

struct Request {
    size_t mChannel;
    std::string mCode;
};

std::vector<Request> makeRequests(int count) {
    std::vector<Request> requests;
    requests.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const size_t channel = static_cast<size_t>(i) % kChannelCount;
        requests.push_back({channel, identifyCode(channel, "bench" + std::to_string(i))});
    }
    return requests;
}

// Verified answers a second through the program on port; 0 when the run did not finish.
double throughGatehost(int port, const std::vector<Request>& requests, int* verified) {
    Engine::Net::Client link(kRingSize, kRingSize, true);
    if (!link.connectTo("127.0.0.1", static_cast<Engine::UInt16>(port))) return 0;
    const int total = static_cast<int>(requests.size());
    int sent = 0;
    int answered = 0;
    *verified = 0;
    std::string frame;
    const Clock::time_point start = Clock::now();
    while (answered < total) {
        if (std::chrono::duration<double>(Clock::now() - start).count() > kMaxSeconds) return 0;
        for (; sent < total && sent - answered < kWindow; ++sent) {
            const Request& request = requests[static_cast<size_t>(sent)];
            AC2SLogin header;
            header.mProtocol = AC2S_Login;
            header.mIndex = sent;
            header.mAuthType = static_cast<Engine::Int8>(kChannels[request.mChannel].mAuthType);
            header.mIdentifyCodeLength = static_cast<Engine::Int32>(request.mCode.size());
            frame.assign(reinterpret_cast<const char*>(&header), sizeof(header));
            frame += request.mCode;
            if (!link.sendData(frame.data(), static_cast<Engine::Int32>(frame.size()))) return 0;
        }
        bool any = false;
        Engine::Int32 length = 0;
        while (const char* data = link.recvData(length)) {
            if (length < static_cast<Engine::Int32>(sizeof(AS2CLogin))) continue;
            AS2CLogin answer;
            std::memcpy(&answer, data, sizeof(answer));
            if (answer.mProtocol != AS2C_Login) continue;
            if (answer.mUsername[0] != '\0') ++*verified;
            ++answered;
            any = true;
        }
        if (!any) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    link.shutdown();
    return total / seconds;
}

// The same verifiers called one after another on this thread. Their log lines go where the
// program's go in the other run: to a file, here /dev/null.
double plainLoop(const std::vector<Request>& requests, int* verified) {
    Json::Value options(Json::objectValue);
    options["HM_AppKey"] = kHMKey;
    std::vector<std::unique_ptr<AuthSystemHandler>> verifiers;
    for (const Channel& channel : kChannels) {
        verifiers.push_back(AuthSystemHandlerFactory::getInstance()->create(channel.mName));
        if (!verifiers.back() || !verifiers.back()->startup("local", false, options)) return 0;
    }
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(sink, STDOUT_FILENO);
    *verified = 0;
    const Clock::time_point start = Clock::now();
    for (const Request& request : requests) {
        AuthSystem::Result result;
        if (verifiers[request.mChannel]->handleAuth(request.mCode.c_str(), &result) &&
            result.mResult == AuthSystem::RT_Ok)
            ++*verified;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(sink);
    return static_cast<double>(requests.size()) / seconds;
}

void BM_GatehostVerify(benchmark::State& state) {
    setenv("GS_BINARY_DIR", GS_BINARY_DIR, 0);
    const std::vector<Request> requests = makeRequests(verificationCount());
    ScratchDir folder;
    const int port = pickFreePort();
    std::string names;
    std::string urls;
    for (const Channel& channel : kChannels) {
        names += (names.empty() ? "" : ",") + std::string(channel.mName);
        urls += "VerifyUrl_" + std::string(channel.mName) + " = local\n";
    }
    folder.write("gh.config", "[Main]\nServicePort = " + std::to_string(port) +
                                  "\nAuthWorkerNum = " + std::to_string(kWorkersPerChannel) +
                                  "\nMaxClients = 8\nOptions = " + folder.path() +
                                  "/gh.json\nAuthHandlerName = " + names +
                                  "\nAllowUnverified = 1\n[VerifyUrl]\n" + urls);
    folder.write("gh.json", std::string("{ \"HM_AppKey\": \"") + kHMKey + "\" }");
    GatehostProcess gatehost;
    if (!gatehost.start(folder.path()) || !gatehost.waitForOutput("Startup ok.", kStartMs)) {
        state.SkipWithError("Gatehost did not start");
        return;
    }

    double program = 0;
    double plain = 0;
    int programVerified = 0;
    int plainVerified = 0;
    for (auto _ : state) {
        program = throughGatehost(port, requests, &programVerified);
        plain = plainLoop(requests, &plainVerified);
    }
    if (program <= 0 || plain <= 0 || programVerified != plainVerified ||
        programVerified != static_cast<int>(requests.size())) {
        state.SkipWithError("a run did not verify every code");
        return;
    }
    state.counters["gatehost_per_s"] = program;
    state.counters["plain_loop_per_s"] = plain;
    state.counters["ratio"] = program / plain;
    std::printf("\nGatehost alone, %zu codes over %zu local channels, %d workers each\n",
                requests.size(), kChannelCount, kWorkersPerChannel);
    std::printf("  Gatehost     %10.0f verifications/s   (target 20,000)\n", program);
    std::printf("  plain loop   %10.0f verifications/s   (the same verifiers, one thread)\n",
                plain);
    std::printf("  ratio        %10.2f\n", program / plain);
}

BENCHMARK(BM_GatehostVerify)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
