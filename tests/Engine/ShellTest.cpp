/*
 * Exercises the parts a server process is built on: the application loop, threads with cooperative
 * stop, the mutex, the clock and the console log with its writer thread. Small subclasses count
 * calls or set flags, so that the tests can see from outside what the loop or a thread body did.
 * The log tests capture standard output, and where the writer runs they start it after the capture
 * begins and flush or stop it before reading the result. Waits for threads are bounded loops, so
 * that a hang turns into a failed check.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/ConsoleLogWriter.h"
#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/ScopedLock.h"
#include "Engine/ServerApplication.h"
#include "Engine/Thread.h"
#include "Engine/Timer.h"

namespace {

// Counts how often run() calls its hooks. The counters are plain ints because the tests read them
// after the run has returned.
class CountingApp : public Engine::ServerApplication {
public:
    explicit CountingApp(int passes, bool start = true) : mPasses(passes), mStart(start) {}
    bool startup(int, char**) override { return mStart; }
    // Counts first and compares afterwards, so passes is the number of updates made: with 3 the
    // answers are true, true, false.
    bool update() override { return ++updates < mPasses; }
    void onShutdown() override { ++shutdowns; }

    int updates = 0;
    int shutdowns = 0;

private:
    const int mPasses;
    const bool mStart;
};

TEST(ServerApplication, FalseUpdateOnFirstPassEndsRunAndShutsDownOnce) {
    CountingApp app(1);
    app.run();
    EXPECT_EQ(app.updates, 1);
    EXPECT_EQ(app.shutdowns, 1);
    EXPECT_FALSE(app.isRunning());
}

TEST(ServerApplication, StopRequestedBeforeRunIsNotLost) {
    // A stop signal that lands between the end of start-up and the loop's first pass.
    CountingApp app(1000);
    // The request must survive until run() looks at it. If run() reset the flag on entry, the
    // count would reach 1000 instead of 0; the shutdown hook still runs once.
    app.shutdown();
    app.run();
    EXPECT_EQ(app.updates, 0);
    EXPECT_EQ(app.shutdowns, 1);
    EXPECT_FALSE(app.isRunning());
}

TEST(ServerApplication, EntryContractGivesExitCodes) {
    CountingApp good(3);
    EXPECT_EQ(Engine::runApplication(good, 0, nullptr), 0);
    EXPECT_EQ(good.updates, 3);
    EXPECT_EQ(good.shutdowns, 1);

    CountingApp bad(3, false);
    // A failed startup gives -1 and skips the loop, yet the shutdown hook still runs, so
    // onShutdown() must cope with an application that started only in part.
    EXPECT_EQ(Engine::runApplication(bad, 0, nullptr), -1);
    EXPECT_EQ(bad.updates, 0);
    EXPECT_EQ(bad.shutdowns, 1);
}

TEST(ServerApplication, BaseRefusesToStart) {
    // The base can be created by itself, but both hooks answer false, so a subclass that forgets
    // to override startup() ends at once.
    Engine::ServerApplication app;
    EXPECT_FALSE(app.startup(0, nullptr));
    EXPECT_FALSE(app.update());
}

// A body that ends by itself soon after a stop request. The flag is set after the loop, so it
// stays false if the thread is cancelled instead of leaving normally.
class PollingThread : public Engine::Thread {
public:
    void run() override {
        while (!isStop()) Engine::Timer().sleep(1);
        finished = true;
    }
    std::atomic<bool> finished{false};
};

class StubbornThread : public Engine::Thread {
public:
    void run() override {
        for (;;) Engine::Timer().sleep(10);  // never polls isStop(); usleep is a cancellation point
    }
};

class QuickThread : public Engine::Thread {
public:
    void run() override { ran = true; }
    std::atomic<bool> ran{false};
};

TEST(Thread, NeverStartedIsStoppedAndNotRunning) {
    PollingThread t;
    EXPECT_TRUE(t.isStop());
    EXPECT_FALSE(t.isRunning());
}

TEST(Thread, StopEndsAPollingBodyAndAllowsRestart) {
    PollingThread t;
    ASSERT_TRUE(t.start());
    EXPECT_FALSE(t.isStop());
    EXPECT_TRUE(t.isRunning());
    // stop() returns after the body has ended: finished is checked right behind it with no wait in
    // between.
    t.stop();
    EXPECT_TRUE(t.isStop());
    EXPECT_FALSE(t.isRunning());
    EXPECT_TRUE(t.finished);

    // Cleared so that the last check speaks for the second run and not for the first.
    t.finished = false;
    ASSERT_TRUE(t.start());
    t.stop();
    EXPECT_TRUE(t.finished);
}

TEST(Thread, QuickBodyIsNotLeftRunning) {
    QuickThread t;
    ASSERT_TRUE(t.start());
    Engine::Timer timer;
    // Nobody calls stop() here, so isRunning() must turn false by the body's own return. The loop
    // gives it 2000 sleeps of a millisecond before the checks decide.
    for (int i = 0; i < 2000 && t.isRunning(); ++i) timer.sleep(1);
    EXPECT_TRUE(t.ran);
    EXPECT_FALSE(t.isRunning());
}

TEST(Thread, StopCancelsABodyThatNeverPollsAfterThreeSeconds) {
    StubbornThread t;
    ASSERT_TRUE(t.start());
    Engine::Timer timer;
    Engine::UInt64 before = timer.now();
    // stop() first waits for the body to notice and then cancels it. The lower bound sits 100 ms
    // under the three seconds to leave room for timing, and shows that the body got its time
    // before the cancellation.
    t.stop();
    Engine::UInt64 took = timer.now() - before;
    EXPECT_FALSE(t.isRunning());
    EXPECT_GE(took, 2900u);
}

TEST(Mutex, LockedFlagFollowsLockAndScopedLock) {
    Engine::Mutex m;
    EXPECT_FALSE(m.isLocked());
    {
        // The guard locks when it is made and unlocks at the closing brace, so the inner block
        // marks the locked stretch.
        Engine::ScopedLock guard(m);
        EXPECT_TRUE(m.isLocked());
    }
    EXPECT_FALSE(m.isLocked());
}

// Takes the lock anew for each increment, so that two such threads interleave. Mutex and counter
// are references and must outlive the thread, which is why the test declares them first.
class CountingThread : public Engine::Thread {
public:
    CountingThread(Engine::Mutex& m, long& counter) : mMutex(m), mCounter(counter) {}
    void run() override {
        for (int i = 0; i < 100000; ++i) {
            Engine::ScopedLock guard(mMutex);
            ++mCounter;
        }
    }

private:
    Engine::Mutex& mMutex;
    long& mCounter;
};

TEST(Mutex, GuardsACounterAcrossThreads) {
    Engine::Mutex m;
    long counter = 0;
    CountingThread a(m, counter), b(m, counter);
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    Engine::Timer timer;
    // Waits for the bodies to finish instead of calling stop(), which would cancel them after
    // three seconds on a slow machine and leave the count short.
    for (int i = 0; i < 20000 && (a.isRunning() || b.isRunning()); ++i) timer.sleep(1);
    // Holding the same mutex orders this read after the increments of both threads. Each adds
    // 100000; an update lost between them would give less than 200000.
    Engine::ScopedLock guard(m);
    EXPECT_EQ(counter, 200000);
}

TEST(Timer, NowIsEpochMillisecondsAndSleepWaits) {
    Engine::Timer timer;
    Engine::UInt64 t0 = timer.now();
    EXPECT_GT(t0, 1600000000000ull);  // after 2020 in ms
    timer.sleep(20);
    EXPECT_GE(timer.now() - t0, 19u);
}

// The frame loops sleep until a millisecond of the clock: never waking before it, and not
// waiting at all for one already passed (the clock read by now() is the one slept on).
TEST(Timer, SleepUntilWakesNoEarlierThanItsMillisecond) {
    Engine::Timer timer;
    for (int i = 0; i < 5; ++i) {
        // The target is taken from the same clock the check reads. Five rounds start at different
        // points within a millisecond, where a wait rounded down would wake too early.
        const Engine::UInt64 target = timer.now() + 3;
        timer.sleepUntil(target);
        EXPECT_GE(timer.now(), target);
    }
    const auto before = std::chrono::steady_clock::now();
    // The target lies a second back. A wait that took the distance without its sign would last
    // 1000 ms and miss the bound of 900; the steady clock measures it, as changes of the system
    // time do not touch it.
    timer.sleepUntil(timer.now() - 1000);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900));
}

// The per-second answers match the C library's for each second asked, going back and forth
// between seconds as threads asking in turn would.
TEST(Timer, LocalTimeOfASecondMatchesTheLibrary) {
    const std::time_t now = std::time(nullptr);
    // Repeats and returns to now catch an answer kept from the second asked before. 86399 is the
    // last second of the first UTC day, and 200 days ahead daylight saving may differ.
    const std::time_t seconds[] = {now, now, now + 1, now, 0, 86399, now + 3600 * 24 * 200, now};
    for (const std::time_t second : seconds) {
        SCOPED_TRACE(static_cast<long long>(second));
        std::tm expected{};
        ASSERT_NE(localtime_r(&second, &expected), nullptr);
        char text[32] = {};
        std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &expected);
        const std::tm& local = Engine::localTimeOf(second);
        EXPECT_EQ(local.tm_year, expected.tm_year);
        EXPECT_EQ(local.tm_yday, expected.tm_yday);
        EXPECT_EQ(local.tm_hour, expected.tm_hour);
        EXPECT_EQ(local.tm_sec, expected.tm_sec);
        EXPECT_EQ(local.tm_isdst, expected.tm_isdst);
        EXPECT_STREQ(Engine::localTimeText(second), text);
    }
}

TEST(ConsoleLogger, LineFormatTable) {
    struct Case {
        bool error;
        int year, mon, day, hour, min, sec;
        const char* message;
        const char* expected;
    } cases[] = {
        {false, 2026, 12, 31, 23, 59, 59, "done", "[2026-12-31 23:59:59][ LOG ][World] done"},
        {true, 999, 1, 2, 3, 4, 5, "bad", "[0999-01-02 03:04:05][ERROR][World] bad"},
        {false, 2027, 1, 1, 0, 0, 0, "", "[2027-01-01 00:00:00][ LOG ][World] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::tm when{};
        // std::tm counts years from 1900 and months from 0. Year 999 is stored as -901 and must
        // come out padded to four digits as 0999.
        when.tm_year = c.year - 1900;
        when.tm_mon = c.mon - 1;
        when.tm_mday = c.day;
        when.tm_hour = c.hour;
        when.tm_min = c.min;
        when.tm_sec = c.sec;
        EXPECT_EQ(Engine::ConsoleLogger::formatLine(c.error, "World", when, c.message), c.expected);
    }
}

TEST(ConsoleLogger, PrintsOneLinePerCallWithTheFormatAsMessage) {
    Engine::ConsoleLogger logger("Unit");
    testing::internal::CaptureStdout();
    logger.log("plain text");
    logger.error("value %d of %s", 7, "x");
    std::string out = testing::internal::GetCapturedStdout();
    size_t first = out.find('\n');
    ASSERT_NE(first, std::string::npos);
    std::string line1 = out.substr(0, first);
    std::string line2 = out.substr(first + 1);
    EXPECT_NE(line1.find("][ LOG ][Unit] plain text"), std::string::npos);
    EXPECT_EQ(line2.back(), '\n');
    EXPECT_NE(line2.find("][ERROR][Unit] value 7 of x"), std::string::npos);
    // The time stamp has a fixed width, so equal length with the sample line shows that nothing
    // stands before or behind the expected text.
    EXPECT_EQ(line1.size(), std::strlen("[2026-12-31 23:59:59][ LOG ][Unit] plain text"));
}

TEST(ConsoleLogger, OverlongMessageIsCut) {
    Engine::ConsoleLogger logger("Unit");
    std::string big(Engine::ConsoleLogger::kMaxMessage + 100, 'a');
    testing::internal::CaptureStdout();
    logger.log("%s", big.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    // The cut applies to the message alone: prefix and line break come on top, which is the + 1,
    // and a cut line still ends in its line break.
    EXPECT_EQ(out.size(), std::strlen("[2026-12-31 23:59:59][ LOG ][Unit] ") +
                              Engine::ConsoleLogger::kMaxMessage + 1);
}

}  // namespace

namespace {

// Four threads queue lines at once while one writer prints them. Order is promised within a thread
// and not between threads, so the check keeps one counter per thread.
TEST(ConsoleLogger, WriterThreadKeepsEachThreadsLinesWholeAndInOrder) {
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    testing::internal::CaptureStdout();
    Engine::ConsoleLogWriter::start();
    EXPECT_TRUE(Engine::ConsoleLogWriter::running());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            Engine::ConsoleLogger logger("Unit");
            for (int i = 0; i < kLines; ++i) logger.log("thread %d line %d", t, i);
        });
    }
    for (std::thread& thread : threads) thread.join();
    Engine::ConsoleLogger("Unit").error("last");
    // Everything queued has to reach standard output before the capture is taken, so flush and
    // stop come first.
    Engine::ConsoleLogWriter::flush();
    Engine::ConsoleLogWriter::stop();
    EXPECT_FALSE(Engine::ConsoleLogWriter::running());
    const std::string out = testing::internal::GetCapturedStdout();

    std::vector<int> next(kThreads, 0);
    int lines = 0;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line); ++lines) {
        // This line carries no thread number and skips the parsing, but continue still runs
        // ++lines, so it is counted in the 4 * 500 + 1 = 2001 expected lines.
        if (line.find("][ERROR][Unit] last") != std::string::npos) continue;
        int t = -1;
        int i = -1;
        const size_t at = line.find("][ LOG ][Unit] ");
        // Two lines run together or a torn one would shift this position away from the length of
        // the time stamp.
        ASSERT_EQ(std::strlen("[2026-12-31 23:59:59"), at) << line;
        ASSERT_EQ(2, std::sscanf(line.c_str() + at, "][ LOG ][Unit] thread %d line %d", &t, &i))
            << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        // Compares before counting up: the first line of a thread must be 0, and a lost, repeated
        // or swapped line breaks the sequence.
        EXPECT_EQ(next[t]++, i) << line;
    }
    EXPECT_EQ(kThreads * kLines + 1, lines);
    EXPECT_NE(std::string::npos, out.rfind("][ERROR][Unit] last\n"));
}

// Lines for another stream go through the same writer, in the order they were queued, beside
// the log lines; a flush leaves them all in the file. Stopped, the writer hands them straight
// to the file.
TEST(ConsoleLogger, LinesForAnotherStreamAreWrittenInOrderByTheWriter) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    testing::internal::CaptureStdout();
    Engine::ConsoleLogWriter::start();
    Engine::ConsoleLogger logger("Unit");
    for (int i = 0; i < 300; ++i) {
        Engine::ConsoleLogWriter::write(file, "record " + std::to_string(i) + "\n");
        // Logs at 0, 100 and 200, so lines for standard output sit between the records in the
        // queue and must not end up in the file.
        if (i % 100 == 0) logger.log("between %d", i);
    }
    Engine::ConsoleLogWriter::flush();
    // Sixteen bytes per record is more than the longest, "record 299\n" with 11, so the read meets
    // the end of the file and resize trims the rest. The writer thread uses the same FILE, so the
    // flush has to come before this read.
    std::string afterFlush(16 * 300, '\0');
    std::rewind(file);
    afterFlush.resize(std::fread(&afterFlush[0], 1, afterFlush.size(), file));
    Engine::ConsoleLogWriter::stop();
    // Follows the records without a seek: the read before it hit the end of the file, after which
    // C lets a stream go over to writing.
    Engine::ConsoleLogWriter::write(file, "direct\n");
    const std::string out = testing::internal::GetCapturedStdout();

    std::string expected;
    for (int i = 0; i < 300; ++i) expected += "record " + std::to_string(i) + "\n";
    EXPECT_EQ(afterFlush, expected);
    EXPECT_NE(out.find("][ LOG ][Unit] between 200\n"), std::string::npos);
    EXPECT_EQ(out.find("record"), std::string::npos);
    std::string all(afterFlush.size() + 16, '\0');
    std::rewind(file);
    all.resize(std::fread(&all[0], 1, all.size(), file));
    EXPECT_EQ(all, expected + "direct\n");
    std::fclose(file);
}

// The child calls neither flush nor stop, so the last of 2000 lines can appear only if std::exit
// itself lets the queue drain. An exit that skips the exit handlers would not show this.
TEST(ConsoleLoggerDeathTest, LinesQueuedBeforeExitAreWritten) {
    EXPECT_EXIT(
        {
            // Standard output goes where the death test reads.
            dup2(2, 1);
            Engine::ConsoleLogWriter::start();
            Engine::ConsoleLogger logger("Unit");
            for (int i = 0; i < 2000; ++i) logger.log("queued %d", i);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "queued 1999\n");
}

TEST(ConsoleLogger, StoppedWriterLeavesLinesToTheCaller) {
    Engine::ConsoleLogWriter::start();
    Engine::ConsoleLogWriter::stop();
    // The capture starts after the writer has stopped, so the line found in it was printed by the
    // calling thread.
    testing::internal::CaptureStdout();
    Engine::ConsoleLogger("Unit").log("direct");
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("][Unit] direct\n"));
}

}  // namespace
