#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Engine/SharedMemory.h"

// Fixture for tests of shared-memory queues: each test runs in a fresh private folder (the key
// files live under "data/shm" of the working folder, so parallel test processes never share a
// queue), and every segment and key file made there is removed afterwards.
class ShmScratch : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        mOldFolder = cwd;
        char pattern[] = "/tmp/gs-shm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        ASSERT_EQ(chdir(mFolder.c_str()), 0);
    }

    void TearDown() override {
        if (mFolder.empty()) return;
        removeSegments();
        rmdir("data/shm");
        rmdir("data");
        EXPECT_EQ(chdir(mOldFolder.c_str()), 0);
        EXPECT_EQ(rmdir(mFolder.c_str()), 0) << "something was left in " << mFolder;
    }

    // Removes every segment whose key file lies in this test's folder.
    void removeSegments() {
        DIR* dir = opendir("data/shm");
        if (dir == nullptr) return;
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir)) {
            const std::string file = entry->d_name;
            if (file.rfind("shm_", 0) == 0) names.push_back(file.substr(4));
        }
        closedir(dir);
        for (const std::string& name : names) {
            EXPECT_TRUE(Engine::SharedMemory::remove(name.c_str())) << name;
        }
    }

    // Runs body in a child process whose exit status is body's result (0 = passed). The child
    // leaves with _exit, so it runs none of the parent's clean-up.
    static pid_t runChild(const std::function<int()>& body) {
        fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) _exit(body());
        return pid;
    }

    // The child's exit status, or -1 when it did not end within timeoutMs (it is killed then).
    static int waitChild(pid_t pid, int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (done < 0) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    std::string mOldFolder;
    std::string mFolder;
};
