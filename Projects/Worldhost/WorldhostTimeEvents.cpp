// The time events: handlers keyed by seconds, fired from the frame when the frame counter is a
// multiple of 50 x seconds. Each feature adds its periodic step to the handler of its period.

#include <ctime>
#include <list>

#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

constexpr Engine::UInt64 kFramesPerSecond = 50;

}  // namespace

void Worldhost::initTimeEventHandlers() {
    mHandleTimeEvent[1] = &Worldhost::handleTimeEvent_Second;
    mHandleTimeEvent[3] = &Worldhost::handleTimeEvent_Second_3;
    mHandleTimeEvent[10] = &Worldhost::handleTimeEvent_Second_10;
    mHandleTimeEvent[60] = &Worldhost::handleTimeEvent_Minute;
    mHandleTimeEvent[300] = &Worldhost::handleTimeEvent_Minute_5;
    mHandleTimeEvent[600] = &Worldhost::handleTimeEvent_Minute_10;
}

void Worldhost::processTimeEvent(Engine::UInt64 elapseTime) {
    // Ascending seconds: within one frame the shorter periods run first.
    for (const auto& entry : mHandleTimeEvent) {
        const Engine::UInt64 period = static_cast<Engine::UInt64>(entry.first) * kFramesPerSecond;
        if (period != 0 && mServerFrame % period == 0) (this->*entry.second)(elapseTime);
    }
}

void Worldhost::handleTimeEvent_Second(Engine::UInt64) {}

void Worldhost::handleTimeEvent_Second_3(Engine::UInt64 elapseTime) {
    sendKeepAlivePings(elapseTime);
}

void Worldhost::handleTimeEvent_Second_10(Engine::UInt64 elapseTime) {
    checkKeepAlive(elapseTime);
    // Loads whose connection has gone no longer count against MaxLoading.
    for (auto it = mLoadingClients.begin(); it != mLoadingClients.end();) {
        if (mGameClientSet.getClientByClientID(it->first) == nullptr) {
            it = mLoadingClients.erase(it);
        } else {
            ++it;
        }
    }
    sendWaitingPlaces();
}

void Worldhost::handleTimeEvent_Minute(Engine::UInt64) {
    closeStaleDebugClients(static_cast<Engine::Int64>(std::time(nullptr)));
}

void Worldhost::handleTimeEvent_Minute_5(Engine::UInt64) {}

void Worldhost::handleTimeEvent_Minute_10(Engine::UInt64) { mSessionManager.update(); }

void Worldhost::sendWaitingPlaces() {
    if (!mServer) return;
    Engine::Int32 place = 0;
    for (const Engine::Int32 clientID : mWaitingClients) {
        const S2CWaiting waiting{S2C_Waiting, ++place};
        (void)mServer->sendDataDirect(clientID, &waiting, sizeof(waiting));
    }
}
