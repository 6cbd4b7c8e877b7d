/*
 * Starts and stops the embedded Python interpreter on small script trees written to a scratch
 * folder, or on the sample scripts. A start sets up the search path and imports the entry module
 * init; initPyObjs then loads the script singletons, so an error shows up in one step or the other
 * depending on the file that holds it. Failures are read from two captured streams, Python's
 * traceback on stderr and the server's log on stdout. Further tests cover how the garbage
 * collector is frozen and held back, and the default script folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/python.hpp>
#include <string>
#include <vector>

#include "Engine/ScopedLock.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

std::vector<std::string> searchPath() {
    std::vector<std::string> path;
    bp::list entries(bp::import("sys").attr("path"));
    for (bp::ssize_t i = 0; i < bp::len(entries); ++i) {
        path.push_back(bp::extract<std::string>(entries[i]));
    }
    return path;
}

// Position of an entry in the search path, -1 when absent.
int positionOf(const std::vector<std::string>& path, const std::string& entry) {
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == entry) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

class StartupTest : public ScriptFixture {};

TEST_F(StartupTest, BrokenEntryModuleFailsCleanlyAndOnlyOnce) {
    ScratchDir root;
    // The syntax error stops init when it is compiled, so its `import engine` line does not run
    // and engine.py plays no part in the failure.
    root.write("init.py", "import engine\ndef broken(:\n    pass\n");
    root.write("engine.py", "Instance = None\n");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(startScripts(root.path()));
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(PythonEngine::isRunning());
    EXPECT_NE(err.find("SyntaxError"), std::string::npos) << err;
    EXPECT_NE(out.find("PythonEngine.cpp_"), std::string::npos) << out;
    EXPECT_NE(out.find("Importing the script entry module \"init\" failed."), std::string::npos);
    EXPECT_FALSE(Py_IsInitialized()) << "a failed start leaves no interpreter behind";

    // Stopping after a failed start does nothing; a second start in the process is refused.
    testing::internal::CaptureStdout();
    {
        Engine::ScopedLock lock(mPythonMutex);
        PythonEngine::stopInterpreter(mLogger);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Shutdown python engine."),
              std::string::npos);
    EXPECT_FALSE(startScripts(sampleScriptRoot()));
}

TEST_F(StartupTest, EntryModuleExitingFailsTheStartInsteadOfEndingTheProcess) {
    ScratchDir root;
    // PyErr_Print on a SystemExit ends the process with the given status, here 4, so the start has
    // to deal with this exception itself; otherwise the whole test program would stop here.
    root.write("init.py", "import sys\nsys.exit(4)\n");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool started = startScripts(root.path());
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(started);
    EXPECT_NE(err.find("SystemExit"), std::string::npos) << err;
    EXPECT_NE(out.find("Importing the script entry module \"init\" failed."), std::string::npos)
        << out;
    EXPECT_FALSE(Py_IsInitialized());
}

TEST_F(StartupTest, MissingSingletonFailsWithItsName) {
    ScratchDir root;
    root.write("init.py", "pass\n");
    root.write("engine.py", "class Engine(object):\n    pass\nInstance = Engine()\n");
    // engine loads and has its Instance, then maintask fails. The check for None below shows that
    // the engine handle already taken is dropped again.
    root.write("maintask.py", "# no Instance here\n");
    ASSERT_TRUE(startScripts(root.path()));

    testing::internal::CaptureStdout();
    EXPECT_FALSE(PythonEngine::initPyObjs());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Script module maintask has no Instance."), std::string::npos) << out;
    EXPECT_TRUE(PythonEngine::getSingleton(PythonEngine::SS_Engine).is_none())
        << "a failed load keeps no handle";
    EXPECT_TRUE(PythonEngine::invoke(3, bp::object(0), bp::object(0)).is_none());
}

TEST_F(StartupTest, SingletonRaisingOnImportFails) {
    ScratchDir root;
    root.write("init.py", "pass\n");
    root.write("engine.py", "raise ValueError('broken singleton')\n");
    // init does not import engine, so the start succeeds and the exception appears only in
    // initPyObjs.
    ASSERT_TRUE(startScripts(root.path()));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PythonEngine::initPyObjs());
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("broken singleton"), std::string::npos) << err;
    EXPECT_NE(out.find("Loading script singleton engine failed."), std::string::npos) << out;
}

TEST_F(StartupTest, SearchPathPutsDeeperFoldersFirstAndSkipsSvn) {
    ScratchDir root;
    // deep lies in a/b, so this import works only if the folders are on the search path before the
    // entry module runs.
    root.write("init.py", "import deep\n");
    root.write("a/b/deep.py", "VALUE = 'deep'\n");
    root.write("a/shadow.py", "VALUE = 'a'\n");
    root.write("a/b/shadow.py", "VALUE = 'a/b'\n");
    root.makeDir(".svn/inner");
    root.makeDir("c/.svn");
    // A folder whose name merely contains .svn is skipped too.
    root.makeDir("c/d.svnfolder");
    ASSERT_TRUE(startScripts(root.path()));

    std::vector<std::string> path = searchPath();
    const std::string base = root.path();
    int top = positionOf(path, base);
    int a = positionOf(path, base + "/a");
    int ab = positionOf(path, base + "/a/b");
    int c = positionOf(path, base + "/c");
    // An absent folder gives -1, which could pass the EXPECT_LT checks below without proving any
    // order.
    ASSERT_NE(top, -1);
    ASSERT_NE(a, -1);
    ASSERT_NE(ab, -1);
    ASSERT_NE(c, -1);
    EXPECT_LT(ab, a) << "visited later, so earlier in the path";
    EXPECT_LT(a, top);
    // Every script folder stands before the interpreter's own defaults.
    int firstDefault = -1;
    // Finds the first entry that does not start with the script root. If there were none,
    // firstDefault would stay -1 and the check after the loop would fail.
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i].compare(0, base.size(), base) != 0) {
            firstDefault = static_cast<int>(i);
            break;
        }
    }
    EXPECT_GT(firstDefault, top);

    for (const char* excluded : {"/.svn", "/.svn/inner", "/c/.svn", "/c/d.svnfolder"}) {
        SCOPED_TRACE(excluded);
        EXPECT_EQ(positionOf(path, base + excluded), -1);
    }
    // The deeper folder wins for a module present in both.
    EXPECT_EQ(std::string(bp::extract<std::string>(bp::import("shadow").attr("VALUE"))), "a/b");

    // Scripts see no program arguments.
    bp::list argv(bp::import("sys").attr("argv"));
    ASSERT_EQ(bp::len(argv), 1);
    EXPECT_EQ(std::string(bp::extract<std::string>(argv[0])), "");
}

TEST_F(StartupTest, SampleStartsRegistersModulesAndStops) {
    startSample();
    ASSERT_TRUE(PythonEngine::isRunning());
    {
        for (int i = 0; i < PythonEngine::SS_Count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(PythonEngine::getSingleton(static_cast<PythonEngine::ScriptSingleton>(i))
                             .is_none());
        }
        // The built-in modules are there before any script imports them.
        bp::list builtins(bp::import("sys").attr("builtin_module_names"));
        for (const char* name : {"MMain", "MPlayer", "MItem", "MRole", "MPet", "MMap", "MDungeon",
                                 "MShop", "MGuild", "MGuildMember"}) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(builtins.contains(name));
        }
    }

    testing::internal::CaptureStdout();
    stopScripts();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Shutdown python engine."), std::string::npos) << out;
    EXPECT_FALSE(PythonEngine::isRunning());
    EXPECT_FALSE(Py_IsInitialized());
}

// What start-up made is frozen out of the cycle collector's reach and stays usable; what play
// makes afterwards is collected as before.
TEST_F(StartupTest, FrozenStartupObjectsStayAndLaterCyclesAreCollected) {
    startSample();
    run("import gc\n"
        "class Node(object):\n    pass\n"
        "before = Node()\n");
    // Freezing moves the tracked objects into a generation the collector does not visit.
    // gc.get_objects() leaves that generation out, which is how the check on `before` sees that it
    // moved.
    PythonEngine::freezeStartupObjects();
    EXPECT_GT(bp::extract<int>(eval("gc.get_freeze_count()"))(), 1000);
    EXPECT_FALSE(bp::extract<bool>(eval("gc.is_tracked(before) and before in gc.get_objects()"))());
    EXPECT_TRUE(bp::extract<bool>(eval("isinstance(before, Node)"))());
    // The first collect clears older garbage, so that `found` counts what came after it. a and b
    // refer to each other, so reference counting alone cannot free them, and at least those two
    // must be found.
    run("gc.collect()\n"
        "a = Node()\nb = Node()\na.other = b\nb.other = a\n"
        "del a, b\n"
        "found = gc.collect()\n");
    EXPECT_GE(bp::extract<int>(eval("found"))(), 2);
    // Gives the frozen objects back to the collector before the fixture stops the interpreter.
    run("gc.unfreeze()");
}

// A hold leaves the youngest generation to the collector and keeps the older ones out of reach;
// a release gives the thresholds back, and a hold that runs too long gives way to a rest.
TEST_F(StartupTest, HeldCollectionsReachOnlyTheYoungestGenerationAndTheHoldIsBounded) {
    startSample();
    run("import gc\n"
        "gc.set_threshold(100, 7, 9)\n"
        "class Node(object):\n    pass\n"
        "kept = []\n");
    auto thresholds = [this] {
        return std::string(bp::extract<std::string>(eval("str(gc.get_threshold())")));
    };
    auto olderCollections = [this] {
        return bp::extract<int>(
            eval("gc.get_stats()[1]['collections'] + gc.get_stats()[2]['collections']"))();
    };
    PythonEngine::holdOlderCollections(false);
    EXPECT_EQ("(100, 7, 9)", thresholds());

    PythonEngine::holdOlderCollections(true);
    const int before = olderCollections();
    // Far more young collections than the older thresholds allow, none of an older one.
    run("for i in range(20000):\n    kept.append(Node())\n");
    EXPECT_GT(bp::extract<int>(eval("gc.get_count()[1]"))(), 7);
    EXPECT_EQ(before, olderCollections());

    PythonEngine::holdOlderCollections(false);
    EXPECT_EQ("(100, 7, 9)", thresholds());
    // The count of young collections is still above 7 after the hold, so 1000 more nodes, about
    // ten young collections, are plenty to start an older one.
    run("for i in range(1000):\n    kept.append(Node())\n");
    EXPECT_GT(olderCollections(), before);

    // Held kMaxHeldCalls calls in a row, then released for as many whatever is asked.
    for (int i = 0; i <= PythonEngine::kMaxHeldCalls; ++i) {
        PythonEngine::holdOlderCollections(true);
        ASSERT_NE("(100, 7, 9)", thresholds()) << i;
    }
    // The loop made kMaxHeldCalls + 1 calls, all held. This call starts the rest, the next
    // kMaxHeldCalls keep to it, and the one after them holds again. With a limit of 3 that is four
    // held, four released, then held.
    PythonEngine::holdOlderCollections(true);
    EXPECT_EQ("(100, 7, 9)", thresholds());
    for (int i = 0; i < PythonEngine::kMaxHeldCalls; ++i) PythonEngine::holdOlderCollections(true);
    EXPECT_EQ("(100, 7, 9)", thresholds());
    PythonEngine::holdOlderCollections(true);
    EXPECT_NE("(100, 7, 9)", thresholds());
    PythonEngine::holdOlderCollections(false);
    EXPECT_EQ("(100, 7, 9)", thresholds());
}

TEST_F(StartupTest, DefaultFolderIsPyscriptsBelowTheWorkingDirectory) {
    // The sample's run folder layout: pyscripts next to the configuration.
    std::string runFolder = sampleScriptRoot() + "/..";
    ASSERT_EQ(chdir(runFolder.c_str()), 0);
    ASSERT_TRUE(startScripts(""));
    ASSERT_TRUE(PythonEngine::initPyObjs());
    std::vector<std::string> path = searchPath();
    // getcwd gives the path with the ".." resolved, the form in which the entries must stand in
    // sys.path.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_NE(positionOf(path, std::string(cwd) + "/pyscripts"), -1);
    EXPECT_NE(positionOf(path, std::string(cwd) + "/pyscripts/objects"), -1);
}
