/*
 * Runs the real program in a scratch folder and follows its progress through its log. start writes
 * the tables and sh.config, launches the program on a picked port and watches the output for the
 * outcome. Map files go into the same folder, and the log helpers read the output gathered so far.
 */
#include "HostProcess.h"

#include <cstdlib>
#include <filesystem>

#include "support/FreePort.h"

// True means the program has begun connecting to the broker, not that it is logged in; waitReady
// covers that later step.
bool HostProcess::start(int brokerPort, int maxGames, int maxClients,
                        const std::string& extraMain) {
    mDir.write("settings/Battle/battleConfig.txt",
               "Name\tValue\nu\t0\nmonk\t2.5\nll\t2.5\nfox\t2.5\n");
    mDir.write("settings/Battle/skills.txt", "ID\tClass\n1110001\t1\n");
    mDir.write("settings/Battle/skillObjs.txt", "ID\tName\n1\tring\n");
    mDir.write("settings/Battle/effects.txt", "ID\tClass\n1\t1\n");
    if (mSampleTables) {
        const char* source = std::getenv("GS_SOURCE_DIR");
        const std::filesystem::path from = std::filesystem::path(source != nullptr ? source : ".") /
                                           "sample/Skirmhost/settings/Battle";
        // The map grids and their settings under BattleMap/ come too.
        std::error_code error;
        // The least tables are already in place, so without overwrite_existing a sample file of
        // the same name would make the copy fail.
        std::filesystem::copy(from, mDir.file("settings/Battle"),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
        if (error) return false;
    }
    // A free port can be taken by a parallel test before the program binds it: try again on
    // another one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        mServicePort = pickFreePort();
        // extraMain sits before the [Skirmhost] heading, so its lines belong to Main.
        mDir.write(
            "sh.config",
            "[Main]\nServerID = 5\nServiceHostname = 127.0.0.1\nServicePort = " +
                std::to_string(mServicePort) + "\nMaxClients = " + std::to_string(maxClients) +
                "\nMaxGames = " + std::to_string(maxGames) + "\n" + extraMain +
                "\n[Skirmhost]\nHostname = 127.0.0.1\nHostport = " + std::to_string(brokerPort) +
                "\n");
        if (!mProcess.start(mDir.path())) return false;
        // About 10 seconds per attempt (500 waits of 20 ms); a reported start failure ends the
        // wait early and moves on to another port.
        for (int wait = 0; wait < 500; ++wait) {
            const std::string out = log();
            if (out.find("Connecting to battle manager...") != std::string::npos) return true;
            if (out.find("Start server failed.") != std::string::npos) break;
            waitForLog("Connecting to battle manager...", 20);
        }
        mProcess.stop();
    }
    return false;
}

void HostProcess::writeMap(int mapID, const std::string& json) {
    mDir.write("settings/Battle/BattleMap/map_" + std::to_string(mapID) + ".json", json);
}

int HostProcess::countInLog(const std::string& text) const {
    const std::string all = log();
    int n = 0;
    // Stepping on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
}
