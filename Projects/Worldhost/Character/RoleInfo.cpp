#include "Projects/Worldhost/Character/RoleInfo.h"

#include <cstring>
#include <vector>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Pets/Pet.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

void putInt32(char* buffer, Engine::Int32& offset, Engine::Int32 value) {
    std::memcpy(buffer + offset, &value, sizeof(value));
    offset += static_cast<Engine::Int32>(sizeof(value));
}

const size_t kRoleInfoBufferSize = 1024 * 1024;

}  // namespace

void buildRoleInfo(Player*, Role* role, char* buffer, Engine::Int32& offset, bool) {
    putInt32(buffer, offset, role->getIndex());
    putInt32(buffer, offset, role->getID());
}

void buildPetInfo(Player*, Pet* pet, char* buffer, Engine::Int32& offset) {
    putInt32(buffer, offset, pet->getIndex());
    putInt32(buffer, offset, pet->getID());
}

void Worldhost::sendRoleInfo(GameClient* client, Player* player, Role* role) {
    if (client != nullptr) sendRoleInfo(client->getClientID(), player, role);
}

void Worldhost::sendRoleInfo(int clientID, Player* player, Role* role) {
    if (player == nullptr || role == nullptr || !mServer) return;
    std::vector<char> buffer(kRoleInfoBufferSize, 0);
    buffer[0] = static_cast<char>(S2C_GetRoleInfo);
    Engine::Int32 offset = sizeof(S2CGetRoleInfo);
    buildRoleInfo(player, role, buffer.data(), offset, false);
    (void)mServer->sendDataDirect(clientID, buffer.data(), offset);
}
