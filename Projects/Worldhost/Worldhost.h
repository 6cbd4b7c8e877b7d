#pragma once

#include <atomic>
#include <boost/python.hpp>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Engine/ConfigFile.h"
#include "Engine/ConsoleLogger.h"
#include "Engine/DBLogger.h"
#include "Engine/Mutex.h"
#include "Engine/Net/Server.h"
#include "Engine/ServerApplication.h"
#include "Engine/Timer.h"
#include "Engine/Types.h"
#include "MultiList.h"
#include "Projects/GMClient/GMClient.h"
#include "Projects/Public/HttpQueue.h"
#include "Projects/Public/HttpQueueResultHandler.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/Power.h"
#include "Projects/Worldhost/Character/RewardSet.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Character/RoleStrengthen.h"
#include "Projects/Worldhost/Character/RoleTemplateSet.h"
#include "Projects/Worldhost/Character/SharedAttribute.h"
#include "Projects/Worldhost/Character/SkillSet.h"
#include "Projects/Worldhost/Character/SkillStrengthen.h"
#include "Projects/Worldhost/Character/TalentSet.h"
#include "Projects/Worldhost/Character/TalentStrengthen.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Items/DoubleRewardManager.h"
#include "Projects/Worldhost/Items/GiftSet.h"
#include "Projects/Worldhost/Items/GoldMoneyUsage.h"
#include "Projects/Worldhost/Items/ItemCombine.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemStrengthen.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Items/RandomSystem.h"
#include "Projects/Worldhost/Items/ShopSet.h"
#include "Projects/Worldhost/Links/AuthClient.h"
#include "Projects/Worldhost/Links/HttpQueueType.h"
#include "Projects/Worldhost/Links/PayClient.h"
#include "Projects/Worldhost/Links/Skirmbroker.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Login/GameClientSet.h"
#include "Projects/Worldhost/Login/ProtocolTrace.h"
#include "Projects/Worldhost/Login/SessionManager.h"
#include "Projects/Worldhost/Persistence/DataEye.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Persistence/MailDB.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Pets/PetStrengthen.h"
#include "Projects/Worldhost/Pets/PetTalentTemplate.h"
#include "Projects/Worldhost/Pets/PetTemplateSet.h"
#include "Projects/Worldhost/Scenes/Arena.h"
#include "Projects/Worldhost/Scenes/BattleHandler.h"
#include "Projects/Worldhost/Scenes/DungeonSet.h"
#include "Projects/Worldhost/Scenes/MapSet.h"
#include "Projects/Worldhost/Scenes/NpcSet.h"
#include "Projects/Worldhost/Scenes/RankSystem.h"
#include "Projects/Worldhost/Scenes/RoomMgr.h"
#include "Projects/Worldhost/Script/ServerDefault.h"
#include "Projects/Worldhost/Social/ActiveKeyManager.h"
#include "Projects/Worldhost/Social/ActivityManager.h"
#include "Projects/Worldhost/Social/ChatSystem.h"
#include "Projects/Worldhost/Social/FriendManager.h"
#include "Projects/Worldhost/Social/GuildActivityManager.h"
#include "Projects/Worldhost/Social/GuildManager.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "Projects/Worldhost/Social/MailSystem.h"
#include "Projects/Worldhost/Social/NameFilter.h"
#include "Projects/Worldhost/Social/NormalTextFilter.h"
#include "Projects/Worldhost/WorldhostConfig.h"

class FrameClock;
class Item;
class OfflinePlayerLoads;
class Pet;
class Player;
class ScriptClients;
class ShutdownWorld;

// The world server's application object: owns every world component, reads "wh.config",
// and is driven by run(): startup, one 20 ms frame per due update(), then onShutdown.
//
// Threads: the main thread runs startup, the frames and onShutdown. The game listener's
// connection callback (network thread) takes mClientsMutex; the GM tool thread takes
// mPythonMutex through lockPythonEngine; onCrashDump runs on whichever thread a signal hits.
// Lock order, always: mClientsMutex, then mPythonMutex, then mDebugClientsMutex.
class Worldhost : public Engine::ServerApplication,
                  public HttpQueueResultHandler,
                  public BattleHandler {
public:
    // Frame length in ms: 50 frames a second.
    static constexpr Engine::Int64 kFrameMs = 20;
    // Shutdown notice sent to every on-line player (S2C_ServerShutDown).
    static constexpr Engine::UInt8 kShutdownNoticeId = 158;
    // Saved players and guilds between two hand-backs of database results at shutdown.
    static constexpr Engine::Int32 kSavesPerDrain = 30;
    // The orderly stop request (SIGSYS on Linux x86-64).
    static constexpr int kStopSignal = 31;
    // Exit status of a stop after a fatal signal (a failed start-up exits with -1).
    static constexpr int kAbnormalExitCode = 1;
    // Exit status of a second fatal signal.
    static constexpr int kSecondCrashExitCode = 1;
    // Longest wait of start-up for one preload of the shared state, in ms.
    static constexpr Engine::UInt64 kPreloadWaitMs = 120000;

    // One watched file: the last modification time seen (0 when registered) and the
    // member operation called with the path when it changes.
    struct FileModifiedInfo {
        typedef void (Worldhost::*Callback)(const std::string& path);
        FileModifiedInfo(Engine::Int32 lastModifiedTime, Callback callback)
            : mLastModifiedTime(lastModifiedTime), mCallback(callback) {}
        Engine::Int32 mLastModifiedTime;
        Callback mCallback;
    };

    // One reload window of "Common/ReloadConfig.txt".
    struct ReloadConfig {
        Engine::Int32 mStartTime = 0;  // seconds since the epoch
        Engine::Int32 mEndTime = 0;
        bool mReloaded = false;  // true while the window's folder is in force
        std::string mConfigBasePath;
    };

    // The player names of one account, by server id.
    struct AccountInfo {
        std::unordered_map<Engine::Int32, std::string> mNames;
    };

    // A script request to load a player by name: the callable is called with the player's
    // twin and the extra value once the player is in memory.
    struct LoadPlayerForPythonInfo {
        std::string mName;
        boost::python::object mCallback;
        boost::python::object mExtraParam;
    };

    // One purchase being credited: the confirmed result, then the ledger steps (read the
    // ledger, settle) that run on the player's database worker.
    struct PayProcessing {
        enum Step {
            PS_Waiting = 0,  // for the player's load or the ledger answer
            PS_ReadLedger,   // the ledger read could not be queued or failed: again
            PS_Settle,       // credited in memory; the settlement could not be queued or failed
        };
        Engine::Int32 mPayType = 0;
        std::string mOrderSerial;
        std::string mTransactionID;
        std::string mAccount;
        std::string mName;
        Engine::Int32 mMoney = 0;      // the amount paid
        std::string mPlayerUUID;       // the credited player, once known
        Engine::Int32 mGoldMoney = 0;  // the gold amount of the order, once credited
        Step mStep = PS_Waiting;
    };

    // One GM notice.
    struct Notice {
        std::string mText;
    };

    typedef bool (Worldhost::*HandleProtocol)(GameClient* client, const char* data, int length);
    typedef void (Worldhost::*ModifiedAttribute)(Player* player, Engine::Int32 type, int value,
                                                 int absValue);
    typedef void (Worldhost::*TimeEventHandler)(Engine::UInt64 elapseTime);

    static constexpr Engine::Int32 kProtocolCount = 163;
    static constexpr Engine::Int32 kModifiedAttributeCount = 35;

    Worldhost();
    ~Worldhost() override;

    static Worldhost* getInstance() { return mInstance; }
    Engine::Int32 getServerID() const { return mServerID; }

    [[nodiscard]] bool startup(int argc, char** argv) override;
    // One frame when one is due, else a sleep until it is. Always true.
    bool update() override;
    // Saves the world after an orderly stop, then releases every component in order.
    void onShutdown() override;

    // Battle events from the broker client.
    void onBGStartGame(Engine::Int32, bool, const char*, Engine::Int32) override;
    void onBGEndGame(Engine::Int32, bool) override;
    void onBGGameOver(Engine::Int32, Engine::Int32) override;
    void onBGGameDataSync(Engine::Int32, const char*, Engine::Int32) override;
    void onBGPlayerJoinGame(Engine::Int32, const char*, Engine::Int32, const char*,
                            Engine::Int32) override;
    void onBGPlayerQuitGame(Engine::Int32, const char*, Engine::Int32,
                            std::map<Engine::Int32, float>&) override;
    void onBGPlayerDead(Engine::Int32, const char*) override;
    void onBGPlayerRequestRevive(Engine::Int32, const char*, const char*, const char*,
                                 Engine::Int32) override;
    void onBGActorDead(Engine::Int32, const char*, const char*, Engine::Int32) override;
    void onBGPlayerRevive(Engine::Int32, const char*, Engine::Int32) override;
    void onBGPlayerBuff(Engine::Int32, const char*, Engine::Int32, Engine::Int32) override;

    // Web-centre answers, from HttpQueue::update() inside the frame.
    void onResponse(bool ok, Engine::Int32 queueIndex, Engine::UInt64 customData,
                    std::string& response) override;

    // The GM tool thread brackets its world work with these (world lock).
    void lockPythonEngine();
    void unlockPythonEngine();

    // Handler of signals 11, 6, 8 and 31 (13 is ignored): 31 asks for an orderly stop;
    // the others mark the stop abnormal, take one core dump, and a second one ends the
    // process with kSecondCrashExitCode at once.
    static void onCrashDump(Engine::Int32 signo);
    // Installs onCrashDump for the stop and fatal signals and ignores broken pipes.
    static void installSignalHandlers();

    // False once a fatal signal has arrived: the world was not saved.
    bool isNormalExit() const { return mIsNormalExit.load(); }

    // Reads the configuration file (argv[1] or "wh.config") into mConfig and the members.
    [[nodiscard]] bool loadConfig(int argc, char** argv);
    const WorldhostConfig& getConfig() const { return mConfig; }

    // Operation log of every feature (log database row and structured record).
    void logToDB(const char* account, const char* name, Engine::Int32 level, Engine::Int32 vipLevel,
                 Engine::Int32 type, Engine::Int32 param0, Engine::Int32 param1,
                 Engine::Int32 param2, Engine::Int32 param3, const char* paramDescription,
                 const std::string& extraString);

    // Script engine of the world (the script bridge runs the interpreter).
    [[nodiscard]] bool startupPythonEngine(Engine::Int32 argc, char** argv);
    void shutdownPythonEngine();

    // The game listener's connection callback (network thread); param is the application.
    static void netCallback(void* param, int clientID, int event);

    // Server ids a login may name: the own one and those of merged servers.
    void addServerID(Engine::Int32 serverID);
    bool isValidServerID(Engine::Int32 serverID) const;

    // Takes a player off line (leaves his map, queues and rooms; keeps him in memory).
    void handlePlayerOffline(Player* player);

    // ---- Payments ----
    // The pay-processing table: a confirmed purchase lives here from its result until it is
    // answered. addPayProcessing returns the new index (the first is 1); answerPayProcessing
    // queues the settlement notice of a known index and forgets it; the getters answer ""
    // for an unknown index.
    Engine::Int32 addPayProcessing(Engine::Int32 payType, const char* account, const char* name,
                                   const char* orderSerial, const char* transactionID);
    void answerPayProcessing(Engine::Int32 idx, bool handled);
    std::string getPayProcessingOrderSerial(Engine::Int32 idx) const;
    std::string getPayProcessingTransactionID(Engine::Int32 idx) const;
    // Credits a confirmed purchase whose transaction id is that of answerIndex: false, with
    // nothing credited, for an order that is not well formed. With fromPython false the
    // ledger settlement of answerIndex is queued before the player's save.
    bool handlePlayerAddGoldMoney(Player* player, int rmbMoney, int answerIndex, bool fromPython);
    // Gold that the scripts grant as purchased; nothing for a null player.
    void handlePlayerAddGoldMoneyFromPython(Player* player, int goldMoney);
    // Tells the player's client the result of a purchase when he is on line.
    void handlePlayerFinishPay(Player* player, int payResult, const char* orderSerial);
    // A finished off-line load of kind OPLO_ForAddGoldMoney (param 1: the pay-processing
    // index): the purchase goes on with the loaded player, or is answered not handled.
    void finishPayLoad(const GameDB::OfflinePlayerInfo& info);
    // The payment link (tests and the player lifecycle: requestCheckUnfinished on line).
    PayClient& getPayClient() { return mPayClient; }

    // Web-centre requests: the URL is WebCenterUrl + uri; an answer of a queueType other
    // than HQT_None is routed by onResponse. Returns the request id.
    Engine::Int32 sendRequest(const std::string& uri, std::map<std::string, std::string>& params,
                              bool isPost, Engine::UInt64 customData, HttpQueueType queueType);

    // The one entry of attribute notifications: the type's hook first, then the 11-byte
    // notice {41, type as Int16, value, absValue} to the player's connection when he is on
    // line (any type value goes out; the range guards only the hook). Null: nothing.
    void notifyModified(Player* player, ModifiedAttributeType modifiedType, int value,
                        int absValue);
    // Sends the shared-attribute notice (159, role count, one entry per role) to an on-line
    // player.
    void notifySharedAttr(Player* player);

    // Items, pets and gifts.
    void notifyAddItem(Engine::Int32 clientID, Engine::Int32 type, Item* item, Engine::Int32 index);
    // Sends the two-byte gift notification (1 when hasGift).
    void notifyPlayerHasGift(Engine::Int32 clientID, bool hasGift);
    void sendPlayerBag(Player* player);
    void sendPetInfo(GameClient* client, Player* player, Pet* pet);
    void checkHasFreeRandom(Player* player);

    // Scenes, rooms and battles.
    void handlePlayerEnterScene(Player* player, Engine::Int32 sceneID, Engine::Int32 defaultLine);
    void handlePlayerLeaveScene(Player* player, Engine::Int32 sceneID);
    void sendPlayerInfoInMap(Player* player);
    void endSyn(Player* player);
    void cancelPvPQueue(Player* player);
    void cancelPvEQueue(Player* player);
    void handlePlayerCheckBattleGame(Player* player);

    // Guilds, chat and mail.
    void handleDismissGuildMember(Player* guildOperator, Player* target);
    void handleChangeGuildMaster(Player* guildOperator, Player* target);
    void handleApprovalGuildApplication(Player* guildOperator, Player* applicant, bool ok);
    void sendGuildNotice(Player* player, Engine::Int32 noticeType, const char* name,
                         const char* targetName);
    // One chat line; client id -1 sends it to every playing client.
    void sendChat(Engine::Int32 playerIndex, Engine::Int32 clientID, Engine::Int32 type,
                  Engine::Int32 channel, const char* name, const char* message);
    void addMail(MailSystem::Mail mail);
    // Records a stored character: its name under its account and old server, and the name as
    // taken.
    void addAccount(const char* account, const char* name, Engine::Int32 oldServerID);
    // The character names of an account, by old server id; null for an unknown account.
    const AccountInfo* getAccount(const char* account) const;
    bool isNameUsed(const char* name) const { return mAllNames.count(name) > 0; }
    void checkHasNewMail(Player* player);

    // ---- Text protocol, script menus and script-requested player loads ----
    // Sends the scripts' text message (8): the name and the values of data; false when
    // nothing was sent (a script error, a message longer than a frame takes, a failed send).
    bool sendTextProtocol(Engine::Int32 clientID, const char* protocolName,
                          const boost::python::object& data);
    // A client's text message (8), for the connection clientID bound to the player at
    // playerIndex (-1: none). A message without a name, of the wrong length, or without a
    // player is dropped; one whose values break its bounds or carry an unknown tag is logged
    // and its connection closed; the rest goes to engine.invokeTextProtocol. False when
    // nothing reached the scripts. The dispatch row of message 8 calls it with the client's
    // connection id and player index.
    bool handleTextProtocol(Engine::Int32 clientID, Engine::Int32 playerIndex, const char* data,
                            Engine::Int32 length);
    // Opens a script menu (49) on the client; false when nothing was sent (clientID or npcID
    // -1, no message, a script error, a message longer than a frame takes).
    bool openMenu(Engine::Int32 clientID, Engine::Int32 npcID, const char* message,
                  const boost::python::object& menuItems);
    // Queues a script request for the named player: from the next frame on, callback(twin,
    // extraParam) with the player's twin, or with None when there is no such player.
    void loadPlayerForPython(const char* name, const boost::python::object& callback,
                             const boost::python::object& extraParam);
    // The connection id of an on-line player, -1 otherwise (and for null).
    Engine::Int32 getScriptClientID(Player* player);
    // Seams, set before run(): the client connections and the player loads of the script
    // bridge (null: the listener without players on line, and the game database).
    void setScriptClients(ScriptClients* clients) { mScriptClients = clients; }
    void setOfflinePlayerLoads(OfflinePlayerLoads* loads) { mOfflinePlayerLoads = loads; }

    // Message ids of the notifications sent from here.
    static constexpr Engine::UInt8 kPlayerHasGiftId = 70;
    static constexpr Engine::UInt8 kNotifyModifiedId = 41;
    static constexpr Engine::UInt8 kSharedAttrNotifyId = 159;

    // Test seams: a clock for the frame pacing, and observers of the frame calls and of the
    // shutdown steps; a world view for the shutdown saves. Set before run(); null by default.
    void setFrameClock(FrameClock* clock) { mFrameClock = clock; }
    void setFrameObserver(std::function<void(Engine::Int32, const char*)> observer) {
        mFrameObserver = std::move(observer);
    }
    void setShutdownObserver(std::function<void(const char*)> observer) {
        mShutdownObserver = std::move(observer);
    }
    void setShutdownWorld(ShutdownWorld* world) { mShutdownWorld = world; }
    // Test seams of the time events: the calendar clock (seconds since the epoch; the
    // system clock when empty) of the reload windows, the day change and the regeneration,
    // and an observer told the seconds of each time-event handler as it runs.
    void setCalendarClock(std::function<std::time_t()> clock) { mCalendarClock = std::move(clock); }
    void setTimeEventObserver(std::function<void(Engine::Int32)> observer) {
        mTimeEventObserver = std::move(observer);
    }

    // A new day for an on-line player (the minute event's day change).
    void handlePlayerDayChanged(Player* player);

private:
    friend class WorldhostProbe;  // tests
    friend class LiveShutdownWorld;

    void initTimeEventHandlers();
    void initProtocolHandlers();
    void initModifiedAttributeHandlers();

    // ---- Start-up ----
    // Stores the values of an already loaded configuration in mConfig and the members.
    void applyConfig(const Engine::ConfigFile& cfg);
    // Logs "Start server failed." and returns false.
    bool failStartup();
    // Logs line (none when null), runs operation and logs "failed!" when it returns false.
    [[nodiscard]] bool startupStep(const char* line, const std::function<bool()>& operation);
    // The settings tables and pools, in start-up order, stopping at the first that fails;
    // the guild battle settings are read into guildBattleCfg.
    [[nodiscard]] bool loadSettingsTables(Engine::ConfigFile& cfg,
                                          Engine::ConfigFile& guildBattleCfg);
    [[nodiscard]] bool loadPlayerLevelUpInfo();
    // Queues the accounts, arena, friend and guild loads and waits for each; false, with
    // the reason logged, when one cannot be queued or does not finish in kPreloadWaitMs.
    [[nodiscard]] bool preloadSharedState();
    // Runs GameDB::update() and sleeps 1 ms while loading() holds, at most kPreloadWaitMs
    // by clockNow(); false, with what named, when the time runs out.
    [[nodiscard]] bool waitForLoad(const char* what, const std::function<bool()>& loading);
    // Loads the players of the arena ranks, waiting until all came back or none came back
    // for 300 s.
    void preloadArenaPlayers();
    // Unless noWaitTime is set, sleeps until the next whole minute from second (0-59).
    void waitForWholeMinute(Engine::Int32 noWaitTime, int second);
    [[nodiscard]] bool loadUIClosed(const char* path);
    void processStatusLog();
    void onReloadConfigModified(const std::string& path);
    // Point the scripts at another configuration folder (basePath; lastPath the folder left);
    // the server's own tables are not reloaded.
    void reloadPyConfigs(const char* basePath, const char* lastPath);
    void reloadCConfigs(const char* basePath, const char* lastPath);
    // Seconds since the epoch by the calendar clock.
    std::time_t calendarNow() const;
    // The "private/player_online" report of an on-line player.
    void sendPlayerOnlineReport(GameClient* client, Player* player);
    // The minute event's per-player step: regeneration, and on a new day the day change and
    // the on-line report.
    void updateOnlinePlayer(GameClient* client, Player* player, std::time_t now, bool newDay);
    // The five-minute event: releases off-line players kept past OfflinePlayerClearTime.
    void clearOfflinePlayers(std::time_t now);

    // The per-frame operations, in frame order.
    void processReloadConfig();
    void processDB_LoadOfflinePlayer();
    void processDB_LoadMailInfo();
    void processWaiting();
    void processPvPQueue();
    void processPvEQueue();
    void processTimeEvent(Engine::UInt64 elapseTime);
    void processPay();
    void processAuth();
    void processChat();
    void processClientProtocols();
    void processDebugClientProtocols();

    // Debug console. Start-up calls openDebugConsole with the [Debug] values: with OpenDebug
    // 1 and a secret it listens on 127.0.0.1 only (false when that fails); without a secret
    // it logs that the console stays closed. A connection's first frame must carry the
    // secret (byte 0, the text, a zero byte); only admitted connections run scripts.
    [[nodiscard]] bool openDebugConsole(Engine::Int32 openDebug, Engine::Int32 port,
                                        Engine::Int32 maxClients, const std::string& secret);
    static void netDebugCallback(void* param, Engine::Int32 clientID, Engine::Int32 event);
    bool runDebugCode(const char* str);
    std::string getDebugResult();
    // The minute event: closes console connections older than ten minutes.
    void closeStaleDebugClients(Engine::Int64 now);
    bool processProtocol_Cheat(GameClient* client, const char* data, int length);

    // Payments: the client's product list, purchase check and order serial requests, and
    // the ledger steps of a confirmed purchase.
    bool processProtocol_IAPGetAllProducts(GameClient* client, const char* data, int length);
    bool processProtocol_IAPPayForProduct(GameClient* client, const char* data, int length);
    bool processProtocol_IAPGetOrderSerial(GameClient* client, const char* data, int length);
    void handlePayResult(const PayClient::ResponseForPay& result);
    void handleOrderSerial(const PayClient::ResponseForOrderSerial& answer);
    // Refuses an order that cannot be credited: "order is error !!!", answered not handled,
    // client result 0.
    void refuseOrder(Player* player, const PayClient::ResponseForPay& result);
    void readPayLedger(Engine::Int32 idx, Player* player);
    void settlePay(Engine::Int32 idx);
    // Ledger steps whose database call could not be queued or failed, once per frame.
    void retryPaySteps();
    static void onLoadPaySettled(bool isOk, unsigned long customParam, int statementID,
                                 Engine::DB::DBPacket& packet);
    static void onSettlePay(bool isOk, unsigned long customParam, int statementID,
                            Engine::DB::DBPacket& packet);
    void processLoadPlayerForPython();
    void processActiveKey();
    void processInvitation();

    // Script player loads: answers one request, printing a raising callback's error.
    void answerPlayerForPython(const LoadPlayerForPythonInfo& request,
                               const boost::python::object& twin);
    // A finished database load of kind OPLO_ForPython.
    void applyPlayerLoadForPython(const GameDB::OfflinePlayerInfo& info);
    bool queueOfflinePlayerLoad(const char* name, OfflinePlayerLoadOp opType, Engine::Int32 param0,
                                Engine::Int32 param1, Engine::Int32 param2, Engine::Int32 param3);
    bool nextOfflinePlayerResult(GameDB::OfflinePlayerInfo& info);
    bool sendToClient(Engine::Int32 clientID, const std::string& message);

    // Client connections: the listener's events (network thread, take mClientsMutex), the
    // dispatch by the state read once per connection and frame, and the keep-alive steps
    // (elapseTime: ms since server start).
    void onClientConnected(Engine::Int32 clientID);
    void onClientClosed(Engine::Int32 clientID);
    void dispatchClientProtocol(GameClient* client, GameClient::Status status, const char* data,
                                int length);
    void processClientProtocols_Connected(GameClient* client, const char* data, int length);
    void processClientProtocols_Logining(GameClient* client, const char* data, int length);
    void processClientProtocols_Logined(GameClient* client, const char* data, int length);
    void processClientProtocols_Playing(GameClient* client, const char* data, int length);
    void processLoginRequest(GameClient* client, const char* data, int length);
    void traceProtocol(GameClient* client, const char* data, int length);
    void sendKeepAlivePings(Engine::UInt64 elapseTime);
    void checkKeepAlive(Engine::UInt64 elapseTime);
    void sendWaitingPlaces();

    // Time events, each with the ms since server start.
    void handleTimeEvent_Second(Engine::UInt64 elapseTime);
    void handleTimeEvent_Second_3(Engine::UInt64 elapseTime);
    void handleTimeEvent_Second_10(Engine::UInt64 elapseTime);
    void handleTimeEvent_Minute(Engine::UInt64 elapseTime);
    void handleTimeEvent_Minute_5(Engine::UInt64 elapseTime);
    void handleTimeEvent_Minute_10(Engine::UInt64 elapseTime);

    // Runs the frame's 21 calls under the two locks.
    void runFrame(Engine::UInt64 elapsed);
    void checkLostTime(Engine::UInt64 elapsed, Engine::Int64 lag);
    void observeFrame(Engine::Int32 number, const char* call);
    void observeShutdown(const char* step);
    // The save phase of an orderly stop.
    void saveWorld(ShutdownWorld& world);
    void releaseComponents();
    static void takeCoreDump();

    Engine::UInt64 clockNow();
    void clockSleep(Engine::UInt64 ms);

    static Worldhost* mInstance;

    // Identity and clock
    Engine::Int32 mServerID;
    Engine::Int32 mServerPort;
    std::string mServerIPAddr;
    std::string mServerName;
    bool mPythonEngineOk;
    Engine::Timer mTimer;
    Engine::UInt64 mServerStartTime;
    Engine::UInt64 mServerFrame;
    Engine::UInt64 mServerMinute;
    std::string mWebCenterUrl;

    // Game-client listener and its connection table (guarded by mClientsMutex)
    std::unique_ptr<Engine::Net::Server> mServer;
    std::unordered_map<Engine::Int32, Engine::Int32> mAvaliableClients;
    Engine::Mutex mClientsMutex;
    // The world lock: every world object, and script code, which also needs the
    // interpreter's lock, taken after this one (PythonEngine::Lock takes both in order).
    Engine::Mutex mPythonMutex;
    std::unique_ptr<Engine::Net::Server> mDebugServer;
    // Debug-console connections (guarded by mDebugClientsMutex)
    std::unordered_map<Engine::Int32, Engine::Int32> mAvaliableDebugClients;
    Engine::Mutex mDebugClientsMutex;
    // Console connections that sent the secret, and those accepted before run() started,
    // which the next pass closes (all three guarded by mDebugClientsMutex)
    std::unordered_set<Engine::Int32> mAdmittedDebugClients;
    std::unordered_set<Engine::Int32> mEarlyDebugClients;
    // Connections refused for a wrong secret -> when (steady ms); closed a second later
    std::unordered_map<Engine::Int32, Engine::Int64> mRefusedDebugClients;
    std::string mDebugSecret;
    Engine::Int32 mMaxClients;
    Engine::Int32 mMaxPlayers;
    Engine::Int64 mLastSendDataSize;
    Engine::Int64 mLastRecvDataSize;
    Engine::Int64 mSendDataSize;
    Engine::Int64 mRecvDataSize;
    Engine::Int32 mTotalLoginCount;
    Engine::Int32 mTotalProtocolCallCount;
    std::list<Engine::Int32> mWaitingClients;
    std::unordered_map<Engine::Int32, Engine::Int32> mLoadingClients;
    Engine::Int32 mMaxLoading;
    Engine::ConsoleLogger mLogger;
    Engine::DBLogger mDBLogger;
    bool mProtocolDebug;
    // Written by the signal handler, read by the main thread.
    std::atomic<bool> mIsNormalExit;
    bool mLoadedArena;

    // Components, in construction order
    AuthClient mAuthClient;
    PayClient mPayClient;
    GMClient mGMClient;
    HttpQueue mHttpQueue;
    GameClientSet mGameClientSet;
    PetTemplateSet mPetTemplateSet;
    PetSet mPetSet;
    PetStrengthen mPetStrengthen;
    PetTalentTemplate mPetTalentTemplate;
    ItemStrengthen mItemStrengthen;
    ItemCombine mItemCombine;
    ItemTemplateSet mItemTemplateSet;
    ItemSet mItemSet;
    RoleTemplateSet mRoleTemplateSet;
    RoleSet mRoleSet;
    RoleStrengthen mRoleStrengthen;
    SkillSet mSkillSet;
    SkillStrengthen mSkillStrengthen;
    TalentSet mTalentSet;
    TalentStrengthen mTalentStrengthen;
    PlayerSet mPlayerSet;
    RewardSet mRewardSet;
    DungeonSet mDungeonSet;
    NpcSet mNpcSet;
    MapSet mMapSet;
    ShopSet mShopSet;
    ServerDefault mServerDefault;
    GameDB mGameDB;
    MailDB mMailDB;
    MailSystem mMailSystem;
    ChatSystem mChatSystem;
    VipManager mVipManager;
    GiftSet mGiftSet;
    Arena mArena;
    FriendManager mFriendManager;
    GuildManager mGuildManager;
    GuildSet mGuildSet;
    RankSystem mRankSystem;
    ActivityManager mActivityManager;
    GuildActivityManager mGuildActivityManager;
    GoldMoneyUsage mGoldMoneyUsage;
    DoubleRewardManager mDoubleRewardManager;
    SessionManager mSessionManager;
    ActiveKeyManager mActiveKeyManager;
    RandomSystem mRandomSystem;
    NameFilter mNameFilter;
    NormalTextFilter mNormalTextFilter;
    Power mPower;
    DataEye mDataEye;
    SharedAttribute mSharedAttrConfig;
    RoomMgr mRoomMgr;
    std::unique_ptr<Engine::MultiList<int>> mRoomIndex;
    std::unordered_map<Engine::Int32, std::string> mPvPRoomHost;
    std::unordered_map<Engine::Int32, Engine::Int32> mTempRoomMgr;
    std::list<std::string> mPvPQueue;
    std::unordered_map<std::string, Engine::Int32> mInPvPQueue;
    std::unordered_map<Engine::Int32, std::string> mPvERoomHost;
    std::unordered_map<Engine::Int32, Engine::Int32> mPvERoomStatus;
    std::unordered_map<std::string, Engine::Int32> mPvEByPlayer;
    std::unordered_map<Engine::Int32, Engine::Int32> mPvERoomTime;
    std::unordered_map<Engine::Int32, Engine::Int32> mFigthing;
    std::unique_ptr<Engine::MultiList<int>> mDungeonIndex;
    std::unordered_map<std::string, Engine::Int32> mCurDungeonIndex;
    Skirmbroker mSkirmbroker;

    // Game settings from [Game]
    Engine::Int32 mPlayerOnlineTime;
    Engine::Int32 mVitalityPerTime;
    Engine::Int32 mMaxVitality;
    Engine::Int32 mMaxVigor;
    Engine::Int32 mSingleBossPoint;
    Engine::Int32 mTeamWaitTime;
    Engine::Int32 mPingTime;
    Engine::Int32 mWorldChatLevel;
    Engine::Int32 mGoldMoneyConvertParam;
    bool mCanMakePayments;
    Engine::Int32 mInitSceneID;
    Engine::Int32 mInitBattleID;
    Engine::Int32 mStayTime;
    Engine::Int32 mSecondRoleDungeonID;
    Engine::Int32 mThirdRoleDungeonID;
    Engine::Int32 mThirdRoleLevel;
    Engine::Int32 mThirdRoleVipLevel;
    Engine::Int32 mRaidMaterialType;
    Engine::Int32 mRaidMaterialID;
    Engine::Int32 mRaidCostGold;
    Engine::Int32 mMaxGuildNumPerPage;
    Engine::Int32 mMaxGuildMemberNumPerPage;
    Engine::Int32 mMaxGuildApplicationNumPerPage;
    Engine::Int32 mMaxGuildActivityNumPerPage;
    Engine::Int32 mMaxGuildEventNumPerPage;
    bool mIsOpenActiveKey;
    bool mShowVipExperience;

    // Players in memory, script loads, arena preload, gift codes
    std::unordered_map<std::string, Engine::Int32> mOfflinePlayers;
    Engine::Int32 mOfflinePlayerClearTime;
    std::vector<LoadPlayerForPythonInfo> mLoadPlayerForPythonRequest;
    std::unordered_map<Engine::Int32, LoadPlayerForPythonInfo> mLoadPlayerForPython;
    Engine::Int32 mLoadPlayerForPythonCounter;
    ScriptClients* mScriptClients = nullptr;
    OfflinePlayerLoads* mOfflinePlayerLoads = nullptr;
    Engine::Int32 mArenaLoadingCount;
    Engine::Int32 mArenaLoadingTime;
    std::unordered_map<std::string, std::string> mUseActiveKeys;
    std::unordered_map<std::string, Engine::Int32> mUseActiveKeysCooldown;
    Engine::Int32 mActiveKeyCooldown;

    // Tables and registries
    std::map<Engine::Int32, TimeEventHandler> mHandleTimeEvent;
    std::vector<ReloadConfig> mReloadConfigs;
    std::unordered_map<std::string, std::unique_ptr<FileModifiedInfo>> mFileModified;
    std::unordered_map<Engine::Int32, Engine::Int32> mSavingPlayerQueue;
    ModifiedAttribute mHandleModifiedAttribute[kModifiedAttributeCount];
    std::unordered_map<std::string, AccountInfo> mAllAccounts;
    std::unordered_set<std::string> mAllNames;
    std::unordered_map<Engine::Int32, Engine::Int32> mValidServerIDs;
    std::unordered_map<Engine::Int32, HttpQueueType> mHttpQueueWaitings;
    std::map<Engine::Int32, PayProcessing> mPayProcessing;
    Engine::Int32 mPayProcessingIdx;
    // Transaction ids in mPayProcessing: a confirmation of one of them is ignored.
    std::unordered_set<std::string> mPayInProgress;
    // When ledger steps that failed may be tried again (clockNow() ms).
    Engine::UInt64 mNextPayRetry = 0;
    std::unordered_map<std::string, Engine::Int32> mUIClosed;
    std::string mUIClosedCacheString;
    HandleProtocol mHandleProtocol[kProtocolCount];
    // Per-player traces of playing clients' messages ([Debug] OpenProtocolDebug)
    ProtocolTrace mProtocolTrace;

    // Start-up values of "wh.config"
    WorldhostConfig mConfig;
    // Lost-time check of update(): the elapsed ms of the next check, and the backlog in ms
    // of the last "Lost time" line.
    Engine::UInt64 mNextLostTimeCheck;
    Engine::Int64 mLastLostTime;
    // Test seams (null in production)
    FrameClock* mFrameClock;
    std::function<void(Engine::Int32, const char*)> mFrameObserver;
    std::function<void(const char*)> mShutdownObserver;
    ShutdownWorld* mShutdownWorld;
    std::function<std::time_t()> mCalendarClock;
    std::function<void(Engine::Int32)> mTimeEventObserver;
    // The local date (year * 10000 + month * 100 + day) of the last minute event; -1 before
    // the first.
    Engine::Int32 mLastMinuteDate = -1;
};
