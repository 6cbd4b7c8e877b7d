#pragma once

#include <map>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The shared-attribute table of "settings/sharedattribute.txt": per condition type, the
// rows that grant a shared level, each naming a per-ten-thousand part of the giving role's
// Life, Attack or Defence that the player's roles of other jobs receive. Filled once at
// start-up. Main thread only.
class SharedAttribute {
public:
    struct SharedATTConfig {
        Engine::Int32 type = 0;
        Engine::Int32 level = 0;
        Engine::Int32 condition_param = 0;
        Engine::Int32 condition_num = 0;
        Engine::Int32 buff_type = 0;
        Engine::Int32 buff_percent = 0;
    };
    enum EConditionType {
        ECT_ERROR = 0,
        ECT_QUALITIY = 1,    // worn items of a quality
        ECT_STRENGTHEN = 2,  // caskets of a level
        ECT_UPGRADE = 3,     // casket qualities
        ECT_COUNT = 4
    };
    // Player level from which roles share.
    static const Engine::Int32 kOpenLevel = 20;
    // buff_percent is per ten thousand.
    static const Engine::Int32 kPercentBase = 10000;

    SharedAttribute();
    ~SharedAttribute();
    SharedAttribute(const SharedAttribute&) = delete;
    SharedAttribute& operator=(const SharedAttribute&) = delete;

    // The component while it exists, else null.
    static SharedAttribute* getInstance();

    // False after "Load %s failed.", a refused row or a repeated (type, level); rows read
    // before a failure stay.
    [[nodiscard]] bool loadConfig(const char* path);
    const std::vector<SharedATTConfig>* getConfigVector(Engine::Int32 type) const;
    const SharedATTConfig* getConfig(Engine::Int32 type, Engine::Int32 level) const;
    // The buff type of the last row of a type, -1 when none.
    Engine::Int32 getBufferType(Engine::Int32 type) const;
    Engine::Int32 getOpenLevel() const { return kOpenLevel; }
    // The row check of the loader; logs the first fault.
    bool checkGiftContentValid(const SharedATTConfig& config);

private:
    static SharedAttribute* mInstance;

    Engine::ConsoleLogger mLogger;
    std::map<Engine::Int32, std::vector<SharedATTConfig>> mConfigs;
    std::map<Engine::Int32, Engine::Int32> mBuffTypes;
};
