#pragma once

#include <string>
#include <vector>

#include "Engine/Types.h"

// One client slot of the game-client listener: the connection, its login state and what the
// login has learnt about the client. Main thread only. Slots start on a cache line of their
// own (see the first fields).
class alignas(64) GameClient {
public:
    // The connection's state.
    enum Status {
        S_Disconnected = 0,
        S_Connected = 1,
        S_Logining = 2,
        S_Logined = 3,
        S_Creating = 4,  // declared for the numbering; no step enters it
        S_Loading = 5,
        S_Playing = 6,
    };

    // Device type the client names at login; recorded only.
    enum DeviceType {
        DT_Unknown = 0,
        DT_IOS = 1,
        DT_Android = 2,
        DT_WebPlayer = 3,
        DT_Windows = 4,
        DT_MacOS = 5,
        DT_Linux = 6,
        DT_Chrome = 7,
        DT_Flash = 8,
        DT_PS3 = 9,
        DT_XBOX360 = 10,
    };

    // Field sizes, terminating NUL included.
    static constexpr Engine::Int32 kTextSize = 64;
    static constexpr Engine::Int32 kDeviceDescriptionSize = 1024;
    static constexpr Engine::Int32 kExtraLoginDataSize = 512;

    GameClient();

    // Empties the slot. The server id and the login channel stay: the next login sets them.
    void clear();

    Engine::Int32 getClientID() const { return mClientID; }
    void setClientID(Engine::Int32 clientID) { mClientID = clientID; }
    Engine::Int32 getServerID() const { return mServerID; }
    void setServerID(Engine::Int32 serverID) { mServerID = serverID; }
    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    Engine::Int32 getPlayerIndex() const { return mPlayerIndex; }
    void setPlayerIndex(Engine::Int32 playerIndex) { mPlayerIndex = playerIndex; }
    // The text setters copy at most the field size minus one bytes and always terminate.
    const char* getPlayerUUID() const { return mPlayerUUID; }
    void setPlayerUUID(const char* uuid);
    const char* getAccount() const { return mAccount; }
    void setAccount(const char* account);
    const char* getName() const { return mName; }
    void setName(const char* name);
    Engine::Int32 getIcon() const { return mIcon; }
    void setIcon(Engine::Int32 icon) { mIcon = icon; }
    const char* getDeviceDescription() const { return mDeviceDescription; }
    void setDeviceDescription(const char* description);
    const char* getExtraLoginData() const { return mExtraLoginData; }
    void setExtraLoginData(const char* data);
    const std::string& getSessionID() const { return mSessionID; }
    void setSessionID(const std::string& sessionID) { mSessionID = sessionID; }
    // Milliseconds since server start of the last ping sent or answered.
    Engine::UInt64 getPingTime() const { return mPingTime; }
    void setPingTime(Engine::UInt64 pingTime) { mPingTime = pingTime; }
    bool isNeedPing() const { return mNeedPing; }
    void setNeedPing(bool needPing) { mNeedPing = needPing; }
    bool isLongPing() const { return mLongPing; }
    void setLongPing(bool longPing) { mLongPing = longPing; }
    Status getStatus() const { return mStatus; }
    // A change to S_Disconnected adds the connection id to the disconnect list, when one is
    // set, so that the frame closes it without looking at every slot.
    void setStatus(Status status);
    void setDisconnectList(std::vector<Engine::Int32>* list) { mDisconnectList = list; }
    DeviceType getDeviceType() const { return mDeviceType; }
    void setDeviceType(DeviceType deviceType) { mDeviceType = deviceType; }
    Engine::Int32 getAccountType() const { return mAccountType; }
    void setAccountType(Engine::Int32 accountType) { mAccountType = accountType; }
    // Asks the caches for what the keep-alive reads and writes of this client (its first
    // line), ahead of a pass over many clients; changes nothing.
    void prefetchKeepAlive() const { __builtin_prefetch(this, 1); }

private:
    // What the frame reads of every client it pings or hears from, kept within the slot's
    // first cache line: the keep-alive passes over a crowd touch one line a client.
    Engine::Int32 mClientID;  // network connection id; -1 when free
    Engine::Int32 mIndex;     // own slot index; -1 when free
    Status mStatus;
    bool mNeedPing;  // the last ping was answered: the next one may go out
    bool mLongPing;  // no answer for more than a minute
    Engine::UInt64 mPingTime;
    std::vector<Engine::Int32>* mDisconnectList = nullptr;

    Engine::Int32 mServerID;     // server id asked for at login
    Engine::Int32 mPlayerIndex;  // bound player's pool index; -1 when none
    char mPlayerUUID[kTextSize];
    char mAccount[kTextSize];
    char mName[kTextSize];
    Engine::Int32 mIcon;
    char mDeviceDescription[kDeviceDescriptionSize];  // JSON text sent at login
    char mExtraLoginData[kExtraLoginDataSize];        // sent back in the login answer
    std::string mSessionID;
    DeviceType mDeviceType;
    Engine::Int32 mAccountType;  // login channel (AuthType)
};
