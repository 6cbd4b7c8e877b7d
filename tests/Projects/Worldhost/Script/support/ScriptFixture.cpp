/*
 * Runs an embedded Python interpreter for a test and gives it a namespace to execute code in.
 * startScripts starts the interpreter and then holds the script lock in mLock for the test body;
 * startSample adds the singletons, the item catalogue and the pools. run, eval and bind share the
 * one dictionary in mNamespace, so a name set by one is seen by the others. stopScripts undoes all
 * this in a fixed order.
 */
#include "support/ScriptFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Engine/ScopedLock.h"

namespace fs = std::filesystem;

// The sample settings tables of the source tree.
static std::string sampleSettingsRoot() {
    // Without GS_SOURCE_DIR the path is relative to the working directory.
    const char* source = std::getenv("GS_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/sample/Worldhost/settings/";
}

std::string sampleScriptRoot() {
    const char* source = std::getenv("GS_SOURCE_DIR");
    std::string root = source != nullptr ? source : ".";
    return root + "/sample/Worldhost/scripts";
}

bool ScriptFixture::startScripts(const std::string& root) {
    char program[] = "Worldhost";
    char secret[] = "--not-for-scripts";
    char* argv[] = {program, secret, nullptr};
    bool started = false;
    {
        // This hold on the mutex ends with the block. mLock takes the mutex again for the test
        // body, but only after a successful start.
        Engine::ScopedLock lock(mPythonMutex);
        started = root.empty() ? PythonEngine::startInterpreter(2, argv, mLogger)
                               : PythonEngine::startInterpreter(2, argv, mLogger, root.c_str());
    }
    if (started) {
        mLock = std::make_unique<PythonEngine::Lock>(mPythonMutex);
        // Executed code finds import, len and the like through __builtins__, so the new dictionary
        // is given that entry explicitly.
        mNamespace = std::make_unique<boost::python::dict>();
        (*mNamespace)["__builtins__"] = boost::python::import("builtins");
    }
    return started;
}

void ScriptFixture::startSample() {
    ASSERT_TRUE(startScripts(sampleScriptRoot()));
    ASSERT_TRUE(PythonEngine::initPyObjs());
    mCatalogue = std::make_unique<ItemTemplateSet>();
    mPlayers = std::make_unique<PlayerSet>();
    mRoles = std::make_unique<RoleSet>();
    mItems = std::make_unique<ItemSet>();
    mPetTemplates = std::make_unique<PetTemplateSet>();
    ASSERT_TRUE(mPetTemplates->loadTemplates(sampleSettingsRoot().c_str()));
    mPets = std::make_unique<PetSet>();
    ASSERT_TRUE(mPlayers->initPlayers(kPoolSize));
    ASSERT_TRUE(mRoles->initRoles(kPoolSize));
    ASSERT_TRUE(mItems->initItems(kPoolSize));
    ASSERT_TRUE(mPets->initPets(kPoolSize));
}

void ScriptFixture::addItemKind(Engine::Int32 type, Engine::Int32 id, Engine::UInt16 maxNum) {
    auto kind = std::make_unique<ItemTemplate>();
    kind->setMaxNum(maxNum);
    mCatalogue->addTemplate(static_cast<Item::ItemType>(type), id, std::move(kind));
}

void ScriptFixture::stopScripts() {
    // No lock means that the start failed or the scripts were already stopped, so a test may call
    // this itself before TearDown does.
    if (!mLock) {
        return;
    }
    // The shutdown order of the world server: pools (releasing the twins), singleton
    // handles, then the interpreter.
    mNamespace.reset();
    // The namespace went first because its names can hold loose twins: dropping one frees its pool
    // object, and that needs the pool to be still there.
    mPlayers.reset();
    mRoles.reset();
    mItems.reset();
    mPets.reset();
    mPetTemplates.reset();
    mCatalogue.reset();
    PythonEngine::clearPyObjs();
    mLock.reset();
    // The lock object is gone by now, so the mutex is taken directly for the stop, as it was for
    // the start.
    Engine::ScopedLock lock(mPythonMutex);
    PythonEngine::stopInterpreter(mLogger);
}

void ScriptFixture::TearDown() { stopScripts(); }

void ScriptFixture::run(const std::string& code) {
    try {
        boost::python::exec(code.c_str(), *mNamespace, *mNamespace);
    } catch (const boost::python::error_already_set&) {
        // Prints the traceback and clears the pending Python error, so that the next script call
        // does not trip over it.
        PyErr_Print();
        ADD_FAILURE() << "script failed: " << code;
    }
}

boost::python::object ScriptFixture::eval(const std::string& expression) {
    try {
        return boost::python::eval(expression.c_str(), *mNamespace, *mNamespace);
    } catch (const boost::python::error_already_set&) {
        PyErr_Print();
        ADD_FAILURE() << "expression failed: " << expression;
        // A default object is None: the test goes on with that value after the failure has been
        // recorded.
        return boost::python::object();
    }
}

void ScriptFixture::bind(const char* name, const boost::python::object& value) {
    (*mNamespace)[name] = value;
}

boost::python::list ScriptFixture::recordedEvents() {
    // Building a list makes a copy, so a result already fetched does not grow when the engine
    // records more events.
    return boost::python::list(PythonEngine::getSingleton(PythonEngine::SS_Engine).attr("events"));
}

// Full stacks for allocations, so that the interpreter's and Boost.Python's own leftovers at
// exit are recognised by the suppressions in tests/lsan.supp even when they were allocated
// through libstdc++ (which the fast unwinder cannot walk).
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
