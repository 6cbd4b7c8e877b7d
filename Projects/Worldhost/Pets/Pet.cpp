#include "Projects/Worldhost/Pets/Pet.h"

#include "Projects/Worldhost/Persistence/GameDB.h"

void Pet::saveToDB() {
    if (mLoading) return;
    if (GameDB* db = GameDB::getInstance()) (void)db->savePetOnly(-1, this);
}
