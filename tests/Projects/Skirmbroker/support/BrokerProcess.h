#pragma once

#include <sys/types.h>

#include <string>

// The real Skirmbroker program, started in a scratch folder with its own sb.config on free
// ports, and killed (bounded wait) when the object goes.
class BrokerProcess {
public:
    BrokerProcess();
    ~BrokerProcess();

    // Writes sb.config (plus `extraConfig` lines in section Main) and starts the program.
    bool start(const std::string& extraConfig = "");
    // Starts the program in a folder without sb.config and returns its exit status (-1 when it
    // did not end within `timeoutMs`).
    int runWithoutConfig(int timeoutMs = 10000);
    void stop();

    int worldPort() const { return mWorldPort; }
    int battlePort() const { return mBattlePort; }
    // The program's standard output so far.
    std::string log() const;
    // Waits until the log holds `text`, up to `timeoutMs`.
    bool waitForLog(const std::string& text, int timeoutMs = 5000) const;

private:
    pid_t spawn();

    std::string mDir;
    pid_t mPid = -1;
    int mWorldPort = 0;
    int mBattlePort = 0;
};
