#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

namespace {

constexpr int kExitMs = 10000;
// Exit status of a program whose start-up failed (-1).
constexpr int kFailedStart = 255;

TEST(BrokerConfig, ConfigThatCannotBeReadExitsWith255) {
    // Forms that fail for root too: a folder opens but cannot be read, and /proc/self/mem
    // (reached through a link) opens for the program's own process but fails with EIO.
    const bool asFolder[] = {true, false};
    for (bool folder : asFolder) {
        SCOPED_TRACE(folder ? "folder" : "unreadable file");
        ScratchDir dir;
        if (folder) {
            dir.makeDir("sb.config");
        } else {
            ASSERT_EQ(0, symlink("/proc/self/mem", dir.file("sb.config").c_str()));
        }
        ProgramProcess broker("Skirmbroker");
        ASSERT_TRUE(broker.start(dir.path()));
        EXPECT_EQ(broker.waitExit(kExitMs), kFailedStart);
        EXPECT_NE(broker.output().find("Load config failed."), std::string::npos)
            << broker.output();
    }
}

}  // namespace
