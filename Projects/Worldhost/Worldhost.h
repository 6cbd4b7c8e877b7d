#pragma once

#include <atomic>
#include <boost/python.hpp>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Engine/ConfigFile.h"
#include "Engine/ConsoleLogger.h"
#include "Engine/DBLogger.h"
#include "Engine/LogLimiter.h"
#include "Engine/Mutex.h"
#include "Engine/Net/ConnectionIds.h"
#include "Engine/Net/Server.h"
#include "Engine/Net/ServerEventQueue.h"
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
#include "Projects/Worldhost/Links/BattleHandler.h"
#include "Projects/Worldhost/Scenes/DungeonSet.h"
#include "Projects/Worldhost/Scenes/MapSet.h"
#include "Projects/Worldhost/Scenes/NpcSet.h"
#include "Projects/Worldhost/Scenes/RankSystem.h"
#include "Projects/Worldhost/Scenes/RoomMgr.h"
#include "Projects/Worldhost/Scenes/SceneIndexPool.h"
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
class ListedInfos;
class LoginBudget;
struct MapPlayerInfo;
class OfflinePlayerLoads;
class Pet;
class Player;
class Role;
class ScriptClients;
class ShutdownWorld;
class WorldhostOutbox;

// The world server's application object: owns every world component, reads "wh.config",
// and is driven by run(): startup, one 20 ms frame per due update(), then onShutdown.
//
// Threads: the main thread runs startup, the frames and onShutdown. The game listener's
// connection callback (network thread) only queues the event for the frame; the GM tool
// thread takes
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
        Engine::Int32 mFailures = 0;  // refusals of the database, over both steps
        bool mLostReported = false;   // a lost connection has been logged
    };

    // One board notice as the scripts keep it.
    struct Notice {
        std::string mUUID;
        Engine::Int32 mIndex = 0;
        Engine::Int8 mValid = 0;
        std::string mHead;
        std::string mBody;
        Engine::Int32 mStartTime = 0;  // seconds since the epoch
        Engine::Int32 mStopTime = 0;
    };

    typedef bool (Worldhost::*HandleProtocol)(GameClient* client, const char* data, int length);
    typedef void (Worldhost::*ModifiedAttribute)(Player* player, Engine::Int32 type, int value,
                                                 int absValue);
    typedef void (Worldhost::*TimeEventHandler)(Engine::UInt64 elapseTime);

    static constexpr Engine::Int32 kProtocolCount = 163;
    static constexpr Engine::Int32 kModifiedAttributeCount = 35;

    // ---- Application shell ----
    Worldhost();
    ~Worldhost() override;

    static Worldhost* getInstance() { return mInstance; }
    Engine::Int32 getServerID() const { return mServerID; }

    [[nodiscard]] bool startup(int argc, char** argv) override;
    // One frame when one is due, else a sleep until it is. Always true.
    bool update() override;
    // Saves the world after an orderly stop, then releases every component in order.
    void onShutdown() override;

    // The GM tool thread brackets its world work with these (world lock).
    void lockPythonEngine();
    void unlockPythonEngine();

    // Handler of signals 11, 6, 8, 31, 15 and 2 (13 is ignored): 31, SIGTERM and SIGINT ask
    // for an orderly stop; the others mark the stop abnormal, take one core dump, and a second
    // one ends the process with kSecondCrashExitCode at once.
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

    // Test seam: calendar time in seconds (the wall clock when empty) of logins, the player
    // lifecycle, the reload windows, the day change and the regeneration.
    void setWallClock(std::function<std::time_t()> clock) { mWallClock = std::move(clock); }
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
    // Test seam of the time events (their clock is the one setWallClock sets): an observer
    // told the seconds of each time-event handler as it runs.
    void setTimeEventObserver(std::function<void(Engine::Int32)> observer) {
        mTimeEventObserver = std::move(observer);
    }

    // ---- Notices: attribute notifications ----
    // The one entry of attribute notifications: the type's hook first, then the 11-byte
    // notice {41, type as Int16, value, absValue} to the player's connection when he is on
    // line (any type value goes out; the range guards only the hook). Null: nothing.
    void notifyModified(Player* player, ModifiedAttributeType modifiedType, int value,
                        int absValue);
    // Sends the shared-attribute notice (159, role count, one entry per role) to an on-line
    // player.
    void notifySharedAttr(Player* player);
    // The MAT_BattlePoint hook: rank report, friend card, script event.
    void handleModifiedAttribute_BattlePoint(Player* player, Engine::Int32 type, int value,
                                             int absValue);
    // Message ids of the two notices.
    static constexpr Engine::UInt8 kNotifyModifiedId = 41;
    static constexpr Engine::UInt8 kSharedAttrNotifyId = 159;

    // ---- Login and accounts (Login/) ----
    // The game listener's connection callback (network thread); param is the application.
    static void netCallback(void* param, int clientID, int event);
    // Sets the game listener up as the frame reads it (before startService): it lists the
    // connections with bytes to read, and takes lone keep-alive answers off itself.
    static void trackClientArrivals(Engine::Net::Server& server);
    // Server ids a login may name: the own one and those of merged servers.
    void addServerID(Engine::Int32 serverID);
    bool isValidServerID(Engine::Int32 serverID) const;
    // Login answers: S2CLogin (result 1 logined, else 2 forbidden, else 0; with the extra
    // login data and the session id when logined) and S2CCreate.
    void sendPlayerLoginResult(GameClient* client, bool logined, bool created, bool forbidden);
    void sendPlayerCreateResult(GameClient* client, int result);
    // S2CCreate results.
    static constexpr int kCreateNoSlot = 0;
    static constexpr int kCreateOk = 1;
    static constexpr int kCreateNameTaken = 2;
    static constexpr int kCreateNameRefused = 3;
    // Records a stored character: its name under its account and old server, and the name as
    // taken.
    void addAccount(const char* account, const char* name, Engine::Int32 oldServerID);
    // The character names of an account, by old server id; null for an unknown account.
    const AccountInfo* getAccount(const char* account) const;
    bool isNameUsed(const char* name) const { return mAllNames.count(name) > 0; }

    // ---- Player lifecycle (Login/) ----
    // Takes a player off line (leaves his map, queues and rooms; keeps him in memory).
    void handlePlayerOffline(Player* player);
    // First-time set-up of a new character (scene, daily counters, creation log and report).
    void handlePlayerCreated(Player* player);
    // Fix-up of a player an off-line load produced, before any other use of him.
    void handlePlayerLoaded(Player* player);
    // A player in memory comes on line: the on-line notifications, in their order, go to his
    // connection when he has one; the day change and off-line regeneration are caught up.
    void handlePlayerOnline(Player* player);
    // The daily reset of one player; an on-line one is told (S2C_DayChanged).
    void handlePlayerDayChanged(Player* player);
    // The scripts' debug entry: the player's day change at once, outside the schedule.
    void handlePlayerDayChangeForDebug(Player* player);

    // ---- Character: tasks, player information, roles, VIP (Character/) ----
    // The scripts' task list (a list of (task id, valid, completed, count) sequences) as
    // S2CGetTaskList to the connection; valid and completed go as their low byte. A list
    // that cannot be read goes as an empty one; one too long for a message is cut (logged).
    void sendTaskList(Engine::Int32 clientID, const boost::python::object& taskList);
    // One task's change (S2CNotifyTask) to the connection.
    void notifyTask(Engine::Int32 clientID, Engine::Int32 taskID, Engine::Int32 valid,
                    Engine::Int32 completed, Engine::Int32 count);
    // The scripts' verdict on a task completion (S2CCompleteTask) to an on-line player;
    // nothing for a player off line or null.
    void handlePlayerCompleteTask(Player* player, Engine::Int32 taskID, bool done);
    // The full record of a player in memory (roles, pets, purchase counters), the view
    // record (no pets), and a player found for an activity, to the client's connection.
    void sendPlayerInfo(GameClient* client, Player* player);
    void sendViewPlayerInfo(GameClient* client, Player* player);
    void sendFindPlayerInfo(GameClient* client, Player* target, Engine::Int8 activityId);
    // Recomputes the player's battle point, then sends each of his roles.
    void sendPlayerInfo(int clientID, Player* player);
    // Sends S2CGetRoleInfo (37) about one role to the connection; nothing for a null client,
    // player or role, or without a listener.
    void sendRoleInfo(GameClient* client, Player* player, Role* role);
    void sendRoleInfo(Engine::Int32 clientID, Player* player, Role* role);
    // The scripts give the player a role of the job, unless he has one: his client gets the
    // role's info, then the notices MAT_InvokeRole and MAT_BattlePoint.
    void invokeRole(Player* player, Engine::Int32 job);
    // Sets whether VIP experience is shown and tells every connected player
    // (MAT_ShowVipExperience).
    void showVipExperience(bool show);

    // ---- Items, gifts and the lottery (Items/) ----
    // Appends the item's ItemInfo (at that position) and its attributes in ascending id at
    // buffer + length and advances length; nothing for a null item. The buffer has room.
    static void buildItemInfo(Item* item, Engine::Int32 position, char* buffer,
                              Engine::Int32& length);
    // The item push (S2CNotifyAddItem: 0 added, 1 count changed, 2 removed) to a connection;
    // for 0 and 1 with an item its ItemInfo at its own position follows. Nothing for -1.
    void notifyAddItem(Engine::Int32 clientID, Engine::Int32 type, Item* item, Engine::Int32 index);
    // Sends the two-byte gift notification (1 when hasGift).
    void notifyPlayerHasGift(Engine::Int32 clientID, bool hasGift);
    // The bag listing (S2CGetBagData) to an on-line player: the unlocked slots, then each
    // item of an unlocked slot in slot order. Nothing for a null or off-line player.
    void sendPlayerBag(Player* player);
    // Nothing: no free-draw notice exists (called at log-in and each minute).
    void checkHasFreeRandom(Player* player);
    // Message id of the gift notification.
    static constexpr Engine::UInt8 kPlayerHasGiftId = 70;
    void notifyPlayerHasGift(GameClient* client, bool hasGift);
    // Gifts: whether one waits, taking the first as a gift box into the bag, a gift's info.
    bool processProtocol_HasGift(GameClient* client, const char* data, int length);
    bool processProtocol_GetGift(GameClient* client, const char* data, int length);
    bool processProtocol_GetGiftInfo(GameClient* client, const char* data, int length);
    // Gold-money purchases: the quote of a kind, and the purchase (a success sends the
    // refreshed quote before the result).
    bool processProtocol_GetGoldMoneyUsage(GameClient* client, const char* data, int length);
    bool processProtocol_UseGoldMoney(GameClient* client, const char* data, int length);
    // Lottery: the prices and the player's free draws and pity counters (81); a request of a
    // kind and action (82), answered with its result and one record per stack placed.
    bool processProtocol_LotteryBase(GameClient* client, const char* data, int length);
    bool processProtocol_Lottery(GameClient* client, const char* data, int length);
    // Room of an item reply.
    static constexpr size_t kItemReplyBufferSize = 1024 * 1024;

    // ---- Pets (Pets/) ----
    // The pet's block (38) followed by its talent list (154).
    void sendPetInfo(GameClient* client, Player* player, Pet* pet);
    // The pet's talent list (154); nothing for a null client or pet.
    void sendPetTalentsInfo(GameClient* client, Pet* pet);
    // A pet of the job for the player without cost (the scripts' gift); nothing when the
    // player has one.
    void invokePet(Player* player, Engine::Int32 job);
    bool processProtocol_InvokePet(GameClient* client, const char* data, int length);
    bool processProtocol_EquipPet(GameClient* client, const char* data, int length);
    bool processProtocol_UnequipPet(GameClient* client, const char* data, int length);
    bool processProtocol_UpgradePet(GameClient* client, const char* data, int length);
    bool processProtocol_AdvancePet(GameClient* client, const char* data, int length);
    bool processProtocol_PetTalentActivate(GameClient* client, const char* data, int length);
    bool processProtocol_PetTalentsReset(GameClient* client, const char* data, int length);
    bool processProtocol_PetTalentsResetCostReturn(GameClient* client, const char* data,
                                                   int length);
    bool processProtocol_PetSmeltReturn(GameClient* client, const char* data, int length);
    bool processProtocol_PetSmelt(GameClient* client, const char* data, int length);
    // Shared steps of the pet handlers: the battle-point notice after a change, the slot
    // messages (66, 67) and the growth messages (68, 69, 162 by their answer id).
    void notifyPetBattlePoint(Player* player, Engine::Int32 before, Engine::Int32 after);
    bool answerPetSlot(GameClient* client, const char* data, int length, bool equip);
    bool answerPetGrowth(GameClient* client, const char* data, int length, Engine::UInt8 id);

    // ---- Scenes, queues and battles (Scenes/) ----
    // Puts the player on a line of that map (Map::kAnyLine: any with room); coming from
    // another map, his old line sees him leave, he leaves that map and stands at the new
    // map's start point with the new scene id. The scripts hear of leaving the old map and
    // entering the new one. False for a null player, an unknown map or a refused placement.
    bool handlePlayerEnterScene(Player* player, Engine::Int32 sceneID, Engine::Int32 defaultLine);
    // The others on the player's line of that map see him leave, and the map lets him go; the
    // scene id stays. Nothing for a scene that is no map.
    void handlePlayerLeaveScene(Player* player, Engine::Int32 sceneID);
    // Settles an on-line player's scene (a stay older than StayTime, or a scene that is never
    // resumed, becomes the initial scene, entered as handlePlayerEnterScene enters it) and
    // scene index, and sends him S2CEnterScene with the other players of his line; each
    // on-line one of them sees him arrive.
    void sendPlayerInfoInMap(Player* player);
    // handlePlayerEnterScene, then on success sendPlayerInfoInMap.
    void movePlayerToMap(Player* player, Engine::Int32 mapID, Engine::Int32 line);
    // S2CNotifyScene {type, dungeon id, the player's battle id} to a connected client with a
    // player; nothing otherwise.
    void notifyDungeon(Engine::Int32 clientID, Engine::Int32 dungeonID, Engine::Int32 type);
    // The scene index of one stay outside the initial scene, held under the player's UUID: a
    // new one (the held one given back first; -1 when the pool is exhausted or missing), the
    // one held (false when none is), and giving it back (nothing when none is held).
    Engine::Int32 takeSceneIndex(Player* player);
    bool getSceneIndex(const Player* player, Engine::Int32& index) const;
    void releaseSceneIndex(Player* player);
    void endSyn(Player* player);
    void cancelPvPQueue(Player* player);
    void cancelPvEQueue(Player* player);
    void handlePlayerCheckBattleGame(Player* player);
    // Grants a finished dungeon (no checks): the reward draw with its reply, the finish event,
    // the held scene index released and the fighting flag cleared. Nothing for a null player
    // or a scene without a dungeon.
    void handlePlayerFinishScene(Player* player, Engine::Int32 sceneID, Engine::Int32 star,
                                 Engine::Int32 costTime);
    // S2CGetDungeonList of the script's chapter entries and taken rewards; a malformed entry
    // sends the empty form.
    void sendDungeonList(Engine::Int32 clientID, const boost::python::list& dungeons,
                         const boost::python::list& rewards, Engine::Int32 battleID);
    // S2CGetBossDungeonList of the script's boss entries; a malformed entry sends the empty form.
    void sendBossDungeonList(Engine::Int32 clientID, const boost::python::list& bosses,
                             Engine::Int32 singleBossPoints);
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
    // The revive offer to one connection; nothing for -1.
    void showBGRevive(Engine::Int32 clientID, const char* name, const char* guildName,
                      Engine::Int32 goldMoney, Engine::Int32 timeLeft);
    bool processProtocol_QuitBattleGame(GameClient* client, const char* data, int length);
    bool processProtocol_BattleGameRevive(GameClient* client, const char* data, int length);
    // Sends a message to the player of the uuid when he is on line.
    void sendToOnlineUUID(const std::string& uuid, const std::string& message);

    // ---- Guilds, chat and mail (Social/) ----
    void handleDismissGuildMember(Player* guildOperator, Player* target);
    void handleChangeGuildMaster(Player* guildOperator, Player* target);
    void handleApprovalGuildApplication(Player* guildOperator, Player* applicant, bool ok);
    void sendGuildNotice(Player* player, Engine::Int32 noticeType, const char* name,
                         const char* targetName);
    // The notice to every member of the guild who is on line.
    void sendGuildNotice(Guild* guild, Engine::Int32 noticeType, const char* name,
                         const char* targetName);
    // One chat line; client id -1 sends it to every playing client.
    void sendChat(Engine::Int32 playerIndex, Engine::Int32 clientID, Engine::Int32 type,
                  Engine::Int32 channel, const char* name, const char* message);
    // Pushes an activity's information to the player's connection (nothing without one).
    void notifyActivityInfo(Player* player, Engine::Int32 id);
    void addMail(MailSystem::Mail mail);
    void checkHasNewMail(Player* player);
    // Mail: the new-mail tip (players with a connection only), the list of a finished load
    // and the client's list, remove, collect and send requests.
    void handlePlayerNewMailTip(Player* player);
    void handlePlayerGetMail(Player* player, MailSystem::MailInfo* info);
    bool processProtocol_GetMailList(GameClient* client, const char* data, int length);
    bool processProtocol_RemoveMail(GameClient* client, const char* data, int length);
    bool processProtocol_GetRewardByMail(GameClient* client, const char* data, int length);
    bool processProtocol_SendMail(GameClient* client, const char* data, int length);
    // Friends: the list, a request, its answer and a removal; the friend maximum of a VIP
    // level.
    bool processProtocol_GetFriendList(GameClient* client, const char* data, int length);
    bool processProtocol_AddFriend(GameClient* client, const char* data, int length);
    bool processProtocol_AgreeFriend(GameClient* client, const char* data, int length);
    bool processProtocol_RemoveFriend(GameClient* client, const char* data, int length);
    Engine::Int32 maxFriendNum(Engine::Int32 vipLevel) const;
    // Chat: a client's line, and the lowest level that talks in the world channel.
    bool processProtocol_Chat(GameClient* client, const char* data, int length);
    void setWorldChatLevel(int level);
    // Gift codes and invitation codes: a client's redemption, the scripts' invitation calls
    // (nothing for a null player) and the gift-code switch.
    bool processProtocol_UseActiveKey(GameClient* client, const char* data, int length);
    void getInvitationCount(Player* player);
    void commitInvitation(Player* player, const char* myInvitation, const char* upInvitation);
    void checkInvitation(Player* player, const char* invitationCode);
    void changeActiveKeyStatus(bool isOpen);
    bool getActiveKeyStatus() const { return mIsOpenActiveKey; }
    void notifyPlayerActiveKeyStatus(Engine::Int32 clientID);
    // The redemption clock (tests fix it); the calendar by default.
    void setActiveKeyClock(std::function<std::time_t()> clock) {
        mActiveKeyClock = std::move(clock);
    }

    // ---- Payments and the web centre (Links/) ----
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
    // The same for a map the caller builds for the request.
    Engine::Int32 sendRequest(const std::string& uri, std::map<std::string, std::string>&& params,
                              bool isPost, Engine::UInt64 customData, HttpQueueType queueType);
    // The same with the parameters already encoded.
    Engine::Int32 sendForm(const std::string& uri, HttpForm&& params, bool isPost,
                           Engine::UInt64 customData, HttpQueueType queueType);
    // Web-centre answers, from HttpQueue::update() inside the frame.
    void onResponse(bool ok, Engine::Int32 queueIndex, Engine::UInt64 customData,
                    std::string& response) override;

    // ---- GM admin services (GMHandlers/) ----
    // Main thread, or the GM thread under the world lock; the GM actions and the scripts use
    // them.
    // Saves the named player in memory with all he owns and closes his connection when he is
    // on line; the closing connection takes him off line later. Unknown names: nothing.
    void kickPlayer(const char* name);
    // Closes the connection of every player on line; saves nothing.
    void kickAllPlayers();
    // Sets the login (chat) ban end time of the named player, in seconds since the epoch, and
    // saves his row; a player not in memory is loaded for it first. A player on line keeps
    // playing until his next login.
    void forbidLogin(const char* name, int forbiddenTime);
    void forbidChat(const char* name, int forbiddenTime);
    // Board notices and LED messages live in the scripts.
    void modifyNotice(std::string uuid, int index, Engine::Int8 valid, int startTime, int stopTime,
                      std::string head, std::string body);
    // Appends the board's notices in the scripts' order; reading stops at the first element
    // that is not a notice (the error is printed), keeping those read before it.
    void getAllNotice(std::vector<Notice>& notices);
    void addLed(const char* uuid, int loopTime, int bTime, int eTime, const char* msg);
    boost::python::list getLed();
    // The client features switched off: entered and removed one by one; the text sent to
    // clients is rebuilt only by updateUIClosedCachedString.
    void addUIClosed(const char* uiName);
    void removeUIClosed(const char* uiName);
    void updateUIClosedCachedString();
    const std::string& getUIClosedCachedString() const { return mUIClosedCacheString; }
    static constexpr Engine::UInt8 kUIClosedId = 120;
    // The UI-closed list to a client's connection.
    void notifyPlayerUIClosed(GameClient* client);

    // ---- Script bridge: text protocol, menus, player loads (Script/) ----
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
    // Before the scripts take a player out of the pool: an on-line player goes off line and
    // his connection is unbound from him and closed; the world forgets his index.
    void releasePlayerForScript(Player* player);
    // Seams, set before run(): the client connections and the player loads of the script
    // bridge (null: the players' own connection ids with the game listener, and the game
    // database).
    void setScriptClients(ScriptClients* clients) { mScriptClients = clients; }
    void setOfflinePlayerLoads(OfflinePlayerLoads* loads) { mOfflinePlayerLoads = loads; }

private:
    friend class WorldhostProbe;  // tests
    friend class LiveShutdownWorld;
    friend LoginBudget& loginBudgetOf(const Worldhost& world);

    // ---- Application shell: start-up, frame, time events, notices, shutdown ----
    void initTimeEventHandlers();
    void initModifiedAttributeHandlers();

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
    // by clockNow(); false, with what named, when the time runs out or a start-up load has
    // failed (GameDB::getLoadFailure).
    [[nodiscard]] bool waitForLoad(const char* what, const std::function<bool()>& loading);
    // Loads the players of the arena ranks, waiting until all came back or none came back
    // for 300 s.
    void preloadArenaPlayers();
    // Unless noWaitTime is set, sleeps until the next whole minute from second (0-59).
    void waitForWholeMinute(Engine::Int32 noWaitTime, int second);

    // Reload windows.
    void onReloadConfigModified(const std::string& path);
    // Point the scripts at another configuration folder (basePath; lastPath the folder left);
    // the server's own tables are not reloaded.
    void reloadPyConfigs(const char* basePath, const char* lastPath);
    void reloadCConfigs(const char* basePath, const char* lastPath);
    // Seconds since the epoch by the calendar clock.
    std::time_t calendarNow() const;

    // The shell's per-frame operations.
    void processReloadConfig();
    void processDB_LoadOfflinePlayer();
    void processTimeEvent(Engine::UInt64 elapseTime);

    // Time events, each with the ms since server start.
    void handleTimeEvent_Second(Engine::UInt64 elapseTime);
    void handleTimeEvent_Second_3(Engine::UInt64 elapseTime);
    void handleTimeEvent_Second_10(Engine::UInt64 elapseTime);
    void handleTimeEvent_Minute(Engine::UInt64 elapseTime);
    void handleTimeEvent_Minute_5(Engine::UInt64 elapseTime);
    void handleTimeEvent_Minute_10(Engine::UInt64 elapseTime);

    // Runs the frame's 21 calls under the two locks.
    void runFrame(Engine::UInt64 elapsed);
    // Login work left waiting by the last frame, served in a slice of the time before the
    // next frame is due (at ms `due` of the frame clock); false when there was none to serve
    // or no time for it.
    bool serveLoginsBeforeFrame(Engine::UInt64 due);
    void checkLostTime(Engine::UInt64 elapsed, Engine::Int64 lag);
    void observeFrame(Engine::Int32 number, const char* call);
    void observeShutdown(const char* step);
    // The save phase of an orderly stop.
    void saveWorld(ShutdownWorld& world);
    void releaseComponents();
    static void takeCoreDump();

    Engine::UInt64 clockNow();
    // clockNow() in microseconds: the same clock, with the part of its millisecond that has
    // passed (a given clock has none).
    Engine::UInt64 clockNowMicros();
    void clockSleep(Engine::UInt64 ms);
    void clockSleepUntil(Engine::UInt64 ms);

    // The level work of a MAT_Level notification: friends' index and guild member level.
    void refreshLevel(Player* player);

    // ---- Login, client connections and the debug console (Login/) ----
    void initProtocolHandlers();
    // Client connections: the listener's events, queued by the callback (network thread) and
    // applied in order by the frame's drain, the dispatch by the state read once per
    // connection and frame, and the keep-alive steps (elapseTime: ms since server start).
    void applyClientEvents();
    void onClientConnected(Engine::Int32 clientID);
    // Enters the connection and its client slot among the served ones (mAvaliableClients,
    // which follows the client pool's size).
    void serveClient(Engine::Int32 clientID, Engine::Int32 index);
    void onClientClosed(Engine::Int32 clientID);
    // Closes the connections set to S_Disconnected, once their linger time is over.
    void closeDisconnectedClients(Engine::UInt64 elapseTime);
    void dispatchClientProtocol(GameClient* client, GameClient::Status status, const char* data,
                                int length);
    void processClientProtocols_Connected(GameClient* client, const char* data, int length);
    void processClientProtocols_Logining(GameClient* client, const char* data, int length);
    void processClientProtocols_Logined(GameClient* client, const char* data, int length);
    void processClientProtocols_Playing(GameClient* client, const char* data, int length);
    void processLoginRequest(GameClient* client, const char* data, int length);
    void applyAuthResponse(const AuthClient::Response& response);
    void processReLoginRequest(GameClient* client, const char* data, int length);
    bool processProtocol_ReLogin(GameClient* client, const char* data, int length);
    void processCreateRequest(GameClient* client, const char* data, int length);
    // Takes the player from his connection for client: the old connection is told (kick), the
    // player goes off line, the old slot is emptied and its connection closed.
    void takeOverPlayer(Player* player, GameClient* client, bool kick);
    // Binds an in-memory player to client (Playing), answers the login, brings him on line.
    void bindPlayer(GameClient* client, Player* player);
    // Queues the client's player load under that name and tells the client its place.
    void queueForLoad(GameClient* client, const char* name);
    void applyLoginLoad(const GameDB::OfflinePlayerInfo& info);
    bool isNameAcceptable(const char* name);
    // The uid of an account: the part after ';' of "channel;uid", else the whole account.
    static std::string accountUid(const std::string& account);
    // The registered name of the account on that server id; null when none.
    const char* getAccountName(const char* account, Engine::Int32 serverID) const;
    void sendWaiting(Engine::Int32 clientID, Engine::Int32 position);
    void traceProtocol(GameClient* client, const char* data, int length);
    // Every 3 s a keep-alive round starts: the connections then on line are pinged over the
    // next frames, a slice a frame (ClientConnections.cpp), each when it answered the last one.
    void sendKeepAlivePings(Engine::UInt64 elapseTime);
    void sendKeepAliveSlice(Engine::UInt64 elapseTime);
    void checkKeepAlive(Engine::UInt64 elapseTime);
    // Lines about bad client messages: the first few of each kind per connection and minute
    // are written, the rest counted and summarised when the minute is over (ClientLog.cpp).
    bool allowClientLog(const char* kind, Engine::Int32 clientID);
    void flushClientLog();
    Engine::LogLimiter mClientLog{5, 60000};
    void sendWaitingPlaces();
    // Per-frame operations.
    void processWaiting();
    void processAuth();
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
    // Connections that have not logged in (Login/PendingLogins.cpp; under mClientsMutex).
    // On connect: false when the address already has its bound of them (the caller refuses
    // the connection). Each frame: drops those that logged in or went (the waiting queue
    // counts as logged in) and closes those past the login deadline.
    bool admitPendingLogin(Engine::Int32 clientID);
    void closeSilentClients(Engine::UInt64 elapseTime);
    // A keep-alive answer of a client: its clock restarts and it is pinged again.
    static void refreshKeepAlive(GameClient* client, Engine::UInt64 elapseTime);

    // ---- Player lifecycle (Login/) ----
    bool processProtocol_ShowInitAnimation(GameClient* client, const char* data, int length);
    // Off-line regeneration of vitality and vigor since lastLogout (seconds).
    void regenerate(Player* player, Engine::Int32 now, Engine::Int32 lastLogout);
    // The "DeviceId" of a device description, empty when it has none.
    std::string playerUdid(const char* description);
    void reportPlayer(const char* uri, Player* player, GameClient* client, bool withVip);
    // The minute event's per-player step: regeneration, and on a new day the day change and
    // the on-line report.
    void updateOnlinePlayer(GameClient* client, Player* player, std::time_t now, bool newDay);
    // The five-minute event: releases off-line players kept past OfflinePlayerClearTime.
    void clearOfflinePlayers(std::time_t now);

    // ---- Character: player information, roles, tasks (Character/) ----
    // Player information requests (Playing); a malformed or unanswerable one gets no reply.
    bool processProtocol_GetPlayerInfo(GameClient* client, const char* data, int length);
    bool processProtocol_GetRoleInfo(GameClient* client, const char* data, int length);
    bool processProtocol_GetPetInfo(GameClient* client, const char* data, int length);
    bool processProtocol_ViewPlayerInfo(GameClient* client, const char* data, int length);
    bool processProtocol_FindPlayerInfo(GameClient* client, const char* data, int length);
    // Role messages (Playing state): the current role, skills, talents and training. Each
    // checks the exact length, the bound player and the role; a bad request is dropped
    // without a reply.
    bool processProtocol_UseRole(GameClient* client, const char* data, int length);
    bool processProtocol_UpgradeSkill(GameClient* client, const char* data, int length);
    bool processProtocol_AdvanceSkill(GameClient* client, const char* data, int length);
    bool processProtocol_InvokeTalent(GameClient* client, const char* data, int length);
    bool processProtocol_EquipTalent(GameClient* client, const char* data, int length);
    bool processProtocol_UnequipTalent(GameClient* client, const char* data, int length);
    bool processProtocol_UpgradeTalent(GameClient* client, const char* data, int length);
    bool processProtocol_GetRoleTrainInfo(GameClient* client, const char* data, int length);
    bool processProtocol_TrainRole(GameClient* client, const char* data, int length);
    // Shared steps of the role messages.
    bool changeRoleSkill(GameClient* client, const char* data, int length, bool advance);
    bool sendToConnection(Engine::Int32 clientID, const void* data, Engine::Int32 length);
    // One message to each of the connections, in one pass of the server.
    void sendToConnections(const std::vector<Engine::Int32>& clientIDs, const void* data,
                           Engine::Int32 length);
    void sendRoleTrainInfo(Engine::Int32 clientID, Role* role);
    void refreshRoleBattlePoint(Player* player, Role* role, Engine::Int32 before,
                                Engine::Int32 after);
    // The player as his line sees him (`MapPlayerView::build`), to the others on it.
    void sendRolePresence(Player* player);
    // Task and achievement messages (Playing state).
    bool processProtocol_GetTaskList(GameClient* client, const char* data, int length);
    bool processProtocol_CompleteTask(GameClient* client, const char* data, int length);
    bool processProtocol_GetAchievementList(GameClient* client, const char* data, int length);
    bool processProtocol_GetAchievementReward(GameClient* client, const char* data, int length);

    // ---- Items: bag, equipment, use, drop, sell (Items/) ----
    // Each checks the exact length and the bound player; a bad request is dropped without a
    // reply, a refused one answers its code.
    bool processProtocol_GetBagData(GameClient* client, const char* data, int length);
    bool processProtocol_EquipItem(GameClient* client, const char* data, int length);
    bool processProtocol_UnequipItem(GameClient* client, const char* data, int length);
    bool processProtocol_UseItem(GameClient* client, const char* data, int length);
    bool processProtocol_DropItem(GameClient* client, const char* data, int length);
    bool processProtocol_SellItem(GameClient* client, const char* data, int length);
    bool processProtocol_BuyItem(GameClient* client, const char* data, int length);
    bool processProtocol_UpgradeItem(GameClient* client, const char* data, int length);
    bool processProtocol_AdvanceItem(GameClient* client, const char* data, int length);
    bool processProtocol_AtlasLoot(GameClient* client, const char* data, int length);
    bool processProtocol_CombineItem(GameClient* client, const char* data, int length);
    bool processProtocol_GetCombineItemInfo(GameClient* client, const char* data, int length);
    bool processProtocol_EquipStone(GameClient* client, const char* data, int length);
    bool processProtocol_UnequipStone(GameClient* client, const char* data, int length);
    bool processProtocol_CombineStone(GameClient* client, const char* data, int length);
    // Upgrade (advance false) or advance of a casket through an item; shared by 24 and 25.
    bool changeCasket(GameClient* client, const char* data, int length, bool advance);
    // The answer to an automatic combine: every stone stack of the bag, highest quality first.
    Error combineAllStones(Player* player);
    // The bag listing into a reply buffer; its length.
    Engine::Int32 buildPlayerBag(Player* player, char* buffer);

    // ---- Scenes: entry, leaving and walking (Scenes/) ----
    // Each checks the exact length and the bound player; a bad request is dropped without a
    // reply (walking answers 0 to a client without a player).
    bool processProtocol_EnterScene(GameClient* client, const char* data, int length);
    bool processProtocol_LeaveScene(GameClient* client, const char* data, int length);
    bool processProtocol_MoveTo(GameClient* client, const char* data, int length);
    // Client-side only: nothing happens, nothing is sent.
    bool processProtocol_GetMapList(GameClient* client, const char* data, int length);
    bool processProtocol_DoSceneAction(GameClient* client, const char* data, int length);
    bool processProtocol_OpenMenu(GameClient* client, const char* data, int length);
    bool processProtocol_ClickMenu(GameClient* client, const char* data, int length);
    // The entry verdict by the scene's kind (dungeons: table, level, script lock, daily count,
    // logging a counted entry; single-boss fights: points); other kinds enter freely.
    Error checkSceneEntry(Player* player, Engine::Int32 sceneID);
    // Back in the initial scene: the scene index is given back and the fighting flag cleared.
    void returnToInitialScene(Player* player);
    // The player as the others on his line see him.
    void buildMapPlayerInfo(Player* player, MapPlayerInfo& info);
    // The same for a snapshot's list: within a round of login work (`ListedInfos`), built
    // once a player and then read from the round's hold.
    void listedInfo(Player* player, MapPlayerInfo& info);
    // The message to every other on-line player on the player's line of that map.
    void sendToLine(Player* player, Map* map, const void* data, Engine::Int32 length);

    // ---- Arena and rank reports (Scenes/) ----
    // The arena messages (ids 73 to 76) and walking steps (148): each checks the exact length
    // and the bound player; a bad request is dropped without a reply.
    bool processProtocol_GetArenaInfo(GameClient* client, const char* data, int length);
    bool processProtocol_RefreshArena(GameClient* client, const char* data, int length);
    bool processProtocol_AttackArenaPlayer(GameClient* client, const char* data, int length);
    bool processProtocol_GetArenaTop(GameClient* client, const char* data, int length);
    bool processProtocol_WalkingSteps(GameClient* client, const char* data, int length);
    // Player UUID -> target name of the challenge the player started last; a report counts
    // only against it.
    std::unordered_map<std::string, std::string> mArenaChallenges;

    // ---- Scenes: the PvP and PvE queues, match rooms and two-seat rooms (Scenes/) ----
    // Once a frame: time-outs and at most one pair of the PvP queue; the PvE rooms whose wait
    // is over or that are full start.
    void processPvPQueue();
    void processPvEQueue();
    // Searches (129, 130): each checks the exact length and the bound player; a player in a
    // running match cannot search.
    bool processProtocol_JoinSearch(GameClient* client, const char* data, int length);
    bool processProtocol_CancelSearch(GameClient* client, const char* data, int length);
    void joinPvPQueue(Player* player);
    void joinPvEQueue(Player* player);
    // Starts a match: its members enter mFigthing, leave the other queue, get the others'
    // parts and raise their script event. PvE players absent: null.
    void handlePlayerPVP(Engine::Int32 room, Engine::Int32 hostIndex, Player* host, Player* other);
    void handlePlayerPVE(Engine::Int32 room, Engine::Int32 hostIndex, Player* first, Player* second,
                         Player* third);
    // Relay in match rooms (121, 131, 127): only a member of the room his running match names
    // is heard.
    bool processProtocol_Synchronize(GameClient* client, const char* data, int length);
    bool processProtocol_SwitchHost(GameClient* client, const char* data, int length);
    bool processProtocol_EndSyn(GameClient* client, const char* data, int length);
    // Two-seat rooms (122-126).
    bool processProtocol_CreateRoom(GameClient* client, const char* data, int length);
    bool processProtocol_GetRoomList(GameClient* client, const char* data, int length);
    bool processProtocol_JoinRoom(GameClient* client, const char* data, int length);
    bool processProtocol_LeaveRoom(GameClient* client, const char* data, int length);
    bool processProtocol_StartSyn(GameClient* client, const char* data, int length);
    // The member list of the room in the tables of the type (0 PvP, 1 PvE), or null.
    std::vector<Engine::Int32>* matchMembers(Engine::Int32 type, Engine::Int32 room);
    // Whether the player's running match is that room of that type and he is one of its
    // members.
    bool isMatchMember(Player* player, Engine::Int32 type, Engine::Int32 room);
    // The end of a player's part in a match as C2SEndSyn asks it (or going off line, result 2).
    void endMatch(Player* player, Engine::Int32 type, Engine::Int32 room, Engine::Int8 result);
    // Frees a finished match room: its tables, its members' mFigthing entries naming it, its
    // index.
    void releaseMatchRoom(Engine::Int32 room);
    // Seconds a waiting PvE room still waits, at most mTeamWaitTime (0 once it started).
    Engine::Int32 pveTimeLeft(Engine::Int32 room);
    // S2CNotifyRoom about the named player to one player when he is on line.
    void sendNotifyRoom(Player* to, Engine::Int8 result, Engine::Int32 time, Player* about);
    // A message to the player of the pool index when he is on line.
    void sendToOnlineIndex(Engine::Int32 index, const void* data, Engine::Int32 length);

    // ---- Scenes: dungeon lists, finishing and sweeps (Scenes/WorldhostDungeons.cpp) ----
    bool processProtocol_GetDungeonList(GameClient* client, const char* data, int length);
    bool processProtocol_GetBossDungeonList(GameClient* client, const char* data, int length);
    bool processProtocol_GetBattleReward(GameClient* client, const char* data, int length);
    bool processProtocol_FinishScene(GameClient* client, const char* data, int length);
    bool processProtocol_RaidsScene(GameClient* client, const char* data, int length);
    // Leaves the scene and enters the initial one, with the map view when that entry took.
    void sendPlayerBackToInitScene(Player* player, Engine::Int32 sceneID);
    // One reward draw of the dungeon: its LootInfo is written at lootOffset of reply and its
    // records appended, each only while the reply stays within limit bytes (an entry that does
    // not fit is neither listed nor given). A finish (not sweep) sends the reply before
    // giving; a sweep also gives the first card entry and mails lost loot without a head.
    void drawDungeonReward(Player* player, Dungeon* dungeon, Engine::Int32 mult, bool sweep,
                           std::string& reply, std::size_t lootOffset, std::size_t limit);

    // ---- Guilds, chat, mail and codes (Social/) ----
    // A finished load of a guild operation's target (p0: the operating player's index).
    void applyGuildMemberLoad(const GameDB::OfflinePlayerInfo& info);
    // Guild client messages (83-103, 146) and their senders.
    bool processProtocol_GetGuildList(GameClient* client, const char* data, int length);
    bool processProtocol_GetGuildInfo(GameClient* client, const char* data, int length);
    bool processProtocol_GetGuildMemberList(GameClient* client, const char* data, int length);
    bool processProtocol_GetGuildConstructInfo(GameClient* client, const char* data, int length);
    bool processProtocol_GetGuildActivityList(GameClient* client, const char* data, int length);
    bool processProtocol_GetGuildActivityInfo(GameClient* client, const char* data, int length);
    bool processProtocol_DoGuildActivityAction(GameClient* client, const char* data, int length);
    bool processProtocol_CancelApplyJoinGuild(GameClient* client, const char* data, int length);
    bool processProtocol_GetGuildApplicationList(GameClient* client, const char* data, int length);
    bool processProtocol_CreateGuild(GameClient* client, const char* data, int length);
    bool processProtocol_ApplyJoinGuild(GameClient* client, const char* data, int length);
    bool processProtocol_ModifyGuildAnnouncement(GameClient* client, const char* data, int length);
    bool processProtocol_GetGuildReward(GameClient* client, const char* data, int length);
    bool processProtocol_QuitGuild(GameClient* client, const char* data, int length);
    bool processProtocol_DismissGuildMember(GameClient* client, const char* data, int length);
    bool processProtocol_ChangeGuildMaster(GameClient* client, const char* data, int length);
    bool processProtocol_BuildGuild(GameClient* client, const char* data, int length);
    bool processProtocol_ApprovalGuildApplication(GameClient* client, const char* data, int length);
    bool processProtocol_InviteJoinGuild(GameClient* client, const char* data, int length);
    bool processProtocol_ReplyInviteJoinGuild(GameClient* client, const char* data, int length);
    bool processProtocol_FindSingleGuild(GameClient* client, const char* data, int length);
    // Activities: the client's list, information and action messages (107-109).
    bool processProtocol_GetActivityList(GameClient* client, const char* data, int length);
    bool processProtocol_GetActivityInfo(GameClient* client, const char* data, int length);
    bool processProtocol_DoActivityAction(GameClient* client, const char* data, int length);
    void sendGuildInfo(GameClient* client, Player* player);
    void sendBuildGuildInfo(GameClient* client);
    // The notice to the guild's online members of post SubElder and up.
    void sendGuildOfficerNotice(Guild* guild, Engine::Int32 noticeType);
    // Sends one reply to the connection of a bound player (nothing without one).
    void sendGuildReply(Player* player, const std::string& message);
    void processDB_LoadMailInfo();
    void processChat();
    void processActiveKey();
    void processInvitation();

    // ---- Payments and the web centre (Links/) ----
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
    // A ledger step failed: it is tried again, without end while the database connection is
    // lost, a bounded number of times when the database refuses it.
    void payStepFailed(Engine::Int32 idx, PayProcessing::Step step, bool connectionLost);
    // Raises the player's VIP level to the one his purchased gold reaches (never lowers it).
    void raiseVipByPurchase(Player* player);
    static void onLoadPaySettled(bool isOk, unsigned long customParam, int statementID,
                                 Engine::DB::DBPacket& packet);
    static void onSettlePay(bool isOk, unsigned long customParam, int statementID,
                            Engine::DB::DBPacket& packet);
    void processPay();
    void processStatusLog();

    // ---- GM admin services (GMHandlers/) ----
    // Replaces the switched-off features with column 0 of every row of the table; false,
    // changing nothing, when the table does not load.
    [[nodiscard]] bool loadUIClosed(const char* path);

    // ---- Script bridge (Script/) ----
    // The text message of the script bridge (Playing state).
    bool processProtocol_TextProtocol(GameClient* client, const char* data, int length);
    void processLoadPlayerForPython();
    // Script player loads: answers one request, printing a raising callback's error.
    void answerPlayerForPython(const LoadPlayerForPythonInfo& request,
                               const boost::python::object& twin);
    // A finished database load of kind OPLO_ForPython.
    void applyPlayerLoadForPython(const GameDB::OfflinePlayerInfo& info);
    bool queueOfflinePlayerLoad(const char* name, OfflinePlayerLoadOp opType, Engine::Int32 param0,
                                Engine::Int32 param1, Engine::Int32 param2, Engine::Int32 param3);
    bool nextOfflinePlayerResult(GameDB::OfflinePlayerInfo& info);
    bool sendToClient(Engine::Int32 clientID, const std::string& message);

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
    // Connection id -> client slot: the connections the frame serves. Sized to the client
    // slots as they are taken.
    Engine::Net::ConnectionIds mAvaliableClients;
    // The keep-alive round over the client slots: the next slot, the end of the round (0: no
    // round) and how many slots a frame.
    Engine::Int32 mPingRoundNext = 0;
    Engine::Int32 mPingRoundEnd = 0;
    Engine::Int32 mPingSlice = 0;
    Engine::Mutex mClientsMutex;
    // The listener's connection events, filled by its callback, taken by the frame; the
    // frame's lists of connections with bytes to read, of those whose keep-alive answers the
    // listener took (their ids, made client slots in place) and of connections set
    // disconnected (ordered by id: the close order), and a scratch list of events.
    Engine::Net::ServerEventQueue mClientEvents;
    std::vector<Engine::Net::ServerEventQueue::Event> mClientEventList;
    std::vector<Engine::Int32> mReadyClients;
    std::vector<Engine::Int32> mAnsweredClients;
    std::set<Engine::Int32> mDisconnectedClients;
    std::vector<Engine::Int32> mDisconnectedScratch;
    // The playing connections a world chat line goes to (scratch of sendChat).
    std::vector<Engine::Int32> mChatListeners;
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
    // Taken-over connections -> ms since server start from which the drain closes them
    std::unordered_map<Engine::Int32, Engine::UInt64> mClosingClients;
    // Connections not logged in yet (guarded by mClientsMutex), by id: a frame looks at a
    // slice of them from mPendingSweepFrom on.
    struct PendingLogin {
        std::string mAddress;
        Engine::UInt64 mSince = 0;  // ms since server start when it connected, at least 1
    };
    std::map<Engine::Int32, PendingLogin> mPendingLogins;
    Engine::Int32 mPendingSweepFrom = 0;
    std::unordered_map<std::string, Engine::Int32> mPendingLoginsByAddress;
    Engine::LogLimiter mPendingLoginLog{1, 60000};  // by reason and address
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
    // Match rooms: the shared index pool; PvP and PvE rooms -> host pool index and member
    // pool indexes (PvE rooms in ascending index: a newcomer joins the lowest that has room);
    // the PvP queue with joining times; a waiting PvE room's player and reference time; the
    // room of each player's running match.
    std::unique_ptr<Engine::MultiList<int>> mRoomIndex;
    std::unordered_map<Engine::Int32, Engine::Int32> mPvPRoomHost;
    std::unordered_map<Engine::Int32, std::vector<Engine::Int32>> mTempRoomMgr;
    std::list<std::string> mPvPQueue;
    std::unordered_map<std::string, Engine::Int32> mInPvPQueue;
    std::unordered_map<Engine::Int32, Engine::Int32> mPvERoomHost;
    std::map<Engine::Int32, std::vector<Engine::Int32>> mPvERoomStatus;
    std::unordered_map<std::string, Engine::Int32> mPvEByPlayer;
    std::map<Engine::Int32, Engine::Int32> mPvERoomTime;
    std::unordered_map<std::string, Engine::Int32> mFigthing;
    // Scene indexes handed out at scene entry, and the one each player (UUID) holds.
    std::unique_ptr<SceneIndexPool> mDungeonIndex;
    std::unordered_map<std::string, Engine::Int32> mCurDungeonIndex;
    // The map records a round of login work holds for the snapshots it sends.
    std::unique_ptr<ListedInfos> mListedInfos;
    // The login work a frame may still take, and the login messages that wait for later
    // frames.
    std::unique_ptr<LoginBudget> mLoginBudget;
    // The domain classes' way up to this object, registered while it lives.
    std::unique_ptr<WorldhostOutbox> mOutbox;
    // The snapshot being built, kept between arrivals: a line's snapshot runs to 16 KiB and
    // more, an allocation of a size that makes the allocator sort its freed small blocks.
    std::vector<char> mSnapshot;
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
    std::function<std::time_t()> mActiveKeyClock;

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
    std::function<std::time_t()> mWallClock;
    std::function<void(Engine::Int32)> mTimeEventObserver;
    // The local date (year * 10000 + month * 100 + day) of the last minute event; -1 before
    // the first.
    Engine::Int32 mLastMinuteDate = -1;
};
