#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace {

constexpr int kWaitMs = 20000;
constexpr int kPollMs = 20;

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

// The built program: GS_BINARY_DIR/bin/Worldhost, or bin/Worldhost beside the tests' folder
// of the build tree; empty when neither exists.
std::string programPath() {
    std::string binaryDir;
    if (const char* dir = std::getenv("GS_BINARY_DIR")) {
        binaryDir = dir;
    } else {
        char self[4096];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (length <= 0) return "";
        std::string path(self, static_cast<size_t>(length));
        path = path.substr(0, path.find_last_of('/'));       // .../tests
        binaryDir = path.substr(0, path.find_last_of('/'));  // the build tree
    }
    const std::string program = binaryDir + "/bin/Worldhost";
    return access(program.c_str(), X_OK) == 0 ? program : "";
}

// The Worldhost program run in a folder of its own, its output in "out.txt", with a fake
// core-dump tool first on its PATH that records its arguments in "core.txt".
class WorldhostProcess {
public:
    explicit WorldhostProcess(const TempDir& dir) : mDir(dir) {}
    ~WorldhostProcess() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }

    bool start(const std::vector<std::string>& args) {
        const std::string binary = programPath();
        if (binary.empty()) return false;
        const std::string tool = mDir.write("bin/gcore", "#!/bin/sh\necho \"$@\" >> core.txt\n");
        if (chmod(tool.c_str(), 0755) != 0) return false;
        const std::string path =
            mDir.file("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
        mPid = fork();
        if (mPid == 0) {
            if (chdir(mDir.path().c_str()) != 0) _exit(120);
            const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) _exit(121);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            setenv("PATH", path.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(binary.c_str())};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(122);
        }
        return mPid > 0;
    }

    // True once the output holds text (bounded wait).
    bool waitForOutput(const char* text) {
        for (int waited = 0; waited < kWaitMs; waited += kPollMs) {
            if (mDir.read("out.txt").find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        return false;
    }

    // The exit status, or -1000 when the program did not end in time.
    int waitExit() {
        for (int waited = 0; waited < kWaitMs; waited += kPollMs) {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        return -1000;
    }

    void signal(int signo) { kill(mPid, signo); }
    std::string output() const { return mDir.read("out.txt"); }

private:
    const TempDir& mDir;
    pid_t mPid = -1;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (programPath().empty()) GTEST_SKIP() << "the Worldhost program is not built";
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
        TempDir dir;
        if (c.mTlog) dir.write("tlog.xml", kTlogXml);
        if (c.mConfig != nullptr) dir.write("wh.config", c.mConfig);
        WorldhostProcess program(dir);
        ASSERT_TRUE(program.start({}));
        EXPECT_EQ(255, program.waitExit());
        EXPECT_NE(std::string::npos, program.output().find(c.mExpected)) << program.output();
    }
}

TEST_F(ProgramTest, StopSignalEndsWithZeroAndTheArgumentPathIsRead) {
    TempDir dir;
    dir.write("tlog.xml", kTlogXml);
    // wh.config would fail: the argument's file is the one read.
    dir.write("wh.config", "[Game]\nMoneyConvert = 0\n");
    dir.write("custom.config", kGoodConfig);
    WorldhostProcess program(dir);
    ASSERT_TRUE(program.start({"custom.config", "ignored"}));
    ASSERT_TRUE(program.waitForOutput("Worldhost startup ok")) << program.output();
    program.signal(31);
    EXPECT_EQ(0, program.waitExit());
    EXPECT_NE(std::string::npos, program.output().find("On exception signal 31"));
    EXPECT_EQ("", dir.read("core.txt"));
}

TEST_F(ProgramTest, FatalSignalTakesOneCoreDumpAndExitsNonZero) {
    TempDir dir;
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
    TempDir dir;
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
