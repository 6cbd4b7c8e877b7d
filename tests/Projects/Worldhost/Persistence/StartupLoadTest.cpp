/*
 * Checks that update() on a GameDB that was never started leaves its accounts flag and a
 * GuildSet's loading flag unchanged.
 */
#include <gtest/gtest.h>

#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Social/GuildSet.h"

namespace {

// Without a load nothing reports finished.
TEST(GameDBStartupLoads, AnUpdateWithoutALoadChangesNothing) {
    GameDB db;
    GuildSet guilds;
    guilds.setLoading(true);
    db.update();
    EXPECT_FALSE(db.isAccAndNameLoaded());
    EXPECT_TRUE(guilds.isLoading());
}

}  // namespace
