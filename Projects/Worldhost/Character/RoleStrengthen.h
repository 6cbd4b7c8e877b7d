#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Public/Error.h"

class Item;
class Player;
class Role;

// The training tables (per job and level), the train-extra rows and the casket upgrade,
// advance and stone-slot tables, with the three operations that spend a player's money and
// bag items on a role: training, casket upgrade and casket advance. Filled once at start-up
// from the settings folder. Main thread only.
class RoleStrengthen {
public:
    // One training row (per job and track level) or one train-extra row.
    struct Info {
        Engine::Int32 mLevel = 0;
        Engine::Int32 mExp = 0;
        Engine::Int32 mLife = 0;
        Engine::Int32 mAttack = 0;
        Engine::Int32 mDefence = 0;
        Engine::Int32 mCritical = 0;
        Engine::Int32 mAntiCritical = 0;
        Engine::Int32 mHit = 0;
        Engine::Int32 mDodge = 0;

        // The column of a basic attribute 0..6 (Life .. Dodge); 0 for any other.
        Engine::Int32 value(Engine::Int32 attribute) const;
    };
    // A cost in bag items.
    struct Material {
        Engine::Int32 mType = 0;
        Engine::Int32 mID = 0;
        Engine::Int32 mNum = 0;
    };
    // The cost of raising a casket from mLevel to mLevel + 1.
    struct CasketUpgrade {
        Engine::Int32 mLevel = 0;
        Engine::Int32 mMoney = 0;
        std::vector<Material> mMaterial;
    };
    // The cost of raising a casket of a job and position from mQuality to mQuality + 1, and
    // the coefficient (percent) of mQuality itself; mNeedPlayerLevel -1: the top quality.
    struct CasketAdvance {
        Engine::Int32 mJob = 0;
        Engine::Int32 mPos = 0;
        Engine::Int32 mQuality = 0;
        Engine::Int32 mNeedPlayerLevel = 0;
        Engine::Int32 mCos = 0;
        Engine::Int32 mMoney = 0;
        std::vector<Material> mMaterial;
    };

    RoleStrengthen();
    ~RoleStrengthen();
    RoleStrengthen(const RoleStrengthen&) = delete;
    RoleStrengthen& operator=(const RoleStrengthen&) = delete;

    // The component while it exists, else null.
    static RoleStrengthen* getInstance();

    // Reads the seven tables of the folder (folder + file name), in fixed order; false after
    // "Load %s failed." (the tables read so far stay).
    [[nodiscard]] bool loadConfig(const char* folder);
    void clearConfig();
    // True when all seven files are accessible; else logs the first missing path.
    bool isConfigReady(const char* folder);

    // A material list "type,id,count;type,id,count;..."; a piece without exactly three parts
    // is logged and skipped. Shared with the other cost tables.
    static std::vector<Material> parseMaterials(const char* text, Engine::ConsoleLogger& logger);

    [[nodiscard]] bool getStrengthenInfo(Engine::Int32 job, Engine::Int32 level, Info& out) const;
    // The experience column of the training row of (job, level), 0 when absent.
    Engine::Int32 getTrainFullExp(Engine::Int32 job, Engine::Int32 level) const;
    // Experience from a level to the next (from the first training file listing the level);
    // 0 when absent.
    Engine::Int32 getLevelUpExp(Engine::Int32 level) const;
    [[nodiscard]] bool getTrainExtraInfo(Engine::Int32 level, Info& out) const;
    // The coefficient (percent) of a casket quality, 0 when the advance table has no row.
    Engine::Int32 getQualityCos(Engine::Int32 job, Engine::Int32 position,
                                Engine::Int32 quality) const;

    [[nodiscard]] Error canStrengthen(Player* player, Role* role, Item* item,
                                      Engine::Int32 track) const;
    // One training request: consumes units of the item's stack until the track gains a
    // level (or the stack or its training subtype is gone).
    [[nodiscard]] Error strengthen(Player* player, Role* role, Item* item, Engine::Int32 track);
    [[nodiscard]] Error upgrade(Player* player, Role* role, Engine::Int32 position);
    [[nodiscard]] Error advance(Player* player, Role* role, Engine::Int32 position);

private:
    static RoleStrengthen* mInstance;

    // One pass of a training request; gained is set when the track rose at least one level.
    Error strengthenOnce(Player* player, Role* role, Item* item, Engine::Int32 track, bool& gained);

    Engine::ConsoleLogger mLogger;
    std::unordered_map<Engine::Int32, std::unordered_map<Engine::Int32, Info>> mStrengthenInfo;
    std::unordered_map<Engine::Int32, Info> mTrainExtraInfo;
    std::unordered_map<Engine::Int32, Engine::Int32> mLevelUpInfo;
    std::unordered_map<Engine::Int32, CasketUpgrade> mCasketUpgrade;
    std::map<Engine::Int32, std::unordered_map<Engine::Int32, Engine::Int32>> mCasketInvoke;
    std::map<Engine::Int32,
             std::map<Engine::Int32, std::unordered_map<Engine::Int32, CasketAdvance>>>
        mCasketAdvance;
};
