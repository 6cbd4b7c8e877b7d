#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"

// An outside server stand-in on an ephemeral port of 127.0.0.1 whose answers the test
// scripts: onFrame runs on the peer's own thread for every frame received and may send with
// `reply`. Frames it sends are compressed, as every listener's are. Every wait is bounded.
class ScriptedPeer {
public:
    using Reply = std::function<void(const std::string&)>;
    using OnFrame = std::function<void(const std::string& frame, const Reply& reply)>;

    static constexpr int kBufferSize = 1048576;
    static constexpr int kPollMs = 2;

    // port 0: an ephemeral port.
    explicit ScriptedPeer(OnFrame onFrame, Engine::UInt16 port = 0)
        : mServer(4, kBufferSize, kBufferSize, kBufferSize, false, true),
          mOnFrame(std::move(onFrame)) {
        mServer.setCallback(this, &ScriptedPeer::onEvent);
        mStarted = mServer.startService(port);
        mThread = std::thread([this] { loop(); });
    }
    ~ScriptedPeer() {
        mStop = true;
        mThread.join();
    }

    bool started() const { return mStarted; }
    Engine::UInt16 port() const { return mServer.getListenPort(); }

    // Sends a frame to the connected peer from the test thread.
    bool send(const std::string& frame) {
        const Engine::Int32 id = mPeer;
        return id >= 0 && mServer.sendDataDirect(id, frame.data(),
                                                 static_cast<Engine::Int32>(frame.size())) == 0;
    }

    // Every frame received so far.
    std::vector<std::string> received() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mReceived;
    }

    // True once `count` frames have been received (within timeoutMs).
    bool waitReceived(size_t count, int timeoutMs = 5000) {
        for (int waited = 0; waited < timeoutMs; waited += kPollMs) {
            if (received().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        return received().size() >= count;
    }

    bool waitPeer(int timeoutMs = 5000) {
        for (int waited = 0; mPeer < 0 && waited < timeoutMs; waited += kPollMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        return mPeer >= 0;
    }

private:
    static void onEvent(void* param, Engine::Int32 connectionID, Engine::Int32 event) {
        if (event == Engine::Net::SE_Connected)
            static_cast<ScriptedPeer*>(param)->mPeer = connectionID;
    }

    void loop() {
        const Reply reply = [this](const std::string& frame) { (void)send(frame); };
        while (!mStop) {
            const Engine::Int32 id = mPeer;
            Engine::Int32 length = 0;
            const char* data = id >= 0 ? mServer.recvData(id, length) : nullptr;
            if (data == nullptr || length <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
                continue;
            }
            const std::string frame(data, static_cast<size_t>(length));
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mReceived.push_back(frame);
            }
            if (mOnFrame) mOnFrame(frame, reply);
        }
    }

    Engine::Net::Server mServer;
    OnFrame mOnFrame;
    bool mStarted = false;
    std::atomic<Engine::Int32> mPeer{-1};
    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    std::vector<std::string> mReceived;
    std::thread mThread;
};

// A record's bytes.
template <typename T>
std::string recordBytes(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}
