/*
 * Holds one guild's members, events, applications, build records and counters in memory, and
 * queues database writes as some of them change. The level and build limits are static, filled
 * from tables and shared by every guild. Members are owned by a map keyed by name, while a second
 * list borrows the same pointers in post order. updatePost rebuilds that list, and the hand-over
 * of an absent master walks the previous one, so it finds no successor until updatePost has run
 * once. Experience drives the level, and addExperience ends by having GuildSet rank the guilds
 * again.
 */
#include "Projects/Worldhost/Social/Guild.h"

#include <algorithm>
#include <string>
#include <sys/stat.h>

#include "Engine/ConsoleLogger.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Script/GuildProxy.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/SettingsLoader.h"
#include "Projects/Worldhost/Social/GuildClock.h"
#include "Projects/Worldhost/Social/GuildEventConstructor.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Social/GuildSet.h"

namespace {

constexpr Engine::Int32 kLogGuildUpgrade = 59;

// Takes 64 bits so that callers can add two Int32 values without wrapping: 1,999,999,990 + 20
// arrives as 2,000,000,010 and is stored as 2,000,000,000. Negative results become 0.
Engine::Int32 clampValue(Engine::Int64 value) {
    if (value < 0) return 0;
    if (value > Guild::kValueMax) return Guild::kValueMax;
    return static_cast<Engine::Int32>(value);
}

Engine::Int32 nowSeconds() { return static_cast<Engine::Int32>(GuildClock::now()); }

}  // namespace

std::vector<Guild::LevelInfo> Guild::mLevelInfo;
Engine::Int32 Guild::mFreeBuildTime = 0;
Engine::Int32 Guild::mFreeBuildExp = 0;
Engine::Int32 Guild::mGoldBuildTime = 0;
Engine::Int32 Guild::mGoldBuildExp = 0;
Engine::Int32 Guild::mGoldBuildConsume = 0;

Guild::Guild()
    : mIndex(-1),
      mName(),
      mRank(-1),
      mLevel(0),
      mActiveTime(0),
      mMasterName(),
      mAnnouncement(),
      mExperience(0),
      mGuildMoney(0),
      mBattle(0),
      mBattleAuc(0),
      mBuildGuildProgress(0) {}

Guild::~Guild() { clear(); }

// The old rows are cleared only after the table has loaded, so a failed reload leaves the previous
// levels in force. Lookups go by row position and not by mNowGuildLevel, so the rows must stand in
// level order from 1.
bool Guild::loadLevelInfo(const char* path) {
    Engine::ConsoleLogger logger("Guild");
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, logger, path)) return false;
    mLevelInfo.clear();
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        LevelInfo info;
        info.mNowGuildLevel = table.getInteger(row, 0, 0);
        info.mMaxExperience = table.getInteger(row, 1, 0);
        info.mMaxMemberNum = table.getInteger(row, 2, 0);
        mLevelInfo.push_back(info);
    }
    return true;
}

// Only the types found in the table are overwritten; a type without a row keeps the values it had
// before.
bool Guild::loadBuildGuildLimit(const char* path) {
    Engine::ConsoleLogger logger("Guild");
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, logger, path)) return false;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 type = table.getInteger(row, 0, 0);
        if (type == 1) {
            mFreeBuildTime = table.getInteger(row, 1, 0);
            mFreeBuildExp = table.getInteger(row, 2, 0);
        } else if (type == 2) {
            mGoldBuildTime = table.getInteger(row, 1, 0);
            mGoldBuildExp = table.getInteger(row, 2, 0);
            mGoldBuildConsume = table.getInteger(row, 3, 0);
        }
    }
    return true;
}

bool Guild::isConfigReady(const char* path) {
    struct stat info;
    return path != nullptr && ::stat(path, &info) == 0;
}

void Guild::clearInfo() { mLevelInfo.clear(); }

Engine::Int32 Guild::getMaxExperience(Engine::Int32 level) {
    if (level < 1 || static_cast<size_t>(level) > mLevelInfo.size()) return -1;
    return mLevelInfo[static_cast<size_t>(level - 1)].mMaxExperience;
}

Engine::Int32 Guild::getMaxMemberNum(Engine::Int32 level) {
    if (level < 1 || static_cast<size_t>(level) > mLevelInfo.size()) return -1;
    return mLevelInfo[static_cast<size_t>(level - 1)].mMaxMemberNum;
}

Engine::Int32 Guild::getMaxBuildTime(Engine::Int32 type) {
    return type == 1 ? mFreeBuildTime : type == 2 ? mGoldBuildTime : 0;
}

Engine::Int32 Guild::getBuildExp(Engine::Int32 type) {
    return type == 1 ? mFreeBuildExp : type == 2 ? mGoldBuildExp : 0;
}

// The caller owns the returned record until addMember accepts it. Level, VIP level, icon and
// logout time are copied here, so later changes of the player don't reach the record by
// themselves.
GuildMember* Guild::buildMember(Player* player, const char* guildName) {
    if (player == nullptr) return nullptr;
    GuildMember* member = new GuildMember();
    member->setName(player->getName());
    member->setGuildName(guildName != nullptr ? guildName : "");
    member->setPost(GuildMember::MP_Normal);
    member->setJoinTime(nowSeconds());
    member->setLevel(player->getLevel());
    member->setVipLevel(player->getVipLevel());
    member->setIcon(player->getIcon());
    member->setLogoutTime(player->getLogoutTime());
    return member;
}

void Guild::clear() {
    releaseMembers();
    destroyPyObject();
    mIndex = -1;
    mName[0] = '\0';
    mRank = -1;
    mLevel = 0;
    mActiveTime = 0;
    mMasterName[0] = '\0';
    mAnnouncement[0] = '\0';
    mExperience = 0;
    mGuildMoney = 0;
    mBattle = 0;
    mBattleAuc = 0;
    mBuildGuildProgress = 0;
    mEvents.clear();
    mApplications.clear();
    mBuildGuildRecord.clear();
}

// The rank list only borrows its pointers, so it is emptied before the records behind them are
// deleted.
void Guild::releaseMembers() {
    mMembersByRank.clear();
    for (auto& entry : mMembers) delete entry.second;
    mMembers.clear();
}

void Guild::setExperience(Engine::Int32 experience) { mExperience = clampValue(experience); }

// A negative amount lowers the experience to 0 at worst and doesn't take levels back. One large
// gain can rise several levels.
void Guild::addExperience(Engine::Int32 experience) {
    mExperience = clampValue(static_cast<Engine::Int64>(mExperience) + experience);
    const Engine::Int32 oldLevel = mLevel;
    // A level is left only when the next one also has a row with a positive maximum. With maxima
    // 100, 300 and 500, a guild of level 1 holding 50 that gains 400 goes 450 -> 350 at level 2 ->
    // 50 at level 3, and stops there for want of a fourth row.
    while (getMaxExperience(mLevel) >= 1 && getMaxExperience(mLevel + 1) >= 1 &&
           mExperience >= getMaxExperience(mLevel)) {
        mExperience -= getMaxExperience(mLevel);
        ++mLevel;
        // Logged once for each level gained, with the new level; the guild event below is raised
        // once for the whole rise.
        dbLog("#[System]", "guildUpgrade", 0, 0, kLogGuildUpgrade, mLevel, getAllMembersNum(), 0,
              0, mName, "NULL");
    }
    if (mLevel != oldLevel) GuildEventConstructor::eventGuildLevelUpgrade(this);
    // This bites at the last usable level, where the loop can't spend the surplus. A level without
    // a row gives -1 and is left uncapped.
    const Engine::Int32 cap = getMaxExperience(mLevel);
    if (cap >= 1 && mExperience > cap) mExperience = cap;
    if (GuildSet* guilds = GuildSet::getInstance()) guilds->recalRank();
}

// Refuses instead of clamping, so a payment is taken whole or not at all. Holding 100, a change of
// -99 leaves 1, while -100 would leave 0 and is refused.
bool Guild::addGuildMoney(Engine::Int32 money) {
    const Engine::Int64 sum = static_cast<Engine::Int64>(mGuildMoney) + money;
    if (sum < 1 || sum > INT32_MAX) return false;
    mGuildMoney = static_cast<Engine::Int32>(sum);
    return true;
}

void Guild::setBattle(Engine::Int32 battle) { mBattle = clampValue(battle); }
void Guild::addBattle(Engine::Int32 battle) {
    mBattle = clampValue(static_cast<Engine::Int64>(mBattle) + battle);
}
void Guild::setBattleAuc(Engine::Int32 battleAuc) { mBattleAuc = clampValue(battleAuc); }
void Guild::addBattleAuc(Engine::Int32 battleAuc) {
    mBattleAuc = clampValue(static_cast<Engine::Int64>(mBattleAuc) + battleAuc);
}

Engine::Int64 Guild::calcTotalMemberMeritorious() const {
    Engine::Int64 total = 0;
    for (const auto& entry : mMembers) total += entry.second->getTotalMeritorious();
    return total;
}

GuildMember* Guild::getMember(const char* name) {
    // The map's key is a std::string, which must not be built from a null pointer.
    if (name == nullptr) return nullptr;
    auto found = mMembers.find(name);
    return found != mMembers.end() ? found->second : nullptr;
}

// The new member isn't in the rank list until the next updatePost.
bool Guild::addMember(GuildMember* member) {
    if (member == nullptr || mMembers.count(member->getName()) != 0) return false;
    mMembers[member->getName()] = member;
    return true;
}

bool Guild::removeMember(const char* name) {
    if (name == nullptr) return false;
    auto found = mMembers.find(name);
    if (found == mMembers.end()) return false;
    // The record is needed for its row's delete and for the search in the rank list, so it is
    // freed last. A failed row delete doesn't stop the removal from memory.
    GuildMember* member = found->second;
    (void)member->deleteFromDB();
    mMembersByRank.erase(std::remove(mMembersByRank.begin(), mMembersByRank.end(), member),
                         mMembersByRank.end());
    mMembers.erase(found);
    delete member;
    return true;
}

// The keys are copies made when a member was added, so a renamed record stays under its old name
// until this runs. The records themselves are not copied, and pointers in the rank list stay
// valid.
void Guild::recalMemberIndex() {
    MemberMap rebuilt;
    for (auto& entry : mMembers) rebuilt[entry.second->getName()] = entry.second;
    mMembers.swap(rebuilt);
}

bool Guild::isOnline(const GuildMember* member) {
    PlayerSet* players = PlayerSet::getInstance();
    Player* player = players != nullptr ? players->getPlayerByName(member->getName()) : nullptr;
    // A player who is still in the player set but has client ID -1 counts as off line.
    return player != nullptr && player->getClientID() != -1;
}

// Gives the post to the first member in the last ranking who is on line or logged out less than
// kMasterAbsentTime ago. When nobody qualifies the master stays. At exactly 604800 seconds (7
// days) a master is not yet absent, but a candidate is already passed over.
void Guild::handOverAbsentMaster(Engine::Int32 now) {
    GuildMember* master = getMember(mMasterName);
    if (master == nullptr || isOnline(master) ||
        static_cast<Engine::Int64>(now) - master->getLogoutTime() <= kMasterAbsentTime)
        return;
    for (GuildMember* candidate : mMembersByRank) {
        if (candidate == master) continue;
        if (!isOnline(candidate) &&
            static_cast<Engine::Int64>(now) - candidate->getLogoutTime() >= kMasterAbsentTime)
            continue;
        candidate->setPost(GuildMember::MP_Master);
        (void)candidate->saveToDB();
        // The name has to change before the guild is saved, so that the queued row carries the new
        // master.
        setMasterName(candidate->getName());
        (void)saveToDB();
        // Without this the old master would keep the master post, and updatePost leaves such
        // members out when it ranks the others.
        master->setPost(GuildMember::MP_Normal);
        (void)master->saveToDB();
        return;
    }
}

void Guild::updatePost() {
    // Must come before the clear below, since the hand-over picks its candidate from the old rank
    // list.
    handOverAbsentMaster(nowSeconds());
    mMembersByRank.clear();
    GuildMember* master = getMember(mMasterName);
    if (master != nullptr) mMembersByRank.push_back(master);
    std::vector<GuildMember*> others;
    for (auto& entry : mMembers) {
        if (entry.second != master) others.push_back(entry.second);
    }
    // Higher total merit goes first, then higher level. The sort is stable and the input comes
    // from the map, so full ties stay in the order of the map's keys.
    std::stable_sort(others.begin(), others.end(), [](GuildMember* a, GuildMember* b) {
        if (a->getTotalMeritorious() != b->getTotalMeritorious())
            return a->getTotalMeritorious() > b->getTotalMeritorious();
        return a->getLevel() > b->getLevel();
    });
    Engine::Int32 walked = 0;
    for (GuildMember* member : others) {
        if (member->getPost() == GuildMember::MP_Master) continue;
        Engine::Int32 post = GuildMember::MP_Normal;
        // The first 2 become deputies, the next 3 elders, the next 5 sub-elders, and the rest are
        // normal members.
        if (walked < 2) {
            post = GuildMember::MP_Deputy;
        } else if (walked < 5) {
            post = GuildMember::MP_Elder;
        } else if (walked < 10) {
            post = GuildMember::MP_SubElder;
        }
        ++walked;
        const Engine::Int32 oldPost = member->getPost();
        // Only changed posts are saved and announced; a drop in post raises the event as well as a
        // rise.
        if (post != oldPost) {
            member->setPost(post);
            (void)member->saveToDB();
            GuildEventConstructor::eventPostUpgrade(this, member, oldPost);
        }
        mMembersByRank.push_back(member);
    }
}

bool Guild::addEvent(const Event& event, bool needSave) {
    GameDB* db = GameDB::getInstance();
    if (db == nullptr) return true;
    mEvents.push_back(event);
    if (needSave) (void)db->saveGuildEventOnly(this, &mEvents.back());
    // The row delete takes a pointer to the event, so it is requested before the event leaves the
    // list.
    while (mEvents.size() > kMaxEvents) {
        (void)db->deleteGuildEvent(&mEvents.front(), this);
        mEvents.pop_front();
    }
    return true;
}

bool Guild::addApplication(const Application& application, bool needSave) {
    if (mApplications.count(application.mName) != 0) return false;
    // The stored copy is what gets saved, not the caller's argument. Without the database the
    // application is still kept in memory.
    Application& stored = mApplications[application.mName];
    stored = application;
    GameDB* db = GameDB::getInstance();
    if (needSave && db != nullptr) (void)db->saveGuildApplicationOnly(this, &stored);
    return true;
}

bool Guild::removeApplication(const char* name) {
    if (name == nullptr) return false;
    auto found = mApplications.find(name);
    if (found == mApplications.end()) return false;
    // Has to precede the erase, which destroys the application the pointer refers to.
    if (GameDB* db = GameDB::getInstance()) (void)db->deleteGuildApplication(this, &found->second);
    mApplications.erase(found);
    return true;
}

const Guild::Application* Guild::getApplication(const char* name) const {
    if (name == nullptr) return nullptr;
    auto found = mApplications.find(name);
    return found != mApplications.end() ? &found->second : nullptr;
}

// Room is made before the append, so with 11 records held the oldest goes first and the list never
// passes the limit. A null name is stored as empty text.
void Guild::setBuildGuildInfo(const char* playerName, Engine::Int32 exp) {
    while (mBuildGuildRecord.size() >= kMaxBuildRecords) mBuildGuildRecord.pop_front();
    BuildGuildInfo info;
    copyTextField(info.playername, sizeof(info.playername), playerName != nullptr ? playerName : "");
    info.buildexp = exp;
    info.buildtime = nowSeconds();
    mBuildGuildRecord.push_back(info);
}

bool Guild::saveToDB() {
    GameDB* db = GameDB::getInstance();
    return db != nullptr && db->saveGuildOnly(this);
}

bool Guild::saveAllToDB() {
    GameDB* db = GameDB::getInstance();
    return db != nullptr && db->saveGuild(this);
}

bool Guild::deleteFromDB() {
    GameDB* db = GameDB::getInstance();
    return db != nullptr && db->deleteGuild(this);
}

void Guild::setMasterName(const char* name) {
    // sizeof gives the full capacity only because the field is an array member; turned into a
    // pointer, it would yield the pointer's size. The same holds for the two setters below.
    copyTextField(mMasterName, sizeof(mMasterName), name);
}

void Guild::setAnnouncement(const char* text) {
    copyTextField(mAnnouncement, sizeof(mAnnouncement), text);
}

void Guild::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }

bool Guild::save(char* buffer, Engine::Int32& length, Engine::Int32 capacity) {
    // The temporary label string lives until the call returns, so the pointer must not be kept
    // beyond it.
    return savePyState(buffer, length, capacity, (std::string("guild ") + mName).c_str());
}

bool Guild::load(const char* data, Engine::Int32 length) { return loadPyState(data, length); }
