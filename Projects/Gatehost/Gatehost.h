#pragma once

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
    // One pass: reads the world servers' requests, answers at most one result per channel,
    // sleeps 1 ms. Always true.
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

    // Main thread only: one system per started channel, in ascending AuthType order
    std::map<AuthType, std::unique_ptr<AuthSystem>> mAuthSystems;
};
