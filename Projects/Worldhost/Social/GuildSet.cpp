/*
 * Owns the pool of guild objects and keeps two lookups over it, one by name and one by rank, both
 * holding slot numbers instead of pointers. A slot is live when its guild's own index equals its
 * position, and getGuild applies that test for the other methods. initData must run before
 * addGuild can find a slot. The name map follows addGuild and removeGuild, but the ranking is a
 * snapshot that changes only in recalRank and clearData.
 */
#include "Projects/Worldhost/Social/GuildSet.h"

#include <algorithm>

#include "Projects/Worldhost/Script/GuildProxy.h"
#include "Projects/Worldhost/Social/GuildClock.h"
#include "Projects/Worldhost/Social/GuildManager.h"
#include "Projects/Worldhost/Social/GuildMember.h"

GuildSet* GuildSet::mInstance = nullptr;

GuildSet::GuildSet() : mApplicationExpireTime(kDefaultApplicationExpireTime), mLoading(false) {
    mInstance = this;
}

GuildSet::~GuildSet() {
    clearData();
    if (mInstance == this) mInstance = nullptr;
}

// Clearing the pool destroys the guilds, so Guild pointers obtained earlier dangle after this
// call.
void GuildSet::clearData() {
    mPool.clear();
    mGuilds.clear();
    mGuildsByRank.clear();
}

// Counts names, not live slots. Before initData both sizes are 0, so the registry reports itself
// full.
bool GuildSet::isMaxNum() const { return mGuilds.size() >= mPool.size(); }

void GuildSet::getAllGuildsIndex(std::vector<Engine::Int32>& slots) const {
    for (size_t slot = 0; slot < mPool.size(); ++slot) {
        if (mPool[slot]->getIndex() == static_cast<Engine::Int32>(slot))
            slots.push_back(static_cast<Engine::Int32>(slot));
    }
}

void GuildSet::checkMasterExists() {
    std::vector<Engine::Int32> slots;
    getAllGuildsIndex(slots);
    for (Engine::Int32 slot : slots) {
        Guild* guild = getGuild(slot);
        if (guild->getMember(guild->getMasterName()) != nullptr) continue;
        // A guild without members has nobody to promote and keeps its master name.
        if (guild->getAllMembersByRank().empty()) continue;
        GuildMember* first = guild->getAllMembersByRank().front();
        guild->setMasterName(first->getName());
        first->setPost(GuildMember::MP_Master);
        guild->updatePost();
    }
}

// The new map is built aside and swapped in whole. If two live guilds share a name, the higher
// slot wins: with slots 2 and 5, the name leads to 5, and 2 can be reached by slot only.
void GuildSet::recalIndex() {
    std::map<std::string, Engine::Int32> byName;
    std::vector<Engine::Int32> slots;
    getAllGuildsIndex(slots);
    for (Engine::Int32 slot : slots) {
        Guild* guild = getGuild(slot);
        guild->recalMemberIndex();
        byName[guild->getName()] = slot;
    }
    mGuilds.swap(byName);
}

GuildSet* GuildSet::getInstance() { return mInstance; }

bool GuildSet::initData(Engine::Int32 maxGuild) {
    if (maxGuild < 1) return false;
    // A second call starts afresh: the guilds of the earlier pool are destroyed.
    clearData();
    mPool.reserve(static_cast<size_t>(maxGuild));
    for (Engine::Int32 i = 0; i < maxGuild; ++i) mPool.emplace_back(new Guild());
    return true;
}

void GuildSet::loadConfig(Engine::ConfigFile& cfg) {
    mApplicationExpireTime =
        cfg.getInteger("Game", "GuildApplicationExpireTime", kDefaultApplicationExpireTime);
}

// Picks the lowest free slot. The index is set only after the twin exists, so a failure leaves the
// slot free and the name unregistered.
Engine::Int32 GuildSet::addGuild(const char* guildName) {
    if (guildName == nullptr || guildName[0] == '\0' || mGuilds.count(guildName) != 0) return -1;
    for (size_t slot = 0; slot < mPool.size(); ++slot) {
        Guild* guild = mPool[slot].get();
        if (guild->getIndex() != -1) continue;
        guild->setName(guildName);
        if (Py_IsInitialized() && !guild->tryCreatePyObject("guild", "Guild")) {
            guild->clear();
            return -1;
        }
        guild->setIndex(static_cast<Engine::Int32>(slot));
        // The key is the name as the guild stored it, not the argument, so that removeGuild, which
        // erases by getName(), finds the same entry.
        mGuilds[guild->getName()] = guild->getIndex();
        return guild->getIndex();
    }
    return -1;
}

void GuildSet::removeGuild(Engine::Int32 slot) {
    Guild* guild = getGuild(slot);
    if (guild == nullptr) return;
    // The name must be read before clear() resets the guild. The slot stays in mGuildsByRank until
    // the next recalRank.
    mGuilds.erase(guild->getName());
    guild->clear();
}

Guild* GuildSet::getGuildByName(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    auto it = mGuilds.find(name);
    return it == mGuilds.end() ? nullptr : getGuild(it->second);
}

Guild* GuildSet::getGuild(Engine::Int32 slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= mPool.size()) return nullptr;
    Guild* guild = mPool[static_cast<size_t>(slot)].get();
    // A free slot's guild has index -1, which matches no position, so callers get null instead of
    // an empty guild.
    return guild->getIndex() == slot ? guild : nullptr;
}

Engine::Int32 GuildSet::getMemberCount(Engine::Int32 slot) {
    Guild* guild = getGuild(slot);
    return guild != nullptr ? guild->getAllMembersNum() : 0;
}

void GuildSet::saveGuildAllToDB(Engine::Int32 slot) {
    Guild* guild = getGuild(slot);
    if (guild != nullptr) guild->saveAllToDB();
}

void GuildSet::recalPost() {
    for (const auto& entry : mGuilds) {
        if (Guild* guild = getGuild(entry.second)) guild->updatePost();
    }
}

void GuildSet::recalRank() {
    std::vector<Guild*> ranked;
    for (const auto& entry : mGuilds) {
        if (Guild* guild = getGuild(entry.second)) ranked.push_back(guild);
    }
    // Level decides first: level 3 with 10 experience goes before level 2 with 900. The stable
    // sort leaves full ties in the name order of the map.
    std::stable_sort(ranked.begin(), ranked.end(), [](Guild* a, Guild* b) {
        if (a->getLevel() != b->getLevel()) return a->getLevel() > b->getLevel();
        return a->getExperience() > b->getExperience();
    });
    mGuildsByRank.clear();
    for (Guild* guild : ranked) {
        // The size before the push is the position about to be filled, so ranks start at 0 and
        // index mGuildsByRank.
        guild->setRank(static_cast<Engine::Int32>(mGuildsByRank.size()));
        mGuildsByRank.push_back(guild->getIndex());
    }
}

// Works in two passes, because withdrawing an application can change the map that the first pass
// iterates. An application expires strictly after its time: made at 1000 with the default 10800,
// it survives at 11800 and goes at 11801.
void GuildSet::recalApplication() {
    const Engine::Int64 now = static_cast<Engine::Int64>(GuildClock::now());
    std::vector<std::pair<std::string, std::string>> expired;
    for (const auto& entry : mGuilds) {
        Guild* guild = getGuild(entry.second);
        if (guild == nullptr) continue;
        for (const auto& application : guild->getAllApplications()) {
            // Added in 64 bits so that a large configured expiry time cannot overflow the sum.
            if (static_cast<Engine::Int64>(application.second.mApplyTime) +
                    mApplicationExpireTime < now)
                expired.emplace_back(application.first, guild->getName());
        }
    }
    GuildManager* manager = GuildManager::getInstance();
    for (const auto& item : expired) {
        if (manager != nullptr &&
            manager->clearGuildApplication(item.first.c_str(), item.second.c_str()))
            continue;
        // Not in the index: the guild's own record still goes.
        if (Guild* guild = getGuildByName(item.second.c_str()))
            guild->removeApplication(item.first.c_str());
    }
}
