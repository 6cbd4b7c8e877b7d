#include "Projects/Worldhost/Character/RoleSet.h"

#include "Projects/Worldhost/Script/RoleProxy.h"

Engine::Int32 RoleSet::addRole(Engine::Int32 templateID, const char* uuid) {
    Engine::Int32 index = takeSlot(uuid, Role::kScriptClass);
    if (index >= 0) {
        getRole(index)->setID(templateID);
    }
    return index;
}
