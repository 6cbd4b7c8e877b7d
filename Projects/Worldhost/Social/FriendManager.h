#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "Engine/Types.h"
#include "Projects/Public/Error.h"

namespace Engine {
class ConfigFile;
}
class Player;

// Friends, friend requests, the friend cards of every player of the server and the index of
// on-line players by level. Friend pairs are stored as they change; requests live in memory
// only. Main thread only.
class FriendManager {
public:
    // What a friend list shows of a player.
    struct Info {
        std::string mUUID;
        std::string mAccount;
        std::string mName;
        std::string mGuildName;
        Engine::Int8 mIcon = 0;
        Engine::Int16 mLevel = 0;
        Engine::Int16 mVipLevel = 0;
        Engine::Int32 mBattlePoint = 0;
    };
    // Requester name -> time of the request (seconds since the epoch).
    using Messages = std::map<std::string, Engine::Int32>;
    // Level -> (name -> player pool index).
    using Onlines = std::map<Engine::Int32, std::map<std::string, Engine::Int32>>;

    FriendManager();
    ~FriendManager();
    FriendManager(const FriendManager&) = delete;
    FriendManager& operator=(const FriendManager&) = delete;

    // The component while it exists, else null.
    static FriendManager* getInstance();

    bool loadConfig(Engine::ConfigFile&) { return true; }
    void setLoading(bool loading) { mLoading = loading; }
    bool isLoading() const { return mLoading; }

    // The on-line index: a player enters under his level (an entry already there is kept),
    // leaves from his current level, and moves up one level at a time.
    void addOnline(Player* player);
    void removeOnline(Player* player);
    void updateOnline(Player* player);
    const Onlines& getOnline() const { return mOnlines; }
    // Refreshes the player's card from the live player.
    void handlePlayerUpdated(Player* player);

    bool isFriend(const char* srcName, const char* dstName) const;
    // A request from name to otherName: Err_Ok (also when it already waits), Err_Max,
    // Err_NotExist, Err_Cannot, Err_HaveThis, or Err_Unknown without the VIP tables.
    Error addFriend(Engine::Int32 vipLevel, const char* name, const char* otherName);
    // name answers otherName's request: Err_Ok, or Err_Unknown when no such request waits or
    // the game database is missing. Accepting makes both friends and stores both pairs.
    Error agreeFriend(bool agree, const char* name, const char* otherName);
    // Records otherName as a friend of name, in memory only (one direction).
    void addFriendOnly(const char* name, const char* otherName);
    // Err_Ok, or Err_Failed when otherName is not name's friend.
    Error removeFriend(const char* name, const char* otherName);
    Engine::Int32 getFriendNum(const char* name) const;

    // Requests: name's request waiting in otherName's list.
    void addMessage(const char* name, const char* otherName);
    // Takes otherName's request out of name's list; false when none waits.
    bool removeMessage(const char* name, const char* otherName);
    bool isInMessage(const char* name, const char* otherName) const;
    // Whether the player has pending friend requests.
    bool haveMessage(const char* name) const;

    // The friends of a name; null when it has none.
    const std::set<std::string>* getFriends(const char* name) const;
    const std::set<std::string>* getAllFriends(const char* name) const { return getFriends(name); }
    // The requests waiting for a name; null when it has none.
    const Messages* getAllMessage(const char* name) const;

    // Stores the info under its name and maps its UUID to the name.
    void addInfo(Info& info);
    // The info of a name; null when none is stored.
    const Info* getInfo(const char* name) const;
    const std::unordered_map<std::string, Info>& getAllInfo() const { return mInfos; }
    // The name of a UUID; empty when none is stored.
    std::string getNameByUUID(const char* uuid) const;

    // The clock of request times (tests fix it).
    void setClock(std::function<std::time_t()> clock) { mClock = std::move(clock); }

private:
    static FriendManager* mInstance;

    bool mLoading = false;
    // Main thread only
    std::unordered_map<std::string, std::set<std::string>> mFriends;
    std::unordered_map<std::string, Info> mInfos;
    std::unordered_map<std::string, std::string> mNamesByUUID;
    std::unordered_map<std::string, Messages> mMessages;
    Onlines mOnlines;
    std::function<std::time_t()> mClock;
};
