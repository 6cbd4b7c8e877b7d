// World chat to a crowd: the world server runs in this process as bench/WorldLogin.cpp runs it
// (bench/WorldBench.h: the tests' MariaDB, the real Gatehost over six local channels,
// Skirmbroker and the fake payment and GM servers), its bots create their characters, log in and
// stay playing; then a few of them send world chat lines, which the frame hands to every playing
// bot through processChat and sendChat.
//
// BM_WorldChat measures lines a second over the frame time spent in processChat (each line
// goes to every playing connection), beside a plain loop in the same run that makes the same
// Server::sendDataDirect calls (the same S2CChat frame to the same connections), paced as the
// frame paces them: the lines of one frame with the world lock held, then a frame's pause.
// The side that runs first pays the first page faults, so both orders run, one round each.
// Counters: the ratio of each order (target at least 0.8 in both). The chat rate is lifted
// for it: it measures the routing.
// Bots: GS_BENCH_BOTS (default 1000).
//
// BM_WorldChatFlood: 100 listeners each send themselves a private line once a second (well
// within the chat rate) and time its coming back, first quietly and then while one more player
// floods the world channel with 10,000 lines a second. Counters: the listeners' reply p99 and
// the frame p99 of both phases (targets: under 50 ms and 5 ms while he floods), and the lines
// of the flooder a listener heard.
//
// Both need GS_MYSQL_HOST, GS_MYSQL_PORT and GS_MYSQL_USER.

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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"
#include "FixedFrame.h"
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
constexpr int kFirstFrameCall = 1;
constexpr int kLastFrameCall = 21;
// Talkers: the first bot of each pool; lines each.
constexpr int kLinesPerTalker = 100;
const char* const kLine = "hello everybody, the arena opens in five minutes";
// Lines the frame takes from and gives back to the chat worker (the default).
constexpr size_t kChatLinesPerFrame = 20;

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
    void reset() { mNs = 0; }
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
        "WorldChatLevel = 0\nChatLinesPerSecond = 1000000\nChatBurst = 1000000\n"
        "ChatLinesPerFrame = " + std::to_string(kChatLinesPerFrame) + "\n");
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
    double worldRateLast = 0;
    double plainRateFirst = 0;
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
        const BotPool& listener = *players.mPools[0];
        size_t heard = 0;
        // One round of world lines through the frame: the seconds spent in the chat step.
        const auto worldRound = [&]() -> double {
            heard += lines;
            chatTime.reset();
            chatTime.record(true);
            for (auto& pool : players.mPools)
                for (int i = 0; i < kLinesPerTalker; ++i)
                    pool->sendScriptMessage(0,
                                            BotSocial::chatMessage(ChatSystem::C_World, kLine));
            const double chatSeconds = timed([&] { return chatLines(listener, 1) >= heard; });
            chatTime.record(false);
            return chatSeconds < 0 ? -1.0 : chatTime.seconds();
        };

        // The same sendDataDirect calls in a plain loop, paced as the frame paces them: the
        // lines of one frame with the frame held at the world lock, then a frame's pause in
        // which the network thread sends what was queued. Only the sends are timed.
        world.lockPythonEngine();
        std::vector<Engine::Int32> ids;
        GameClientSet& clients = probe.clients();
        for (Engine::Int32 index = 0; index < clients.getMaxClients(); ++index) {
            GameClient* client = clients.getClient(index);
            if (client != nullptr && client->getStatus() == GameClient::S_Playing)
                ids.push_back(client->getClientID());
        }
        world.unlockPythonEngine();
        playing = ids.size();
        const std::string frame = chatFrame(0, 1, "talker");
        Engine::Net::Server& server = *probe.server();
        const auto plainRound = [&]() -> double {
            heard += lines;  // the listener is one of the connections
            double seconds = 0;
            for (size_t first = 0; first < lines; first += kChatLinesPerFrame) {
                const size_t last = std::min(lines, first + kChatLinesPerFrame);
                world.lockPythonEngine();
                const Clock::time_point start = Clock::now();
                for (size_t line = first; line < last; ++line)
                    for (Engine::Int32 id : ids)
                        (void)server.sendDataDirect(id, frame.data(),
                                                    static_cast<Engine::Int32>(frame.size()));
                seconds += std::chrono::duration<double>(Clock::now() - start).count();
                world.unlockPythonEngine();
                std::this_thread::sleep_for(std::chrono::milliseconds(Worldhost::kFrameMs));
            }
            return seconds;
        };

        // The side that runs first pays the first page faults: both orders, one round each.
        const double worldFirst = worldRound();
        const double plainSecond = plainRound();
        const double plainFirst = plainRound();
        const double worldSecond = worldRound();
        if (worldFirst < 0 || worldSecond < 0) {
            failure = "the listener did not hear every line";
            players.each(&BotPool::stop);
            break;
        }
        worldRate = static_cast<double>(lines) / worldFirst;
        plainRate = static_cast<double>(lines) / plainSecond;
        worldRateLast = static_cast<double>(lines) / worldSecond;
        plainRateFirst = static_cast<double>(lines) / plainFirst;
        players.each(&BotPool::stop);
    }
    running.stop();
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }

    const double ratioWorldFirst = worldRate / plainRate;
    const double ratioPlainFirst = worldRateLast / plainRateFirst;
    std::printf("\nWorld chat, %zu lines to %zu playing bots, %zu lines a frame\n", lines, playing,
                kChatLinesPerFrame);
    std::printf("  world first:  processChat %10.0f lines/s, plain loop %10.0f lines/s, ratio %.2f\n",
                worldRate, plainRate, ratioWorldFirst);
    std::printf("  plain first:  plain loop %10.0f lines/s, processChat %10.0f lines/s, ratio %.2f\n",
                plainRateFirst, worldRateLast, ratioPlainFirst);
    std::printf("  lower ratio  %10.2f (target 0.8)\n", std::min(ratioWorldFirst, ratioPlainFirst));
    state.counters["ratio_world_first"] = ratioWorldFirst;
    state.counters["ratio_plain_first"] = ratioPlainFirst;
    state.counters["ratio"] = std::min(ratioWorldFirst, ratioPlainFirst);
}

// Frame durations (ms) from the frame observer, kept while recording.
class FrameDurations : public FrameRecord {
public:
    void observe(Engine::Int32 number, const char*) {
        const Clock::time_point now = Clock::now();
        if (number == kFirstFrameCall) mStart = now;
        if (number == kLastFrameCall && mRecording) {
            std::lock_guard<std::mutex> lock(mMutex);
            mTimes.push_back(std::chrono::duration<double, std::milli>(now - mStart).count());
        }
    }

private:
    // Frame thread only
    Clock::time_point mStart;
};

// One bot of the pools.
struct Seat {
    BotPool* mPool = nullptr;
    Engine::Int32 mIndex = 0;
    std::string mName;
};

// A listener's private line to himself under way.
struct Ping {
    size_t mSeen = 0;  // his social messages before it was sent
    std::string mText;
    Clock::time_point mSentAt;
    bool mOpen = false;
};

struct PhaseResult {
    std::vector<double> mReplies;
    std::vector<double> mFrames;
    size_t mLost = 0;
};

// One phase: every listener sends himself a private line once a second (staggered over the
// second) for kPhaseMs; with a flooder, he sends kFloodPerTick world lines every kTickMs.
PhaseResult runPhase(std::vector<Seat>& listeners, const Seat* flooder, FrameDurations& frames,
                     int round) {
    constexpr int kPhaseMs = 5000;
    constexpr int kTickMs = 20;
    constexpr int kFloodPerTick = 200;  // 10,000 lines a second
    constexpr int kPingPeriodMs = 1000;
    constexpr int kLateMs = 10000;
    PhaseResult result;
    std::vector<Ping> pings(listeners.size());
    std::vector<Clock::time_point> nextPing(listeners.size());
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < listeners.size(); ++i)
        nextPing[i] = start + std::chrono::milliseconds(kPingPeriodMs * static_cast<int>(i) /
                                                        static_cast<int>(listeners.size()));
    Clock::time_point nextFlood = start;
    int flooded = 0;
    int sent = 0;
    frames.record();
    const auto phaseMs = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    while (phaseMs() < kPhaseMs ||
           std::any_of(pings.begin(), pings.end(), [](const Ping& p) { return p.mOpen; })) {
        if (phaseMs() > kPhaseMs + kLateMs) break;
        const Clock::time_point now = Clock::now();
        if (flooder != nullptr && now >= nextFlood && phaseMs() < kPhaseMs) {
            for (int i = 0; i < kFloodPerTick; ++i)
                flooder->mPool->sendScriptMessage(
                    flooder->mIndex, BotSocial::chatMessage(ChatSystem::C_World,
                                                            "flood " + std::to_string(flooded++)));
            nextFlood += std::chrono::milliseconds(kTickMs);
        }
        for (size_t i = 0; i < listeners.size(); ++i) {
            Seat& seat = listeners[i];
            Ping& ping = pings[i];
            if (ping.mOpen) {
                const std::string text = ping.mText;
                const std::string found = seat.mPool->waitForSocialMessage(
                    seat.mIndex, ping.mSeen,
                    [&text](const std::string& message) {
                        BotSocial::ChatLine line;
                        return BotSocial::readChatLine(message, line) && line.mText == text;
                    },
                    0);
                if (!found.empty()) {
                    result.mReplies.push_back(
                        std::chrono::duration<double, std::milli>(now - ping.mSentAt).count());
                    ping.mOpen = false;
                }
            }
            if (!ping.mOpen && now >= nextPing[i] && phaseMs() < kPhaseMs) {
                ping.mSeen = seat.mPool->socialMessages(seat.mIndex).size();
                ping.mText = " r" + std::to_string(round) + " " + std::to_string(sent++);
                ping.mSentAt = Clock::now();
                ping.mOpen = true;
                seat.mPool->sendScriptMessage(
                    seat.mIndex,
                    BotSocial::chatMessage(ChatSystem::C_Private, "/" + seat.mName + ping.mText));
                nextPing[i] += std::chrono::milliseconds(kPingPeriodMs);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    result.mFrames = frames.take();
    for (const Ping& ping : pings)
        if (ping.mOpen) ++result.mLost;
    return result;
}

void BM_WorldChatFlood(benchmark::State& state) {
    constexpr int kListeners = 100;
    constexpr int kBots = kListeners + 1;
    FrameDurations frames;
    World running;
    const std::string failed = running.start(
        kBots, [&frames](Engine::Int32 number, const char* call) { frames.observe(number, call); },
        "WorldChatLevel = 0\n");
    if (!failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }
    Worldhost& world = running.world();
    const std::string prefix = "f" + std::to_string(getpid() % 100000) + "p";

    PhaseResult quiet;
    PhaseResult flood;
    size_t heard = 0;
    Engine::UInt64 dropped = 0;
    std::string failure;
    for (auto _ : state) {
        Pools players;
        if (!players.open(kBots, running.port(), prefix)) {
            failure = "the bots did not connect";
            break;
        }
        players.each(&BotPool::login);
        players.each(&BotPool::create);
        bool playing = true;
        for (auto& pool : players.mPools)
            playing = playing &&
                      pool->waitUntilPlaying(static_cast<Engine::Int64>(pool->stats().mConnected),
                                             static_cast<int>(kPhaseSeconds * 1000));
        if (!playing) {
            failure = "not every bot is playing";
            players.each(&BotPool::stop);
            break;
        }
        // The flooder is the first bot of the first pool; every other bot listens.
        std::vector<Seat> seats;
        for (auto& pool : players.mPools) {
            const Engine::Int64 count = pool->stats().mConnected;
            for (Engine::Int32 index = 0; index < count; ++index) {
                const std::vector<BotPlayerInfo> infos = pool->playerInfos(index);
                seats.push_back({pool.get(), index, infos.empty() ? "" : infos.back().mName});
            }
        }
        const Seat flooder = seats.front();
        std::vector<Seat> listeners(seats.begin() + 1, seats.end());
        quiet = runPhase(listeners, nullptr, frames, 0);
        flood = runPhase(listeners, &flooder, frames, 1);
        const Seat& listener = listeners.front();
        for (const std::string& message : listener.mPool->socialMessages(listener.mIndex)) {
            BotSocial::ChatLine line;
            if (BotSocial::readChatLine(message, line) && line.mName == flooder.mName &&
                line.mChannel == ChatSystem::C_World)
                ++heard;
        }
        world.lockPythonEngine();
        dropped = ChatSystem::getInstance()->droppedLines();
        world.unlockPythonEngine();
        players.each(&BotPool::stop);
    }
    running.stop();
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const double quietReply = percentile(quiet.mReplies, 0.99);
    const double floodReply = percentile(flood.mReplies, 0.99);
    const double quietFrame = percentile(quiet.mFrames, 0.99);
    const double floodFrame = percentile(flood.mFrames, 0.99);
    std::printf("\nWorld chat flood, %d listeners, one player sending 10,000 lines/s for 5 s\n",
                kListeners);
    std::printf(
        "  reply p99 ms   quiet %8.2f   flood %8.2f (target 50; %zu and %zu replies, "
        "%zu and %zu lost)\n",
        quietReply, floodReply, quiet.mReplies.size(), flood.mReplies.size(), quiet.mLost,
        flood.mLost);
    std::printf("  frame p99 ms   quiet %8.3f   flood %8.3f (target 5; %zu and %zu frames)\n",
                quietFrame, floodFrame, quiet.mFrames.size(), flood.mFrames.size());
    std::printf("  flooder's lines a listener heard %zu; dropped by the rate %llu\n", heard,
                static_cast<unsigned long long>(dropped));
    state.counters["quiet_reply_p99_ms"] = quietReply;
    state.counters["flood_reply_p99_ms"] = floodReply;
    state.counters["quiet_frame_p99_ms"] = quietFrame;
    state.counters["flood_frame_p99_ms"] = floodFrame;
    state.counters["lost_replies"] = static_cast<double>(quiet.mLost + flood.mLost);
}

}  // namespace

BENCHMARK(BM_WorldChat)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_WorldChatFlood)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    return worldbench::runEachInItsOwnProcess(argc, argv, {"BM_WorldChat", "BM_WorldChatFlood"});
}
