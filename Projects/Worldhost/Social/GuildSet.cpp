#include "Projects/Worldhost/Social/GuildSet.h"

#include "Projects/Worldhost/Script/GuildProxy.h"

GuildSet* GuildSet::mInstance = nullptr;

GuildSet::GuildSet() : mApplicationExpireTime(kDefaultApplicationExpireTime), mLoading(false) {
    mInstance = this;
}

GuildSet::~GuildSet() {
    if (mInstance == this) mInstance = nullptr;
}

GuildSet* GuildSet::getInstance() { return mInstance; }

bool GuildSet::initData(Engine::Int32 maxGuild) {
    if (maxGuild < 1) return false;
    mPool.clear();
    mGuilds.clear();
    mPool.reserve(static_cast<size_t>(maxGuild));
    for (Engine::Int32 i = 0; i < maxGuild; ++i) mPool.emplace_back(new Guild());
    return true;
}

void GuildSet::loadConfig(Engine::ConfigFile& cfg) {
    mApplicationExpireTime =
        cfg.getInteger("Game", "GuildApplicationExpireTime", kDefaultApplicationExpireTime);
}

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
        mGuilds[guild->getName()] = guild->getIndex();
        return guild->getIndex();
    }
    return -1;
}

void GuildSet::removeGuild(Engine::Int32 slot) {
    Guild* guild = getGuild(slot);
    if (guild == nullptr) return;
    mGuilds.erase(guild->getName());
    guild->clear();
}

Guild* GuildSet::getGuildByName(const char* name) {
    if (name == nullptr) return nullptr;
    auto it = mGuilds.find(name);
    return it == mGuilds.end() ? nullptr : getGuild(it->second);
}

Guild* GuildSet::getGuild(Engine::Int32 slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= mPool.size()) return nullptr;
    Guild* guild = mPool[static_cast<size_t>(slot)].get();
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

void GuildSet::recalPost() {}
void GuildSet::recalRank() {}
void GuildSet::recalApplication() {}
