#pragma once

#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Pets/PetTemplateSet.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "support/ScratchDir.h"

// The sample script package of the source tree.
std::string sampleScriptRoot();

// Runs the interpreter for one test (each test is a process of its own): starts it the way
// the world server does, holds the script lock during the test body, and stops it at the
// end with the pools cleared first.
class ScriptFixture : public ::testing::Test {
protected:
    static const Engine::Int32 kPoolSize = 8;

    void TearDown() override;

    // Starts the interpreter on the given scripts (an empty root: the default folder below
    // the working directory); false when the start fails (the lock is then not held).
    bool startScripts(const std::string& root);
    // Starts the sample package, loads its singletons and makes pools of kPoolSize (pets of
    // the sample pet templates).
    void startSample();
    // Adds an item kind to the catalogue that startSample made (items are made of kinds only).
    void addItemKind(Engine::Int32 type, Engine::Int32 id, Engine::UInt16 maxNum = 99);
    // Gives the lock back and stops the interpreter.
    void stopScripts();

    // Runs script statements in the test's own namespace (its names stay between calls).
    void run(const std::string& code);
    // The value of a script expression in the test's namespace.
    boost::python::object eval(const std::string& expression);
    // Binds a name in the test's namespace.
    void bind(const char* name, const boost::python::object& value);
    // The events that the sample engine recorded, as (id, param1, param2) tuples.
    boost::python::list recordedEvents();

    Engine::ConsoleLogger mLogger{"Worldhost"};
    Engine::Mutex mPythonMutex;
    std::unique_ptr<PythonEngine::Lock> mLock;
    std::unique_ptr<ItemTemplateSet> mCatalogue;
    std::unique_ptr<PlayerSet> mPlayers;
    std::unique_ptr<RoleSet> mRoles;
    std::unique_ptr<ItemSet> mItems;
    std::unique_ptr<PetTemplateSet> mPetTemplates;
    std::unique_ptr<PetSet> mPets;
    std::unique_ptr<boost::python::dict> mNamespace;
};
