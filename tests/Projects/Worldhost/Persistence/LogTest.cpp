#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <string>

#include "Projects/Worldhost/Persistence/DataEye.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Persistence/TlogContext.h"
#include "support/ScratchDir.h"

namespace {

const char* const kCategories[] = {"Common", "PlayerRegister", "PlayerLogin", "MoneyFlow",
                                   "GuildUser"};

std::string tlogXml(const char* skip = nullptr, const char* bounds = "") {
    std::string xml = "<?xml version=\"1.0\"?>\n<TLOGConf>\n";
    for (const char* name : kCategories) {
        if (skip != nullptr && std::string(name) == skip) continue;
        xml += std::string("  <Category name=\"") + name + "\" file=\"logs/" + name + ".log\"" +
               bounds + "/>\n";
    }
    return xml + "</TLOGConf>\n";
}

// Runs the body with the working directory in dir.
class InDir {
public:
    explicit InDir(const std::string& dir) {
        if (getcwd(mOld, sizeof(mOld)) == nullptr) mOld[0] = '\0';
        mOk = chdir(dir.c_str()) == 0;
    }
    ~InDir() {
        if (mOld[0] != '\0' && chdir(mOld) != 0) {
        }
    }
    bool ok() const { return mOk; }

private:
    char mOld[4096];
    bool mOk;
};

void writeRecord(TlogContext::Category* category, int priority, const char* format, ...) {
    va_list args;
    va_start(args, format);
    TlogContext::logv(category, priority, "LogTypes", 1, "Tlog", format, args);
    va_end(args);
}

TEST(TLogInit, NeedsTheFileAndAllFiveCategories) {
    struct Case {
        const char* mName;
        bool mWriteFile;
        const char* mSkip;
        bool mOk;
    };
    const Case cases[] = {
        {"all five", true, nullptr, true},
        {"no file", false, nullptr, false},
        {"no GuildUser", true, "GuildUser", false},
        {"no Common", true, "Common", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ScratchDir dir;
        if (c.mWriteFile) dir.write("tlog.xml", tlogXml(c.mSkip));
        InDir in(dir.path());
        ASSERT_TRUE(in.ok());
        EXPECT_EQ(c.mOk, TLogInit());
        EXPECT_TRUE(TLogDestroy());
    }
}

TEST(TlogContext, WritesOneLinePerRecordToTheCategoryFile) {
    ScratchDir dir;
    const std::string xml = dir.write("tlog.xml", tlogXml());
    InDir in(dir.path());
    std::unique_ptr<TlogContext> context = TlogContext::initFromFile(xml.c_str());
    ASSERT_NE(nullptr, context);
    TlogContext::Category* money = context->getCategory("MoneyFlow");
    ASSERT_NE(nullptr, money);
    EXPECT_EQ(nullptr, context->getCategory("Nope"));

    writeRecord(money, kTlogPriority, "MoneyFlow|%s|%d", "2026-01-01 00:00:00", 7);
    writeRecord(money, kTlogPriority, "two\nlines|%d", 8);
    context.reset();

    const std::string text = dir.read("logs/MoneyFlow.log");
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(2u, lines);
    EXPECT_NE(std::string::npos,
              text.find("[600][LogTypes:1 Tlog] MoneyFlow|2026-01-01 00:00:00|7\n"));
    EXPECT_NE(std::string::npos, text.find("two lines|8\n"));
    EXPECT_EQ("", dir.read("logs/Common.log"));
}

TEST(TlogContext, CategoryPriorityBoundsDecideWhatIsWritten) {
    struct Case {
        const char* mBounds;
        bool mWrites;
    };
    const Case cases[] = {
        {"", true},
        {" priorityLow=\"600\" priorityHigh=\"-1\"", true},
        {" priorityLow=\"700\"", true},
        {" priorityLow=\"500\"", false},
        {" priorityHigh=\"600\"", true},
        {" priorityHigh=\"700\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mBounds);
        ScratchDir dir;
        const std::string xml = dir.write("tlog.xml", tlogXml(nullptr, c.mBounds));
        InDir in(dir.path());
        std::unique_ptr<TlogContext> context = TlogContext::initFromFile(xml.c_str());
        ASSERT_NE(nullptr, context);
        EXPECT_EQ(c.mWrites, TlogContext::canWrite(context->getCategory("Common"), kTlogPriority));
    }
}

TEST(DataEye, QueuesPayEventsUnderItsFolderWithoutTheKey) {
    ScratchDir dir;
    const std::string store = dir.file("dataEye/serversdk");
    DataEye agent;
    ASSERT_TRUE(agent.startup("SECRETKEY0123", "Local", store.c_str(), 2, 3));
    agent.log(DataEye::DET_Pay, 1, "Local", "acc\tone", 10, 2, 600, 0, 0, 5, "", "");
    agent.log(static_cast<DataEye::DataEyeType>(3), 1, "Local", "acc", 10, 2, 600, 0, 0, 5, "", "");
    agent.log(DataEye::DET_Pay, 1, "Local", "acc2", 11, 0, 30, 0, 0, 5, "", "");
    agent.log(DataEye::DET_Pay, 1, "Local", "acc3", 12, 0, 60, 0, 0, 5, "", "");
    agent.shutdown();

    const std::string first = dir.read("dataEye/serversdk/queue_0.log");
    const std::string second = dir.read("dataEye/serversdk/queue_1.log");
    EXPECT_NE(std::string::npos, first.find("\tpay\t1\tLocal\tacc one\t10\t2\t600\t5\n"));
    EXPECT_NE(std::string::npos, first.find("\tacc2\t11\t0\t30\t5\n"));
    EXPECT_NE(std::string::npos, second.find("\tacc3\t12\t0\t60\t5\n"));
    EXPECT_EQ(std::string::npos, (first + second).find("SECRETKEY"));

    // After shutdown nothing more is queued.
    agent.log(DataEye::DET_Pay, 1, "Local", "late", 1, 0, 1, 0, 0, 5, "", "");
    EXPECT_EQ(std::string::npos, dir.read("dataEye/serversdk/queue_1.log").find("late"));
}

TEST(DataEye, RestartKeepsTheEventsStillQueued) {
    ScratchDir dir;
    const std::string store = dir.file("dataEye/serversdk");
    {
        DataEye agent;
        ASSERT_TRUE(agent.startup("KEY", "Local", store.c_str(), 2, 3));
        agent.log(DataEye::DET_Pay, 1, "Local", "before", 1, 0, 10, 0, 0, 5, "", "");
    }
    DataEye agent;
    ASSERT_TRUE(agent.startup("KEY", "Local", store.c_str(), 2, 3));
    agent.log(DataEye::DET_Pay, 1, "Local", "after1", 1, 0, 20, 0, 0, 5, "", "");
    agent.log(DataEye::DET_Pay, 1, "Local", "after2", 1, 0, 30, 0, 0, 5, "", "");
    agent.shutdown();

    const std::string first = dir.read("dataEye/serversdk/queue_0.log");
    EXPECT_NE(std::string::npos, first.find("\tbefore\t"));
    EXPECT_NE(std::string::npos, first.find("\tafter1\t"));
    // The file already held one event, so the second one of this run starts the next file.
    EXPECT_EQ(std::string::npos, first.find("after2"));
    EXPECT_NE(std::string::npos, dir.read("dataEye/serversdk/queue_1.log").find("\tafter2\t"));
}

TEST(DataEye, StartupFailsWithAReason) {
    ScratchDir dir;
    dir.write("file", "x");
    DataEye agent;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(agent.startup("", "Local", dir.file("q").c_str(), 50, 20));
    EXPECT_FALSE(agent.startup("KEY", "Local", dir.file("file/q").c_str(), 50, 20));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("DataEye Agent Init Failed: no application key"));
    EXPECT_NE(std::string::npos,
              out.find("DataEye Agent Init Failed: queue folder cannot be made"));
    EXPECT_FALSE(agent.isStarted());
    // Logging to an agent that never started is harmless.
    agent.log(DataEye::DET_Pay, 1, "Local", "acc", 1, 0, 1, 0, 0, 5, "", "");
}

}  // namespace
