#pragma once

#include <string>

#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

// The real Skirmhost program in a scratch folder with its own sh.config and the least battle
// tables, on a free player port; ended (bounded wait) when the object goes.
class HostProcess {
public:
    HostProcess() : mProcess("Skirmhost") {}

    // Writes the configuration (broker on brokerPort) and starts the program; the program then
    // keeps trying to log in. `extraMain` is appended to section Main.
    bool start(int brokerPort, int maxGames = 4, int maxClients = 8,
               const std::string& extraMain = "");
    // True once start-up has finished (logged in to the broker) within timeoutMs.
    bool waitReady(int timeoutMs = 10000) const {
        return waitForLog("Skirmhost startup ok.", timeoutMs);
    }
    // Before start: the program gets the repository's sample battle tables, class timelines
    // and map grids instead of the least tables.
    void useSampleBattleTables() { mSampleTables = true; }
    // Writes a map settings file for the battles of that map.
    void writeMap(int mapID, const std::string& json);

    int servicePort() const { return mServicePort; }
    std::string log() const { return mProcess.output(); }
    bool waitForLog(const std::string& text, int timeoutMs = 5000) const {
        return mProcess.waitForOutput(text, timeoutMs);
    }
    // How often text occurs in the log so far.
    int countInLog(const std::string& text) const;
    void stop() { mProcess.stop(); }
    pid_t pid() const { return mProcess.pid(); }

private:
    ScratchDir mDir;
    ProgramProcess mProcess;
    int mServicePort = 0;
    bool mSampleTables = false;
};
