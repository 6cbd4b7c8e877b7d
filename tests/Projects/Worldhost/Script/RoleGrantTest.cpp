/*
 * Checks that a script call can give a player a role, that repeating the grant changes nothing,
 * and how the call treats a null or wrongly typed player. SetUp starts the scripts before the
 * server object and the pools, then binds Alice's Python object under the name the script lines
 * use. The test grants from Python and reads the outcome back through the C++ player.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <memory>
#include <string>

#include "Projects/Worldhost/Worldhost.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

namespace {

// The world server in-process on the sample scripts, with its own pools.
class RoleGrantTest : public ScriptFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(startScripts(sampleScriptRoot()));
        ASSERT_TRUE(PythonEngine::initPyObjs());
        mApp = std::make_unique<Worldhost>();
        ASSERT_TRUE(PlayerSet::getInstance()->initPlayers(kPoolSize));
        ASSERT_TRUE(RoleSet::getInstance()->initRoles(kPoolSize));
        ASSERT_TRUE(ItemSet::getInstance()->initItems(kPoolSize));
        PlayerSet* players = PlayerSet::getInstance();
        mAlice =
            players->getPlayer(players->addBlankPlayer(1, "uuid-Alice", "account-Alice", "Alice"));
        ASSERT_NE(nullptr, mAlice);
        // The level matters: the ids looked up below are the job times 1000 plus 12, so 2012 and
        // 3012.
        mAlice->setLevel(12);
        bind("alice", mAlice->getPyObject());
        run("import MMain");
    }
    void TearDown() override {
        mApp.reset();
        ScriptFixture::TearDown();
    }

    std::unique_ptr<Worldhost> mApp;
    Player* mAlice = nullptr;
};

TEST_F(RoleGrantTest, ScriptsGiveARoleOfAMissingJob) {
    run("MMain.invokeRole(alice, 2)");
    const Engine::Int32 index = mAlice->getRoleByID(2012);
    ASSERT_GE(index, 0);
    // A second grant of the same template finds the id taken and adds nothing.
    run("MMain.invokeRole(alice, 2)");
    std::vector<Engine::Int32> roles;
    mAlice->getRoleList(roles);
    EXPECT_EQ(std::vector<Engine::Int32>{index}, roles);

    run("MMain.invokeRole(None, 3)");
    EXPECT_FALSE(mAlice->hasRoleByID(3012));
    EXPECT_EQ(PyErr_Occurred(), nullptr);
    // Boost.Python converts None to a null pointer, while 5 has no conversion to a player and
    // raises ArgumentError, a subclass of TypeError.
    run("try:\n"
        "    MMain.invokeRole(5, 3)\n"
        "    refused = False\n"
        "except TypeError:\n"
        "    refused = True\n");
    EXPECT_TRUE(bp::extract<bool>(eval("refused"))());
}

}  // namespace
