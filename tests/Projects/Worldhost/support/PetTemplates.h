#pragma once

#include <memory>
#include <string>

#include "Engine/Types.h"
#include "Projects/Worldhost/Pets/PetTemplateSet.h"

// A pet template of that id (job id / 1000, level id % 1000) named "Pet<id>" with the given
// base Life and no other values or skills; nothing when the id is taken. Pets are made of
// templates only.
inline void addPetTemplate(PetTemplateSet& templates, Engine::Int32 id, Engine::Int32 life = 0) {
    auto petTemplate = std::make_unique<PetTemplate>();
    petTemplate->setID(id);
    petTemplate->setName(("Pet" + std::to_string(id)).c_str());
    petTemplate->setJob(id / 1000);
    petTemplate->setLevel(id % 1000);
    petTemplate->setAttribute(0, life);
    (void)templates.addTemplate(std::move(petTemplate));
}
