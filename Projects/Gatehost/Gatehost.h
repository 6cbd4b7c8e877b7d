#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Mutex.h"
#include "Engine/ServerApplication.h"
#include "Engine/Timer.h"
#include "Projects/Gatehost/AuthSystem.h"
#include "Projects/Public/AuthTypes.h"
#include "Projects/Public/WakeSignal.h"

namespace Engine {
class ConfigFile;
namespace Net {
class Server;
}
}  // namespace Engine

namespace Json {
class Value;
}

// The account-verification program: listens for world servers, queues their login requests
// on the verification system of each channel and answers them as results come back.
// Threads: main thread for everything but netCallback, which runs on the listener's network
// thread. Lock order: mMutexClients, then one worker's queue lock (inside authIdentifyCode).
// The main thread sleeps on mWake between passes: a finished verification or a world server
// connecting or leaving ends the sleep at once. The listener raises no event for arriving
// bytes, so the sleep is also cut short to look at the links: every kBusyPollMs while
// requests or results have passed in the last kBusySpanMs, every kIdlePollMs otherwise.
class Gatehost : public Engine::ServerApplication {
public:
    // Listener limits: largest frame to pack and the sizes of each connection's rings.
    static constexpr int kMaxPackSize = 10485760;
    static constexpr int kMaxSendSize = 5242880;
    static constexpr int kMaxRecvSize = 5242880;

    explicit Gatehost(const char* configPath = "gh.config");
    ~Gatehost() override;

    static Gatehost* getInstance();

    [[nodiscard]] bool startup(int argc, char** argv) override;
    // Poll intervals of the main thread's sleep (see the class comment), in ms.
    static constexpr Engine::UInt64 kBusyPollMs = 1;
    static constexpr Engine::UInt64 kIdlePollMs = 20;
    static constexpr Engine::UInt64 kBusySpanMs = 100;

    // One pass: sleeps until there is work or the poll interval is over, answers every
    // finished result (the channels' oldest results first, one of each channel in ascending
    // AuthType order, then their next ones, and so on), then reads the world servers'
    // requests and queues them. Always true.
    bool update() override;
    void onShutdown() override;

    // Network thread: connection events of the listener; param is the Gatehost.
    static void netCallback(void* param, int clientID, int event);

private:
    // Start-up steps
    [[nodiscard]] bool readOptions(const char* path, Json::Value& options);
    // Starts a system for each listed channel key; the number started (a key listed twice
    // counts twice, the later system replacing the earlier).
    int startAuthSystems(const Engine::ConfigFile& config, const std::string& handlerNames,
                         Json::Value& options);
    [[nodiscard]] bool startListener();

    // Update steps (main thread)
    void handleFrame(int clientID, const char* data, int length);
    void handleLogin(int clientID, const char* data, int length);
    void handleLogout(int clientID, const char* data, int length);
    // Answers every result taken from the systems; true when there was any.
    bool answerResults();
    void answerResult(AuthType channel, const AuthSystem::Result& result);
    void sendRefusal(int clientID, int index, int channel);

    // Set at start-up (main thread)
    std::unique_ptr<Engine::Net::Server> mServer;
    const std::string mConfigPath;
    int mServicePort = 0;
    int mMaxClients = 0;
    int mAuthWorkerNum = 0;
    bool mIsDebug = false;
    bool mAllowUnverified = false;
    int mMaxUnsentBytes = 0;
    std::vector<std::string> mAllowedPeers;  // checked by the listener at accept

    // Shared with the network thread: guarded by mMutexClients (taken before any queue lock)
    std::map<int, int> mClients;
    Engine::Mutex mMutexClients;

    static Gatehost* mInstance;
    Engine::ConsoleLogger mLogger;
    Engine::Timer mTimer;

    // Thread safe: notified by the systems' workers and by netCallback. Declared before
    // mAuthSystems so that it outlives the workers that notify it.
    WakeSignal mWake;

    // Main thread only: one system per started channel, in ascending AuthType order
    std::map<AuthType, std::unique_ptr<AuthSystem>> mAuthSystems;
    // Main thread only: the results taken in one pass, one list per system in mAuthSystems'
    // order; time (ms) of the last pass that read a request or answered a result.
    std::vector<std::list<AuthSystem::Result>> mTaken;
    Engine::UInt64 mLastTrafficMs = 0;

};
