#include "Projects/Worldhost/Script/PythonEngine.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Script/PyText.h"

// Module bodies, one per built-in module (PyMainModule.cpp and the proxy sources).
extern "C" PyObject* PyInit_MMain();
extern "C" PyObject* PyInit_MPlayer();
extern "C" PyObject* PyInit_MItem();
extern "C" PyObject* PyInit_MRole();
extern "C" PyObject* PyInit_MPet();
extern "C" PyObject* PyInit_MMap();
extern "C" PyObject* PyInit_MDungeon();
extern "C" PyObject* PyInit_MShop();
extern "C" PyObject* PyInit_MGuild();
extern "C" PyObject* PyInit_MGuildMember();

namespace {

using boost::python::object;

struct BuiltinModule {
    const char* mName;
    PyObject* (*mInit)();
};

// Registration order of the built-in modules.
const BuiltinModule kBuiltinModules[] = {
    {"MMain", &PyInit_MMain},       {"MPlayer", &PyInit_MPlayer},
    {"MItem", &PyInit_MItem},       {"MRole", &PyInit_MRole},
    {"MPet", &PyInit_MPet},         {"MMap", &PyInit_MMap},
    {"MDungeon", &PyInit_MDungeon}, {"MShop", &PyInit_MShop},
    {"MGuild", &PyInit_MGuild},     {"MGuildMember", &PyInit_MGuildMember},
};

// Script modules of the singletons, indexed by PythonEngine::ScriptSingleton.
const char* const kSingletonModules[PythonEngine::SS_Count] = {
    "engine",     "maintask",    "multiboss",    "protectOrvela", "eighteen",
    "commReward", "dungeoncard", "achievement",  "mall",          "moneydungeon",
    "worship",    "infocenter",  "arenascore",   "doublespar",    "friendgive",
    "titlesys",   "multrewards", "guildscience", "invitation",
};

// Puts every directory below _root in front of the module search path, top-down, so that
// deeper directories come first; directories whose path contains ".svn" are skipped (the
// walk still descends into them). Subdirectories are visited in name order.
const char kSearchPathSnippet[] =
    "import sys, os\n"
    "for _dir, _subdirs, _files in os.walk(_root):\n"
    "    _subdirs.sort()\n"
    "    if '.svn' in _dir:\n"
    "        continue\n"
    "    sys.path.insert(0, os.path.abspath(_dir))\n";

// The cycle collector's hold (holdOlderCollections): its thresholds from before the hold, the
// calls the hold has lasted, and the calls left to rest after one that ran out.
struct CollectorHold {
    bool mHeld = false;
    std::array<long, 3> mThresholds{};
    Engine::Int32 mCalls = 0;
    Engine::Int32 mRest = 0;
};
CollectorHold gCollectorHold;

const char kEntryModule[] = "init";
const char kSingletonAttribute[] = "Instance";

Engine::ConsoleLogger& engineLogger() {
    static Engine::ConsoleLogger logger("PythonEngine");
    return logger;
}

// Main thread only (under mPythonMutex)
bool gStarted = false;  // the interpreter was started once in this process
bool gRunning = false;
PyThreadState* gMainThreadState = nullptr;

// Under the script lock
std::unique_ptr<std::array<object, PythonEngine::SS_Count>> gSingletons;

// The GIL state taken by PythonEngine::lock, kept until the matching unlock. Guarded by the
// world's script mutex, which only one thread holds at a time.
bool gLockHasGIL = false;
PyGILState_STATE gLockState = PyGILState_UNLOCKED;

bool configure(PyConfig& config, const char* programName, Engine::ConsoleLogger& logger) {
    PyConfig_InitPythonConfig(&config);
    // The world server owns the signals, the environment does not choose the interpreter
    // (no PYTHONPATH, PYTHONHOME or warning options from it), no program arguments reach
    // the scripts and the script folders are never written to.
    config.install_signal_handlers = 0;
    config.use_environment = 0;
    config.parse_argv = 0;
    config.write_bytecode = 0;
    PyStatus status = PyConfig_SetBytesString(&config, &config.program_name, programName);
    if (!PyStatus_Exception(status)) {
        status = PyConfig_SetBytesArgv(&config, 0, nullptr);
    }
    if (PyStatus_Exception(status)) {
        logger.error("Configuring python failed: %s", status.err_msg ? status.err_msg : "");
        return false;
    }
    return true;
}

void finalizeAfterFailure() {
    gSingletons.reset();
    if (Py_IsInitialized()) {
        Py_FinalizeEx();
    }
}

}  // namespace

const char* const PythonEngine::kScriptRoot = "pyscripts";

void initModules() {
    for (const BuiltinModule& module : kBuiltinModules) {
        if (PyImport_AppendInittab(module.mName, module.mInit) != 0) {
            engineLogger().error("Registering built-in module %s failed.", module.mName);
        }
    }
}

bool PythonEngine::startInterpreter(int argc, char** argv, Engine::ConsoleLogger& logger,
                                    const char* scriptRoot) {
    logger.log("Initializing python engine...");
    if (gStarted) {
        logger.error("The python engine can be started once per process only.");
        return false;
    }
    gStarted = true;

    PyPreConfig preConfig;
    PyPreConfig_InitPythonConfig(&preConfig);
    preConfig.utf8_mode = 1;
    preConfig.use_environment = 0;
    PyStatus status = Py_PreInitialize(&preConfig);
    if (PyStatus_Exception(status)) {
        logger.error("Preinitializing python failed: %s", status.err_msg ? status.err_msg : "");
        return false;
    }

    initModules();

    const char* programName = (argc > 0 && argv != nullptr && argv[0] != nullptr) ? argv[0] : "";
    PyConfig config;
    if (!configure(config, programName, logger)) {
        PyConfig_Clear(&config);
        return false;
    }
    status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) {
        logger.error("Initializing python failed: %s", status.err_msg ? status.err_msg : "");
        return false;
    }

    // Line editing for the debug console when it is there; the server runs without it.
    PyObject* readline = PyImport_ImportModule("readline");
    if (readline == nullptr) {
        PyErr_Clear();
    }
    Py_XDECREF(readline);

    try {
        object mainModule = boost::python::import("__main__");
        boost::python::dict scope;
        scope["__builtins__"] = mainModule.attr("__builtins__");
        scope["_root"] = toPyText(scriptRoot != nullptr ? scriptRoot : kScriptRoot);
        boost::python::exec(kSearchPathSnippet, scope, scope);
    } catch (const boost::python::error_already_set&) {
        // The scripts may still import from the defaults; "init" decides below.
        Engine::reportScriptError(__FILE__, __LINE__);
    }

    try {
        boost::python::import(kEntryModule);
    } catch (const boost::python::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        logger.error("Importing the script entry module \"%s\" failed.", kEntryModule);
        finalizeAfterFailure();
        return false;
    }

    gRunning = true;
    // Hand the GIL back; every later entry takes it through Lock or GIL.
    gMainThreadState = PyEval_SaveThread();
    return true;
}

void PythonEngine::stopInterpreter(Engine::ConsoleLogger& logger) {
    if (!gRunning) {
        return;
    }
    PyEval_RestoreThread(gMainThreadState);
    gMainThreadState = nullptr;
    gSingletons.reset();
    Engine::releaseScriptNames();
    gCollectorHold = CollectorHold();
    Py_FinalizeEx();
    gRunning = false;
    logger.log("Shutdown python engine.");
}

bool PythonEngine::isRunning() { return gRunning; }

void PythonEngine::freezeStartupObjects() {
    if (!gRunning) return;
    GIL gil;
    try {
        boost::python::import("gc").attr("freeze")();
    } catch (const boost::python::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
    }
}

void PythonEngine::holdOlderCollections(bool hold) {
    CollectorHold& state = gCollectorHold;
    if (!gRunning) return;
    if (state.mRest > 0) {
        // After a hold that ran out the collector keeps its own pace for as long.
        --state.mRest;
        return;
    }
    if (hold == state.mHeld) {
        if (!hold || ++state.mCalls <= kMaxHeldCalls) return;
        hold = false;
        state.mRest = kMaxHeldCalls;
    }
    GIL gil;
    try {
        object gc = boost::python::import("gc");
        if (!hold) {
            gc.attr("set_threshold")(state.mThresholds[0], state.mThresholds[1],
                                     state.mThresholds[2]);
            state.mHeld = false;
            return;
        }
        const object thresholds = gc.attr("get_threshold")();
        for (size_t i = 0; i < state.mThresholds.size(); ++i)
            state.mThresholds[i] = boost::python::extract<long>(thresholds[i]);
        // The older generations' thresholds count collections of the one below: out of reach
        // for as long as a hold can last.
        const long outOfReach = static_cast<long>(kMaxHeldCalls) * 1000;
        gc.attr("set_threshold")(state.mThresholds[0], outOfReach, outOfReach);
        state.mHeld = true;
        state.mCalls = 0;
    } catch (const boost::python::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
    }
}

bool PythonEngine::initPyObjs() {
    auto handles = std::make_unique<std::array<object, SS_Count>>();
    for (int i = 0; i < SS_Count; ++i) {
        try {
            object module = boost::python::import(kSingletonModules[i]);
            boost::python::dict attributes(module.attr("__dict__"));
            if (!attributes.has_key(kSingletonAttribute)) {
                engineLogger().error("Script module %s has no %s.", kSingletonModules[i],
                                     kSingletonAttribute);
                return false;
            }
            (*handles)[i] = attributes[kSingletonAttribute];
        } catch (const boost::python::error_already_set&) {
            Engine::reportScriptError(__FILE__, __LINE__);
            engineLogger().error("Loading script singleton %s failed.", kSingletonModules[i]);
            return false;
        }
    }
    gSingletons = std::move(handles);
    return true;
}

void PythonEngine::clearPyObjs() { gSingletons.reset(); }

boost::python::object PythonEngine::getSingleton(ScriptSingleton which) {
    if (!gSingletons || which < 0 || which >= SS_Count) {
        return object();
    }
    return (*gSingletons)[which];
}

boost::python::object PythonEngine::invoke(int message, const boost::python::object& param1,
                                           const boost::python::object& param2) {
    try {
        return callSingleton(SS_Engine, "invoke",
                             std::array<object, 3>{object(message), param1, param2});
    } catch (const boost::python::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        return object();
    }
}

object PythonEngine::callMethod(const char* method, const object* values, size_t count) {
    constexpr size_t kMostValues = 16;
    if (count == 0 || count > kMostValues) {
        PyErr_SetString(PyExc_TypeError, "a script call takes 1 to 16 values");
        boost::python::throw_error_already_set();
    }
    PyObject* vector[kMostValues];
    for (size_t i = 0; i < count; ++i) vector[i] = values[i].ptr();
    return Engine::callScriptMethod(method, vector, count);
}

object PythonEngine::callSingleton(ScriptSingleton which, const char* method,
                                   const boost::python::tuple& args) {
    std::vector<object> values{getSingleton(which)};
    const Py_ssize_t count = PyTuple_GET_SIZE(args.ptr());
    for (Py_ssize_t i = 0; i < count; ++i) values.push_back(args[i]);
    return callMethod(method, values.data(), values.size());
}

PythonEngine::Lock::Lock(Engine::Mutex& pythonMutex)
    : mMutex(pythonMutex), mHasGIL(false), mState(PyGILState_UNLOCKED) {
    mMutex.lock();
    if (gRunning) {
        mState = PyGILState_Ensure();
        mHasGIL = true;
    }
}

PythonEngine::Lock::~Lock() {
    if (mHasGIL) {
        PyGILState_Release(mState);
    }
    mMutex.unlock();
}

PythonEngine::GIL::GIL() : mHeld(false), mState(PyGILState_UNLOCKED) {
    if (gRunning) {
        mState = PyGILState_Ensure();
        mHeld = true;
    }
}

PythonEngine::GIL::~GIL() {
    if (mHeld) {
        PyGILState_Release(mState);
    }
}

void PythonEngine::lock(Engine::Mutex& pythonMutex) {
    pythonMutex.lock();
    gLockHasGIL = gRunning;
    if (gLockHasGIL) {
        gLockState = PyGILState_Ensure();
    }
}

void PythonEngine::unlock(Engine::Mutex& pythonMutex) {
    if (gLockHasGIL) {
        PyGILState_Release(gLockState);
        gLockHasGIL = false;
    }
    pythonMutex.unlock();
}

// Character buffs: the answers are not read; the scripts fill the player's maps.

void PythonEngine::callGuildScienceBuff(Player* player) {
    if (player == nullptr || !isRunning()) return;
    (void)call<object>(SS_GuildScience, "getGuildSciNormalBuff", object(), player->getPyObject());
}

void PythonEngine::callTitleBuff(Player* player) {
    if (player == nullptr || !isRunning()) return;
    (void)call<object>(SS_TitleSys, "callTitleBuff", object(), player->getPyObject());
}
