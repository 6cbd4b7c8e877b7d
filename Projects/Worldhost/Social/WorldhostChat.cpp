#include "Projects/Worldhost/Worldhost.h"

// What the world offers the chat feature: chat lines, and the frame's step of the chat worker.

void Worldhost::sendChat(Engine::Int32, Engine::Int32, Engine::Int32, Engine::Int32, const char*,
                         const char*) {}

void Worldhost::processChat() {}
