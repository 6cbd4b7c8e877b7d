#pragma once

#include <string>

#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

// The real Skirmbroker program, started in a scratch folder with its own sb.config on free
// ports, and ended (bounded wait) when the object goes.
class BrokerProcess {
public:
    BrokerProcess() : mProcess("Skirmbroker") {}

    // Writes sb.config (plus `extraConfig` lines in section Main) and starts the program.
    bool start(const std::string& extraConfig = "");
    // Starts the program in a folder without sb.config and returns its exit status (-1 when it
    // did not end within `timeoutMs`).
    int runWithoutConfig(int timeoutMs = 10000);

    int worldPort() const { return mWorldPort; }
    int battlePort() const { return mBattlePort; }
    // The program's standard output so far.
    std::string log() const { return mProcess.output(); }
    // Waits until the log holds `text`, up to `timeoutMs`.
    bool waitForLog(const std::string& text, int timeoutMs = 5000) const {
        return mProcess.waitForOutput(text, timeoutMs);
    }

private:
    ScratchDir mDir;
    ProgramProcess mProcess;
    int mWorldPort = 0;
    int mBattlePort = 0;
};
