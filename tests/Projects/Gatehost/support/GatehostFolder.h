#pragma once

#include <string>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/support/GatehostProcess.h"
#include "support/ScratchDir.h"

// A run folder for Gatehost with its gh.config and gh.json, listening on a free port.
class GatehostFolder {
public:
    GatehostFolder() : mPort(pickFreePort()) {}

    // mainLines go into [Main] after ServicePort; urlLines make up [VerifyUrl].
    void write(const std::string& mainLines, const std::string& urlLines,
               const std::string& json = kDefaultJson) {
        mDir.write("gh.config", "[Main]\nServicePort = " + std::to_string(mPort) +
                                    "\nAuthWorkerNum = 2\nOptions = " + mDir.path() + "/gh.json\n" +
                                    mainLines + "\n[VerifyUrl]\n" + urlLines + "\n");
        mDir.write("gh.json", json);
    }

    std::string path() const { return mDir.path(); }
    std::string configPath() const { return mDir.path() + "/gh.config"; }
    int port() const { return mPort; }

    static constexpr const char* kDefaultJson = "{ \"HM_AppKey\": \"hmkey\" }";
    // A valid HM code for userid.
    static std::string hmCode(const std::string& userid) {
        return userid + ":" + Engine::StringUtils::calMD5(userid + "|hmkey");
    }

private:
    ScratchDir mDir;
    const int mPort;
};
