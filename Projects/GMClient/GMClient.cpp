#include "Projects/GMClient/GMClient.h"

GMClient::GMClient() : mLogger("GMClient") {}

GMClient::~GMClient() = default;

bool GMClient::startup(Engine::Int32, const char*, const char*, Engine::Int32) { return false; }

void GMClient::shutdown() {}
