#pragma once

#include <set>
#include <string>
#include <unordered_map>

#include "Engine/Types.h"

class Player;

// Friends, friend requests and the index of on-line players by level. Main thread only.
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

    FriendManager();
    ~FriendManager();
    FriendManager(const FriendManager&) = delete;
    FriendManager& operator=(const FriendManager&) = delete;

    // The component while it exists, else null.
    static FriendManager* getInstance();

    void setLoading(bool loading) { mLoading = loading; }
    bool isLoading() const { return mLoading; }
    void addOnline(Player*);
    void removeOnline(Player*);
    void updateOnline(Player*);
    void handlePlayerUpdated(Player*);
    // Whether the player has pending friend requests.
    bool haveMessage(const char* name);

    // Records otherName as a friend of name, in memory only.
    void addFriendOnly(const char* name, const char* otherName);
    // Stores the info under its name and maps its UUID to the name.
    void addInfo(Info& info);
    // The friends of a name; null when it has none.
    const std::set<std::string>* getFriends(const char* name) const;
    // The info of a name; null when none is stored.
    const Info* getInfo(const char* name) const;
    // The name of a UUID; empty when none is stored.
    std::string getNameByUUID(const char* uuid) const;

private:
    static FriendManager* mInstance;

    bool mLoading = false;
    // Main thread only
    std::unordered_map<std::string, std::set<std::string>> mFriends;
    std::unordered_map<std::string, Info> mInfos;
    std::unordered_map<std::string, std::string> mNamesByUUID;
};
