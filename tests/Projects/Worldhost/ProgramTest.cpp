/*
 * Runs the built Worldhost program as a child process in a scratch folder and judges it from
 * outside, by its exit code, its printed lines and the files it leaves. A test writes the
 * configuration, starts the program, then either waits for it to end by itself or waits for its
 * startup line and sends it a signal. Tests of early failures need only the program; the others
 * also need a database and peer processes, and are skipped without the database. Output is
 * searched from the last match onward where the order of the startup steps matters.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "support/ThreadNices.h"
#include "support/WorldPeers.h"
#include "support/WorldhostProcess.h"

namespace {

// Carries the passwords that other cases leave out, so that the missing tlog.xml is what ends the
// start.
const char* const kGoodConfig =
    "[Main]\nServerID = 3\nNoWaitTime = 1\n[GameDatabase]\nPassword = x\n"
    "[Log_Normal]\nPassword = x\n[ActiveKey]\nPassword = x\n";

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so no test has to check
        // for the program itself.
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
    // Each row supplies what the rows above it lack, so the start gets as far as its own fault.
    // The last row has no log password either, yet it must still report the refused MoneyConvert.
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
        // A new folder for each case, so no file of an earlier case can satisfy a later one.
        ScratchDir dir;
        if (c.mTlog) dir.write("tlog.xml", kTlogXml);
        if (c.mConfig != nullptr) dir.write("wh.config", c.mConfig);
        WorldhostProcess program(dir);
        ASSERT_TRUE(program.start({}));
        // An exit status keeps only eight bits, so an exit with -1 would also be seen as 255.
        EXPECT_EQ(255, program.waitExit());
        EXPECT_NE(std::string::npos, program.output().find(c.mExpected)) << program.output();
    }
}

// A listening socket on every address, so that a program cannot listen on its port.
class HeldPort {
public:
    // The address starts zeroed, so bind is asked for port 0 and the system picks a free one;
    // getsockname then tells which. The chain stops at the first call that fails, since each needs
    // the one before it.
    HeldPort() : mFd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof(address);
        if (mFd < 0 || bind(mFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(mFd, 1) != 0 ||
            getsockname(mFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            // A constructor cannot report failure by a return value, so the test is marked failed
            // and the port stays 0.
            ADD_FAILURE() << "cannot hold a port";
            return;
        }
        mPort = ntohs(address.sin_port);
    }
    ~HeldPort() {
        // Closing gives the port back, so the object must outlive every program that is meant to
        // find the port taken.
        if (mFd >= 0) close(mFd);
    }
    int port() const { return mPort; }

private:
    const int mFd;
    int mPort = 0;
};

// The program against the tests' MariaDB, the real Gatehost and Skirmbroker and the fakes.
class WorldProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // peers would still be started for a skipped test.
        if (IsSkipped()) return;
        if (!WorldPeers::hasDatabase())
            GTEST_SKIP() << "GS_MYSQL_HOST and GS_MYSQL_PORT are not set";
        ASSERT_TRUE(mPeers.start());
    }

    // A world folder: tlog.xml, and file holding the peers' configuration with extra lines.
    void prepare(const ScratchDir& dir, const std::string& extra = std::string(),
                 const char* file = "wh.config") {
        dir.write("tlog.xml", kTlogXml);
        dir.write(file, mPeers.config(extra));
    }

    // Copies the sample settings into the folder and removes the named tables.
    static void copySettingsWithout(const ScratchDir& dir, const std::vector<std::string>& gone) {
        std::filesystem::copy(sampleFolder("settings"), dir.file("settings"),
                              std::filesystem::copy_options::recursive);
        for (const std::string& table : gone) {
            // remove answers false for a file that was not there, so a misspelled table name fails
            // here instead of leaving the settings complete. The assertion returns from this
            // helper only, not from the test that called it.
            ASSERT_TRUE(std::filesystem::remove(dir.file("settings/" + table))) << table;
        }
    }

    // Lives as long as the test, so the peers keep running and keep their state when a test starts
    // the world a second time.
    WorldPeers mPeers;
};

TEST_F(WorldProgramTest, EveryFailingStepEndsWith255AndItsLines) {
    // Two opposite faults: nothing listens on the closed port, so connecting to it fails, while
    // the held port already has a listener, so the program cannot open its own there.
    const std::string closed = std::to_string(pickFreePort());
    HeldPort held;
    const std::string busy = std::to_string(held.port());
    struct Case {
        const char* mName;
        std::string mExtra;               // configuration lines
        std::vector<std::string> mGone;   // sample tables removed
        bool mNoScripts;                  // an empty script folder
        std::vector<const char*> mLines;  // in this order
        // When false, the line must be absent altogether, not just unchecked.
        bool mFailedLine;                 // "Start server failed." last
        const char* mNotReached;          // a later step's line
    };
    // The rows follow the order of the startup steps. In each, mLines shows how far the start came
    // and mNotReached that it went no further: with the game database closed, "Config loaded."
    // must appear and "Active keys found." must not.
    const Case cases[] = {
        {"script engine", "", {}, true, {"Config loaded."}, true, "Active keys found."},
        {"game database",
         "[GameDatabase]\nHostport = " + closed + "\n",
         {},
         false,
         {"Config loaded."},
         true,
         "Active keys found."},
        {"gift-code database",
         "[ActiveKey]\nHostport = " + closed + "\n",
         {},
         false,
         {"No active key found."},
         false,
         "Loading ui closed..."},
        {"first table",
         "",
         {"namefilter.txt"},
         false,
         {"Active keys found.", "Loading ui closed...", "Loading chat forbidden text...",
          "Loading role name filter data...", "failed!"},
         true,
         "Loading normal text filter data..."},
        {"pet growth tables",
         "",
         {"petAdvanceSkills.txt"},
         false,
         {"Loading pet strengthen info...", "Load settings/petAdvanceSkills.txt failed.",
          "failed!"},
         true,
         "Loading pet talent template ..."},
        {"lottery tables",
         "",
         {"lotteryprice.txt", "lottery.txt"},
         false,
         {"Loading dungeon set...", "Loading randomSystem config...",
          "Load settings/lotteryprice.txt failed.", "Load settings/lottery.txt failed.", "failed!"},
         true,
         "Loading vip buy num info..."},
        {"guild battle settings",
         "",
         {"guild/activity/guildbattle/guildbattle.config"},
         false,
         {"Loading guild info...", "failed!"},
         true,
         "Loading activity manager info..."},
        {"shared attributes",
         "",
         {"sharedattribute.txt"},
         false,
         {"Loading double reward info...", "Loading SharedAttribute info...", "failed!"},
         true,
         "Connecting to log database..."},
        {"log database",
         "[Log_Normal]\nHostport = " + closed + "\n",
         {},
         false,
         {"Connecting to log database...", "failed!"},
         true,
         "Connect to battle manager"},
        {"broker link",
         "[Skirmbroker]\nHostport = " + closed + "\n",
         {},
         false,
         {"Connect to battle manager failed."},
         false,
         "gm server"},
        {"GM tool link",
         "[GMClient]\nHostport = " + closed + "\n",
         {},
         false,
         {"Connect to gm server failed."},
         false,
         "account server"},
        {"account-verification link",
         "[AuthClient]\nHostport = " + closed + "\n",
         {},
         false,
         {"Connecting to account server failed."},
         true,
         "payment server"},
        {"payment link",
         "[PayClient]\nHostport = " + closed + "\n",
         {},
         false,
         {"Connected to account server.", "Connecting to payment server failed."},
         true,
         "Loading accounts and names..."},
        {"client listener",
         "[Main]\nServicePort = " + busy + "\n",
         {},
         false,
         {"Loading guild data...", "Starting service...", "Start service failed."},
         true,
         "Worldhost startup ok"},
        {"debug listener",
         "[Debug]\nOpenDebug = 1\nSecret = test-console\nServicePort = " + busy + "\n",
         {},
         false,
         {"Starting service...", "Startup debug service..."},
         false,
         "Startup debug service ok."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ScratchDir dir;
        prepare(dir, c.mExtra);
        // Only a row that removes a table gets its own settings folder.
        if (!c.mGone.empty()) copySettingsWithout(dir, c.mGone);
        // Writing the readme creates the script folder, which then exists but holds no script.
        if (c.mNoScripts) dir.write("pyscripts/readme.txt", "no scripts\n");
        WorldhostProcess program(dir);
        ASSERT_TRUE(program.start({}));
        EXPECT_EQ(255, program.waitExit());
        const std::string out = program.output();
        // Each search begins at the last match, which is what enforces the order. A missing line
        // leaves the position alone, so the lines after it are still checked.
        size_t at = 0;
        for (const char* line : c.mLines) {
            const size_t found = out.find(line, at);
            EXPECT_NE(std::string::npos, found) << line << "\n" << out;
            if (found != std::string::npos) at = found;
        }
        const size_t failed = out.find("Start server failed.");
        if (c.mFailedLine) {
            EXPECT_NE(std::string::npos, failed) << out;
            // npos is the largest size_t, so this comparison would pass for a missing line; the
            // check before it rules that out.
            EXPECT_LT(at, failed) << out;
        } else {
            EXPECT_EQ(std::string::npos, failed) << out;
        }
        EXPECT_EQ(std::string::npos, out.find(c.mNotReached)) << out;
    }
}

TEST_F(ProgramTest, ConfigurationThatCannotBeReadExitsWith255) {
    // Forms that fail for root too: a folder opens but cannot be read, and /proc/self/mem
    // opens for the program's own process but fails with EIO at offset 0.
    struct Case {
        const char* mName;
        bool mFolder;      // wh.config is a folder
        const char* mArg;  // the configuration path given as the argument, or null
    };
    // The rows with an argument have no wh.config at all, while the first has no argument and must
    // fail on the folder that bears the file's name.
    const Case cases[] = {
        {"wh.config a folder", true, nullptr},
        {"a folder as the argument", false, "settings"},
        {"unreadable file as the argument", false, "/proc/self/mem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ScratchDir dir;
        dir.write("tlog.xml", kTlogXml);
        // Made for every row, though only the second one names it as its configuration.
        dir.makeDir("settings");
        if (c.mFolder) dir.makeDir("wh.config");
        WorldhostProcess program(dir);
        ASSERT_TRUE(
            program.start(c.mArg ? std::vector<std::string>{c.mArg} : std::vector<std::string>{}));
        EXPECT_EQ(255, program.waitExit());
        EXPECT_NE(std::string::npos, program.output().find("Loading config failed."))
            << program.output();
        // The configuration error must end in an ordinary exit: core.txt, which a fatal signal
        // fills with the options of the dump command, stays empty.
        EXPECT_EQ("", dir.read("core.txt"));
    }
}

TEST_F(WorldProgramTest, StartsFullyWithTheSampleConfigurationAndStopsOnTheStopSignal) {
    ScratchDir dir;
    dir.write("tlog.xml", kTlogXml);
    // The sample file with the test's ports and database account appended (later keys win);
    // the argument's file is read, wh.config would fail.
    std::ifstream sample(sampleFolder("wh.config"));
    // The parentheses around the first iterator are needed; without them the line would declare a
    // function instead of a string.
    const std::string text((std::istreambuf_iterator<char>(sample)),
                           std::istreambuf_iterator<char>());
    // A sample that cannot be opened reads as empty text, and the test would then run on the
    // peers' lines alone.
    ASSERT_FALSE(text.empty());
    dir.write("custom.config", text + "\n" + mPeers.config());
    // A MoneyConvert of 0 is refused at startup, so reaching the startup line proves that this
    // file was not the one used.
    dir.write("wh.config", "[Game]\nMoneyConvert = 0\n");
    WorldhostProcess program(dir);
    // The second argument names no file and must make no difference.
    ASSERT_TRUE(program.start({"custom.config", "ignored"}));
    ASSERT_TRUE(program.waitForOutput("Worldhost startup ok")) << program.output();
    // One copy serves all searches below, so the positions found stay valid while the program goes
    // on printing.
    const std::string out = program.output();
    // Each step's line after the one before it.
    const char* const order[] = {
        "Starting server...",
        "Config loaded.",
        "Connected to game database.",
        "Active keys found.",
        "Loading ui closed...",
        "Loading chat forbidden text...",
        "Loading role name filter data...",
        "Loading PowerCos data...",
        "Creating role set...",
        "Loading player level up info...",
        "Loading skill info...",
        "Creating player set...",
        "Loading randomSystem config...",
        "Creating arena data...",
        "Loading role strengthen info...",
        "Creating guild set...",
        "Loading guild info...",
        "Loading activity manager info...",
        "Loading double reward info...",
        "Loading SharedAttribute info...",
        "Connecting to log database...",
        "Connected to account server.",
        "Connected to payment server.",
        "Loading accounts and names...",
        "Loading arena data...",
        "Loading friend data...",
        "Loading guild data...",
        "Starting service...",
        "====================Worldhost startup ok====================",
    };
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = out.find(line, at);
        // Fatal, because a position of npos would make the later searches and the cut after the
        // loop meaningless.
        ASSERT_NE(std::string::npos, found) << line << "\n" << out;
        at = found;
    }
    // No step of the start-up failed or waited. What runs after it may already be in the
    // output (the sample's web centre is not there to take the status report).
    const std::string startup = out.substr(0, out.find('\n', at));
    EXPECT_EQ(std::string::npos, startup.find("failed")) << out;
    EXPECT_EQ(std::string::npos, startup.find("Wait time...")) << out;
    // The frame runs on the main thread, ten nice steps above the threads start-up made, or
    // says why it cannot.
    const std::map<pid_t, int> nices = threadNices(program.pid());
    // On Linux the main thread's id equals the process id, so this finds the frame thread.
    ASSERT_EQ(1u, nices.count(program.pid()));
    // With a single thread the loop below would compare nothing and still pass.
    ASSERT_GT(nices.size(), 1u);
    // Lowering a nice value needs a privilege that the test's account may lack; the program then
    // prints this line and the values are not compared.
    if (startup.find("The frame thread keeps its priority") == std::string::npos) {
        for (const auto& [thread, nice] : nices) {
            if (thread != program.pid()) {
                // A lower nice value means a higher priority: with the main thread at -10, the
                // other threads must be at 0.
                EXPECT_EQ(nices.at(program.pid()) + 10, nice) << thread;
            }
        }
    }
    // The stop signal is reported through the same "On exception signal" line as a crash, but must
    // end with exit code 0 and no dump.
    program.signal(31);
    EXPECT_EQ(0, program.waitExit());
    EXPECT_NE(std::string::npos, program.output().find("On exception signal 31"));
    EXPECT_EQ("", dir.read("core.txt"));
}

TEST_F(WorldProgramTest, FatalSignalTakesOneCoreDumpAndExitsNonZero) {
    ScratchDir dir;
    prepare(dir);
    WorldhostProcess program(dir);
    ASSERT_TRUE(program.start({}));
    ASSERT_TRUE(program.waitForOutput("Worldhost startup ok")) << program.output();
    program.signal(SIGABRT);
    // An exit code of 1 means that the program's own handler ended it; death by the signal itself
    // would be answered as -106, that is -100 minus 6.
    EXPECT_EQ(1, program.waitExit());
    EXPECT_NE(std::string::npos, program.output().find("On exception signal 6"));
    // Position 0 means that the recorded options begin with the dump's name; an empty core.txt
    // gives npos and fails.
    EXPECT_EQ(0u, dir.read("core.txt").find("-o CoreDump_")) << dir.read("core.txt");
}

TEST_F(WorldProgramTest, BrokenPipeDoesNotStopTheWorld) {
    ScratchDir dir;
    prepare(dir);
    WorldhostProcess program(dir);
    ASSERT_TRUE(program.start({}));
    ASSERT_TRUE(program.waitForOutput("Worldhost startup ok")) << program.output();
    program.signal(SIGPIPE);
    // The signal arrives asynchronously, so the world gets time to die of it before the stop
    // signal is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    program.signal(31);
    // Exit code 0 is the proof of survival: a process already killed by SIGPIPE, signal 13, would
    // be answered as -113.
    EXPECT_EQ(0, program.waitExit());
    EXPECT_EQ(std::string::npos, program.output().find("On exception signal 13"));
}

// How often text occurs in output.
size_t occurrences(const std::string& output, const std::string& text) {
    size_t found = 0;
    // The search moves on by one character, so overlapping matches count too: "aa" occurs twice in
    // "aaa".
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) {
        ++found;
    }
    return found;
}

// Waits until text occurs times times in what read() answers; bounded.
bool waitForCount(const std::function<std::string()>& read, const std::string& text, size_t times) {
    // The steady clock keeps the limit right even if the system time is changed meanwhile.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWorldhostWaitMs);
    while (std::chrono::steady_clock::now() < until) {
        // The output is read anew in each round, and more matches than asked for also count as
        // success.
        if (occurrences(read(), text) >= times) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST_F(WorldProgramTest, StatusReportsAndPaymentResultsReachTheirPeersAcrossAKill) {
    ScratchDir webDir;
    ProgramProcess web("FakeWebCentre");
    const int webPort = pickFreePort();
    ASSERT_TRUE(web.start(webDir.path(), {std::to_string(webPort)}));
    // The web centre must be listening before the world starts, or the status report would find
    // nobody there.
    ASSERT_TRUE(web.waitForOutput("listening on", kWorldhostWaitMs)) << web.output();
    ScratchDir dir;
    prepare(dir, "[Main]\nWebCenterUrl = http://127.0.0.1:" + std::to_string(webPort) + "/\n");
    auto payOutput = [this] { return mPeers.output("pay"); };
    // Hands the payment peer a command by adding a line to its commands.txt. Append mode keeps the
    // earlier commands, and the file is closed on return, so the line is written out at once.
    auto command = [this](const std::string& line) {
        std::ofstream file(mPeers.folder("pay") + "/commands.txt", std::ios::app);
        file << line << "\n";
    };
    // Kept in one string because the answer must carry the order back unchanged.
    const std::string order = "a:qx_zr_gold_60:sixty:x:60:y";
    {
        WorldhostProcess program(dir);
        ASSERT_TRUE(program.start({}));
        ASSERT_TRUE(program.waitForOutput("Worldhost startup ok")) << program.output();
        EXPECT_TRUE(
            web.waitForOutput("GET /private/game_status?curonline=0&curplayers=0&httpip=&"
                              "httpport=&maxplayers=16&svrid=3&svrname=Test HTTP/1.1",
                              kWorldhostWaitMs))
            << web.output();
        // A malformed result is dropped; an order for a player who cannot be found is
        // answered not handled and stays unfinished at the payment server.
        command("raw 0201");
        // Sent after the malformed result on purpose: an answer to this order also shows that the
        // bad one did not break the link.
        command("confirm 1 3 acc1 Alice SN1 " + order + " 6");
        // The kill must wait for this first answer, since the count after the restart builds on
        // it.
        ASSERT_TRUE(waitForCount(payOutput, "finished 3 0 " + order, 1)) << payOutput();
        program.signal(SIGKILL);
        // waitExit answers a death by signal as -100 minus its number, here -109, so it cannot be
        // confused with an exit code.
        EXPECT_EQ(-100 - SIGKILL, program.waitExit());
    }
    // Same folder and same peers as before the kill; only the world process is new.
    WorldhostProcess again(dir);
    ASSERT_TRUE(again.start({}));
    ASSERT_TRUE(again.waitForOutput("Worldhost startup ok")) << again.output();
    // The peer's output still holds the login of the killed process, so the new one is the second.
    // Resending before it would find no server to send to.
    ASSERT_TRUE(waitForCount(payOutput, "login of server 3", 2)) << payOutput();
    command("resend");
    // Again the first answer is still in the output, so only a count of 2 shows that the restarted
    // world answered.
    ASSERT_TRUE(waitForCount(payOutput, "finished 3 0 " + order, 2)) << payOutput();
    again.signal(31);
    EXPECT_EQ(0, again.waitExit());
}

}  // namespace
