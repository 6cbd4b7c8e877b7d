#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/FreePort.h"
#include "support/ProgramProcess.h"

// The real Gatehost executable, run in a folder of its own with its output in "out.log".
class GatehostProcess : public ProgramProcess {
public:
    GatehostProcess() : ProgramProcess("Gatehost") {}

    // Starts the program in folder; false (and a test failure) when it cannot be started.
    bool start(const std::string& folder) {
        if (!isBuilt()) {
            ADD_FAILURE() << "Gatehost is not built: " << executable("Gatehost");
            return false;
        }
        return ProgramProcess::start(folder);
    }
};
