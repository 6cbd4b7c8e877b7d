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

}  // namespace

void buildPetInfo(Player*, Pet* pet, char* buffer, Engine::Int32& offset) {
    putInt32(buffer, offset, pet->getIndex());
    putInt32(buffer, offset, pet->getID());
}
