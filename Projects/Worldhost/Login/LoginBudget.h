#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <unordered_set>

#include "Engine/Types.h"

class Worldhost;

// The login work one frame may do. Each login that answers a verification, a re-login or a
// creation spends one unit; a frame has at most `perFrame` units and `frameMicros` of time for
// them (the first login of a frame always fits). The frame starts a budget with beginFrame;
// a budget older than a frame's length (or than its time, when longer) starts again by
// itself. What is left over may also be served in slices between frames (beginSlice), each
// with the same units and at most the same time. Client messages that do not fit wait here,
// in arrival order, and go before any newer one in the next frames or slices. Main thread
// only.
class LoginBudget {
public:
    struct Deferred {
        Engine::Int32 mClientID = -1;
        std::string mMessage;
    };

    static constexpr Engine::Int32 kDefaultPerFrame = 250;
    static constexpr Engine::Int64 kDefaultFrameMicros = 1000;

    // The frame starts: its units and time are all there again.
    void beginFrame() {
        mSpent = 0;
        mStarted = false;
        mLimitMicros = mFrameMicros;
    }
    // Work between two frames: the units again, and `micros` of time (at most a frame's).
    void beginSlice(Engine::Int64 micros) {
        beginFrame();
        mLimitMicros = std::max<Engine::Int64>(1, std::min(micros, mFrameMicros));
    }
    // Another login fits in this frame.
    bool hasRoom() {
        if (mStarted && microsSinceStart() >= std::max(kFrameMicros, mFrameMicros)) beginFrame();
        if (mSpent >= mPerFrame) return false;
        return !mStarted || microsSinceStart() < mLimitMicros;
    }
    void spend() {
        mLastSpend = Clock::now();
        if (!mStarted) {
            mStarted = true;
            mStart = mLastSpend;
        }
        ++mSpent;
    }
    // True when login work was served in the last `micros`.
    bool servedWithin(Engine::Int64 micros) const {
        return mLastSpend != Clock::time_point{} &&
               std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - mLastSpend)
                       .count() < micros;
    }
    Engine::Int32 spent() const { return mSpent; }

    // Queues the message; false, dropping it, when the connection has one waiting already
    // (a connection cannot grow the queue by repeating itself).
    bool defer(Engine::Int32 clientID, const char* data, int length) {
        if (!mWaitingClients.insert(clientID).second) return false;
        mDeferred.push_back(Deferred{clientID, std::string(data, static_cast<size_t>(length))});
        return true;
    }
    bool hasDeferred() const { return !mDeferred.empty(); }
    const std::deque<Deferred>& deferred() const { return mDeferred; }
    // The oldest waiting message; false when none waits.
    bool takeDeferred(Deferred& out) {
        if (mDeferred.empty()) return false;
        out = std::move(mDeferred.front());
        mDeferred.pop_front();
        mWaitingClients.erase(out.mClientID);
        return true;
    }

    void setLimits(Engine::Int32 perFrame, Engine::Int64 frameMicros) {
        mPerFrame = perFrame > 0 ? perFrame : 1;
        mFrameMicros = frameMicros > 0 ? frameMicros : 1;
        mLimitMicros = mFrameMicros;
    }

private:
    using Clock = std::chrono::steady_clock;
    // A frame's length.
    static constexpr Engine::Int64 kFrameMicros = 20000;

    Engine::Int64 microsSinceStart() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - mStart)
            .count();
    }

    std::deque<Deferred> mDeferred;
    std::unordered_set<Engine::Int32> mWaitingClients;
    Engine::Int32 mPerFrame = kDefaultPerFrame;
    Engine::Int64 mFrameMicros = kDefaultFrameMicros;
    // The time of the frame or slice under way.
    Engine::Int64 mLimitMicros = kDefaultFrameMicros;
    Engine::Int32 mSpent = 0;
    bool mStarted = false;
    Clock::time_point mStart;
    Clock::time_point mLastSpend;
};

// The login budget of a world server (made with it, gone with it).
LoginBudget& loginBudgetOf(const Worldhost& world);
