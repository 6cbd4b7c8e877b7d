#pragma once

#include <string>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/support/GatehostProcess.h"
#include "support/ScratchDir.h"

// A run folder for Gatehost with its gh.config and gh.json, listening on a free port.
class GatehostFolder {
public:
    GatehostFolder() : mPort(pickFreePort()) {}

    // mainLines go into [Main] after ServicePort; urlLines make up [VerifyUrl]. Unless
    // mainLines name MaxClients, the listener gets kMaxClients slots: every slot's rings are
    // made at start-up (20 MiB each), so the default 100 slots make start-up slow under the
    // sanitizers when several programs start at once.
    void write(const std::string& mainLines, const std::string& urlLines,
               const std::string& json = kDefaultJson) {
        const std::string slots = mainLines.find("MaxClients") == std::string::npos
                                      ? "MaxClients = " + std::to_string(kMaxClients) + "\n"
                                      : std::string();
        mDir.write("gh.config", "[Main]\nServicePort = " + std::to_string(mPort) +
                                    "\nAuthWorkerNum = 2\nOptions = " + mDir.path() + "/gh.json\n" +
                                    slots + mainLines + "\n[VerifyUrl]\n" + urlLines + "\n");
        mDir.write("gh.json", json);
    }

    std::string path() const { return mDir.path(); }
    std::string configPath() const { return mDir.path() + "/gh.config"; }
    int port() const { return mPort; }

    static constexpr int kMaxClients = 8;
    static constexpr const char* kDefaultJson = "{ \"HM_AppKey\": \"hmkey\" }";
    // A valid HM code for userid.
    static std::string hmCode(const std::string& userid) {
        return userid + ":" + Engine::StringUtils::calMD5(userid + "|hmkey");
    }

private:
    ScratchDir mDir;
    const int mPort;
};
