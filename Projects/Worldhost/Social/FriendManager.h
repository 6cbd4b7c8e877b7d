#pragma once

#include "Engine/Types.h"

class Player;

// Friends, friend requests and the index of on-line players by level. Main thread only.
class FriendManager {
public:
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

private:
    static FriendManager* mInstance;

    bool mLoading = false;
};
