// Calls into a script singleton: the typed operation PythonEngine::getDungeonCount (arguments
// made into a tuple, the answer read as an Int32 inside the one error path) beside the same
// method of the same "Instance" called straight through PyObject_CallMethod. Both sides call
// the sample's maintask.getDungeonCount with a player's twin. Counters: calls per second of
// each and typed_to_raw, the typed rate over the raw one (target: at least 0.5).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/ScopedLock.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Script/PythonEngine.h"

namespace {

constexpr int kCallsPerBatch = 2000;
constexpr Engine::Int32 kDungeonID = 12;

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The interpreter on the sample scripts with one player, started once for the process.
struct Scripts {
    Scripts() {
        char program[] = "bench_ScriptCalls";
        char* argv[] = {program, nullptr};
        {
            Engine::ScopedLock lock(mMutex);
            mStarted = PythonEngine::startInterpreter(1, argv, mLogger, GS_SAMPLE_SCRIPTS);
        }
        if (!mStarted) return;
        mLock = std::make_unique<PythonEngine::Lock>(mMutex);
        mStarted = PythonEngine::initPyObjs() && mPlayers.initPlayers(1);
        if (mStarted)
            mPlayer = mPlayers.getPlayer(mPlayers.addBlankPlayer(1, "uuid", "account", "Alice"));
        mStarted = mPlayer != nullptr;
    }

    Engine::ConsoleLogger mLogger{"Bench"};
    Engine::Mutex mMutex;
    std::unique_ptr<PythonEngine::Lock> mLock;
    PlayerSet mPlayers;
    Player* mPlayer = nullptr;
    bool mStarted = false;
};

Scripts& scripts() {
    // The interpreter starts once per process and is never finalised here.
    static Scripts instance;
    return instance;
}

void BM_TypedCallBesideRawCall(benchmark::State& state) {
    Scripts& world = scripts();
    if (!world.mStarted) {
        state.SkipWithError("the interpreter did not start");
        return;
    }
    boost::python::object instance = PythonEngine::getSingleton(PythonEngine::SS_MainTask);
    PyObject* twin = world.mPlayer->getPyObject().ptr();

    double typed = 0, raw = 0, calls = 0;
    long long sum = 0;
    for (auto _ : state) {
        instance.attr("clear")();
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCallsPerBatch; ++i) {
            sum += PythonEngine::getDungeonCount(world.mPlayer, kDungeonID);
        }
        typed += seconds(start);

        instance.attr("clear")();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCallsPerBatch; ++i) {
            PyObject* answer =
                PyObject_CallMethod(instance.ptr(), "getDungeonCount", "Oi", twin, kDungeonID);
            if (answer == nullptr) {
                PyErr_Print();
                state.SkipWithError("the raw call failed");
                return;
            }
            sum += PyLong_AsLong(answer);
            Py_DECREF(answer);
        }
        raw += seconds(start);
        calls += kCallsPerBatch;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["typed_calls_per_s"] = calls / typed;
    state.counters["raw_calls_per_s"] = calls / raw;
    state.counters["typed_to_raw"] = raw / typed;
}

BENCHMARK(BM_TypedCallBesideRawCall)->Unit(benchmark::kMillisecond);

}  // namespace
