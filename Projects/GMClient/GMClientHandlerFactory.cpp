/*
 * Maps GM actions to the borrowed creators that make their handlers; create passes ownership of
 * each new handler to its caller.
 */
#include "Projects/GMClient/GMClientHandlerFactory.h"

#include "Engine/ScopedLock.h"

GMClientHandlerFactory& GMClientHandlerFactory::getInstance() {
    // Construction finishes inside the first creator's constructor, so static creators are
    // destroyed before it and can still unregister.
    static GMClientHandlerFactory instance;
    return instance;
}

std::unique_ptr<GMClientHandler> GMClientHandlerFactory::create(GMAction action) {
    Engine::ScopedLock lock(mMutex);
    const auto found = mCreators.find(action);
    if (found == mCreators.end() || found->second == nullptr) return nullptr;
    return std::unique_ptr<GMClientHandler>(found->second->create());
}

void GMClientHandlerFactory::registerCreator(GMAction action, GMClientHandlerCreator* creator) {
    Engine::ScopedLock lock(mMutex);
    mCreators[action] = creator;
}

void GMClientHandlerFactory::unregisterCreator(GMAction action) {
    Engine::ScopedLock lock(mMutex);
    mCreators.erase(action);
}
