#include <gtest/gtest.h>

#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Social/GuildSet.h"

namespace {

// Until the guild rows exist, the guild load is queued and finishes, with no guilds, at the
// next update() and not before: the start-up wait sees one pass of "still loading".
TEST(GameDBStartupLoads, TheGuildLoadFinishesAtTheNextUpdateWithNoGuilds) {
    GameDB db;
    GuildSet guilds;
    guilds.setLoading(true);
    ASSERT_TRUE(db.loadAllGuilds());
    EXPECT_TRUE(guilds.isLoading());
    db.update();
    EXPECT_FALSE(guilds.isLoading());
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
