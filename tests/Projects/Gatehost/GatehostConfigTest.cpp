/*
 * Starts the real program on small configuration folders and judges each start by its exit status
 * and by the lines it prints. A test first writes the folder, then starts the process, waits for
 * an exit or for an expected line, and only then searches the output. A start with no usable
 * channel is expected to end with the failure status, while a bad options file or one bad channel
 * beside a good one is expected to be logged without stopping the start. The last test holds the
 * service port itself to show that a start can still fail after its channels are up.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Projects/Gatehost/support/GatehostFolder.h"
#include "Projects/Gatehost/support/GatehostProcess.h"

namespace {

constexpr int kExitMs = 20000;
constexpr int kStartMs = 15000;
// Exit status of a program whose start-up failed (-1).
constexpr int kFailedStart = 255;

// Start-up of the real program from its configuration files.
class GatehostConfig : public ::testing::Test {
protected:
    // Runs the program until it ends by itself; its exit status.
    int runToExit() {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has to
        // return an int.
        EXPECT_TRUE(mProcess.start(mFolder.path()));
        return mProcess.waitExit(kExitMs);
    }
    // False means the line did not appear within kStartMs. Tests assert on this before their
    // EXPECT_FALSE log checks, which a program that never came up would pass for the wrong reason.
    bool runsUp() {
        EXPECT_TRUE(mProcess.start(mFolder.path()));
        return mProcess.waitForOutput("Startup ok.", kStartMs);
    }
    // Looks at the output as it stands now and does not wait, so call it after runToExit() or
    // runsUp(). Any part of a line matches.
    bool logHas(const std::string& text) const {
        return mProcess.output().find(text) != std::string::npos;
    }

    // Declared before the process, so it is destroyed after it and the folder outlives the program
    // that reads it.
    GatehostFolder mFolder;
    GatehostProcess mProcess;
};

// The main configuration is empty, so the channel list takes its default, "Internal". That is no
// channel key, although a URL for AT_Internal is present: the name causes the failure, not a
// missing URL.
TEST_F(GatehostConfig, DefaultChannelListNamesNoChannelAndStartupFails) {
    mFolder.write("", "VerifyUrl_AT_Internal = 127.0.0.1");
    EXPECT_EQ(runToExit(), kFailedStart);
    EXPECT_TRUE(logHas("Unknown auth handler name 'Internal'.")) << mProcess.output();
    EXPECT_TRUE(logHas("Start AuthType Num :0"));
    EXPECT_TRUE(logHas("No auth system found."));
}

TEST_F(GatehostConfig, MissingConfigFileFailsStartup) {
    EXPECT_EQ(runToExit(), kFailedStart);
    EXPECT_TRUE(logHas("Load gh.config failed.")) << mProcess.output();
}

TEST_F(GatehostConfig, ConfigThatCannotBeReadFailsStartup) {
    // Forms that fail for root too: a folder opens but cannot be read, and /proc/self/mem
    // (reached through a link) opens for the program's own process but fails with EIO.
    const bool asFolder[] = {true, false};
    for (bool folder : asFolder) {
        SCOPED_TRACE(folder ? "folder" : "unreadable file");
        ScratchDir dir;
        if (folder) {
            dir.makeDir("gh.config");
        } else {
            // Asserted because without the link the round would only repeat the missing-file case
            // and still pass.
            ASSERT_EQ(0, symlink("/proc/self/mem", dir.file("gh.config").c_str()));
        }
        // Folder and process are local to the round, so the second form starts with a new process
        // and without the first form's gh.config.
        GatehostProcess process;
        ASSERT_TRUE(process.start(dir.path()));
        EXPECT_EQ(process.waitExit(kExitMs), kFailedStart);
        EXPECT_NE(process.output().find("Load gh.config failed."), std::string::npos)
            << process.output();
    }
}

TEST_F(GatehostConfig, OptionsFolderReadsAsMissing) {
    // Options names the folder itself, a path that exists but yields no text. The start must still
    // come up, with the failure only logged.
    mFolder.write("AuthHandlerName = AT_HM\nOptions = " + mFolder.path(), "VerifyUrl_AT_HM = x");
    ASSERT_TRUE(runsUp()) << mProcess.output();
    EXPECT_TRUE(logHas("Read options failed.")) << mProcess.output();
}

// The list splits at its commas into five keys: "AT_HM", " AT_Tencent", "AT_Zantu", "AT_HM" and
// "". Only the two AT_HM entries can start, hence the count of 2.
TEST_F(GatehostConfig, ChannelListKeysAreTakenAsWritten) {
    // A blank after the comma and a trailing comma make keys that are no channel; a key
    // without a URL is skipped silently; a key twice starts twice.
    mFolder.write("AuthHandlerName = AT_HM, AT_Tencent,AT_Zantu,AT_HM,",
                  "VerifyUrl_AT_HM = local\nVerifyUrl_AT_Tencent = local");
    ASSERT_TRUE(runsUp()) << mProcess.output();
    EXPECT_TRUE(logHas("Unknown auth handler name ' AT_Tencent'."));
    EXPECT_TRUE(logHas("Unknown auth handler name ''."));
    EXPECT_FALSE(logHas("Found auth system: AT_Zantu."));
    EXPECT_TRUE(logHas("Found auth system: AT_HM."));
    EXPECT_TRUE(logHas("Start AuthType Num :2")) << mProcess.output();
}

// Both channels have a URL, so the missing AllowUnverified setting is the only thing that keeps
// AT_GI out and leaves a count of 1.
TEST_F(GatehostConfig, UncheckedChannelsStartOnlyWhenAllowed) {
    mFolder.write("AuthHandlerName = AT_GI,AT_HM", "VerifyUrl_AT_GI = x\nVerifyUrl_AT_HM = x");
    ASSERT_TRUE(runsUp()) << mProcess.output();
    EXPECT_FALSE(logHas("Found auth system: AT_GI."));
    EXPECT_TRUE(logHas("AT_GI accepts codes unchecked"));
    EXPECT_TRUE(logHas("Start AuthType Num :1"));
}

TEST_F(GatehostConfig, AllowedUncheckedChannelIsNamedAtStartup) {
    mFolder.write("AuthHandlerName = AT_GI\nAllowUnverified = 1", "VerifyUrl_AT_GI = x");
    ASSERT_TRUE(runsUp()) << mProcess.output();
    EXPECT_TRUE(logHas("Auth system AT_GI runs unverified"));
    EXPECT_TRUE(logHas("Found auth system: AT_GI."));
}

TEST_F(GatehostConfig, DebugModeIsOnOnlyForOne) {
    // Only a debug URL: the channel starts in debug mode alone.
    mFolder.write("AuthHandlerName = AT_HM\nDebug = 2", "VerifyUrl_Debug_AT_HM = x");
    // With Debug = 2 the debug URL is ignored, which leaves AT_HM without a URL and the program
    // without a channel.
    EXPECT_EQ(runToExit(), kFailedStart);
    EXPECT_TRUE(logHas("Start AuthType Num :0")) << mProcess.output();

    GatehostFolder debugFolder;
    debugFolder.write("AuthHandlerName = AT_HM\nDebug = 1", "VerifyUrl_Debug_AT_HM = x");
    GatehostProcess debugRun;
    ASSERT_TRUE(debugRun.start(debugFolder.path()));
    EXPECT_TRUE(debugRun.waitForOutput("Found auth system: AT_HM.", kStartMs)) << debugRun.output();
}

TEST_F(GatehostConfig, BadOptionsFileIsReportedWithoutItsContent) {
    // The JSON breaks off after the comma, so parsing fails when the secret value has already been
    // read and could be quoted in an error message.
    mFolder.write("AuthHandlerName = AT_HM", "VerifyUrl_AT_HM = x",
                  "{ \"HM_AppKey\": \"very-secret-key\", ");
    ASSERT_TRUE(runsUp()) << mProcess.output();
    EXPECT_TRUE(logHas("jsonReader.parse failed:"));
    EXPECT_TRUE(logHas("Read options failed."));
    EXPECT_FALSE(logHas("very-secret-key")) << mProcess.output();
}

TEST_F(GatehostConfig, OptionsThatAreNotAnObjectAreRefused) {
    // This text is valid JSON, so parsing succeeds and it is the check for an object at the top
    // that refuses it.
    mFolder.write("AuthHandlerName = AT_HM", "VerifyUrl_AT_HM = x", "[1, 2, 3]");
    ASSERT_TRUE(runsUp()) << mProcess.output();
    EXPECT_TRUE(logHas("is not a JSON object."));
    EXPECT_TRUE(logHas("Read options failed."));
}

TEST_F(GatehostConfig, TokenStoreDownLeavesItsChannelOut) {
    // Nothing is expected to listen on a port just found free, so the token store connection fails
    // while AT_HM, which needs no store, still starts.
    const int closedPort = pickFreePort();
    mFolder.write("AuthHandlerName = AT_Internal,AT_HM",
                  "VerifyUrl_AT_Internal = 127.0.0.1:" + std::to_string(closedPort) +
                      "\nVerifyUrl_AT_HM = x");
    ASSERT_TRUE(runsUp()) << mProcess.output();
    EXPECT_TRUE(logHas("Redis connection error:"));
    EXPECT_FALSE(logHas("Found auth system: AT_Internal."));
    EXPECT_TRUE(logHas("Start AuthType Num :1"));
}

}  // namespace

namespace {

TEST(GatehostListener, PortInUseFailsStartupAfterTheChannelsStarted) {
    GatehostFolder folder;
    // Hold the service port.
    int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Bound on all local addresses, so the program's own bind collides whichever of them it uses.
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(folder.port()));
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    folder.write("AuthHandlerName = AT_HM", "VerifyUrl_AT_HM = x");
    GatehostProcess process;
    ASSERT_TRUE(process.start(folder.path()));
    EXPECT_EQ(process.waitExit(kExitMs), kFailedStart);
    // The exit status alone would also fit a configuration error; this line shows that the start
    // had got past its channels before the port stopped it.
    EXPECT_NE(process.output().find("Found auth system: AT_HM."), std::string::npos);
    EXPECT_EQ(process.output().find("Startup ok."), std::string::npos) << process.output();
    close(holder);
}

}  // namespace
