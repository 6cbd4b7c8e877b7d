#include "Projects/Worldhost/Pets/PetSet.h"

#include "Projects/Worldhost/Script/PetProxy.h"

Engine::Int32 PetSet::addPet(Engine::Int32 templateID, const char* uuid) {
    Engine::Int32 index = takeSlot(uuid, Pet::kScriptClass);
    if (index >= 0) {
        getPet(index)->setID(templateID);
    }
    return index;
}
