#pragma once

#include <memory>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Persistence/DCAgent.h"

// The analytics reporter: confirmed purchases go to the analytics agent, which queues them
// under its work folder. Held by the world server; started only when the configuration asks
// for it. Main thread only.
class DataEye {
public:
    enum DataEyeType {
        DET_Active = 0,
        DET_Register,
        DET_OnLine,
        DET_TaskComplete,
        DET_TaskFail,
        DET_ItemBuy,
        DET_ItemGet,
        DET_ItemUse,
        DET_CoinGain,
        DET_CoinLost,
        DET_Pay,  // the only kind that is reported
        DET_OnEvent,
    };

    DataEye();
    ~DataEye();
    DataEye(const DataEye&) = delete;
    DataEye& operator=(const DataEye&) = delete;

    static DataEye* getInstance() { return mInstance; }

    // Creates the agent (log level 1) and initialises it; false after
    // "DataEye Agent Init Failed: %s" with the agent's reason.
    [[nodiscard]] bool startup(const char* Appid, const char* server_name, const char* base_dir,
                               Engine::Int32 max_log_size, Engine::Int32 max_cache_size);
    // Reports a pay event once started; every other kind is ignored.
    void log(DataEyeType type, Engine::Int32 serverID, const char* serverName, const char* account,
             Engine::Int32 level, Engine::Int32 vipLevel, Engine::Int32 param0,
             Engine::Int32 param1, Engine::Int32 param2, Engine::Int32 param3,
             const char* paramDescription, const char* clientDescription);
    // Stops the agent when it was started; nothing is reported afterwards.
    void shutdown();

    bool isInitialized() const { return mInitialized; }
    // The agent, null before startup (tests read its queue path).
    const DCAgent* getAgent() const { return mAgent.get(); }

private:
    void demo_pay(const char* serverName, const char* account, Engine::Int32 level,
                  Engine::Int32 amount, Engine::Int32 channel);

    static DataEye* mInstance;

    Engine::ConsoleLogger mLogger;
    bool mInitialized;
    std::unique_ptr<DCAgent> mAgent;
};
