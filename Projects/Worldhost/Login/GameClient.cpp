/*
 * Fills and empties the fixed-size record of one connection. Text goes through one bounded copy,
 * so a field of 64 bytes keeps at most 63 and longer input is cut. Emptying writes the status
 * directly, so it queues no disconnect, and it leaves the disconnect list attached for the slot's
 * next use.
 */
#include "Projects/Worldhost/Login/GameClient.h"

#include <cstring>

namespace {

// Copies at most size - 1 bytes of text into field and terminates it; null reads as "".
template <size_t N>
void copyText(char (&field)[N], const char* text) {
    if (text == nullptr) text = "";
    const size_t length = strnlen(text, N - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

}  // namespace

GameClient::GameClient() : mServerID(0), mAccountType(0) { clear(); }

void GameClient::clear() {
    mClientID = -1;
    mIndex = -1;
    mPlayerIndex = -1;
    mPlayerUUID[0] = '\0';
    mAccount[0] = '\0';
    mName[0] = '\0';
    mIcon = 0;
    mDeviceDescription[0] = '\0';
    mExtraLoginData[0] = '\0';
    mSessionID.clear();
    mPingTime = 0;
    mNeedPing = true;
    mLongPing = false;
    mStatus = S_Disconnected;
    mDeviceType = DT_Unknown;
}

void GameClient::setStatus(Status status) {
    // Only the step from another state into S_Disconnected queues the id, so repeating the call
    // adds no duplicate.
    if (status == S_Disconnected && mStatus != S_Disconnected && mDisconnectList != nullptr &&
        mClientID >= 0)
        mDisconnectList->push_back(mClientID);
    mStatus = status;
}

void GameClient::setPlayerUUID(const char* uuid) { copyText(mPlayerUUID, uuid); }

void GameClient::setAccount(const char* account) { copyText(mAccount, account); }

void GameClient::setName(const char* name) { copyText(mName, name); }

void GameClient::setDeviceDescription(const char* description) {
    copyText(mDeviceDescription, description);
}

void GameClient::setExtraLoginData(const char* data) { copyText(mExtraLoginData, data); }
