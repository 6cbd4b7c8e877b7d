#include "Projects/Worldhost/Character/Player.h"

#include <cstring>
#include <string>

#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Script/PlayerProxy.h"
#include "Projects/Worldhost/Script/PyText.h"

Player::Player() : mIndex(-1), mOldServerID(0), mUUID(), mAccount(), mName() {}

Player::~Player() { destroyPyObject(); }

void Player::clear() {
    RoleSet* roles = RoleSet::getInstance();
    for (Engine::Int32 index : mRoles) {
        if (roles != nullptr) {
            roles->removeRole(index);
        }
    }
    PetSet* pets = PetSet::getInstance();
    for (Engine::Int32 index : mPets) {
        if (pets != nullptr) {
            pets->removePet(index);
        }
    }
    ItemSet* items = ItemSet::getInstance();
    for (Engine::Int32 index : mItems) {
        if (items != nullptr) {
            items->removeItem(index);
        }
    }
    mRoles.clear();
    mPets.clear();
    mItems.clear();
    destroyPyObject();
    mIndex = -1;
    mOldServerID = 0;
    mUUID[0] = '\0';
    mAccount[0] = '\0';
    mName[0] = '\0';
}

void Player::setUUID(const char* uuid) { copyTextField(mUUID, sizeof(mUUID), uuid); }
void Player::setAccount(const char* account) { copyTextField(mAccount, sizeof(mAccount), account); }
void Player::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }

bool Player::addRole(Engine::Int32 roleIndex) {
    RoleSet* roles = RoleSet::getInstance();
    Role* role = roles != nullptr ? roles->getRole(roleIndex) : nullptr;
    if (role == nullptr) {
        return false;
    }
    for (Engine::Int32 index : mRoles) {
        Role* owned = roles->getRole(index);
        if (owned != nullptr && owned->getID() == role->getID()) {
            return false;
        }
    }
    role->setPlayerUUID(mUUID);
    mRoles.insert(roleIndex);
    return true;
}

bool Player::addItem(Engine::Int32 itemIndex, Engine::Int32& outIndex, bool /*save*/) {
    ItemSet* items = ItemSet::getInstance();
    Item* item = items != nullptr ? items->getItem(itemIndex) : nullptr;
    if (item == nullptr) {
        return false;
    }
    if (item->getPlayerUUID()[0] != '\0' && std::strcmp(item->getPlayerUUID(), mUUID) != 0) {
        return false;
    }
    item->setPlayerUUID(mUUID);
    mItems.insert(itemIndex);
    outIndex = itemIndex;
    return true;
}

bool Player::addPet(Engine::Int32 petIndex) {
    PetSet* pets = PetSet::getInstance();
    Pet* pet = pets != nullptr ? pets->getPet(petIndex) : nullptr;
    if (pet == nullptr) {
        return false;
    }
    for (Engine::Int32 index : mPets) {
        Pet* owned = pets->getPet(index);
        if (owned != nullptr && owned->getID() == pet->getID()) {
            return false;
        }
    }
    pet->setPlayerUUID(mUUID);
    mPets.insert(petIndex);
    return true;
}

bool Player::savePythonData(char* buffer, Engine::Int32& length, Engine::Int32 capacity) {
    return savePyState(buffer, length, capacity, (std::string("player ") + mUUID).c_str());
}

bool Player::loadPythonData(const char* data, Engine::Int32 length) {
    return loadPyState(data, length);
}
