// The attribute notifications of the world server: the modified-attribute notice (41) and
// the shared-attribute notice (159).

#include <vector>

#include "Projects/Worldhost/Character/PlayerEvents.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Room of the shared-attribute notice.
const size_t kSharedAttrBufferSize = 100 * 1024;
// One byte of message id and four of entry count; the entries start at offset 5.
const Engine::Int32 kSharedAttrHeaderSize = 5;

// The job of the role a player is granted on reaching [Game] ThirdRoleLevel.
const Engine::Int32 kThirdRoleJob = 3;

// Writes the low byte first whatever the host's byte order: 0x12345678 in 4 bytes gives 78 56 34
// 12. At most 4 bytes may be asked for, since a 32-bit value cannot be shifted by 32 or more.
void putLE(Engine::UInt8* out, Engine::UInt32 bits, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<Engine::UInt8>((bits >> (8 * i)) & 0xFF);
}

}  // namespace

// Runs the type's hook, then tells the client, then does the work that follows a level change. A
// player without a connection (client -1) misses only the notice.
void Worldhost::notifyModified(Player* player, ModifiedAttributeType modifiedType, int value,
                               int absValue) {
    if (player == nullptr) return;
    // The range is tested before the table is indexed; a type outside it has no hook but is still
    // sent.
    const ModifiedAttribute hook = modifiedType >= 0 && modifiedType < kModifiedAttributeCount
                                       ? mHandleModifiedAttribute[modifiedType]
                                       : nullptr;
    if (hook != nullptr) (this->*hook)(player, modifiedType, value, absValue);
    if (player->getClientID() != -1 && mServer) {
        // Id 1 + type 2 + value 4 + absolute value 4 = 11 bytes.
        Engine::UInt8 notice[11];
        notice[0] = kNotifyModifiedId;
        putLE(notice + 1, static_cast<Engine::UInt16>(modifiedType), 2);
        // The unsigned cast keeps the bits of a negative change: -5 travels as FB FF FF FF.
        putLE(notice + 3, static_cast<Engine::UInt32>(value), 4);
        putLE(notice + 7, static_cast<Engine::UInt32>(absValue), 4);
        if (mServer->sendDataDirect(player->getClientID(), notice, sizeof(notice)) != 0)
            mLogger.error("NotifyModified send failed!!!");
    }
    if (modifiedType == MAT_Level) {
        // Comes before the role is granted, so friends and guild already have the new level when
        // the nested notices run.
        refreshLevel(player);
        // Only the exact level grants the role; invokeRole's two notices re-enter here.
        if (player->getLevel() == mThirdRoleLevel && !player->hasRoleByJob(kThirdRoleJob))
            invokeRole(player, kThirdRoleJob);
    }
}

// The unnamed parameters are there to fit the signature shared by the hooks.
void Worldhost::handleModifiedAttribute_BattlePoint(Player* player, Engine::Int32, int,
                                                    int absValue) {
    if (player == nullptr) return;
    mRankSystem.logBattlePoint(player);
    mFriendManager.handlePlayerUpdated(player);
    PlayerEvents::raise(MSG_PLAYER_BATTLEPOINT_CHANGED, player, absValue);
}

void Worldhost::notifySharedAttr(Player* player) {
    if (player == nullptr || player->getClientID() == -1 || !mServer) return;
    std::vector<char> buffer(kSharedAttrBufferSize, 0);
    Engine::Int32 count = 0;
    Engine::Int32 offset = kSharedAttrHeaderSize;
    // The entries go in behind the header, which is filled afterwards because the count is not
    // known earlier.
    player->BuildShareAttrNotifyInfo(buffer.data(), count, offset);
    buffer[0] = static_cast<char>(kSharedAttrNotifyId);
    putLE(reinterpret_cast<Engine::UInt8*>(buffer.data()) + 1, static_cast<Engine::UInt32>(count),
          4);
    // Sends offset bytes, header included, and not the whole 100 KiB buffer.
    if (mServer->sendDataDirect(player->getClientID(), buffer.data(), offset) != 0)
        mLogger.error("NotifyModified send failed!!!");
}

// Brings the friend and guild records up to the player's level. A player whose guild or membership
// is not found by name is skipped silently.
void Worldhost::refreshLevel(Player* player) {
    mFriendManager.updateOnline(player);
    if (Guild* guild = mGuildSet.getGuildByName(player->getGuildName())) {
        if (GuildMember* member = guild->getMember(player->getName()))
            member->setLevel(player->getLevel());
    }
}
