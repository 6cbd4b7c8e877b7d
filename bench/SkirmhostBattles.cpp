// One Skirmhost carrying N battles of 6 players (3 heroes each) played by 6 x N bots, beside
// the same frame loop with no battles. N is 100 and, in the same run, each count listed in
// GS_BENCH_BATTLES (comma-separated; 1000 when unset, none under GS_BENCH_SHORT); the table
// gives every count side by side. The real Skirmbroker runs as a process of its own; a
// fake world server places the battles through it; Skirmhost runs in this process, whose loop
// calls update() itself and times every pass that ran a frame:
//   frame time  the wall time of the pass that ran the frame (p50, p99, max);
//   lateness    when that pass began minus the frame's 20 ms slot (start + frame x 20 ms).
// Three phases of the same length: no battles (the reference), the battles with their bots
// logged in and loaded but still, and the bots in their play loop (a walk every 200 ms and a
// cast every second each). Targets, for the last: frame time p99 below 10 ms, lateness p99 at
// most 2 ms. Bounded in time: each phase gives up after kPhaseLimitMs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BattleBot.h"
#include "BenchSize.h"
#include "BotFleet.h"
#include "Engine/Net/Client.h"
#include "Engine/ThreadPriority.h"
#include "Engine/TimerImpl.h"
#include "Projects/Public/BattleGameDefine.h"
#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Skirmhost/Skirmhost.h"
#include "support/FreePort.h"
#include "support/ProgramProcess.h"

namespace {

constexpr int kReferenceBattles = 100;
constexpr int kPlayersPerCamp = 3;
constexpr int kHeroes = 3;
constexpr int kMapID = 1;  // sample/Skirmhost/settings/Battle/BattleMap/map_1.*
constexpr int kWorldID = 1;
constexpr int kHeroHP = 100000;  // long-lived heroes: the load stays the same to the end
constexpr int kSetupLimitMs = 30000;
constexpr int kPhaseLimitMs = 45000;  // 1,500 frames take 30 s
constexpr Engine::Int64 kFrameUs = 20000;

using SteadyClock = std::chrono::steady_clock;

Engine::Int64 threadCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<Engine::Int64>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

Engine::Int64 wallMicros() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<Engine::Int64>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

// The wall clock and sleep of the program (milliseconds, usleep), remembering its last reading
// so that the harness learns the instant from which the frame slots count.
class ObservedClock : public Engine::TimerImpl {
public:
    Engine::UInt64 now() override {
        const Engine::UInt64 ms = static_cast<Engine::UInt64>(wallMicros() / 1000);
        mLast.store(ms);
        return ms;
    }
    void sleep(Engine::UInt64 ms) override { usleep(static_cast<useconds_t>(ms * 1000)); }
    Engine::UInt64 last() const { return mLast.load(); }

private:
    std::atomic<Engine::UInt64> mLast{0};
};

struct FrameSample {
    Engine::UInt64 frame;
    Engine::Int64 workUs;
    Engine::Int64 cpuUs;  // of the loop's thread: the rest of workUs was spent waiting
    Engine::Int64 latenessUs;
};

struct Figures {
    double p50Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
    double latenessP99Ms = 0;
    // The frames that run the once-a-second battle step (contest and status sync) apart.
    double secondFramesP50Ms = 0;
    double otherFramesP99Ms = 0;
    double cpuP99Ms = 0;
    double secondFramesCpuP50Ms = 0;
    size_t frames = 0;
};

double percentile(std::vector<Engine::Int64> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return static_cast<double>(v[at]) / 1000.0;
}

Figures figuresOf(const std::vector<FrameSample>& samples) {
    std::vector<Engine::Int64> work, late, second, other, cpu, secondCpu;
    for (const FrameSample& s : samples) {
        work.push_back(s.workUs);
        cpu.push_back(s.cpuUs);
        late.push_back(std::max<Engine::Int64>(0, s.latenessUs));
        const bool perSecond = s.frame % Skirmhost::kFramesPerSecond == 0;
        (perSecond ? second : other).push_back(s.workUs);
        if (perSecond) secondCpu.push_back(s.cpuUs);
    }
    Figures f;
    f.frames = samples.size();
    f.p50Ms = percentile(work, 0.50);
    f.p99Ms = percentile(work, 0.99);
    f.maxMs = percentile(work, 1.0);
    f.latenessP99Ms = percentile(late, 0.99);
    f.secondFramesP50Ms = percentile(second, 0.50);
    f.otherFramesP99Ms = percentile(other, 0.99);
    f.cpuP99Ms = percentile(cpu, 0.99);
    f.secondFramesCpuP50Ms = percentile(secondCpu, 0.50);
    return f;
}

// The frame loop of the program (Engine::ServerApplication::run repeats update()), observed:
// records the passes that ran a frame while a phase is open.
class FrameRecorder {
public:
    FrameRecorder(Skirmhost& host, ObservedClock& clock) : mHost(host), mClock(clock) {}

    void run() {
        pthread_setname_np(pthread_self(), "frame-loop");
        mHost.resetFrameClock();
        const Engine::Int64 startUs = static_cast<Engine::Int64>(mClock.last()) * 1000;
        while (!mStop.load()) {
            const Engine::UInt64 before = mHost.getCurServerFrame();
            const Engine::Int64 beganWall = wallMicros();
            const auto began = SteadyClock::now();
            const Engine::Int64 cpuBefore = threadCpuMicros();
            mHost.update();
            const Engine::Int64 cpu = threadCpuMicros() - cpuBefore;
            const Engine::UInt64 frame = mHost.getCurServerFrame();
            if (frame == before || !mRecording.load()) continue;
            const Engine::Int64 work =
                std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - began)
                    .count();
            const Engine::Int64 slot = startUs + static_cast<Engine::Int64>(frame) * kFrameUs;
            std::lock_guard<std::mutex> lock(mMutex);
            mSamples.push_back({frame, work, cpu, beganWall - slot});
            if (mSamples.size() >= mWanted) mRecording = false;
        }
    }

    // Records the next `frames` frames, calling meanwhile() every few milliseconds; true once
    // they are in (bounded by limitMs).
    bool record(size_t frames, int limitMs, std::vector<FrameSample>& out,
                const std::function<void()>& meanwhile) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mSamples.clear();
            mSamples.reserve(frames);
            mWanted = frames;
            mRecording = true;
        }
        const auto end = SteadyClock::now() + std::chrono::milliseconds(limitMs);
        while (mRecording.load() && SteadyClock::now() < end) {
            meanwhile();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::lock_guard<std::mutex> lock(mMutex);
        const bool done = !mRecording.load();
        mRecording = false;
        out = mSamples;
        return done;
    }
    void stop() { mStop = true; }

private:
    Skirmhost& mHost;
    ObservedClock& mClock;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mRecording{false};
    std::mutex mMutex;  // guards the two below
    size_t mWanted = 0;
    std::vector<FrameSample> mSamples;
};

template <typename Record>
std::string bytesOf(const Record& r, const std::string& tail = std::string()) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof(r)) + tail;
}

std::string uuidOf(int battle, int seat) {
    return "bench-" + std::to_string(battle) + "-" + std::to_string(seat);
}

std::string battleDescription(int battle) {
    BattleGame::GameDesc game;
    game.mMapID = kMapID;
    game.mInitCampID = 0;
    for (int camp = 0; camp < 2; ++camp) {
        BattleGame::CampDesc& c = game.mCamps[camp];
        c.mCampID = camp;
        for (int p = 0; p < kPlayersPerCamp; ++p) {
            BattleGame::PlayerDesc player;
            player.mUUID = uuidOf(battle, camp * kPlayersPerCamp + p);
            player.mName = player.mUUID;
            player.mCampID = camp;
            player.mCurActorClass = 1 + p % kHeroes;
            for (int hero = 1; hero <= kHeroes; ++hero) {
                BattleGame::RoleDesc role;
                role.mClass = hero;
                role.mCurHP = kHeroHP;
                role.mBattleAttributes[0] = kHeroHP;  // maximum HP
                // The common attack of the class in the sample skill table: 1110001, ...
                role.mSkills.push_back({1000000 + hero * 100000 + 10001, 1});
                player.mRoles.push_back(role);
            }
            c.mPlayers[player.mUUID] = player;
        }
    }
    std::vector<char> buffer(65536);
    Engine::Int32 length = 0;
    if (!BattleGame::serializeGame(game, buffer.data(), 65536, length)) return std::string();
    return std::string(buffer.data(), static_cast<size_t>(length));
}

// The fake world server: logs in to the broker, places the battles and stays connected (the
// broker ends a world server's battles when it leaves), answering pings.
class FakeWorld {
public:
    explicit FakeWorld(int battles) : mLink(1 << 20, 1 << 20, true), mBattles(battles) {}

    bool place(int worldPort) {
        bool connected = false;
        for (int i = 0; i < 50 && !connected; ++i) {
            connected = mLink.connectTo("127.0.0.1", static_cast<Engine::UInt16>(worldPort));
            if (!connected) usleep(100 * 1000);
        }
        const GC2SLogin login{GC2S_Login, kWorldID};
        if (!connected || !mLink.sendData(&login, sizeof(login))) return false;
        const auto end = SteadyClock::now() + std::chrono::milliseconds(kSetupLimitMs);
        while (mPlaced < mBattles && !mFailed && SteadyClock::now() < end) {
            if (!service()) usleep(1000);
        }
        return mPlaced == mBattles && !mFailed;
    }

    // Reads what the broker sent; false when nothing was there.
    bool service() {
        bool any = false;
        Engine::Int32 length = 0;
        while (const char* data = mLink.recvData(length)) {
            any = true;
            handle(data, length);
        }
        return any;
    }

private:
    void handle(const char* data, Engine::Int32 length) {
        const int id = static_cast<unsigned char>(data[0]);
        if (id == GS2C_Login && length == sizeof(GS2CLogin)) {
            if (data[1] != 1) mFailed = true;
            for (int b = 0; b < mBattles && !mFailed; ++b) {
                const std::string desc = battleDescription(b);
                const GC2SStartGame start{GC2S_StartGame, b,
                                          static_cast<Engine::Int32>(desc.size())};
                const std::string message = bytesOf(start, desc);
                mFailed =
                    desc.empty() ||
                    !mLink.sendData(message.data(), static_cast<Engine::Int32>(message.size()));
            }
        } else if (id == GS2C_StartGame &&
                   length >= static_cast<Engine::Int32>(sizeof(GS2CStartGame))) {
            GS2CStartGame answer{};
            std::memcpy(&answer, data, sizeof(answer));
            if (answer.mResult == 1) {
                ++mPlaced;
            } else {
                mFailed = true;
            }
        } else if (id == GS2C_Ping) {
            const GC2SPing pong{GC2S_Ping};
            mLink.sendData(&pong, sizeof(pong));
        }
    }

    Engine::Net::Client mLink;
    int mBattles;
    int mPlaced = 0;
    bool mFailed = false;
};

struct Run {
    int battles = 0;
    Figures idle;
    Figures still;
    Figures loaded;
    Engine::UInt64 walks = 0;
    Engine::UInt64 casts = 0;
    Engine::UInt64 events = 0;
    Engine::UInt64 malformed = 0;
    std::string error;
};

// Keeps the programs' console lines out of the benchmark's report.
class QuietStdout {
public:
    explicit QuietStdout(const std::string& file) {
        std::fflush(stdout);
        mSaved = dup(STDOUT_FILENO);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            close(fd);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (mSaved >= 0) {
            dup2(mSaved, STDOUT_FILENO);
            close(mSaved);
        }
    }

private:
    int mSaved = -1;
};

Run runBattles(int battles, size_t framesPerPhase) {
    Run run;
    run.battles = battles;
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/skirmhost-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        run.error = "no scratch folder";
        return run;
    }
    const fs::path dir = pattern;
    const int worldPort = pickFreePort();
    const int battlePort = pickFreePort();
    const int playerPort = pickFreePort();
    fs::create_directories(dir / "broker");
    fs::create_directories(dir / "host");
    std::ofstream(dir / "broker" / "sb.config")
        << "[Main]\nWHHostport = " << worldPort << "\nWHMaxClients = 4\nSHHostport = " << battlePort
        << "\nSHMaxClients = 4\n";
    std::ofstream(dir / "host" / "sh.config")
        << "[Main]\nServerID = 1\nServiceHostname = 127.0.0.1\nServicePort = " << playerPort
        << "\nMaxClients = " << battles * 2 * kPlayersPerCamp << "\nMaxGames = " << battles
        << "\n[Skirmhost]\nHostname = 127.0.0.1\nHostport = " << battlePort << "\n";
    std::error_code error;
    fs::create_directory_symlink(fs::path(GS_SOURCE_DIR) / "sample" / "Skirmhost" / "settings",
                                 dir / "host" / "settings", error);

    ProgramProcess broker("Skirmbroker");
    if (!broker.start((dir / "broker").string()) ||
        !broker.waitForOutput("Start service OK... ", 10000)) {
        run.error = "Skirmbroker did not start (build the Skirmbroker target)";
        fs::remove_all(dir, error);
        return run;
    }

    const fs::path old = fs::current_path();
    fs::current_path(dir / "host");  // the battle tables and maps are read from here
    {
        QuietStdout quiet((dir / "host" / "out.log").string());
        auto* clock = new ObservedClock();
        Skirmhost host{std::unique_ptr<Engine::TimerImpl>(clock)};
        const std::string config = (dir / "host" / "sh.config").string();
        char* argv[] = {const_cast<char*>("Skirmhost"), const_cast<char*>(config.c_str()), nullptr};
        const int ordinaryNice = Engine::callingThreadNice();
        if (!host.startup(2, argv)) {
            run.error = "Skirmhost did not start";
            (void)Engine::setCallingThreadNice(ordinaryNice);
            (void)Engine::askExactSleeps(false);
            (void)Engine::askShortSlice(false);
        } else {
            FrameRecorder recorder(host, *clock);
            // The loop begins with the priority start-up gave this thread, as the program's
            // frame has it; the bots stand for clients on other machines, so the threads
            // started from here on keep the ordinary one.
            std::thread loop([&recorder] { recorder.run(); });
            (void)Engine::setCallingThreadNice(ordinaryNice);
            (void)Engine::askExactSleeps(false);
            (void)Engine::askShortSlice(false);

            FakeWorld world(battles);
            std::vector<FrameSample> idle;
            if (!recorder.record(framesPerPhase, kPhaseLimitMs, idle, [] {})) {
                run.error = "idle phase";
            }
            run.idle = figuresOf(idle);

            std::vector<std::unique_ptr<BattleBot>> bots;
            BotFleet fleet;
            if (run.error.empty() && !world.place(worldPort)) run.error = "placing the battles";
            for (int b = 0; run.error.empty() && b < battles; ++b) {
                for (int seat = 0; seat < 2 * kPlayersPerCamp; ++seat) {
                    auto bot = std::make_unique<BattleBot>(
                        uuidOf(b, seat), static_cast<Engine::UInt32>(b * 100 + seat + 1));
                    bot->setKeptEventLimit(0);  // counts only: the run is long
                    if (!bot->connect(playerPort, 5000) || !fleet.add(*bot) || !bot->sendLogin()) {
                        run.error = "connecting the bots";
                        break;
                    }
                    bots.push_back(std::move(bot));
                }
            }
            auto everyBot = [&bots](bool (BattleBot::*state)() const) {
                for (const auto& b : bots) {
                    if (!((*b).*state)()) return false;
                }
                return true;
            };
            if (run.error.empty() &&
                !fleet.pollUntil([&] { return everyBot(&BattleBot::loggedIn); }, kSetupLimitMs)) {
                size_t in = 0, answers = 0, open = 0;
                for (const auto& b : bots) {
                    in += b->loggedIn() ? 1 : 0;
                    answers += b->count<bot::Login>();
                    open += b->isOpen() ? 1 : 0;
                }
                run.error = "logging the bots in: " + std::to_string(in) + " in, " +
                            std::to_string(answers) + " answers, " + std::to_string(open) + " open";
            }
            for (const auto& b : bots) {
                if (run.error.empty()) b->sendLoaded();
            }
            if (run.error.empty() &&
                !fleet.pollUntil([&] { return everyBot(&BattleBot::started); }, kSetupLimitMs)) {
                run.error = "starting the battles";
            }

            if (run.error.empty()) {
                std::vector<FrameSample> still;
                if (!recorder.record(framesPerPhase, kPhaseLimitMs, still, [&] {
                        world.service();
                        fleet.step(BotFleet::nowMs(), 0);
                    })) {
                    run.error = "still phase";
                }
                run.still = figuresOf(still);
            }
            if (run.error.empty()) {
                const Engine::UInt64 now = BotFleet::nowMs();
                for (const auto& b : bots) b->startPlay(now);
                std::atomic<bool> stopPlay{false};
                std::thread players([&] { fleet.play(stopPlay, 2 * kPhaseLimitMs); });
                // One second of play first: every bot walks and casts before the count starts.
                std::this_thread::sleep_for(std::chrono::seconds(1));
                std::vector<FrameSample> loaded;
                if (!recorder.record(framesPerPhase, kPhaseLimitMs, loaded,
                                     [&world] { world.service(); })) {
                    run.error = "loaded phase";
                }
                run.loaded = figuresOf(loaded);
                stopPlay = true;
                players.join();
                for (const auto& b : bots) {
                    run.walks += b->walksSent();
                    run.casts += b->castsSent();
                    run.events += b->eventCount();
                    run.malformed += b->count<bot::Malformed>();
                }
                if (run.error.empty() && run.malformed > 0) run.error = "unreadable messages";
            }
            recorder.stop();
            loop.join();
            bots.clear();
            host.onShutdown();
        }
    }
    fs::current_path(old);
    broker.stop();
    if (run.error.empty()) {
        fs::remove_all(dir, error);
    } else {
        run.error += " (logs under " + dir.string() + ")";
    }
    return run;
}

// 100 battles, then each count of GS_BENCH_BATTLES (default 1000; none in a short run).
std::vector<int> battleCounts() {
    std::vector<int> counts{kReferenceBattles};
    const char* text = std::getenv("GS_BENCH_BATTLES");
    std::string list = text != nullptr ? text : benchSize<std::string>("1000", "");
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        const int n = std::atoi(list.substr(at, end - at).c_str());
        if (n > 0 && std::find(counts.begin(), counts.end(), n) == counts.end()) {
            counts.push_back(n);
        }
        at = end + 1;
    }
    return counts;
}

void BM_SkirmhostBattles(benchmark::State& state) {
    const size_t frames = static_cast<size_t>(state.range(0));
    const std::vector<int> counts = battleCounts();
    std::vector<Run> runs;
    for (auto _ : state) {
        runs.clear();
        for (int battles : counts) {
            runs.push_back(runBattles(battles, frames));
            if (!runs.back().error.empty()) {
                state.SkipWithError(("did not finish at " + std::to_string(battles) +
                                     " battles: " + runs.back().error)
                                        .c_str());
                return;
            }
        }
    }
    std::printf("\nSkirmhost frame loop, %zu frames each %12s", runs.front().loaded.frames,
                "no battles");
    for (const Run& run : runs) {
        char still[32], play[32];
        std::snprintf(still, sizeof(still), "%dx6 still", run.battles);
        std::snprintf(play, sizeof(play), "%dx6 play", run.battles);
        std::printf(" %12s %12s", still, play);
    }
    std::printf("\n");
    auto row = [&runs](const char* label, double Figures::*field) {
        std::printf("  %-34s %12.3f", label, runs.front().idle.*field);
        for (const Run& run : runs)
            std::printf(" %12.3f %12.3f", run.still.*field, run.loaded.*field);
        std::printf("\n");
    };
    row("frame time p50 (ms)", &Figures::p50Ms);
    row("frame time p99 (ms), target < 10", &Figures::p99Ms);
    row("frame time max (ms)", &Figures::maxMs);
    row("lateness p99 (ms), target <= 2", &Figures::latenessP99Ms);
    row("once-a-second frames p50 (ms)", &Figures::secondFramesP50Ms);
    row("  their CPU time p50 (ms)", &Figures::secondFramesCpuP50Ms);
    row("other frames p99 (ms)", &Figures::otherFramesP99Ms);
    row("frame CPU time p99 (ms)", &Figures::cpuP99Ms);
    for (const Run& run : runs) {
        std::printf("  %d bots: %llu walks, %llu casts, %llu messages read, %llu unreadable\n",
                    run.battles * 2 * kPlayersPerCamp, static_cast<unsigned long long>(run.walks),
                    static_cast<unsigned long long>(run.casts),
                    static_cast<unsigned long long>(run.events),
                    static_cast<unsigned long long>(run.malformed));
    }
    const Run& reference = runs.front();
    const Run& largest = runs.back();
    if (runs.size() > 1) {
        std::printf(
            "  play p99 at %d battles / at %d battles: %.2f\n", largest.battles, reference.battles,
            reference.loaded.p99Ms > 0 ? largest.loaded.p99Ms / reference.loaded.p99Ms : 0.0);
    }
    // Counters: the largest count, then the reference count.
    state.counters["battles"] = largest.battles;
    state.counters["frame_p50_ms"] = largest.loaded.p50Ms;
    state.counters["frame_p99_ms"] = largest.loaded.p99Ms;
    state.counters["frame_max_ms"] = largest.loaded.maxMs;
    state.counters["late_p99_ms"] = largest.loaded.latenessP99Ms;
    state.counters["idle_frame_p99_ms"] = reference.idle.p99Ms;
    state.counters["idle_late_p99_ms"] = reference.idle.latenessP99Ms;
    state.counters["still_frame_p99_ms"] = largest.still.p99Ms;
    state.counters["ref_frame_p99_ms"] = reference.loaded.p99Ms;
    state.counters["ref_late_p99_ms"] = reference.loaded.latenessP99Ms;
    state.counters["p99_meets_10ms"] = largest.loaded.p99Ms < 10.0 ? 1 : 0;
    state.counters["late_meets_2ms"] = largest.loaded.latenessP99Ms <= 2.0 ? 1 : 0;
}

BENCHMARK(BM_SkirmhostBattles)
    ->Arg(benchSize(1500, 150))
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
