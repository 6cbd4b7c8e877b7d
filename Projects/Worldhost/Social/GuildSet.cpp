#include "Projects/Worldhost/Social/GuildSet.h"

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
