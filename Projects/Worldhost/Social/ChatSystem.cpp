#include "Projects/Worldhost/Social/ChatSystem.h"

#include <unistd.h>

namespace {

constexpr useconds_t kUsPerMs = 1000;

}  // namespace

ChatSystem* ChatSystem::mInstance = nullptr;

ChatSystem::ChatSystem() { mInstance = this; }

ChatSystem::~ChatSystem() {
    stop();
    if (mInstance == this) mInstance = nullptr;
}

ChatSystem* ChatSystem::getInstance() { return mInstance; }

void ChatSystem::run() {
    while (!isStop()) usleep(kIdleMs * kUsPerMs);
}
