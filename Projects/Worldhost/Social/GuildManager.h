#pragma once

#include <map>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

class Player;

// Guild rules: creation limits and daily guild builds. Main thread only.
class GuildManager {
public:
    GuildManager();
    ~GuildManager();
    GuildManager(const GuildManager&) = delete;
    GuildManager& operator=(const GuildManager&) = delete;

    // The component while it exists, else null.
    static GuildManager* getInstance();

    // Loads "buildguildreward.txt" from dir.
    [[nodiscard]] bool loadConfig(const char* dir);
    void setMoneyLimitation(Engine::Int32 value) { mMoneyLimitation = value; }
    void setGoldMoneyLimitation(Engine::Int32 value) { mGoldMoneyLimitation = value; }
    void setLevelLimitation(Engine::Int32 value) { mLevelLimitation = value; }
    void setApplicationMaxNum(Engine::Int32 value) { mApplicationMaxNum = value; }
    void setGuildApplicationMaxNum(Engine::Int32 value) { mGuildApplicationMaxNum = value; }
    Engine::Int32 getMoneyLimitation() const { return mMoneyLimitation; }
    Engine::Int32 getGoldMoneyLimitation() const { return mGoldMoneyLimitation; }
    Engine::Int32 getLevelLimitation() const { return mLevelLimitation; }
    Engine::Int32 getApplicationMaxNum() const { return mApplicationMaxNum; }
    Engine::Int32 getGuildApplicationMaxNum() const { return mGuildApplicationMaxNum; }
    // The player is an officer of a guild with pending applications.
    bool hasApplication(Player* player);
    // The member still has free guild builds today.
    bool isCanBuidGuild(Player* player);
    // Notes that the player applied to the guild, unless already noted or the player's list
    // has reached the application maximum.
    void addGuildApplication(const char* playerName, const char* guildName);
    // The guilds the player applied to, oldest first (empty when none).
    std::vector<std::string> getGuildApplications(const char* playerName) const;
    // The daily guild pass of each day change.
    void destroyGuild();
    static constexpr const char* kBuildRewardFile = "buildguildreward.txt";

private:
    static GuildManager* mInstance;

    Engine::ConsoleLogger mLogger;
    Engine::Int32 mMoneyLimitation = 0;
    Engine::Int32 mGoldMoneyLimitation = 0;
    Engine::Int32 mLevelLimitation = 0;
    Engine::Int32 mApplicationMaxNum = 0;
    Engine::Int32 mGuildApplicationMaxNum = 0;
    // player name -> guilds applied to
    std::map<std::string, std::vector<std::string>> mApplications;
};
