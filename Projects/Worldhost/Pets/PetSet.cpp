/*
 * Creates a pet in the pool: the template is resolved first, so an unknown id uses up no slot, and
 * only then is a slot taken and filled.
 */
#include "Projects/Worldhost/Pets/PetSet.h"

#include "Projects/Worldhost/Pets/PetTemplateSet.h"
#include "Projects/Worldhost/Script/PetProxy.h"

Engine::Int32 PetSet::addPet(Engine::Int32 templateID, const char* uuid) {
    PetTemplateSet* templates = PetTemplateSet::getInstance();
    if (templates == nullptr || getTotal() == 0) return -1;
    const PetTemplate* petTemplate = templates->getTemplate(templateID);
    if (petTemplate == nullptr) {
        mLogger.error("Create Pet failed. Pet id %d is invalid.", templateID);
        return -1;
    }
    const Engine::Int32 index = takeSlot(uuid, Pet::kScriptClass);
    Pet* pet = getPet(index);
    // Looking the index up also catches a failed takeSlot, before any field is set.
    if (pet == nullptr) return -1;
    pet->updateTemplate(petTemplate);
    pet->setStage(Pet::kFirstStage);
    pet->getTalentTree().setPetIndex(index);
    return index;
}
