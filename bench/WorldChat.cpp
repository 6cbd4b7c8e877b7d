// World chat to a crowd: the world server runs in this process as bench/WorldLogin.cpp runs it
// (the tests' MariaDB, the real Gatehost over the same six local channels, Skirmbroker and the
// fake payment and GM servers), its bots create their characters, log in and stay playing;
// then a few of them send world chat lines, which the frame hands to every playing bot
// through processChat and sendChat.
// Measured: lines a second over the frame time spent in processChat (each line goes to every
// playing connection), beside a plain loop in the same run that makes the same
// Server::sendDataDirect calls (the same S2CChat frame to the same connections) with the
// frame held. Counters: both rates and their ratio (target at least 0.8).
// Bots: GS_BENCH_BOTS (default 1000). Needs GS_MYSQL_HOST, GS_MYSQL_PORT and GS_MYSQL_USER.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/Gatehost/support/GatehostProcess.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Login/GameClientSet.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Social/ChatSystem.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/FreePort.h"
#include "support/ScratchDir.h"
#include "tools/botclient/BotPool.h"
#include "tools/botclient/BotSocial.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kMaxBotsPerPool = 500;
constexpr double kPhaseSeconds = 120;
// Frame calls around the chat step (see the frame's observer numbers).
constexpr int kChatCall = 14;
// Talkers: the first bot of each pool; lines each.
constexpr int kLinesPerTalker = 100;
const char* const kHMKey = "benchkey";
const char* const kLine = "hello everybody, the arena opens in five minutes";

struct Channel {
    Engine::Int32 mAuthType;
    const char* mName;
};
const Channel kChannels[] = {{8, "AT_HM"},   {12, "AT_GI"}, {14, "AT_YYB"},
                             {18, "AT_360"}, {22, "AT_Mi"}, {34, "AT_DvexIOS"}};
constexpr size_t kChannelCount = std::size(kChannels);

std::string channelConfig() {
    std::string names;
    std::string urls;
    for (const Channel& channel : kChannels) {
        names += (names.empty() ? "" : ",") + std::string(channel.mName);
        urls += "VerifyUrl_" + std::string(channel.mName) + " = local\n";
    }
    return "AuthHandlerName = " + names + "\nAllowUnverified = 1\n[VerifyUrl]\n" + urls;
}

int botCount() {
    const char* text = std::getenv("GS_BENCH_BOTS");
    return std::max(2, text != nullptr ? std::atoi(text) : 1000);
}

// Time the frame spends in processChat (from its call to the next call), while recording.
class ChatStepTime {
public:
    void observe(Engine::Int32 number, const char*) {
        const Clock::time_point now = Clock::now();
        if (mInChat && mRecording) mNs += (now - mChatStart).count();
        mInChat = number == kChatCall;
        if (mInChat) mChatStart = now;
    }
    void record(bool on) { mRecording = on; }
    double seconds() const { return static_cast<double>(mNs.load()) * 1e-9; }

private:
    // Frame thread only
    bool mInChat = false;
    Clock::time_point mChatStart;
    // Shared
    std::atomic<bool> mRecording{false};
    std::atomic<long long> mNs{0};
};

struct Pools {
    std::vector<std::unique_ptr<BotPool>> mPools;

    bool open(int bots, Engine::UInt16 port, const std::string& prefix) {
        const int perChannel = static_cast<int>(kChannelCount) * kMaxBotsPerPool;
        const int pools = static_cast<int>(kChannelCount) * ((bots + perChannel - 1) / perChannel);
        const int perPool = (bots + pools - 1) / pools;
        for (int made = 0, index = 0; made < bots; made += perPool, ++index) {
            BotConfig config;
            config.mPort = port;
            config.mHMKey = kHMKey;
            config.mServerID = 3;
            config.mAuthType = kChannels[static_cast<size_t>(index) % kChannelCount].mAuthType;
            config.mAccountPrefix = prefix + std::to_string(index) + "_";
            mPools.emplace_back(new BotPool(config));
            if (!mPools.back()->connect(std::min(perPool, bots - made)) || !mPools.back()->start())
                return false;
        }
        return true;
    }
    BotStats total() const {
        BotStats sum;
        for (const auto& pool : mPools) {
            const BotStats s = pool->stats();
            sum.mGreeted += s.mGreeted;
            sum.mLoggedIn += s.mLoggedIn;
            sum.mMustCreate += s.mMustCreate;
            sum.mRefused += s.mRefused;
            sum.mCreated += s.mCreated;
            sum.mCreateRefused += s.mCreateRefused;
        }
        return sum;
    }
    void each(void (BotPool::*operation)()) {
        for (auto& pool : mPools) (pool.get()->*operation)();
    }
};

template <typename Done>
double timed(Done done) {
    const Clock::time_point start = Clock::now();
    while (!done()) {
        if (std::chrono::duration<double>(Clock::now() - start).count() > kPhaseSeconds) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// World chat lines among the social messages of one bot.
size_t chatLines(const BotPool& pool, Engine::Int32 bot) {
    size_t lines = 0;
    for (const std::string& message : pool.socialMessages(bot)) {
        BotSocial::ChatLine line;
        if (BotSocial::readChatLine(message, line) && line.mChannel == ChatSystem::C_World) ++lines;
    }
    return lines;
}

// The S2CChat frame sendChat makes for a world line of a sender without a guild.
std::string chatFrame(Engine::Int32 senderIndex, Engine::Int32 level, const char* name) {
    S2CChat header;
    std::memset(&header, 0, sizeof(header));
    header.mProtocol = S2C_Chat;
    header.mPlayerIndex = senderIndex;
    header.mPlayerLevel = level;
    header.mType = ChatSystem::WCT_Normal;
    header.mChannel = ChatSystem::C_World;
    std::memcpy(header.mName, name, strnlen(name, sizeof(header.mName)));
    header.mMessageLength = static_cast<Engine::Int16>(std::strlen(kLine));
    return std::string(reinterpret_cast<const char*>(&header), sizeof(header)) + kLine;
}

void BM_WorldChat(benchmark::State& state) {
    if (!WorldPeers::hasDatabase()) {
        state.SkipWithError("GS_MYSQL_HOST, GS_MYSQL_PORT and GS_MYSQL_USER are not set");
        return;
    }
    const int bots = botCount();
    setenv("GS_SOURCE_DIR", GS_SOURCE_DIR, 0);
    setenv("GS_BINARY_DIR", GS_BINARY_DIR, 0);
    WorldPeers peers;
    ScratchDir gatehostDir;
    GatehostProcess gatehost;
    const int gatehostPort = pickFreePort();
    gatehostDir.write("gh.config", "[Main]\nServicePort = " + std::to_string(gatehostPort) +
                                       "\nAuthWorkerNum = 3\nOptions = " + gatehostDir.path() +
                                       "/gh.json\n" + channelConfig());
    gatehostDir.write("gh.json", std::string("{ \"HM_AppKey\": \"") + kHMKey + "\" }");
    if (!peers.start() || !gatehost.start(gatehostDir.path()) ||
        !gatehost.waitForOutput("Startup ok.", WorldPeers::kStartMs)) {
        state.SkipWithError("the peers did not start");
        return;
    }

    ScratchDir worldDir;
    worldDir.write("tlog.xml", kTlogXml);
    // New characters may talk on the world channel.
    const std::string limits = "[Main]\nMaxClients = " + std::to_string(2 * bots + 64) +
                               "\n[Game]\nMaxPlayers = " + std::to_string(bots + 64) +
                               "\nMaxRoles = " + std::to_string(3 * bots + 64) +
                               "\nMaxItems = " + std::to_string(40 * bots + 1000) +
                               "\nWorldChatLevel = 0\n[AuthClient]\nHostport = " +
                               std::to_string(gatehostPort) + "\n";
    worldDir.write("wh.config", peers.config(limits));
    for (const char* folder : {"settings", "pyscripts"})
        fs::create_directory_symlink(sampleFolder(folder), worldDir.file(folder));
    const fs::path old = fs::current_path();
    fs::current_path(worldDir.path());

    ChatStepTime chatTime;
    Worldhost world;
    WorldhostProbe probe(world);
    world.setFrameObserver(
        [&chatTime](Engine::Int32 number, const char* call) { chatTime.observe(number, call); });
    char arg0[] = "Worldhost";
    char arg1[] = "wh.config";
    char* argv[] = {arg0, arg1, nullptr};
    if (!world.startup(2, argv)) {
        world.onShutdown();
        fs::current_path(old);
        state.SkipWithError("the world did not start");
        return;
    }
    std::thread loop([&world] { world.run(); });
    const auto port = static_cast<Engine::UInt16>(peers.servicePort());
    const std::string prefix = "c" + std::to_string(getpid() % 100000) + "p";

    double worldRate = 0;
    double plainRate = 0;
    size_t lines = 0;
    size_t playing = 0;
    std::string failure;
    for (auto _ : state) {
        // The bots make their characters and stay on line, playing.
        Pools players;
        if (!players.open(bots, port, prefix)) {
            failure = "the bots did not connect";
            break;
        }
        // Each bot logs in as soon as it is greeted: the world closes connections that do
        // not log in within its deadline.
        players.each(&BotPool::login);
        timed([&] { return players.total().mMustCreate + players.total().mRefused >= bots; });
        players.each(&BotPool::create);
        if (timed([&] {
                const BotStats s = players.total();
                return s.mCreated + s.mCreateRefused >= bots;
            }) < 0 ||
            players.total().mCreated < bots) {
            failure = "not every bot made its character";
            players.each(&BotPool::stop);
            break;
        }

        // Chat: the first bot of every pool talks; the second bot of the first pool listens.
        const size_t talkers = players.mPools.size();
        lines = talkers * kLinesPerTalker;
        chatTime.record(true);
        for (auto& pool : players.mPools)
            for (int i = 0; i < kLinesPerTalker; ++i)
                pool->sendScriptMessage(0, BotSocial::chatMessage(ChatSystem::C_World, kLine));
        const BotPool& listener = *players.mPools[0];
        const double chatSeconds = timed([&] { return chatLines(listener, 1) >= lines; });
        chatTime.record(false);
        if (chatSeconds < 0) {
            failure = "the listener did not hear every line";
            players.each(&BotPool::stop);
            break;
        }
        worldRate = static_cast<double>(lines) / chatTime.seconds();

        // The same sendDataDirect calls in a plain loop, the frame held at the world lock.
        world.lockPythonEngine();
        std::vector<Engine::Int32> ids;
        GameClientSet& clients = probe.clients();
        for (Engine::Int32 index = 0; index < clients.getMaxClients(); ++index) {
            GameClient* client = clients.getClient(index);
            if (client != nullptr && client->getStatus() == GameClient::S_Playing)
                ids.push_back(client->getClientID());
        }
        playing = ids.size();
        const std::string frame = chatFrame(0, 1, "talker");
        Engine::Net::Server& server = *probe.server();
        const Clock::time_point start = Clock::now();
        for (size_t line = 0; line < lines; ++line)
            for (Engine::Int32 id : ids)
                (void)server.sendDataDirect(id, frame.data(),
                                            static_cast<Engine::Int32>(frame.size()));
        const double plainSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        world.unlockPythonEngine();
        plainRate = static_cast<double>(lines) / plainSeconds;
        players.each(&BotPool::stop);
    }
    world.shutdown();
    loop.join();
    fs::current_path(old);
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }

    std::printf("\nWorld chat, %zu lines to %zu playing bots\n", lines, playing);
    std::printf("  processChat      %10.0f lines/s (frame time in the chat step)\n", worldRate);
    std::printf("  plain send loop  %10.0f lines/s (the same sendDataDirect calls)\n", plainRate);
    std::printf("  ratio            %10.2f (target 0.8)\n", worldRate / plainRate);
    state.counters["world_lines_per_s"] = worldRate;
    state.counters["plain_lines_per_s"] = plainRate;
    state.counters["ratio"] = worldRate / plainRate;
}

}  // namespace

BENCHMARK(BM_WorldChat)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
