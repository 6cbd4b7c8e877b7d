#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"

namespace {

constexpr int kWaitMs = 20000;

const char* const kTlogXml =
    "<TLOGConf>\n"
    "<Category name=\"Common\" file=\"tlog/Common.log\"/>\n"
    "<Category name=\"PlayerRegister\" file=\"tlog/PlayerRegister.log\"/>\n"
    "<Category name=\"PlayerLogin\" file=\"tlog/PlayerLogin.log\"/>\n"
    "<Category name=\"MoneyFlow\" file=\"tlog/MoneyFlow.log\"/>\n"
    "<Category name=\"GuildUser\" file=\"tlog/GuildUser.log\"/>\n"
    "</TLOGConf>\n";

const char* const kGoodConfig =
    "[Main]\nServerID = 3\nNoWaitTime = 1\n[GameDatabase]\nPassword = x\n"
    "[Log_Normal]\nPassword = x\n[ActiveKey]\nPassword = x\n";

// The Worldhost program run in a folder of its own, its output in "out.log", with a fake
// core-dump tool first on its PATH that records its arguments in "core.txt". Unless the
// folder has a "settings" folder of its own, it reads the sample settings tables.
class WorldhostProcess {
public:
    explicit WorldhostProcess(const ScratchDir& dir) : mDir(dir), mProcess("Worldhost") {}

    bool start(const std::vector<std::string>& args) {
        const std::string tool = mDir.write("bin/gcore", "#!/bin/sh\necho \"$@\" >> core.txt\n");
        if (chmod(tool.c_str(), 0755) != 0) return false;
        if (!std::filesystem::exists(mDir.file("settings"))) {
            const char* source = std::getenv("GS_SOURCE_DIR");
            std::error_code error;
            std::filesystem::create_directory_symlink(
                std::string(source != nullptr ? source : ".") + "/sample/Worldhost/settings",
                mDir.file("settings"), error);
            if (error) return false;
        }
        const std::string path =
            mDir.file("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
        return mProcess.start(mDir.path(), args, {"PATH=" + path});
    }

    // True once the output holds text (bounded wait).
    bool waitForOutput(const char* text) { return mProcess.waitForOutput(text, kWaitMs); }

    // The exit status, -100 - the signal that ended it, or ProgramProcess::kStillRunning.
    int waitExit() { return mProcess.waitExit(kWaitMs); }

    void signal(int signo) { mProcess.signal(signo); }
    std::string output() const { return mProcess.output(); }

private:
    const ScratchDir& mDir;
    ProgramProcess mProcess;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramProcess("Worldhost").isBuilt()) {
            GTEST_SKIP() << "the Worldhost program is not built";
        }
    }
};

TEST_F(ProgramTest, FailedStartupExitsWith255) {
    struct Case {
        const char* mName;
        bool mTlog;
        const char* mConfig;  // null: no wh.config
        const char* mExpected;
    };
    const Case cases[] = {
        {"no tlog.xml", false, kGoodConfig, "TLogInit error..."},
        {"no wh.config", true, nullptr, "Loading config failed."},
        {"no password", true, "[Main]\nServerID = 1\n", "[GameDatabase] Password is missing"},
        {"no log password", true, "[GameDatabase]\nPassword = x\n",
         "[Log_Normal] Password is missing"},
        {"zero MoneyConvert", true, "[GameDatabase]\nPassword = x\n[Game]\nMoneyConvert = 0\n",
         "[Game] MoneyConvert = 0 refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ScratchDir dir;
        if (c.mTlog) dir.write("tlog.xml", kTlogXml);
        if (c.mConfig != nullptr) dir.write("wh.config", c.mConfig);
        WorldhostProcess program(dir);
        ASSERT_TRUE(program.start({}));
        EXPECT_EQ(255, program.waitExit());
        EXPECT_NE(std::string::npos, program.output().find(c.mExpected)) << program.output();
    }
}

TEST_F(ProgramTest, ABrokenSettingsTableStopsTheStart) {
    ScratchDir dir;
    dir.write("tlog.xml", kTlogXml);
    dir.write("wh.config", kGoodConfig);
    dir.write("settings/powercos.txt", "job\tlife\n1\t10\n1\t20\n");
    WorldhostProcess program(dir);
    ASSERT_TRUE(program.start({}));
    EXPECT_EQ(255, program.waitExit());
    const std::string out = program.output();
    const size_t repeated = out.find("PowerCosConfig job 1 already exists.");
    ASSERT_NE(std::string::npos, repeated) << out;
    EXPECT_LT(out.find("Loading PowerCos data..."), repeated) << out;
    EXPECT_LT(repeated, out.find("failed!")) << out;
    EXPECT_LT(out.find("failed!"), out.find("Start server failed.")) << out;
}

TEST_F(ProgramTest, ConfigurationThatCannotBeReadExitsWith255) {
    // Forms that fail for root too: a folder opens but cannot be read, and /proc/self/mem
    // opens for the program's own process but fails with EIO at offset 0.
    struct Case {
        const char* mName;
        bool mFolder;      // wh.config is a folder
        const char* mArg;  // the configuration path given as the argument, or null
    };
    const Case cases[] = {
        {"wh.config a folder", true, nullptr},
        {"a folder as the argument", false, "settings"},
        {"unreadable file as the argument", false, "/proc/self/mem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ScratchDir dir;
        dir.write("tlog.xml", kTlogXml);
        dir.makeDir("settings");
        if (c.mFolder) dir.makeDir("wh.config");
        WorldhostProcess program(dir);
        ASSERT_TRUE(
            program.start(c.mArg ? std::vector<std::string>{c.mArg} : std::vector<std::string>{}));
        EXPECT_EQ(255, program.waitExit());
        EXPECT_NE(std::string::npos, program.output().find("Loading config failed."))
            << program.output();
        EXPECT_EQ("", dir.read("core.txt"));
    }
}

TEST_F(ProgramTest, StopSignalEndsWithZeroAndTheArgumentPathIsRead) {
    ScratchDir dir;
    dir.write("tlog.xml", kTlogXml);
    // wh.config would fail: the argument's file is the one read.
    dir.write("wh.config", "[Game]\nMoneyConvert = 0\n");
    dir.write("custom.config", kGoodConfig);
    WorldhostProcess program(dir);
    ASSERT_TRUE(program.start({"custom.config", "ignored"}));
    ASSERT_TRUE(program.waitForOutput("Worldhost startup ok")) << program.output();
    EXPECT_NE(std::string::npos, program.output().find("Loading SharedAttribute info..."));
    program.signal(31);
    EXPECT_EQ(0, program.waitExit());
    EXPECT_NE(std::string::npos, program.output().find("On exception signal 31"));
    EXPECT_EQ("", dir.read("core.txt"));
}

TEST_F(ProgramTest, FatalSignalTakesOneCoreDumpAndExitsNonZero) {
    ScratchDir dir;
    dir.write("tlog.xml", kTlogXml);
    dir.write("wh.config", kGoodConfig);
    WorldhostProcess program(dir);
    ASSERT_TRUE(program.start({}));
    ASSERT_TRUE(program.waitForOutput("Worldhost startup ok")) << program.output();
    program.signal(SIGABRT);
    EXPECT_EQ(1, program.waitExit());
    EXPECT_NE(std::string::npos, program.output().find("On exception signal 6"));
    EXPECT_EQ(0u, dir.read("core.txt").find("-o CoreDump_")) << dir.read("core.txt");
}

TEST_F(ProgramTest, BrokenPipeDoesNotStopTheWorld) {
    ScratchDir dir;
    dir.write("tlog.xml", kTlogXml);
    dir.write("wh.config", kGoodConfig);
    WorldhostProcess program(dir);
    ASSERT_TRUE(program.start({}));
    ASSERT_TRUE(program.waitForOutput("Worldhost startup ok")) << program.output();
    program.signal(SIGPIPE);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    program.signal(31);
    EXPECT_EQ(0, program.waitExit());
    EXPECT_EQ(std::string::npos, program.output().find("On exception signal 13"));
}

}  // namespace
