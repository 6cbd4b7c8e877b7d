#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/support/WorldhostProbe.h"
#include "support/PrivateGameDatabase.h"
#include "support/PrivateMariaDB.h"
#include "support/ScratchDir.h"

namespace {

// The material kind of the bag items below, in the catalogue that exists.
void addMaterialKind() {
    auto kind = std::make_unique<ItemTemplate>();
    kind->setMaxNum(99);
    ItemTemplateSet::getInstance()->addTemplate(Item::IMT_Material, 5001, std::move(kind));
}

// A player as a new character has it: a role and two bag items, at a level.
Player* addCharacter(PlayerSet& players, RoleSet& roles, ItemSet& items, Engine::Int32 number,
                     Engine::Int32 level) {
    const std::string n = std::to_string(number);
    Player* player = players.getPlayer(players.addBlankPlayer(
        1, ("uuid-" + n).c_str(), ("acc-" + n).c_str(), ("Name" + n).c_str()));
    if (player == nullptr) return nullptr;
    for (Engine::Int32 slot = 0; slot < 4; ++slot) player->setBagLocked(slot, false);
    player->setLevel(level);
    Role* role = roles.getRole(roles.addRole(1001, ("role-" + n).c_str()));
    if (role == nullptr || !player->addRole(role->getIndex())) return nullptr;
    role->setLevel(level);
    for (Engine::Int32 slot = 0; slot < 2; ++slot) {
        Item* item = items.getItem(items.createItem(
            Item::IMT_Material, 5001, ("item-" + n + "-" + std::to_string(slot)).c_str()));
        if (item == nullptr || !player->addItemByBagIndex(item->getIndex(), slot)) return nullptr;
        item->setNum(level);
    }
    return player;
}

// The counts of player, buy count, role and item rows saved at `level`.
std::string rowsAt(Engine::Int32 level) {
    return "SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM Player WHERE level = " +
           std::to_string(level) + "), (SELECT COUNT(*) FROM BuyNum), (SELECT COUNT(*) FROM Role " +
           "WHERE level = " + std::to_string(level) + "), (SELECT COUNT(*) FROM Item WHERE " +
           "itemNum = " + std::to_string(level) + "))";
}

std::string firstOf(const std::vector<std::string>& rows) {
    return rows.empty() ? "<no row>" : rows.front();
}

std::string expectedRows(Engine::Int32 players) {
    return std::to_string(players) + "|" + std::to_string(players * 17) + "|" +
           std::to_string(players) + "|" + std::to_string(players * 2);
}

// An orderly stop of the world server queues the save of every loaded player and runs the
// queue before the gateway stops: each player's last change is in its rows.
TEST(ShutdownSaveTest, OrderlyStopLeavesEveryChangeInItsRow) {
    PrivateGameDatabase database;
    if (!database.create()) {
        if (database.skipped()) GTEST_SKIP() << database.error();
        FAIL() << database.error();
    }
    const Engine::Int32 kPlayers = 75;  // more than two drains of the shutdown's batches
    Worldhost app;
    WorldhostProbe probe(app);
    ASSERT_TRUE(probe.players().initPlayers(kPlayers));
    ASSERT_TRUE(probe.roles().initRoles(kPlayers));
    ASSERT_TRUE(probe.items().initItems(kPlayers * 2));
    ASSERT_TRUE(probe.pets().initPets(1));
    addMaterialKind();
    const auto& server = database.server();
    ASSERT_TRUE(probe.gameDB().startup(1, 4, server.host.c_str(), server.user.c_str(),
                                       server.password.c_str(), database.name().c_str(),
                                       server.port));
    std::vector<Player*> players;
    for (Engine::Int32 i = 0; i < kPlayers; ++i) {
        players.push_back(addCharacter(probe.players(), probe.roles(), probe.items(), i, 10));
        ASSERT_NE(nullptr, players.back());
        (void)probe.gameDB().savePlayer(-1, players.back());
    }
    // The world goes on: every player changes after its last save.
    for (Player* player : players) {
        player->setLevel(11);
        std::vector<Engine::Int32> roles;
        player->getRoleList(roles);
        probe.roles().getRole(roles.at(0))->setLevel(11);
        for (Engine::Int32 slot = 0; slot < 2; ++slot) {
            probe.items().getItem(player->getItem(slot))->setNum(11);
        }
    }
    app.onShutdown();
    ASSERT_TRUE(database.execute("SELECT 1"));  // the private database is the current one
    EXPECT_EQ(expectedRows(kPlayers), firstOf(database.admin().queryColumn(rowsAt(11).c_str())));
}

// Saves queued while the database is stopped and started again all land: the workers wait
// for the connection, and a save cut off by the stop runs again once it is back.
TEST(ShutdownSaveTest, QueuedSavesSurviveADatabaseRestart) {
    ScratchDir dir;
    PrivateMariaDB mariadb;
    if (!mariadb.create(dir.path())) GTEST_SKIP() << mariadb.error();
    const auto& server = mariadb.server();
    {
        Engine::DB::DBTest::AdminConnection admin(server);
        ASSERT_TRUE(
            admin.runFile(Engine::DB::DBTest::sourcePath("sql/20-game.sql"), "`Game`", "`Game`"));
    }
    const Engine::Int32 kPlayers = 300;
    ItemTemplateSet catalogue;
    addMaterialKind();
    ItemSet items;
    RoleSet roles;
    PlayerSet players;
    PetSet pets;
    ASSERT_TRUE(players.initPlayers(kPlayers));
    ASSERT_TRUE(roles.initRoles(kPlayers));
    ASSERT_TRUE(items.initItems(kPlayers * 2));
    ASSERT_TRUE(pets.initPets(1));
    GameDB db;
    ASSERT_TRUE(db.startup(1, 2, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                           "Game", server.port));
    for (Engine::Int32 i = 0; i < kPlayers; ++i) {
        Player* player = addCharacter(players, roles, items, i, 20);
        ASSERT_NE(nullptr, player);
        (void)db.savePlayer(-1, player);
        // The stop comes while the first saves are still queued; the rest are queued while
        // the database is down.
        if (i == kPlayers / 3) {
            ASSERT_TRUE(mariadb.stop());
        }
        db.update();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(mariadb.start()) << mariadb.error();
    db.shutdown();  // runs everything still queued

    Engine::DB::DBTest::AdminConnection admin(server, "Game");
    ASSERT_TRUE(admin.ok());
    EXPECT_EQ(expectedRows(kPlayers), firstOf(admin.queryColumn(rowsAt(20).c_str())));
}

}  // namespace
