// Task and achievement messages: the scripts hold and judge a player's tasks and
// achievements; the world only carries them between the client and the scripts.
// Main thread only: the handlers run inside the frame, the senders inside script calls made
// from it (the script lock is held in both cases).
#include <cstring>
#include <string>

#include "Engine/Net/Server.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/CharacterRecords.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/ClientScriptErrors.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

namespace bp = boost::python;

namespace {

// Operation-log type of a task completion request.
constexpr Engine::Int32 kLogCompleteTask = 26;

// A reply never grows past the largest message the listener packs.
constexpr size_t kMaxReplySize = static_cast<size_t>(Engine::Net::Server::kMaxPackData);
// The most tasks one S2CGetTaskList carries (also far inside its Int16 count).
constexpr Engine::Int32 kMaxTaskNum =
    static_cast<Engine::Int32>((kMaxReplySize - sizeof(S2CGetTaskList)) / sizeof(TaskInfo));

// A script value as an Int32; raises a script error for anything else.
Engine::Int32 intOf(const bp::object& value) {
    return PythonEngine::readAnswer<Engine::Int32>(value);
}

}  // namespace

// Each task is an indexable script value in the order id, valid, completed, count. The reply is
// built whole before it is sent, so a script error halfway through never reaches the client as a
// truncated list.
void Worldhost::sendTaskList(Engine::Int32 clientID, const bp::object& taskList) {
    std::string reply;
    try {
        // Inside the try because asking a script value without a length for its length raises as
        // well.
        Engine::Int32 taskNum = static_cast<Engine::Int32>(bp::len(taskList));
        if (taskNum > kMaxTaskNum) {
            mLogger.error("Task list of %d tasks cut to %d for connection %d.", taskNum,
                          kMaxTaskNum, clientID);
            // The cut comes before the header is written, so the announced count matches the
            // entries that follow and fits the Int16.
            taskNum = kMaxTaskNum;
        }
        ClientMessages::append(
            reply, S2CGetTaskList{S2C_GetTaskList, static_cast<Engine::Int16>(taskNum)});
        for (Engine::Int32 i = 0; i < taskNum; ++i) {
            const bp::object task = taskList[i];
            TaskInfo info;
            info.mTaskID = intOf(task[0]);
            info.mValid = static_cast<Engine::Int8>(intOf(task[1]));
            info.mCompleted = static_cast<Engine::Int8>(intOf(task[2]));
            info.mCount = intOf(task[3]);
            ClientMessages::append(reply, info);
        }
    } catch (const bp::error_already_set&) {
        // Taken once so that the key for allowClientLog and the report name the same line; a
        // second __LINE__ further down would differ.
        const int line = __LINE__;
        reportClientScriptError(
            allowClientLog(clientScriptErrorKind(__FILE__, line).c_str(), clientID), __FILE__,
            line);
        // The header and some tasks may already be in the buffer. They are dropped for a list of
        // zero tasks, so the client still gets an answer.
        reply.clear();
        ClientMessages::append(reply, S2CGetTaskList{S2C_GetTaskList, 0});
    }
    (void)sendToClient(clientID, reply);
}

// Sends the state of a single task, without a request from the client being involved here. The two
// flags are narrowed to Int8 for the message.
void Worldhost::notifyTask(Engine::Int32 clientID, Engine::Int32 taskID, Engine::Int32 valid,
                           Engine::Int32 completed, Engine::Int32 count) {
    S2CNotifyTask notice;
    notice.mProtocol = S2C_NotifyTask;
    notice.mTaskInfo.mTaskID = taskID;
    notice.mTaskInfo.mValid = static_cast<Engine::Int8>(valid);
    notice.mTaskInfo.mCompleted = static_cast<Engine::Int8>(completed);
    notice.mTaskInfo.mCount = count;
    std::string reply;
    ClientMessages::append(reply, notice);
    (void)sendToClient(clientID, reply);
}

void Worldhost::handlePlayerCompleteTask(Player* player, Engine::Int32 taskID, bool done) {
    // A client id of -1 means there is no connection to write to, so the outcome is dropped
    // silently.
    if (player == nullptr || player->getClientID() == -1) {
        return;
    }
    std::string reply;
    ClientMessages::append(
        reply, S2CCompleteTask{S2C_CompleteTask, taskID, static_cast<Engine::Int8>(done)});
    (void)sendToClient(player->getClientID(), reply);
}

// The message has no content to read, so only its exact length and the bound player are checked.
// sendTaskList deals with script errors while reading the list, and the request then still counts
// as handled.
bool Worldhost::processProtocol_GetTaskList(GameClient* client, const char*, int length) {
    Player* player = ClientMessages::boundPlayer(mPlayerSet, client);
    if (length != static_cast<int>(sizeof(C2SGetTaskList)) || player == nullptr) {
        return false;
    }
    sendTaskList(client->getClientID(), PythonEngine::buildTaskList(player));
    return true;
}

bool Worldhost::processProtocol_CompleteTask(GameClient* client, const char* data, int length) {
    Player* player = ClientMessages::boundPlayer(mPlayerSet, client);
    if (length != static_cast<int>(sizeof(C2SCompleteTask)) || player == nullptr) {
        return false;
    }
    C2SCompleteTask request;
    // Copied rather than cast, since the received bytes need not be aligned for the struct. The
    // length test above guarantees that enough bytes are there.
    std::memcpy(&request, data, sizeof(request));
    const Engine::Int32 taskID = request.mTaskID;
    // The client hears of the outcome only when the scripts call MMain.completeTask.
    (void)PythonEngine::completeTask(player, taskID);
    PythonEngine::invoke(MSG_PLAYER_FINISH_TASK, player->getPyObject(), bp::object(taskID));
    // Logged for each request that gets this far, whatever the scripts decided, because the answer
    // of completeTask is discarded.
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
          kLogCompleteTask, taskID, 0, 0, 0, "", "NULL");
    return true;
}

// Entries have variable length, so their number is known only at the end: a header goes in first
// to reserve its place, the entries are appended behind it, and the header is then overwritten
// with the real count.
bool Worldhost::processProtocol_GetAchievementList(GameClient* client, const char*, int length) {
    Player* player = ClientMessages::boundPlayer(mPlayerSet, client);
    if (length != static_cast<int>(sizeof(C2SGetAchievementList)) || player == nullptr) {
        return false;
    }
    const bp::list achievements = PythonEngine::getAchievementList(player);
    std::string reply;
    ClientMessages::append(reply, S2CGetAchievementList{S2C_GetAchievementList, 0});
    // Declared outside the try because the final header needs it. It counts the entries appended
    // so far.
    Engine::Int32 achiNum = 0;
    try {
        const Engine::Int32 total = static_cast<Engine::Int32>(bp::len(achievements));
        for (; achiNum < total; ++achiNum) {
            const bp::object achievement = achievements[achiNum];
            AchievementInfo info;
            info.mAchiID = intOf(achievement[0]);
            info.mIsFinished = PythonEngine::readAnswer<bool>(achievement[1]) ? 1 : 0;
            info.mStage = intOf(achievement[2]);
            // All four values are read before anything of this entry is appended, so the size test
            // can weigh the entry as a whole.
            const std::string description = PythonEngine::readAnswer<std::string>(achievement[3]);
            // Tests the fixed part and the text together, so an entry is never split. One that
            // ends exactly at the limit still fits.
            if (reply.size() + sizeof(info) + description.size() > kMaxReplySize) {
                mLogger.error("Achievement list cut to %d of %d entries for connection %d.",
                              achiNum, total, client->getClientID());
                // Leaving by break skips the increment: if the fourth of five entries does not
                // fit, achiNum stays at 3, the number already in the reply.
                break;
            }
            // Length in bytes. The text follows its entry with no terminator, so a reader needs
            // this value to find the next entry.
            info.mDescriptionLength = static_cast<Engine::Int32>(description.size());
            ClientMessages::append(reply, info);
            reply += description;
        }
    } catch (const bp::error_already_set&) {
        // Never a partly filled list.
        const int line = __LINE__;
        reportClientScriptError(
            allowClientLog(clientScriptErrorKind(__FILE__, line).c_str(), client->getClientID()),
            __FILE__, line);
        // Unlike sendTaskList, no empty list is sent here; the unfinished reply is dropped and the
        // request reported as not handled.
        return false;
    }
    S2CGetAchievementList header{S2C_GetAchievementList, achiNum};
    // Replaces the zero count written at the start. The buffer holds at least that header, even
    // for an empty list.
    std::memcpy(&reply[0], &header, sizeof(header));
    (void)sendToClient(client->getClientID(), reply);
    return true;
}

bool Worldhost::processProtocol_GetAchievementReward(GameClient* client, const char* data,
                                                     int length) {
    Player* player = ClientMessages::boundPlayer(mPlayerSet, client);
    if (length != static_cast<int>(sizeof(C2SGetAchievementReward)) || player == nullptr) {
        return false;
    }
    C2SGetAchievementReward request;
    std::memcpy(&request, data, sizeof(request));
    // The requested stage is echoed back. Result, resource and amount start at 0, and the last two
    // stay 0 unless the scripts grant the reward.
    S2CGetAchievementReward reply{S2C_GetAchievementReward, 0, request.mStageID, 0, 0};
    try {
        // None (a failed script) raises here as well: nothing is sent then.
        const bp::object answer = PythonEngine::chanting(player, request.mStageID);
        const Engine::Int32 result = intOf(answer[0]);
        reply.mResult = static_cast<Engine::Int8>(result);
        // The reward fields are read only on success, so a refusal may come as a shorter answer
        // without raising an index error.
        if (result == Err_Ok) {
            reply.mResID = intOf(answer[2]);
            reply.mNum = intOf(answer[3]);
        }
    } catch (const bp::error_already_set&) {
        const int line = __LINE__;
        reportClientScriptError(
            allowClientLog(clientScriptErrorKind(__FILE__, line).c_str(), client->getClientID()),
            __FILE__, line);
        return false;
    }
    std::string bytes;
    ClientMessages::append(bytes, reply);
    (void)sendToClient(client->getClientID(), bytes);
    // A refusal by the scripts also ends here: the client receives its result code, and the
    // request counts as handled.
    return true;
}
