#include "Projects/Worldhost/Character/RoleSet.h"

#include "Projects/Worldhost/Character/RoleTemplateSet.h"
#include "Projects/Worldhost/Script/RoleProxy.h"

Engine::Int32 RoleSet::addRole(Engine::Int32 templateID, const char* uuid) {
    Engine::Int32 index = takeSlot(uuid, Role::kScriptClass);
    if (index < 0) return index;
    Role* role = getRole(index);
    role->setID(templateID);
    if (uuid != nullptr) return index;
    // A new role: its template's values and the defaults of its job. A role restored from
    // the database gets its containers from the stored row instead.
    RoleTemplateSet* templates = RoleTemplateSet::getInstance();
    role->updateTemplate(templates != nullptr ? templates->getTemplate(templateID) : nullptr);
    role->initSkillInfo();
    role->initTrainInfo();
    role->initTalentInfo();
    role->initCasketInfo();
    return index;
}
