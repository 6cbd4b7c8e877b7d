#include "Projects/Worldhost/Login/SessionManager.h"

SessionManager::SessionManager() {}

SessionManager::~SessionManager() = default;

void SessionManager::init(Engine::Int32 validTime) { mValidTime = validTime; }
