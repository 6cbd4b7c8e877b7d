#include "Projects/Worldhost/Links/AuthClient.h"

AuthClient::AuthClient() : mLogger("AuthClient") {}

AuthClient::~AuthClient() = default;

bool AuthClient::startup(const char*, Engine::Int32) { return false; }

void AuthClient::update() {}

void AuthClient::shutdown() {}
