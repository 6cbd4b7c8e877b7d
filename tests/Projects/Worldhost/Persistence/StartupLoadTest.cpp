#include <gtest/gtest.h>

#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Scenes/Arena.h"
#include "Projects/Worldhost/Social/FriendManager.h"
#include "Projects/Worldhost/Social/GuildSet.h"

namespace {

// Until the game tables exist, each start-up load is queued and finishes, with no rows, at
// the next update() and not before: the start-up waits see one pass of "still loading".
TEST(GameDBStartupLoads, EachLoadFinishesAtTheNextUpdateWithNoRows) {
    GameDB db;
    Arena arena;
    FriendManager friends;
    GuildSet guilds;
    arena.setLoading(true);
    friends.setLoading(true);
    guilds.setLoading(true);

    ASSERT_TRUE(db.loadAccountsAndNames());
    ASSERT_TRUE(db.loadAllArenaData());
    ASSERT_TRUE(db.loadAllFriends());
    ASSERT_TRUE(db.loadAllGuilds());
    EXPECT_FALSE(db.isAccAndNameLoaded());
    EXPECT_TRUE(arena.isLoading());
    EXPECT_TRUE(friends.isLoading());
    EXPECT_TRUE(guilds.isLoading());

    db.update();
    EXPECT_TRUE(db.isAccAndNameLoaded());
    EXPECT_FALSE(arena.isLoading());
    EXPECT_FALSE(friends.isLoading());
    EXPECT_FALSE(guilds.isLoading());
    for (Engine::Int32 rank = 0; rank < arena.getMaxRank(); ++rank) {
        const Arena::Info* info = arena.getInfo(rank);
        EXPECT_TRUE(info == nullptr || !info->mValid) << rank;
    }
    GameDB::OfflinePlayerInfo info;
    EXPECT_FALSE(db.hasLoadOfflinePlayerResult(info));
}

TEST(GameDBStartupLoads, AnUpdateWithoutALoadChangesNothing) {
    GameDB db;
    GuildSet guilds;
    guilds.setLoading(true);
    db.update();
    EXPECT_FALSE(db.isAccAndNameLoaded());
    EXPECT_TRUE(guilds.isLoading());
}

}  // namespace
