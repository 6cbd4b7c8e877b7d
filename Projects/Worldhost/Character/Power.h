#pragma once

#include <map>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Battle-point weights per job (percent) of the seven basic attributes, from
// "settings/powercos.txt". Filled once at start-up. Main thread only.
class Power {
public:
    struct PowerInfo {
        Engine::Int32 mJob = 0;
        Engine::Int32 mLife = 0;
        Engine::Int32 mAttack = 0;
        Engine::Int32 mDefence = 0;
        Engine::Int32 mCritical = 0;
        Engine::Int32 mAntiCritical = 0;
        Engine::Int32 mHit = 0;
        Engine::Int32 mDodge = 0;
    };

    Power();
    ~Power();
    Power(const Power&) = delete;
    Power& operator=(const Power&) = delete;

    // The component while it exists, else null.
    static Power* getInstance();

    // False after "Load %s failed." or a repeated job.
    [[nodiscard]] bool loadConfig(const char* path);
    void clearConfig() { mPowerInfo.clear(); }
    bool isConfigReady(const char* path) const;
    // Index 1..7: the weight of Life .. Dodge; 0 for any other index or an unknown job.
    Engine::Int32 getPowerCos(Engine::Int32 job, Engine::Int32 index) const;

private:
    static Power* mInstance;

    Engine::ConsoleLogger mLogger;
    std::map<Engine::Int32, PowerInfo> mPowerInfo;
};
