#include <cstdlib>
#include <ctime>

#include "Engine/ScopedLock.h"
#include "Projects/Worldhost/Login/LoginBudget.h"
#include "Projects/Worldhost/Scenes/ListedInfos.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// A backlog change smaller than this (ms, either way) is not worth a line.
constexpr Engine::Int32 kLostTimeStepMs = 300;
// At most one "Lost time" line per this much elapsed time (ms).
constexpr Engine::UInt64 kLostTimeIntervalMs = 1000;
constexpr double kMsPerSecond = 1000.0;
// Login work between frames stops this long (us) before the next frame is due: the login
// under way when it stops may still take its time.
constexpr Engine::UInt64 kLoginSliceMarginMicros = 250;
// Login work served this recently (us) keeps the verification link looked at between frames.
constexpr Engine::Int64 kLoginPollMicros = 40000;

}  // namespace

bool Worldhost::update() {
    // Signed, so that a clock set back before the start reads as a negative lag too.
    const Engine::Int64 elapsed = static_cast<Engine::Int64>(clockNow() - mServerStartTime);
    const Engine::Int64 lag = elapsed - static_cast<Engine::Int64>(mServerFrame) * kFrameMs;
    if (lag < 0) {
        // The wall clock went back: wait until frame time is reached again.
        mLogger.error("Time error. Wait...");
        clockSleep(static_cast<Engine::UInt64>(kFrameMs - lag));
        return true;
    }
    if (lag <= kFrameMs) {
        // The next frame is due once the lag passes a whole frame: sleep to that millisecond
        // rather than to the one before it and polling the clock through the last one. Login
        // work that the last frame left waiting uses the time before it first.
        const Engine::UInt64 due = mServerStartTime + (mServerFrame + 1) * kFrameMs + 1;
        if (!serveLoginsBeforeFrame(due)) clockSleepUntil(due);
        return true;
    }
    ++mServerFrame;
    runFrame(static_cast<Engine::UInt64>(elapsed));
    checkLostTime(static_cast<Engine::UInt64>(elapsed), lag);
    return true;
}

void Worldhost::runFrame(Engine::UInt64 elapsed) {
    Engine::ScopedLock clientsLock(mClientsMutex);
    // The world lock, with the interpreter's lock while the scripts run.
    PythonEngine::Lock worldLock(mPythonMutex);
    // The web requests of the frame wake their workers once, when it ends.
    HttpQueue::WakeHold httpWakes(mHttpQueue);
    LoginBudget& loginBudget = loginBudgetOf(*this);
    loginBudget.beginFrame();
    // The login work since the last frame is over: the players act again.
    mListedInfos->end();
    observeFrame(1, "processReloadConfig");
    processReloadConfig();
    observeFrame(2, "AuthClient::update");
    mAuthClient.update();
    observeFrame(3, "PayClient::update");
    mPayClient.update();
    observeFrame(4, "GameDB::update");
    mGameDB.update();
    observeFrame(5, "MailDB::update");
    mMailDB.update();
    observeFrame(6, "processDB_LoadOfflinePlayer");
    processDB_LoadOfflinePlayer();
    observeFrame(7, "processDB_LoadMailInfo");
    processDB_LoadMailInfo();
    observeFrame(8, "processWaiting");
    processWaiting();
    observeFrame(9, "processPvPQueue");
    processPvPQueue();
    observeFrame(10, "processPvEQueue");
    processPvEQueue();
    observeFrame(11, "processTimeEvent");
    processTimeEvent(elapsed);
    observeFrame(12, "processPay");
    processPay();
    observeFrame(13, "processAuth");
    mListedInfos->begin();
    processAuth();
    mListedInfos->end();
    observeFrame(14, "processChat");
    processChat();
    observeFrame(15, "processClientProtocols");
    processClientProtocols();
    observeFrame(16, "processDebugClientProtocols");
    processDebugClientProtocols();
    observeFrame(17, "processLoadPlayerForPython");
    processLoadPlayerForPython();
    observeFrame(18, "processActiveKey");
    processActiveKey();
    observeFrame(19, "processInvitation");
    processInvitation();
    observeFrame(20, "HttpQueue::update");
    mHttpQueue.update();
    observeFrame(21, "Skirmbroker::update");
    mSkirmbroker.update();
    // The collector's longer passes wait until the crowd logging in is through.
    PythonEngine::holdOlderCollections(loginBudget.spent() > 0 || loginBudget.hasDeferred());
}

bool Worldhost::serveLoginsBeforeFrame(Engine::UInt64 due) {
    const Engine::UInt64 nowMicros = clockNowMicros();
    const Engine::UInt64 now = nowMicros / 1000;
    const Engine::UInt64 dueMicros = due * 1000;
    if (nowMicros + kLoginSliceMarginMicros >= dueMicros) return false;
    LoginBudget& budget = loginBudgetOf(*this);
    const bool waiting = budget.hasDeferred() || mAuthClient.getResponseCount() > 0;
    if (!waiting && !budget.servedWithin(kLoginPollMicros)) return false;
    // While logins stream in, their verifications go out and their answers come in between
    // frames too, looked for every millisecond.
    mAuthClient.update();
    if (!budget.hasDeferred() && mAuthClient.getResponseCount() == 0) {
        clockSleepUntil(now + 1);
        return true;
    }
    Engine::ScopedLock clientsLock(mClientsMutex);
    PythonEngine::Lock worldLock(mPythonMutex);
    HttpQueue::WakeHold httpWakes(mHttpQueue);
    budget.beginSlice(static_cast<Engine::Int64>(dueMicros - kLoginSliceMarginMicros - nowMicros));
    // Until the next frame only logins are served: the snapshots of this slice and the next
    // ones list the players already on line from one round (the frame ends it).
    mListedInfos->begin();
    processAuth();
    return true;
}

void Worldhost::checkLostTime(Engine::UInt64 elapsed, Engine::Int64 lag) {
    if (mServerFrame == 1) mNextLostTimeCheck = elapsed + 1;
    if (elapsed < mNextLostTimeCheck) return;
    const Engine::Int64 lost = lag - kFrameMs;
    const Engine::Int32 change = static_cast<Engine::Int32>(lost - mLastLostTime);
    if (std::llabs(static_cast<Engine::Int64>(change)) < kLostTimeStepMs) return;
    mLogger.log("Lost time: %.2lf s(%+.2lf)", static_cast<double>(lost) / kMsPerSecond,
                static_cast<double>(change) / kMsPerSecond);
    mLastLostTime = lost;
    mNextLostTimeCheck = elapsed + kLostTimeIntervalMs;
}

void Worldhost::observeFrame(Engine::Int32 number, const char* call) {
    if (mFrameObserver) mFrameObserver(number, call);
}

// The finished off-line loads, each handed to the operation that queued it.
void Worldhost::processDB_LoadOfflinePlayer() {
    GameDB::OfflinePlayerInfo info;
    while (nextOfflinePlayerResult(info)) {
        switch (info.mOpType) {
            case OPLO_ForLogin:
                applyLoginLoad(info);
                break;
            case OPLO_ForPython:
                applyPlayerLoadForPython(info);
                break;
            case OPLO_ForArena:
                handlePlayerLoaded(mPlayerSet.getPlayer(info.mPlayerIndex));
                --mArenaLoadingCount;
                mArenaLoadingTime = static_cast<Engine::Int32>(calendarNow());
                break;
            case OPLO_ForDismissGuildMember:
            case OPLO_ForChangeGuildMaster:
            case OPLO_ForApprovalGuildApplication:
                applyGuildMemberLoad(info);
                break;
            case OPLO_ForForbiddenLogin:
                if (Player* player = mPlayerSet.getPlayer(info.mPlayerIndex)) {
                    handlePlayerLoaded(player);
                    player->setForbiddenLogin(info.mParams[0]);
                    mOfflinePlayers[player->getUUID()] = player->getIndex();
                    if (player->getClientID() != -1) kickPlayer(player->getName());
                }
                break;
            case OPLO_ForForbiddenChat:
                if (Player* player = mPlayerSet.getPlayer(info.mPlayerIndex)) {
                    handlePlayerLoaded(player);
                    player->setForbiddenChat(info.mParams[0]);
                    mOfflinePlayers[player->getUUID()] = player->getIndex();
                }
                break;
            case OPLO_ForAddGoldMoney:
                finishPayLoad(info);
                break;
            default:
                // The other kinds are applied by the features that queue them.
                break;
        }
    }
}
