#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Client.h"
#include "Projects/Gatehost/ProtocolData.h"

// A world server's end of the Gatehost link: plain frames out, compressed frames back.
// Test thread only.
class LinkClient {
public:
    static constexpr int kRingSize = 2097152;

    LinkClient() : mClient(kRingSize, kRingSize, true) {
        mClient.setCallback(this, &LinkClient::onEvent);
    }

    bool connect(int port) {
        return mClient.connectTo("127.0.0.1", static_cast<Engine::UInt16>(port));
    }

    // A login request; lengthDelta bytes are added to (or, negative, cut from) the frame
    // without changing mIdentifyCodeLength.
    bool sendLogin(int index, int authType, const std::string& code, int lengthDelta = 0) {
        AC2SLogin header;
        header.mProtocol = AC2S_Login;
        header.mIndex = index;
        header.mAuthType = static_cast<Engine::Int8>(authType);
        header.mIdentifyCodeLength = static_cast<Engine::Int32>(code.size());
        std::string frame(reinterpret_cast<const char*>(&header), sizeof(header));
        frame += code;
        if (lengthDelta > 0) frame.append(static_cast<size_t>(lengthDelta), 'x');
        if (lengthDelta < 0) frame.resize(frame.size() - static_cast<size_t>(-lengthDelta));
        return mClient.sendData(frame.data(), static_cast<Engine::Int32>(frame.size()));
    }

    bool sendLogout(int index, const std::string& account) {
        AC2SLogout notice;
        std::memset(&notice, 0, sizeof(notice));
        notice.mProtocol = AC2S_Logout;
        notice.mIndex = index;
        std::memcpy(notice.mUsername, account.data(),
                    std::min(account.size(), sizeof(notice.mUsername)));
        return mClient.sendData(&notice, sizeof(notice));
    }

    bool sendRaw(const std::string& bytes) {
        return mClient.sendData(bytes.data(), static_cast<Engine::Int32>(bytes.size()));
    }

    // Frames received within timeoutMs, stopping early once count frames have come; with
    // timeoutMs 0 it takes what is there now.
    std::vector<std::string> receive(size_t count, int timeoutMs) {
        std::vector<std::string> frames;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (frames.size() < count) {
            Engine::Int32 length = 0;
            const char* data = mClient.recvData(length);
            if (data && length > 0) {
                frames.emplace_back(data, static_cast<size_t>(length));
                continue;
            }
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return frames;
    }

    // True while the link is up (reading closes a link the peer has closed).
    bool isOpen() {
        Engine::Int32 length = 0;
        const char* data = mClient.recvData(length);
        if (data && length > 0) mUnexpected.emplace_back(data, static_cast<size_t>(length));
        return mClient.isConnected() && mDisconnects == 0;
    }

    int disconnects() const { return mDisconnects; }
    const std::vector<std::string>& unexpected() const { return mUnexpected; }

private:
    static void onEvent(void* param, Engine::Int32 event) {
        if (event == Engine::Net::CE_Disconnected) ++static_cast<LinkClient*>(param)->mDisconnects;
    }

    Engine::Net::Client mClient;
    int mDisconnects = 0;
    std::vector<std::string> mUnexpected;
};

// An AS2CLogin frame taken apart into plain fields; valid is false when the frame is no such
// record.
struct LoginAnswer {
    bool valid = false;
    int index = 0;
    int result = 0;
    int channel = 0;
    int extraLength = 0;
    std::string username;  // all 64 bytes of the field
    std::string extra;

    static LoginAnswer parse(const std::string& frame) {
        LoginAnswer a;
        AS2CLogin header;
        if (frame.size() < sizeof(AS2CLogin)) return a;
        std::memcpy(&header, frame.data(), sizeof(AS2CLogin));
        a.index = header.mIndex;
        a.result = header.mResult;
        a.channel = header.mChannel;
        a.extraLength = header.mExtraDataLength;
        a.username.assign(header.mUsername, sizeof(header.mUsername));
        if (header.mProtocol != AS2C_Login || a.extraLength < 0) return a;
        if (frame.size() != sizeof(AS2CLogin) + static_cast<size_t>(a.extraLength)) return a;
        a.extra = frame.substr(sizeof(AS2CLogin));
        a.valid = true;
        return a;
    }
    std::string account() const { return username.substr(0, username.find('\0')); }
};
