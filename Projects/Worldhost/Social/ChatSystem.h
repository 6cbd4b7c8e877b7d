#pragma once

#include "Engine/Thread.h"
#include "Engine/Types.h"

// Chat with its worker thread. start() and stop() come from the main thread; run() is the
// worker, which polls isStop() so that stop() returns quickly.
class ChatSystem : public Engine::Thread {
public:
    ChatSystem();
    ~ChatSystem() override;

    static ChatSystem* getInstance();

    void run() override;

    // How long the idle worker sleeps between looks at the stop flag, in ms.
    static constexpr Engine::UInt32 kIdleMs = 10;

private:
    static ChatSystem* mInstance;
};
