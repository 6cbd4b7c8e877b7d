#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/FreePort.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

// What a world server needs around it, each on a free port of 127.0.0.1: the real Gatehost
// (AT_HM codes checked locally with key "hmkey"), Skirmbroker and Skirmhost (logged in to that
// broker, with the sample battle tables), and the fake payment and GM tool servers; the MariaDB of the tests from GS_MYSQL_HOST, GS_MYSQL_PORT,
// GS_MYSQL_USER and GS_MYSQL_PASSWORD. Every wait is bounded.
class WorldPeers {
public:
    static constexpr int kStartMs = 60000;

    // True when the tests' MariaDB is named in the environment.
    static bool hasDatabase() {
        return std::getenv("GS_MYSQL_HOST") != nullptr && std::getenv("GS_MYSQL_PORT") != nullptr &&
               std::getenv("GS_MYSQL_USER") != nullptr;
    }

    // Starts every peer; false (with the failing peer's output in the test log) otherwise. The
    // ports are picked free before the peers bind them, so another process can take one in
    // between: a peer that cannot bind its port makes all of them start again on new ports.
    bool start() {
        static constexpr int kAttempts = 3;
        std::string failure;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            failure = startOnce();
            if (failure.empty()) return true;
            mByFolder.clear();
            mProcesses.clear();
            if (failure.find("failed(98)") == std::string::npos) break;
        }
        ADD_FAILURE() << failure;
        return false;
    }

    // A wh.config naming these peers and the tests' databases, with extra lines appended
    // (a later key of the same section wins).
    std::string config(const std::string& extra = std::string()) const {
        const std::string db = std::string("Hostname = ") + std::getenv("GS_MYSQL_HOST") +
                               "\nHostport = " + std::getenv("GS_MYSQL_PORT") +
                               "\nUsername = " + std::getenv("GS_MYSQL_USER") +
                               "\nPassword = " + env("GS_MYSQL_PASSWORD") + "\nWorkerNum = 1\n";
        return "[Main]\nServerID = 3\nServerName = Test\nMaxClients = 16\nServicePort = " +
               std::to_string(mServicePort) +
               "\nNoWaitTime = 1\nHttpQueueWorkers = 1\n"
               "[Game]\nMaxItems = 1000\nMaxRoles = 100\nMaxPlayers = 16\nMaxRank = 21\n"
               "[AuthClient]\nHostname = 127.0.0.1\nHostport = " +
               std::to_string(mGatehostPort) +
               "\n[PayClient]\nHostname = 127.0.0.1\nHostport = " + std::to_string(mPayPort) +
               "\n[GMClient]\nHostname = 127.0.0.1\nHostport = " + std::to_string(mGMPort) +
               "\n[Skirmbroker]\nHostname = 127.0.0.1\nHostport = " + std::to_string(mBrokerPort) +
               "\n[GameDatabase]\nDatabase = Game\n" + db + "[Log_Normal]\nDatabase = gs_log\n" +
               db + "[ActiveKey]\nDatabase = ActiveKeys\n" + db + extra;
    }

    int servicePort() const { return mServicePort; }
    int gatehostPort() const { return mGatehostPort; }
    // The port on which Skirmhost takes the battle bots.
    int battlePort() const { return mBattlePort; }
    // The folder a peer runs in ("gatehost", "broker", "skirmhost", "pay", "gm") and what it
    // printed.
    std::string folder(const std::string& name) const { return mDir.path() + "/" + name; }
    std::string output(const std::string& name) const {
        auto found = mByFolder.find(name);
        return found == mByFolder.end() ? std::string() : found->second->output();
    }

private:
    // Starts every peer on newly picked ports; empty, or what went wrong with the peer's output.
    std::string startOnce() {
        mGatehostPort = pickFreePort();
        mBrokerPort = pickFreePort();
        mBrokerBattlePort = pickFreePort();
        mBattlePort = pickFreePort();
        mPayPort = pickFreePort();
        mGMPort = pickFreePort();
        const std::string gatehostDir = mDir.path() + "/gatehost";
        mDir.write("gatehost/gh.config",
                   "[Main]\nServicePort = " + std::to_string(mGatehostPort) +
                       "\nMaxClients = 8\nAuthWorkerNum = 1\nOptions = " + gatehostDir +
                       "/gh.json\nAuthHandlerName = AT_HM\nAllowUnverified = 1\n"
                       "[VerifyUrl]\nVerifyUrl_AT_HM = local\n");
        mDir.write("gatehost/gh.json", "{ \"HM_AppKey\": \"hmkey\" }");
        mDir.write("broker/sb.config", "[Main]\nWHHostport = " + std::to_string(mBrokerPort) +
                                           "\nSHHostport = " +
                                           std::to_string(mBrokerBattlePort) + "\n");
        mDir.write("skirmhost/sh.config",
                   "[Main]\nServerID = 1\nServiceHostname = 127.0.0.1\nServicePort = " +
                       std::to_string(mBattlePort) +
                       "\nMaxClients = 16\nMaxGames = 4\n[Skirmhost]\nHostname = 127.0.0.1\n"
                       "Hostport = " +
                       std::to_string(mBrokerBattlePort) + "\n");
        if (!copySampleBattleTables()) return "cannot copy the sample battle tables";
        mDir.write("pay/.keep", "");
        mDir.write("gm/.keep", "");
        std::string failure = run("Gatehost", "gatehost", {}, "Startup ok.");
        if (failure.empty()) failure = run("Skirmbroker", "broker", {}, "Start service OK");
        if (failure.empty()) failure = run("Skirmhost", "skirmhost", {}, "Skirmhost startup ok.");
        if (failure.empty())
            failure = run("FakePayServer", "pay", {std::to_string(mPayPort)}, "listening on");
        if (failure.empty())
            failure = run("FakeGMServer", "gm", {std::to_string(mGMPort), "30"}, "listening on");
        return failure;
    }

    static std::string env(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? value : "";
    }

    // The sample battle tables, class timelines and map grids into Skirmhost's folder.
    bool copySampleBattleTables() {
        const char* source = std::getenv("GS_SOURCE_DIR");
        const std::filesystem::path from =
            std::filesystem::path(source != nullptr ? source : ".") / "sample/Skirmhost/settings";
        std::error_code error;
        std::filesystem::copy(from, mDir.file("skirmhost/settings"),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
        if (error) ADD_FAILURE() << "cannot copy " << from << ": " << error.message();
        return !error;
    }

    // Empty when the program started, else what it printed.
    std::string run(const std::string& program, const std::string& folder,
                    const std::vector<std::string>& args, const std::string& ready) {
        std::unique_ptr<ProgramProcess> process(new ProgramProcess(program));
        if (!process->isBuilt()) return program + " is not built";
        if (!process->start(mDir.path() + "/" + folder, args) ||
            !process->waitForOutput(ready, kStartMs))
            return program + " did not start: " + process->output();
        mByFolder[folder] = process.get();
        mProcesses.push_back(std::move(process));
        return std::string();
    }

    ScratchDir mDir;
    std::vector<std::unique_ptr<ProgramProcess>> mProcesses;
    std::map<std::string, ProgramProcess*> mByFolder;
    const int mServicePort = pickFreePort();
    int mGatehostPort = 0;
    int mBrokerPort = 0;
    int mBrokerBattlePort = 0;
    int mBattlePort = 0;
    int mPayPort = 0;
    int mGMPort = 0;
};
