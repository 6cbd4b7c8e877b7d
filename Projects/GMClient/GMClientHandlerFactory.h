#pragma once

#include <map>
#include <memory>

#include "Engine/Mutex.h"
#include "Projects/GMClient/GMClientHandler.h"

// The process-wide registry of GM handler creators, made on first use, so creators may
// register from static constructors in any order. Thread safe.
class GMClientHandlerFactory {
public:
    static GMClientHandlerFactory& getInstance();

    // A new handler of the action, or null when no creator is registered for it.
    std::unique_ptr<GMClientHandler> create(GMAction action);
    // Replaces an earlier creator of the action. The creator is borrowed.
    void registerCreator(GMAction action, GMClientHandlerCreator* creator);
    void unregisterCreator(GMAction action);

private:
    GMClientHandlerFactory() = default;

    Engine::Mutex mMutex;
    std::map<GMAction, GMClientHandlerCreator*> mCreators;
};

template <typename Handler, GMAction kAction>
GMRegisteredCreator<Handler, kAction>::GMRegisteredCreator() {
    GMClientHandlerFactory::getInstance().registerCreator(kAction, this);
}

template <typename Handler, GMAction kAction>
GMRegisteredCreator<Handler, kAction>::~GMRegisteredCreator() {
    GMClientHandlerFactory::getInstance().unregisterCreator(kAction);
}
