#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

// Start-up builds the room and dungeon index pools (ten million slots), which takes seconds
// under the sanitizers on a busy machine.
inline constexpr int kWorldhostWaitMs = 120000;

inline const char* const kTlogXml =
    "<TLOGConf>\n"
    "<Category name=\"Common\" file=\"tlog/Common.log\"/>\n"
    "<Category name=\"PlayerRegister\" file=\"tlog/PlayerRegister.log\"/>\n"
    "<Category name=\"PlayerLogin\" file=\"tlog/PlayerLogin.log\"/>\n"
    "<Category name=\"MoneyFlow\" file=\"tlog/MoneyFlow.log\"/>\n"
    "<Category name=\"GuildUser\" file=\"tlog/GuildUser.log\"/>\n"
    "</TLOGConf>\n";

// A folder of the sample world configuration.
inline std::string sampleFolder(const std::string& name) {
    const char* source = std::getenv("GS_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/sample/Worldhost/" + name;
}

// The Worldhost program run in a folder of its own, its output in "out.log", with a fake
// core-dump tool first on its PATH that records its arguments in "core.txt". Unless the
// folder has "settings" or "pyscripts" of its own, it reads the sample ones.
class WorldhostProcess {
public:
    explicit WorldhostProcess(const ScratchDir& dir) : mDir(dir), mProcess("Worldhost") {}

    bool start(const std::vector<std::string>& args) {
        const std::string tool = mDir.write("bin/gcore", "#!/bin/sh\necho \"$@\" >> core.txt\n");
        if (chmod(tool.c_str(), 0755) != 0) return false;
        for (const char* folder : {"settings", "pyscripts"}) {
            if (std::filesystem::exists(mDir.file(folder))) continue;
            std::error_code error;
            std::filesystem::create_directory_symlink(sampleFolder(folder), mDir.file(folder),
                                                      error);
            if (error) return false;
        }
        const std::string path =
            mDir.file("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
        return mProcess.start(mDir.path(), args, {"PATH=" + path});
    }

    // True once the output holds text (bounded wait).
    bool waitForOutput(const std::string& text) {
        return mProcess.waitForOutput(text, kWorldhostWaitMs);
    }

    // The exit status, -100 - the signal that ended it, or ProgramProcess::kStillRunning.
    int waitExit() { return mProcess.waitExit(kWorldhostWaitMs); }

    void signal(int signo) { mProcess.signal(signo); }
    pid_t pid() const { return mProcess.pid(); }
    std::string output() const { return mProcess.output(); }

private:
    const ScratchDir& mDir;
    ProgramProcess mProcess;
};
