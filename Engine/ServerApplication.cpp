/*
 * Drives a program from start-up through repeated passes to its clean-up; the default hooks refuse
 * to start and end the loop.
 */
#include "Engine/ServerApplication.h"

namespace Engine {

bool ServerApplication::startup(int, char**) { return false; }

bool ServerApplication::update() { return false; }

void ServerApplication::onShutdown() {}

void ServerApplication::shutdown() {
    mStopRequested = true;
    mRunning = false;
}

void ServerApplication::run() {
    mRunning = true;
    // mStopRequested keeps an earlier shutdown(), whose false in mRunning was just overwritten.
    while (mRunning && !mStopRequested) {
        if (!update()) shutdown();
    }
    onShutdown();
}

int runApplication(ServerApplication& app, int argc, char** argv) {
    if (app.startup(argc, argv)) {
        app.run();
        return 0;
    }
    // run() makes this call itself on the other path.
    app.onShutdown();
    return -1;
}

}  // namespace Engine
