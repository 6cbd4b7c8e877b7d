/*
 * Keeps one guild member's names, merit counters, build-reward bits and post rights within their
 * limits. Script state is saved and loaded through the base class, while row saves and deletes are
 * handed to the GameDB singleton and answer false when there is none. The plain setters store what
 * they are given, so the range checks happen in the methods that change or read the values.
 */
#include "Projects/Worldhost/Social/GuildMember.h"

#include <string>

#include "Engine/ConsoleLogger.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Script/GuildMemberProxy.h"
#include "Projects/Worldhost/Script/PyText.h"

// The empty initialisers zero both text arrays, so the names read as empty strings until they are
// set.
GuildMember::GuildMember() : mName(), mGuildName() {
    if (Py_IsInitialized() && !tryCreatePyObject("guildmember", "GuildMember")) {
        Engine::ConsoleLogger("GuildMember")
            .error("Creating a guild member's script object failed.");
    }
}

GuildMember::~GuildMember() { destroyPyObject(); }

void GuildMember::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }

void GuildMember::setGuildName(const char* name) {
    copyTextField(mGuildName, sizeof(mGuildName), name);
}

bool GuildMember::save(char* buffer, Engine::Int32& length, Engine::Int32 capacity) {
    return savePyState(buffer, length, capacity, (std::string("guild member ") + mName).c_str());
}

bool GuildMember::load(const char* data, Engine::Int32 length) { return loadPyState(data, length); }

bool GuildMember::saveToDB() {
    GameDB* db = GameDB::getInstance();
    return db != nullptr && db->saveGuildMemberOnly(this);
}

bool GuildMember::deleteFromDB() {
    GameDB* db = GameDB::getInstance();
    return db != nullptr && db->deleteGuildMember(this);
}

namespace {

// Takes 64 bits so that the caller's sum cannot wrap before it is limited: 2,000,000,000 +
// 500,000,000 does not fit Int32, but arrives here intact and becomes 2,000,000,000.
Engine::Int32 clampMerit(Engine::Int64 value) {
    if (value < 0) return 0;
    if (value > GuildMember::kValueMax) return GuildMember::kValueMax;
    return static_cast<Engine::Int32>(value);
}

}  // namespace

void GuildMember::addMeritorious(Engine::Int32 n) {
    mMeritorious = clampMerit(static_cast<Engine::Int64>(mMeritorious) + n);
    // Spending lowers the current merit only: with 300 merit and a total of 500, n = -100 leaves
    // 200 and 500.
    if (n >= 0) mTotalMeritorious = clampMerit(static_cast<Engine::Int64>(mTotalMeritorious) + n);
    // Clamped for a negative n too, because setTotalMeritorious stores its value unchecked.
    mTotalMeritorious = clampMerit(mTotalMeritorious);
}

// Rewards 1 to 3 use bits 2, 4 and 8, so a value of 10 means 1 and 3 are taken and 2 is open.
bool GuildMember::isGotReward(Engine::Int32 n) const {
    if (n < 1 || n > 3 || mGotReward >= 15) return true;
    return (mGotReward & (1 << n)) != 0;
}

// The bound of 30 keeps the shift inside a positive Int32. Bits 2, 4 and 8 add up to 14, the value
// for all three rewards taken; setting bit 4 on 0 gives 16, which also ends as 14.
void GuildMember::changeRewardStatus(Engine::Int32 n) {
    if (n < 0 || n > 30) return;
    mGotReward |= (1 << n);
    if (mGotReward > 13) mGotReward = 14;
}

// The post is the index into the table, and post 0 has no rights. One shared bit is enough:
// Permission_Normal, 140 = 128 + 8 + 4, fails P_Invite (32), while Permission_SubElder, 188, holds
// it. A mask of several rights therefore does not test that the post has them all.
bool GuildMember::isHasPermission(Engine::Int32 permission) const {
    static const Engine::Int32 rights[] = {0,
                                           Permission_Normal,
                                           Permission_SubElder,
                                           Permission_Elder,
                                           Permission_Deputy,
                                           Permission_Master};
    if (mPost < 0 || mPost > 5) return false;
    return (rights[mPost] & permission) != 0;
}
