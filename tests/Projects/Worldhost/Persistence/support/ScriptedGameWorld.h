#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/ScopedLock.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/support/PetTemplates.h"
#include "support/PrivateGameDatabase.h"

// What tests of saved script state stand on: a private game database, the interpreter with
// the sample scripts (held by the test thread from SetUp to TearDown), and pools of players,
// roles, items and pets of the given size. The gateway is started by the test itself, with
// the workers it wants. The interpreter starts once per process, so each such test is the
// only one of its binary run in its process (ctest runs every test apart).
class ScriptedGameWorld : public ::testing::Test {
protected:
    explicit ScriptedGameWorld(Engine::Int32 poolSize) : mPoolSize(poolSize) {}

    void SetUp() override {
        if (!mDatabase.create()) {
            if (mDatabase.skipped()) GTEST_SKIP() << mDatabase.error();
            FAIL() << mDatabase.error();
        }
        const char* source = std::getenv("GS_SOURCE_DIR");
        const std::string root =
            std::string(source != nullptr ? source : ".") + "/sample/Worldhost/scripts";
        char program[] = "Worldhost";
        char* argv[] = {program, nullptr};
        {
            Engine::ScopedLock lock(mPythonMutex);
            ASSERT_TRUE(PythonEngine::startInterpreter(1, argv, mLogger, root.c_str()));
        }
        mLock = std::make_unique<PythonEngine::Lock>(mPythonMutex);
        ASSERT_TRUE(PythonEngine::initPyObjs());
        ASSERT_TRUE(mPlayers.initPlayers(mPoolSize));
        ASSERT_TRUE(mRoles.initRoles(mPoolSize));
        ASSERT_TRUE(mItems.initItems(mPoolSize));
        ASSERT_TRUE(mPets.initPets(mPoolSize));
        for (Engine::Int32 id : {1001, 2001, 3001, 3002, 4001}) addPetTemplate(mPetTemplates, id);
    }

    void TearDown() override {
        mDB.shutdown();
        if (!mLock) return;
        mPlayers.clearPlayers();
        mRoles.clearRoles();
        mItems.clearItems();
        mPets.clearPets();
        PythonEngine::clearPyObjs();
        mLock.reset();
        Engine::ScopedLock lock(mPythonMutex);
        PythonEngine::stopInterpreter(mLogger);
    }

    // Starts the game database gateway on the private database.
    bool startGateway(Engine::Int32 serverID, Engine::Int32 workers) {
        const auto& server = mDatabase.server();
        return mDB.startup(serverID, workers, server.host.c_str(), server.user.c_str(),
                           server.password.c_str(), mDatabase.name().c_str(), server.port);
    }

    const Engine::Int32 mPoolSize;
    Engine::ConsoleLogger mLogger{"Worldhost"};
    Engine::Mutex mPythonMutex;
    std::unique_ptr<PythonEngine::Lock> mLock;
    PrivateGameDatabase mDatabase;
    PlayerSet mPlayers;
    RoleSet mRoles;
    ItemSet mItems;
    PetTemplateSet mPetTemplates;
    PetSet mPets;
    GameDB mDB;
};
