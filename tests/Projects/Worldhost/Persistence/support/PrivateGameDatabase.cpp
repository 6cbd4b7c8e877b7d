/*
 * Loads the game schema under a unique database name and runs the tests' statements there.
 * create() must succeed before execute() or number() is called, since both use the admin
 * connection it opens and select the private database first.
 */
#include "support/PrivateGameDatabase.h"

using Engine::DB::DBTest::AdminConnection;

PrivateGameDatabase::~PrivateGameDatabase() {
    // An empty name means create() stopped before choosing one, so there is nothing to drop.
    if (mAdmin && mAdmin->ok() && !mName.empty()) {
        mAdmin->execute(("DROP DATABASE IF EXISTS `" + mName + "`").c_str());
    }
}

bool PrivateGameDatabase::create() {
    if (!mServer.load()) {
        mSkipped = true;
        mError = "GS_MYSQL_HOST/PORT/USER/PASSWORD not set";
        return false;
    }
    mAdmin.reset(new AdminConnection(mServer));
    if (!mAdmin->ok()) {
        mError = "no admin connection";
        return false;
    }
    mName = Engine::DB::DBTest::uniqueName("gs_game_t");
    if (!mAdmin->runFile(Engine::DB::DBTest::sourcePath("sql/20-game.sql"), "`Game`",
                         "`" + mName + "`")) {
        mError = "the game schema did not load";
        return false;
    }
    return true;
}

bool PrivateGameDatabase::execute(const std::string& sql) {
    return mAdmin->execute(("USE `" + mName + "`").c_str()) && mAdmin->execute(sql.c_str());
}

Engine::Int64 PrivateGameDatabase::number(const std::string& sql) {
    if (!mAdmin->execute(("USE `" + mName + "`").c_str())) return -1;
    return mAdmin->queryNumber(sql.c_str());
}
