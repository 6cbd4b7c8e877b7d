#pragma once

#include <string>

#include "Engine/ConfigFile.h"
#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// Every key of "wh.config" that start-up reads itself, with its default. Host, user,
// password and database texts keep at most kMaxField characters. Main thread only.
class WorldhostConfig {
public:
    // One database or link endpoint.
    struct DatabaseConfig {
        std::string mHostname;
        std::string mUsername;
        std::string mPassword;
        std::string mDatabase;
        Engine::Int32 mHostport = 0;
        Engine::Int32 mWorkerNum = 0;
        // False when the password key was absent (an empty value is a password).
        bool mHasPassword = false;
    };

    struct LinkConfig {
        std::string mHostname;
        Engine::Int32 mHostport = 0;
    };

    // The configuration path: argv[1] when given, else "wh.config".
    static const char* pathFromArgs(int argc, char** argv);

    // Reads every key, an absent one taking its default.
    void read(const Engine::ConfigFile& cfg);

    // Refuses values that cannot work: divisors below 1 (PlayerOnlineTime, MoneyConvert,
    // WorkerNum), and secrets that are needed but absent from the file. Logs each reason.
    [[nodiscard]] bool validate(Engine::ConsoleLogger& logger) const;

    // A burst of this many requests in a frame costs a few milliseconds of it, and a client
    // that plays sends a few a second.
    static constexpr Engine::Int32 kDefaultClientMessagesPerFrame = 64;
    // Longest text kept from a host, user, password or database value.
    static constexpr size_t kMaxField = 63;
    static constexpr const char* kDefaultPath = "wh.config";

    // [Main]
    Engine::Int32 mServerID = 0;
    std::string mServerName;
    Engine::Int32 mMaxClients = 2000;
    // A connection not logged in this long after its connect is closed (ms); connections of
    // one address that are not logged in, at most (many players share a carrier's address).
    Engine::Int32 mLoginTimeout = 60000;
    Engine::Int32 mMaxPendingLoginsPerAddress = 100;
    // Messages of one connection the frame handles at most; the rest wait for the next frames.
    Engine::Int32 mMaxClientMessagesPerFrame = kDefaultClientMessagesPerFrame;
    Engine::Int32 mServicePort = 8888;
    Engine::Int32 mHttpQueueWorkers = 5;
    std::string mWebCenterUrl;
    Engine::Int32 mNoWaitTime = 0;
    // [Debug]
    Engine::Int32 mDebugServicePort = 18888;
    Engine::Int32 mDebugMaxClients = 5;
    Engine::Int32 mOpenDebug = 0;
    std::string mDebugSecret;  // never logged
    Engine::Int32 mOpenProtocolDebug = 0;
    Engine::Int32 mOpenNetDebug = 0;
    // [Game]
    Engine::Int32 mSessionValidTime = 43200;
    Engine::Int32 mMaxItems = 2000000;
    Engine::Int32 mMaxRoles = 15000;
    Engine::Int32 mMaxPlayers = 3000;
    Engine::Int32 mMaxGuild = 100;
    Engine::Int32 mMaxGuildNumPerPage = 5;
    Engine::Int32 mMaxGuildMemberNumPerPage = 5;
    Engine::Int32 mMaxGuildApplicationNumPerPage = 5;
    Engine::Int32 mMaxGuildActivityNumPerPage = 3;
    Engine::Int32 mMaxGuildEventNumPerPage = 4;
    Engine::Int32 mInitVitality = 120;
    Engine::Int32 mInitVigor = 50;
    Engine::Int32 mInitBagSize = 200;
    Engine::Int32 mInitEnergy = 200;
    Engine::Int32 mPlayerOnlineTime = 6;
    Engine::Int32 mVitalityPerTime = 1;
    Engine::Int32 mMaxVitality = 120;
    Engine::Int32 mMaxVigor = 50;
    Engine::Int32 mSingleBossPoint = 3;
    Engine::Int32 mTeamWaitTime = 60;
    Engine::Int32 mPingTime = 120000;
    Engine::Int32 mWorldChatLevel = 10;
    // A player's chat rate: lines a second after a burst of lines; the lines the frame hands
    // the chat worker and routes, at most. Values below 1 take the default.
    Engine::Int32 mChatLinesPerSecond = 2;
    Engine::Int32 mChatBurst = 10;
    Engine::Int32 mChatLinesPerFrame = 20;
    Engine::Int32 mOfflinePlayerClearTime = 300;
    Engine::Int32 mMaxLoading = 50;
    Engine::Int32 mMoneyConvert = 10;
    Engine::Int32 mInitScene = 10000;
    Engine::Int32 mInitBattleID = 1;
    Engine::Int32 mStayTime = 600;
    Engine::Int32 mSecondRoleDungeonID = 20109;
    Engine::Int32 mThirdRoleDungeonID = 20509;
    Engine::Int32 mThirdRoleLevel = 60;
    Engine::Int32 mRaidMaterialType = 4;
    Engine::Int32 mRaidMaterialID = 44011001;
    Engine::Int32 mRaidCostGold = 1;
    Engine::Int32 mCreateGuildLevel = 20;
    Engine::Int32 mCreateGuildMoney = 1000000;
    Engine::Int32 mCreateGuildGoldMoney = 288;
    Engine::Int32 mMaxGuildApplicationNum = 100;
    Engine::Int32 mMaxApplicationNum = 3;
    // [Extra]
    Engine::Int32 mOpenDataEye = 0;
    std::string mDataEyeKey;
    bool mHasDataEyeKey = false;
    // Links
    LinkConfig mAuthClient;
    LinkConfig mPayClient;
    LinkConfig mGMClient;
    LinkConfig mSkirmbroker;
    // Databases
    DatabaseConfig mGameDatabase;
    DatabaseConfig mLogDatabase;        // [Log_Normal]
    DatabaseConfig mActiveKeyDatabase;  // [ActiveKey]
    Engine::Int32 mActiveKeyCooldown = 5;

private:
    static DatabaseConfig readDatabase(const Engine::ConfigFile& cfg, const char* section,
                                       const DatabaseConfig& defaults);
};
