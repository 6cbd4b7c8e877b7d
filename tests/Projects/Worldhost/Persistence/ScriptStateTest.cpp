#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/ScopedLock.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "support/PrivateGameDatabase.h"
#include "support/ScriptedGameWorld.h"

namespace {

namespace py = boost::python;

// A player's script state through the real interpreter (the sample scripts) into a private
// game database. The interpreter starts once per process, so this is one test.
class ScriptStateTest : public ScriptedGameWorld {
protected:
    ScriptStateTest() : ScriptedGameWorld(2) {}

    void SetUp() override {
        ScriptedGameWorld::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(startGateway(1, 1));
    }

    // The stored level and the SHA-1 and length of the stored script state, once the queued
    // save has run.
    std::string stored() {
        mDB.shutdown();
        const std::vector<std::string> rows = mDatabase.admin().queryColumn(
            ("SELECT CONCAT_WS('|', level, LENGTH(pythonData), SHA1(pythonData)) FROM `" +
             mDatabase.name() + "`.Player")
                .c_str());
        EXPECT_TRUE(startGateway(1, 1));
        return rows.size() == 1 ? rows[0] : "<" + std::to_string(rows.size()) + " rows>";
    }

    // What the twin's state pickles to, as the database should hold it.
    std::string expected(Engine::Int32 level, Player* player) {
        py::object state = player->getPyObject().attr("onSave")();
        py::object bytes = py::import("pickle").attr("dumps")(state, 2);
        const std::string digest =
            py::extract<std::string>(py::import("hashlib").attr("sha1")(bytes).attr("hexdigest")());
        return std::to_string(level) + "|" + std::to_string(py::len(bytes)) + "|" + digest;
    }
};

// A state just under 2 MiB is stored whole; one over it, and one whose onSave fails, are
// refused: the saver answers false and the row keeps the stored state while its other columns
// change.
TEST_F(ScriptStateTest, BoundedStateAndFailedSavesKeepTheStoredOne) {
    Player* player = mPlayers.getPlayer(mPlayers.addBlankPlayer(1, "u-1", "acc", "Hero"));
    ASSERT_NE(nullptr, player);
    py::object attrs = player->getPyObject().attr("attrs");

    attrs["big"] = py::str(std::string(GameDB::kScriptStateCapacity - 64, 'x'));
    player->setLevel(2);
    const std::string nearLimit = expected(2, player);
    EXPECT_TRUE(mDB.savePlayerOnly(-1, player));
    EXPECT_EQ(nearLimit, stored());
    const long length = std::stol(nearLimit.substr(2));
    EXPECT_GT(length, GameDB::kScriptStateCapacity - 128);
    EXPECT_LE(length, GameDB::kScriptStateCapacity);

    struct Case {
        const char* mName;
        const char* mCode;
    } cases[] = {
        {"over the bound", "x * (2 * 1024 * 1024)"},
        {"not picklable", "lambda: 0"},
    };
    Engine::Int32 level = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        py::dict scope;
        scope["x"] = py::str("x");
        attrs["big"] = py::eval(c.mCode, scope, scope);
        player->setLevel(level);
        EXPECT_FALSE(mDB.savePlayerOnly(-1, player));
        EXPECT_EQ(std::to_string(level) + nearLimit.substr(1), stored());
        ++level;
    }
}

}  // namespace

// Full stacks for allocations, so that the interpreter's leftovers at exit match the leak
// suppressions.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
