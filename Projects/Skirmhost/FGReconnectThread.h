#pragma once

#include "Engine/Thread.h"

class Skirmhost;

// Rebuilds a lost broker link and logs in again, on a thread of its own, so that the frame
// keeps running meanwhile. Owned by the program object; at most one runs at a time.
class FGReconnectThread : public Engine::Thread {
public:
    explicit FGReconnectThread(Skirmhost* skirmhost) : mSkirmhost(skirmhost) {}
    ~FGReconnectThread() override;

    void run() override;

private:
    Skirmhost* const mSkirmhost;
};
