#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Projects/Gatehost/AuthSystemWorker.h"
#include "Projects/Gatehost/Gatehost.h"
#include "Projects/Gatehost/support/GatehostFolder.h"
#include "Projects/Gatehost/support/LinkClient.h"
#include "Projects/Public/AuthTypes.h"

namespace {

// Time for frames to cross the loopback link, and for the workers to finish.
constexpr int kSettleMs = 300;

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs)); }

// Indexes of the answers among frames, in arrival order.
std::vector<int> indexes(const std::vector<std::string>& frames) {
    std::vector<int> out;
    for (const std::string& f : frames) {
        LoginAnswer a = LoginAnswer::parse(f);
        EXPECT_TRUE(a.valid);
        out.push_back(a.index);
    }
    return out;
}

// The application object driven pass by pass. One worker a channel, so each channel finishes
// its codes in the order they came.
TEST(GatehostPass, EveryFinishedResultComesBackInOnePassInTheOrderOfTheChannels) {
    GatehostFolder folder;
    folder.write("AuthHandlerName = AT_HM,AT_GI\nAllowUnverified = 1\nAuthWorkerNum = 1",
                 "VerifyUrl_AT_HM = local\nVerifyUrl_AT_GI = local");
    Gatehost gatehost(folder.configPath().c_str());
    ASSERT_EQ(Gatehost::getInstance(), &gatehost);
    ASSERT_TRUE(gatehost.startup(0, nullptr));

    // Two world servers; the first connects first, so its requests are read first.
    LinkClient first;
    ASSERT_TRUE(first.connect(folder.port()));
    settle();
    EXPECT_TRUE(gatehost.update());
    LinkClient second;
    ASSERT_TRUE(second.connect(folder.port()));
    settle();
    EXPECT_TRUE(gatehost.update());

    ASSERT_TRUE(first.sendLogin(11, AT_HM, GatehostFolder::hmCode("a")));
    ASSERT_TRUE(first.sendLogin(12, AT_HM, GatehostFolder::hmCode("b")));
    ASSERT_TRUE(first.sendLogin(13, AT_GI, "c"));
    ASSERT_TRUE(second.sendLogin(21, AT_HM, GatehostFolder::hmCode("d")));
    ASSERT_TRUE(second.sendLogin(22, AT_GI, "e"));
    ASSERT_TRUE(second.sendLogin(23, AT_GI, "f"));
    settle();
    EXPECT_TRUE(gatehost.update());  // reads and queues all six
    settle();
    EXPECT_TRUE(first.receive(1, 0).empty()) << "answered before the workers ran";
    EXPECT_TRUE(second.receive(1, 0).empty());

    EXPECT_TRUE(gatehost.update());  // all six have finished
    settle();
    // HM finished 11, 12, 21 and GI 13, 22, 23; a pass hands them back as HM 11, GI 13,
    // HM 12, GI 22, HM 21, GI 23, the order that one result per channel per pass gave.
    EXPECT_EQ(indexes(first.receive(10, 0)), (std::vector<int>{11, 13, 12}));
    EXPECT_EQ(indexes(second.receive(10, 0)), (std::vector<int>{22, 21, 23}));
    EXPECT_TRUE(gatehost.update());
    settle();
    EXPECT_TRUE(first.receive(1, 0).empty()) << "answered twice";
    EXPECT_TRUE(second.receive(1, 0).empty());
}

TEST(GatehostPass, ResultForAWorldServerThatLeftGoesNowhere) {
    GatehostFolder folder;
    folder.write("AuthHandlerName = AT_HM", "VerifyUrl_AT_HM = local");
    Gatehost gatehost(folder.configPath().c_str());
    ASSERT_TRUE(gatehost.startup(0, nullptr));
    {
        LinkClient gone;
        ASSERT_TRUE(gone.connect(folder.port()));
        settle();
        gatehost.update();
        ASSERT_TRUE(gone.sendLogin(1, AT_HM, GatehostFolder::hmCode("a")));
        settle();
        gatehost.update();  // queues the login
    }
    LinkClient stays;
    ASSERT_TRUE(stays.connect(folder.port()));
    settle();
    for (int pass = 0; pass < 3; ++pass) {
        gatehost.update();
        settle();
    }
    ASSERT_TRUE(stays.sendLogin(2, AT_HM, GatehostFolder::hmCode("b")));
    std::vector<std::string> frames;
    for (int pass = 0; pass < 10 && frames.empty(); ++pass) {
        gatehost.update();
        settle();
        frames = stays.receive(1, 0);
    }
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(LoginAnswer::parse(frames[0]).index, 2);
}

// CPU time (ns) and voluntary context switches, that is sleeps, of one thread of this process.
struct ThreadUse {
    long long cpuNs = 0;
    long long sleeps = 0;
};

ThreadUse threadUse(const std::string& tid) {
    ThreadUse use;
    std::ifstream schedstat("/proc/self/task/" + tid + "/schedstat");
    schedstat >> use.cpuNs;
    std::ifstream status("/proc/self/task/" + tid + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            use.sleeps = std::stoll(line.substr(line.find(':') + 1));
    }
    return use;
}

std::vector<std::string> threadsNamed(const std::string& name) {
    std::vector<std::string> tids;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return tids;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string text;
        std::getline(comm, text);
        if (text == name) tids.push_back(entry->d_name);
    }
    closedir(dir);
    return tids;
}

// A started Gatehost with a world server connected and nothing to do: its main loop and its
// verification workers sleep. The listener's own threads belong to the network layer and are
// not counted here.
TEST(GatehostPass, IdleProgramSleeps) {
    GatehostFolder folder;
    folder.write("AuthHandlerName = AT_HM,AT_GI\nAllowUnverified = 1\nAuthWorkerNum = 5",
                 "VerifyUrl_AT_HM = local\nVerifyUrl_AT_GI = local");
    Gatehost gatehost(folder.configPath().c_str());
    ASSERT_TRUE(gatehost.startup(0, nullptr));
    std::atomic<long> mainTid{0};
    std::thread loop([&] {
        mainTid = syscall(SYS_gettid);
        gatehost.run();
    });
    LinkClient link;
    ASSERT_TRUE(link.connect(folder.port()));
    ASSERT_TRUE(link.sendLogin(1, AT_HM, GatehostFolder::hmCode("a")));
    EXPECT_EQ(link.receive(1, 5000).size(), 1u) << "the loop answers";

    // Past the busy span after the last answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(Gatehost::kBusySpanMs * 3));
    std::vector<std::string> tids = threadsNamed(AuthSystemWorker::kThreadName);
    EXPECT_EQ(tids.size(), 10u);
    tids.push_back(std::to_string(mainTid.load()));
    std::vector<ThreadUse> before;
    for (const std::string& tid : tids) before.push_back(threadUse(tid));
    constexpr int kIdleMs = 2000;
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
    long long cpuNs = 0;
    long long workerSleeps = 0;
    long long mainSleeps = 0;
    for (size_t i = 0; i < tids.size(); ++i) {
        const ThreadUse after = threadUse(tids[i]);
        cpuNs += after.cpuNs - before[i].cpuNs;
        (i + 1 == tids.size() ? mainSleeps : workerSleeps) += after.sleeps - before[i].sleeps;
    }
    gatehost.shutdown();
    loop.join();

    // Generous bounds: a loop that slept 1 ms a pass woke 2,000 times here and used about
    // 140 ms under the sanitizers; waiting on its event, it looks at its links every
    // kIdlePollMs (100 times).
    EXPECT_LT(cpuNs, 100LL * 1000 * 1000) << "ns of CPU in " << kIdleMs << " ms idle";
    EXPECT_LE(mainSleeps, 300) << "in " << kIdleMs << " ms idle";
    EXPECT_LE(workerSleeps, 10) << "idle workers wake only for work";
}

}  // namespace
