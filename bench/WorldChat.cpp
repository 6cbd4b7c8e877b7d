// World chat to a crowd: the world server runs in this process as bench/WorldLogin.cpp runs it
// (bench/WorldBench.h: the tests' MariaDB, the real Gatehost over six local channels,
// Skirmbroker and the fake payment and GM servers), its bots create their characters, log in and stay playing;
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
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Login/GameClientSet.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Social/ChatSystem.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "WorldBench.h"
#include "tools/botclient/BotSocial.h"

namespace {

using namespace worldbench;

// Frame calls around the chat step (see the frame's observer numbers).
constexpr int kChatCall = 14;
// Talkers: the first bot of each pool; lines each.
constexpr int kLinesPerTalker = 100;
const char* const kLine = "hello everybody, the arena opens in five minutes";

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
    const int bots = botCount(1000, 2);
    ChatStepTime chatTime;
    World running;
    // New characters may talk on the world channel.
    const std::string failed = running.start(
        bots,
        [&chatTime](Engine::Int32 number, const char* call) { chatTime.observe(number, call); },
        "WorldChatLevel = 0\n");
    if (!failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }
    Worldhost& world = running.world();
    WorldhostProbe probe(world);
    const Engine::UInt16 port = running.port();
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
    running.stop();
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
