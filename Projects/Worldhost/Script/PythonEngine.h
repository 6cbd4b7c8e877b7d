#pragma once

#include <boost/python.hpp>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "PyProxy.h"

class Player;

// Registers the ten built-in script modules with the interpreter, in this order: MMain,
// MPlayer, MItem, MRole, MPet, MMap, MDungeon, MShop, MGuild, MGuildMember. Must run before
// the interpreter starts (PythonEngine::startInterpreter calls it).
void initModules();

// The server's one door to the game scripts: starts and stops the embedded interpreter, keeps
// the handles of the script singletons and carries the server's calls and events to them.
// Static members only.
//
// Locking rule (also written at the world's mPythonMutex): script code runs only while the
// running thread holds both the world's script mutex (mPythonMutex) and the interpreter's own
// lock (the GIL), taken in that order and given back in the opposite order. PythonEngine::Lock
// does both; a thread that already holds the mutex (start-up, shutdown) takes the GIL alone
// with PythonEngine::GIL. Between entries the GIL is free, so any thread may enter.
// Threads: every member but startInterpreter, stopInterpreter and isRunning needs the lock;
// those three run on the main thread with mPythonMutex held and the GIL free.
class PythonEngine {
public:
    // The script singletons, in the order initPyObjs imports their modules.
    enum ScriptSingleton {
        SS_Engine = 0,
        SS_MainTask,
        SS_Multiboss,
        SS_ProtectOrvela,
        SS_Eighteen,
        SS_CommReward,
        SS_Dungeoncard,
        SS_Achievement,
        SS_Mall,
        SS_Moneydungeon,
        SS_Worship,
        SS_Infocenter,
        SS_Arenascore,
        SS_Doublespar,
        SS_Friendgive,
        SS_TitleSys,
        SS_MultReward,
        SS_GuildScience,
        SS_Invitation,
        SS_Count
    };

    // The directory below the working directory that holds the game scripts.
    static const char* const kScriptRoot;

    PythonEngine() = delete;

    // Starts the interpreter (program name argv[0], no script arguments), registers the
    // built-in modules, puts every directory below scriptRoot (except those whose path
    // contains ".svn") in front of the module search path and imports the entry module
    // "init". False, with the reason logged and the interpreter finalised again, when any
    // of that fails; the interpreter can be started once per process only. Returns with the
    // GIL free.
    [[nodiscard]] static bool startInterpreter(int argc, char** argv, Engine::ConsoleLogger& logger,
                                               const char* scriptRoot = kScriptRoot);

    // Finalises a running interpreter (after clearPyObjs and after every twin was released)
    // and logs "Shutdown python engine."; does nothing when it is not running. Call it with
    // the GIL free.
    static void stopInterpreter(Engine::ConsoleLogger& logger);

    // True from the import of "init" until stopInterpreter.
    static bool isRunning();

    // Imports the nineteen singleton modules and keeps each module's "Instance". False, with
    // the module named in the log, when one cannot be imported or has no "Instance"; the
    // handles are then all None.
    [[nodiscard]] static bool initPyObjs();

    // Sets every singleton handle to None (before the interpreter is finalised).
    static void clearPyObjs();

    // The handle of a singleton (None before initPyObjs and after clearPyObjs).
    static boost::python::object getSingleton(ScriptSingleton which);

    // Hands an event (a PyMessages id) and two values to engine.invoke and returns its answer;
    // a script error is printed and gives None.
    static boost::python::object invoke(int message, const boost::python::object& param1,
                                        const boost::python::object& param2);

    // Calls method of a singleton with the arguments and reads the answer as R; a script
    // error, or an answer that is not an R, is printed and gives fallback. Texts should be
    // passed through toPyText so that any bytes reach the scripts.
    template <typename R, typename... Args>
    static R call(ScriptSingleton which, const char* method, const R& fallback,
                  const Args&... args) {
        try {
            boost::python::object answer = getSingleton(which).attr(method)(args...);
            boost::python::extract<R> value(answer);
            if (!value.check()) {
                PyErr_SetString(PyExc_TypeError, "unexpected answer type from script");
                boost::python::throw_error_already_set();
            }
            return value();
        } catch (const boost::python::error_already_set&) {
            Engine::reportScriptError(__FILE__, __LINE__);
            return fallback;
        }
    }

    // Character buffs: the scripts fill the player's guild-science map
    // (guildscience.getGuildSciNormalBuff) and title maps (titlesys.callTitleBuff) through
    // the player's twin. A script error is printed and ignored; nothing happens while no
    // interpreter runs or for a null player.
    static void callGuildScienceBuff(Player* player);
    static void callTitleBuff(Player* player);

    // Takes the world's script mutex and then the GIL (when the interpreter runs); gives them
    // back in the opposite order.
    class Lock {
    public:
        explicit Lock(Engine::Mutex& pythonMutex);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        Engine::Mutex& mMutex;
        bool mHasGIL;
        PyGILState_STATE mState;
    };

    // Takes the GIL alone, for a thread that already holds the world's script mutex; does
    // nothing when the interpreter is not running.
    class GIL {
    public:
        GIL();
        ~GIL();
        GIL(const GIL&) = delete;
        GIL& operator=(const GIL&) = delete;

    private:
        bool mHeld;
        PyGILState_STATE mState;
    };

    // lockPythonEngine / unlockPythonEngine for code that cannot use a scope (GM handlers):
    // the same as a Lock's construction and destruction. Pairs must not nest.
    static void lock(Engine::Mutex& pythonMutex);
    static void unlock(Engine::Mutex& pythonMutex);
};
