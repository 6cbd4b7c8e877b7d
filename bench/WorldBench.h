#pragma once

// What the world benchmarks share: the world server runs in the benchmark's process as main
// runs it, against the tests' MariaDB, a real Gatehost over six channels that verify without
// a web service (HM, GI, YYB, 360, Mi, DvexIOS), the real Skirmbroker and the fake payment
// and GM servers and web centre; bots in pools spread evenly over the channels.
// The interpreter starts once per process, so a binary with several world benchmarks runs
// each in a process of its own (runEachInItsOwnProcess).

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/ConsoleLogWriter.h"
#include "Engine/ServerHeap.h"
#include "Projects/Gatehost/support/GatehostProcess.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/FreePort.h"
#include "support/ScratchDir.h"
#include "tools/botclient/BotPool.h"

namespace worldbench {

using Clock = std::chrono::steady_clock;

constexpr int kMaxBotsPerPool = 500;
constexpr double kPhaseSeconds = 120;
constexpr double kSettleSeconds = 300;
// The bots share the world's machine here, where on a real one they are clients elsewhere: their
// threads give the world's threads way, or their bursts would take the frame thread's core.
constexpr Engine::Int32 kBotNice = 10;
inline const char* const kHMKey = "benchkey";

// Channels of Gatehost that verify without a web service: HM checks a signature, DvexIOS
// the code's age; GI, YYB, 360 and Mi take the code as it is (allowed as unverified here).
struct Channel {
    Engine::Int32 mAuthType;
    const char* mName;
};
inline const Channel kChannels[] = {{8, "AT_HM"},   {12, "AT_GI"}, {14, "AT_YYB"},
                                    {18, "AT_360"}, {22, "AT_Mi"}, {34, "AT_DvexIOS"}};
constexpr size_t kChannelCount = std::size(kChannels);

// The [Main] and [VerifyUrl] lines of gh.config that start every channel.
inline std::string channelConfig() {
    std::string names;
    std::string urls;
    for (const Channel& channel : kChannels) {
        names += (names.empty() ? "" : ",") + std::string(channel.mName);
        urls += "VerifyUrl_" + std::string(channel.mName) + " = local\n";
    }
    return "AuthHandlerName = " + names + "\nAllowUnverified = 1\n[VerifyUrl]\n" + urls;
}

// GS_BENCH_BOTS, else the benchmark's own count; never under least.
inline int botCount(int fallback, int least) {
    const char* text = std::getenv("GS_BENCH_BOTS");
    return std::max(least, text != nullptr ? std::atoi(text) : fallback);
}

inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

// Seconds until done() holds, or -1 when limit seconds pass first.
template <typename Done>
double timed(Done done, double limit = kPhaseSeconds) {
    const Clock::time_point start = Clock::now();
    while (!done()) {
        if (std::chrono::duration<double>(Clock::now() - start).count() > limit) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Pools {
    std::vector<std::unique_ptr<BotPool>> mPools;

    // bots bots in pools of at most kMaxBotsPerPool, the same number of pools on every
    // channel; the same prefix gives the same accounts.
    // channels: how many of kChannels the pools use in turn (1: HM only).
    bool open(int bots, Engine::UInt16 port, const std::string& prefix,
              size_t channels = kChannelCount) {
        const int perChannel = static_cast<int>(kChannelCount) * kMaxBotsPerPool;
        const int pools = static_cast<int>(kChannelCount) * ((bots + perChannel - 1) / perChannel);
        const int perPool = (bots + pools - 1) / pools;
        for (int made = 0, index = 0; made < bots; made += perPool, ++index) {
            BotConfig config;
            config.mPort = port;
            config.mHMKey = kHMKey;
            config.mServerID = 3;
            config.mAuthType = kChannels[static_cast<size_t>(index) % channels].mAuthType;
            config.mAccountPrefix = prefix + std::to_string(index) + "_";
            config.mNice = kBotNice;
            mPools.emplace_back(new BotPool(config));
            if (!mPools.back()->connect(std::min(perPool, bots - made)) || !mPools.back()->start())
                return false;
        }
        return true;
    }
    BotStats total() const {
        BotStats sum;
        for (const auto& pool : mPools) sum += pool->stats();
        return sum;
    }
    void each(void (BotPool::*operation)()) {
        for (auto& pool : mPools) (pool.get()->*operation)();
    }
};

// The peers, Gatehost and the world with its frame thread, for one benchmark; the world's
// folder holds the sample settings and scripts and records no script events.
class World {
public:
    // players: how many bots may be on line at once; extraGame: more [Game] lines.
    // An empty answer when everything runs, else what did not start.
    std::string start(int players, const std::function<void(Engine::Int32, const char*)>& observer,
                      const std::string& extraGame = "") {
        // The programs and the sample folders of this build unless the environment names
        // others.
        setenv("GS_SOURCE_DIR", GS_SOURCE_DIR, 0);
        setenv("GS_BINARY_DIR", GS_BINARY_DIR, 0);
        if (!WorldPeers::hasDatabase())
            return "GS_MYSQL_HOST, GS_MYSQL_PORT and GS_MYSQL_USER are not set";
        mGatehostPort = pickFreePort();
        mGatehostDir.write("gh.config", "[Main]\nServicePort = " + std::to_string(mGatehostPort) +
                                            "\nAuthWorkerNum = 3\nOptions = " +
                                            mGatehostDir.path() + "/gh.json\n" + channelConfig());
        mGatehostDir.write("gh.json", std::string("{ \"HM_AppKey\": \"") + kHMKey + "\" }");
        if (!mPeers.start() || !mGatehost.start(mGatehostDir.path()) ||
            !mGatehost.waitForOutput("Startup ok.", WorldPeers::kStartMs))
            return "the peers did not start";
        // The web centre the world reports its logins and creations to, as a deployed world
        // has one.
        const int webPort = pickFreePort();
        if (!mWebCentre.start(mWebDir.path(), {std::to_string(webPort)}) ||
            !mWebCentre.waitForOutput("listening on", WorldPeers::kStartMs))
            return "the web centre did not start";

        mWorldDir.write("tlog.xml", kTlogXml);
        // Room for a phase's new connections while the last phase's are still being closed;
        // every bot comes from 127.0.0.1.
        const std::string limits =
            "[Main]\nWebCenterUrl = http://127.0.0.1:" + std::to_string(webPort) +
            "/\nHttpQueueWorkers = 5\nMaxClients = " + std::to_string(2 * players + 64) +
            "\nMaxPendingLoginsPerAddress = " + std::to_string(2 * players + 64) +
            "\n[Game]\nMaxPlayers = " + std::to_string(players + 64) +
            "\nMaxRoles = " + std::to_string(3 * players + 64) +
            "\nMaxItems = " + std::to_string(40 * players + 1000) + "\n" + extraGame +
            "[AuthClient]\nHostport = " + std::to_string(mGatehostPort) + "\n";
        mWorldDir.write("wh.config", mPeers.config(limits));
        for (const char* folder : {"settings", "pyscripts"})
            std::filesystem::create_directory_symlink(sampleFolder(folder),
                                                      mWorldDir.file(folder));
        mOld = std::filesystem::current_path();
        std::filesystem::current_path(mWorldDir.path());
        mWorld.setFrameObserver(observer);
        char arg0[] = "Worldhost";
        char arg1[] = "wh.config";
        char* argv[] = {arg0, arg1, nullptr};
        // Start-up and the frames on one thread, as main runs them (the interpreter keeps
        // that thread's state instead of making one for every frame), with log lines leaving
        // through the writer thread as main has them.
        Engine::ConsoleLogWriter::start();
        std::promise<bool> started;
        std::future<bool> startedResult = started.get_future();
        mLoop = std::thread([this, &started, &argv] {
            mLoopTid = static_cast<int>(gettid());
            const bool ok = mWorld.startup(2, argv);
            started.set_value(ok);
            if (ok) {
                mWorld.run();
            } else {
                mWorld.onShutdown();
            }
        });
        if (!startedResult.get()) {
            mLoop.join();
            std::filesystem::current_path(mOld);
            mOld.clear();
            return "the world did not start";
        }
        return "";
    }
    ~World() { stop(); }
    void stop() {
        if (mLoop.joinable()) {
            mWorld.shutdown();
            mLoop.join();
        }
        if (!mOld.empty()) std::filesystem::current_path(mOld);
        mOld.clear();
        Engine::ConsoleLogWriter::stop();
    }
    Worldhost& world() { return mWorld; }
    // Waits until the game and mail databases have had no request outstanding for a second
    // (at most kSettleSeconds). Players who leave are saved, dozens of rows each, and a
    // crowd's logins queue saves and mail checks: a crowd's requests are answered for a minute
    // or more after it is through, with the database busy and the frames taking the answers,
    // and the next phase measures its own work only once they are.
    void settle() {
        Clock::time_point quietSince = Clock::now();
        timed(
            [&quietSince] {
                const Clock::time_point now = Clock::now();
                GameDB* game = GameDB::getInstance();
                MailDB* mail = MailDB::getInstance();
                if ((game != nullptr && game->getPendingQueryNum() > 0) ||
                    (mail != nullptr && mail->getPendingQueryNum() > 0))
                    quietSince = now;
                return now - quietSince >= std::chrono::seconds(1);
            },
            kSettleSeconds);
    }
    std::thread& loop() { return mLoop; }
    // Seconds the frame thread has waited for a core while runnable (0 when unknown).
    double loopWaitedSeconds() const {
        std::FILE* file = openLoopFile("schedstat");
        if (file == nullptr) return 0;
        unsigned long long ran = 0;
        unsigned long long waited = 0;
        const int read = std::fscanf(file, "%llu %llu", &ran, &waited);
        std::fclose(file);
        return read == 2 ? static_cast<double>(waited) / 1e9 : 0;
    }
    // Times the frame thread has been taken off its core while it could run (-1 when unknown).
    long loopPreemptions() const {
        static constexpr char kKey[] = "nonvoluntary_ctxt_switches:";
        std::FILE* file = openLoopFile("status");
        if (file == nullptr) return -1;
        long count = -1;
        char line[256];
        while (count < 0 && std::fgets(line, sizeof line, file) != nullptr)
            if (std::strncmp(line, kKey, sizeof kKey - 1) == 0)
                count = std::strtol(line + sizeof kKey - 1, nullptr, 10);
        std::fclose(file);
        return count;
    }
    Engine::UInt16 port() const { return static_cast<Engine::UInt16>(mPeers.servicePort()); }
    int gatehostPort() const { return mGatehostPort; }

private:
    // The frame thread's file `name` under /proc, open for reading (null when it cannot be).
    std::FILE* openLoopFile(const char* name) const {
        return std::fopen(
            ("/proc/self/task/" + std::to_string(mLoopTid.load()) + "/" + name).c_str(), "r");
    }

    WorldPeers mPeers;
    ScratchDir mGatehostDir;
    GatehostProcess mGatehost;
    int mGatehostPort = 0;
    ScratchDir mWebDir;
    ProgramProcess mWebCentre{"FakeWebCentre"};
    ScratchDir mWorldDir;
    std::filesystem::path mOld;
    Worldhost mWorld;
    std::thread mLoop;
    std::atomic<int> mLoopTid{0};
};

// Without a --benchmark_filter, each named benchmark runs in a child process of its own (the
// world's interpreter starts once per process); with one, the filtered ones run here.
inline int runEachInItsOwnProcess(int argc, char** argv, const std::vector<std::string>& names) {
    bool filtered = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--benchmark_filter", 0) == 0) filtered = true;
    if (!filtered) {
        int failures = 0;
        for (const std::string& name : names) {
            const pid_t child = fork();
            if (child < 0) return 1;
            if (child == 0) {
                std::vector<std::string> words(argv, argv + argc);
                words.push_back("--benchmark_filter=^" + name + "/");
                std::vector<char*> args;
                for (std::string& word : words) args.push_back(word.data());
                args.push_back(nullptr);
                execv("/proc/self/exe", args.data());
                _exit(127);
            }
            int status = 0;
            if (waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0)
                ++failures;
        }
        return failures == 0 ? 0 : 1;
    }
    // The world runs here as its program runs it.
    Engine::prepareServerHeap(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace worldbench
