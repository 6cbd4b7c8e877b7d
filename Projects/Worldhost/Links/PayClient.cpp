#include "Projects/Worldhost/Links/PayClient.h"

PayClient::PayClient() : mLogger("PayClient") {}

PayClient::~PayClient() = default;

bool PayClient::startup(Engine::Int32, const char*, Engine::Int32) { return false; }

void PayClient::update() {}

void PayClient::shutdown() {}
