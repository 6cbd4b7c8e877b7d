/*
 * Decides which of a participant's heroes is in play and advances only that one. Heroes are held
 * as actor indices and looked up in the Game on each use, so a missing actor shows up as null.
 * update() copies the current hero's position into mPosition, from which a successor is placed
 * when no current actor can be found.
 */
#include "Projects/Skirmhost/Player.h"

#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Game.h"

bool Player::switchToActor(Engine::Int32 actorClass) {
    auto it = mActors.find(actorClass);
    if (it == mActors.end() || mGame == nullptr) return false;
    Actor* next = mGame->getActor(it->second);
    if (next == nullptr || next->isDeath()) return false;
    Actor* current = mGame->getActor(mCurActorIndex);
    if (current != nullptr) {
        // The successor takes over the spot even of a dead predecessor, but only a living one is
        // hidden.
        next->setPosition(current->getPosition());
        if (!current->isDeath()) current->hide();
    } else {
        next->setPosition(mPosition);
    }
    // Must follow hide(): when the requested class is already current, both pointers name the same
    // actor, which would otherwise end up hidden.
    next->unhide();
    mCurActorIndex = it->second;
    if (mDesc != nullptr) mDesc->mCurActorClass = actorClass;
    return true;
}

void Player::switchToValidActor() {
    // Cleared before the search, so the index stays -1 when no hero is alive.
    mCurActorIndex = -1;
    for (const auto& entry : mActors) {
        Actor* actor = mGame != nullptr ? mGame->getActor(entry.second) : nullptr;
        if (actor != nullptr && !actor->isDeath()) {
            switchToActor(entry.first);
            return;
        }
    }
}

bool Player::isAllActorDead() const {
    if (mGame == nullptr) return true;
    // The current actor answers it most of the time without touching the others.
    Actor* current = mGame->getActor(mCurActorIndex);
    if (current != nullptr && !current->isDeath()) return false;
    for (const auto& entry : mActors) {
        Actor* actor = mGame->getActor(entry.second);
        if (actor != nullptr && !actor->isDeath()) return false;
    }
    return true;
}

void Player::update(Engine::Int32 elapseTime) {
    if (mGame == nullptr) return;
    Actor* current = mGame->getActor(mCurActorIndex);
    if (current == nullptr) {
        switchToValidActor();
        return;
    }
    if (current->isDeath()) {
        switchToValidActor();
        Actor* next = mGame->getActor(mCurActorIndex);
        if (next != nullptr) {
            // The replacement is announced here but not advanced; its first update() comes with
            // the next call.
            mGame->notifySwitchActor(mIndex, next->getClass());
            mPosition = next->getPosition();
        }
        return;
    }
    current->update(elapseTime);
    mPosition = current->getPosition();
}

void Player::updatePerSecond() {
    Actor* current = mGame != nullptr ? mGame->getActor(mCurActorIndex) : nullptr;
    if (current != nullptr && !current->isDeath()) {
        current->updatePerSecond();
    } else {
        switchToValidActor();
    }
}
