#pragma once

#include <atomic>

namespace Engine {

// Base of every program's application object. Main thread only, except shutdown(),
// which any thread (a signal handler included) may call.
class ServerApplication {
public:
    ServerApplication() = default;
    virtual ~ServerApplication() = default;
    ServerApplication(const ServerApplication&) = delete;
    ServerApplication& operator=(const ServerApplication&) = delete;

    // Start-up steps; false ends the program after onShutdown().
    [[nodiscard]] virtual bool startup(int argc, char** argv);
    // One pass of the program's loop; false requests the shutdown.
    virtual bool update();
    // Runs once after the loop has ended (or at once when startup failed).
    virtual void onShutdown();

    // Ends the loop after the update() pass under way. A request made before run() starts
    // (a stop signal right after start-up) is kept: run() then makes no pass.
    void shutdown();
    // Repeats update() until shutdown(), then calls onShutdown(). The shell does not pace.
    void run();

    bool isRunning() const { return mRunning.load() && !mStopRequested.load(); }

protected:
    std::atomic<bool> mRunning{false};

private:
    std::atomic<bool> mStopRequested{false};
};

// The program entry contract shared by every main(): startup, then run or onShutdown.
// Returns the process exit code: 0 after a successful start-up, -1 otherwise.
int runApplication(ServerApplication& app, int argc, char** argv);

}  // namespace Engine
