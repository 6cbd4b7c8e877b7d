/*
 * Runs the broker program with an sb.config on two free ports, or without one to get its exit
 * status.
 */
#include "BrokerProcess.h"

#include "support/FreePort.h"

bool BrokerProcess::start(const std::string& extraConfig) {
    mWorldPort = pickFreePort();
    mBattlePort = pickFreePort();
    mDir.write("sb.config", "[Main]\nWHHostport = " + std::to_string(mWorldPort) +
                                "\nWHMaxClients = 20\nSHHostport = " + std::to_string(mBattlePort) +
                                "\nSHMaxClients = 20\n" + extraConfig);
    // Waits for the start-up line, so that callers connect only once the broker is serving.
    return mProcess.start(mDir.path()) && waitForLog("Start service OK... ", 30000);
}

int BrokerProcess::runWithoutConfig(int timeoutMs) {
    if (!mProcess.start(mDir.path())) return -1;
    const int status = mProcess.waitExit(timeoutMs);
    return status < 0 ? -1 : status;
}
