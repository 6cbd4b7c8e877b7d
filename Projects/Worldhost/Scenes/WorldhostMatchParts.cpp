/*
 * Serialises one player for a match message: a base record, then his role records, whose number is
 * written back into the base record once it is known. The message only grows at its end, so the
 * parts of several players can follow one another.
 */
#include "Projects/Worldhost/Scenes/WorldhostMatchParts.h"

#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Net/Server.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleInfoWriter.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/SharedRecords.h"

namespace MatchParts {

namespace {

// Room for one role record of any size the world makes.
constexpr size_t kRoleBufferSize = 1048576;

}  // namespace

bool appendPlayerPart(std::string& message, Player* player) {
    if (player == nullptr) return true;
    PlayerBaseInfo base;
    std::memset(&base, 0, sizeof(base));
    base.mIndex = player->getIndex();
    ClientMessages::copyName(base.mName, player->getName());
    base.mIcon = player->getIcon();
    base.mLevel = player->getLevel();
    base.mCurRoleIndex = player->getCurRole();
    // An offset, not a pointer, because the appends below can move the string's storage.
    const size_t baseAt = message.size();
    message += ClientMessages::recordBytes(base);
    bool whole = true;
    if (RoleSet* roles = RoleSet::getInstance()) {
        thread_local std::vector<char> buffer(kRoleBufferSize, 0);
        std::vector<Engine::Int32> list;
        player->getRoleList(list);
        for (Engine::Int32 index : list) {
            Role* role = roles->getRole(index);
            if (role == nullptr) continue;
            Engine::Int32 length = 0;
            buildRoleInfo(player, role, buffer.data(), length, false);
            // The limit covers the whole message, header and earlier players' parts included, so a
            // later player may keep fewer roles. Testing before the append leaves no half record.
            if (message.size() + static_cast<size_t>(length) >
                static_cast<size_t>(Engine::Net::Server::kMaxPackData)) {
                whole = false;
                break;
            }
            message.append(buffer.data(), static_cast<size_t>(length));
            ++base.mRoleNum;
        }
    }
    // The copy appended earlier still says 0 roles; this puts in the final count.
    std::memcpy(&message[baseAt], &base, sizeof(base));
    if (!whole) {
        Engine::ConsoleLogger("Worldhost")
            .error("Player part of %d cut to %d roles: the message is full.", base.mIndex,
                   base.mRoleNum);
    }
    return whole;
}

}  // namespace MatchParts
