/*
 * Turns the fields of match and room requests into the bytes of their wire records, and the
 * server's bytes back into plain structs. The builders return a message without a frame prefix;
 * BotPool::sendMessage adds that. messageLength tells the frame splitter in BotPool where one
 * message stops, and the parse functions then read a message already cut out, checking its size
 * before they go past the header. The two BotPool methods at the end read the per-bot message
 * lists under mStatsMutex, because the pool thread appends to them meanwhile.
 */
#include "tools/botclient/BotMatch.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Protocols.h"
#include "tools/botclient/BotPool.h"

namespace BotMatch {

namespace {

// The record's memory is the message, so T must be trivially copyable and laid out exactly as on
// the wire. Numbers go out in the host's byte order.
template <typename T>
std::string bytesOf(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// The size is tested before the id, so an empty message fails before message[0] is read. record is
// untouched on false. A longer message passes, and callers that need an exact size compare it
// themselves.
template <typename T>
bool readWhole(const std::string& message, Engine::UInt8 id, size_t least, T& record) {
    if (message.size() < least || message.size() < sizeof(T) ||
        static_cast<Engine::UInt8>(message[0]) != id)
        return false;
    std::memcpy(&record, message.data(), sizeof(T));
    return true;
}

// strnlen stops at 64, so a name that fills the field without a terminating zero is read whole and
// no further.
std::string textOf(const char (&field)[64]) { return std::string(field, strnlen(field, 64)); }

}  // namespace

std::string joinSearch(Engine::Int32 type) { return bytesOf(C2SJoinSearch{C2S_JoinSearch, type}); }
std::string cancelSearch(Engine::Int32 type) {
    return bytesOf(C2SCancelSearch{C2S_CancelSearch, type});
}
// mLength counts the payload only: 10 bytes of payload give mLength 10 and a message of
// sizeof(C2SSynchronize) + 10 bytes.
std::string synchronize(Engine::Int32 type, Engine::Int32 room, const std::string& payload) {
    const C2SSynchronize header{C2S_Synchronize, type, room,
                                static_cast<Engine::Int32>(payload.size())};
    return bytesOf(header) + payload;
}
std::string switchHost(Engine::Int32 type, Engine::Int32 room) {
    return bytesOf(C2SSwitchHost{C2S_SwitchHost, type, room, 0});
}
// This record takes room before type, the reverse of the parameters. Both are Int32, so swapping
// them would still compile.
std::string endSyn(Engine::Int32 type, Engine::Int32 room, Engine::Int8 result) {
    return bytesOf(C2SEndSyn{C2S_EndSyn, room, type, result});
}
std::string createRoom() { return bytesOf(C2SCreateRoom{C2S_CreateRoom}); }
std::string getRoomList() { return bytesOf(C2SGetRoomList{C2S_GetRoomList}); }
std::string joinRoom(Engine::Int32 room) { return bytesOf(C2SJoinRoom{C2S_JoinRoom, room}); }
std::string leaveRoom(Engine::Int32 room) { return bytesOf(C2SLeaveRoom{C2S_LeaveRoom, room}); }
std::string startSyn(Engine::Int32 room) { return bytesOf(C2SStartSyn{C2S_StartSyn, room, 0, 0}); }
std::string walkingSteps(Engine::Int32 steps) {
    return bytesOf(C2SWalkingSteps{C2S_WalkingSteps, steps});
}

// Sums are made in 64 bits, so a large count from the wire cannot wrap. A header cut short takes
// rest.
Engine::Int32 messageLength(const char* message, Engine::Int32 rest) {
    if (message == nullptr || rest < 1) return 0;
    Engine::Int64 length = 0;
    switch (static_cast<Engine::UInt8>(message[0])) {
        case S2C_Synchronize: {
            if (rest < static_cast<Engine::Int32>(sizeof(S2CSynchronize))) return rest;
            S2CSynchronize header;
            std::memcpy(&header, message, sizeof(header));
            length = static_cast<Engine::Int64>(sizeof(header)) + header.mLength;
            break;
        }
        case S2C_GetRoomList: {
            if (rest < static_cast<Engine::Int32>(sizeof(S2CGetRoomList))) return rest;
            S2CGetRoomList header;
            std::memcpy(&header, message, sizeof(header));
            length = static_cast<Engine::Int64>(sizeof(header)) +
                     static_cast<Engine::Int64>(sizeof(RoomInfo)) * header.mNum;
            break;
        }
        case S2C_JoinSearch: {
            if (rest < static_cast<Engine::Int32>(sizeof(S2CJoinSearch))) return rest;
            S2CJoinSearch header;
            std::memcpy(&header, message, sizeof(header));
            // Without players the answer is just its header and another message may follow. The
            // size of player parts is not worked out here, so with them the message takes the
            // frame's remainder.
            length = header.mPlayerNum == 0 ? static_cast<Engine::Int64>(sizeof(header)) : rest;
            break;
        }
        case S2C_StartSyn:
            length = rest > static_cast<Engine::Int32>(sizeof(S2CStartSyn))
                         ? rest
                         : static_cast<Engine::Int64>(sizeof(S2CStartSyn));
            break;
        case S2C_CreateRoom:
            length = sizeof(S2CCreateRoom);
            break;
        case S2C_JoinRoom:
            length = sizeof(S2CJoinRoom);
            break;
        case S2C_LeaveRoom:
            length = sizeof(S2CLeaveRoom);
            break;
        case S2C_EndSyn:
            length = sizeof(S2CEndSyn);
            break;
        case S2C_NotifyRoom:
            length = sizeof(S2CNotifyRoom);
            break;
        case S2C_CancelSearch:
            length = sizeof(S2CCancelSearch);
            break;
        case S2C_SwitchHost:
            length = sizeof(S2CSwitchHost);
            break;
        default:
            return 0;
    }
    // Keeps the splitter inside the frame and moving: a sum of 50 with rest 20 gives 20, and so
    // does a negative one.
    return length <= 0 || length > rest ? rest : static_cast<Engine::Int32>(length);
}

// Fills a local and assigns out at the end, so a player part cut short, found only after the
// header was read, leaves out as it was.
bool parseSearch(const std::string& message, Search& out) {
    S2CJoinSearch header;
    if (!readWhole(message, S2C_JoinSearch, sizeof(header), header)) return false;
    Search search;
    search.mResult = header.mResult;
    search.mType = header.mType;
    search.mTime = header.mTime;
    search.mRoom = header.mRoomIndex;
    search.mHost = header.mHostIndex;
    search.mPlayers = header.mPlayerNum;
    if (header.mPlayerNum > 0) {
        if (message.size() < sizeof(header) + sizeof(PlayerBaseInfo)) return false;
        PlayerBaseInfo base;
        std::memcpy(&base, message.data() + sizeof(header), sizeof(base));
        search.mFirstIndex = base.mIndex;
        search.mFirstName = textOf(base.mName);
    }
    out = search;
    return true;
}

bool parseRelay(const std::string& message, Relay& out) {
    S2CSynchronize header;
    if (!readWhole(message, S2C_Synchronize, sizeof(header), header)) return false;
    // The sign is tested first, since a negative length cast to size_t would become a huge number.
    if (header.mLength < 0 ||
        message.size() != sizeof(header) + static_cast<size_t>(header.mLength))
        return false;
    out.mType = header.mType;
    out.mRoom = header.mRoomIndex;
    out.mHost = header.mHostIndex;
    out.mPayload = message.substr(sizeof(header));
    return true;
}

bool parseEnd(const std::string& message, End& out) {
    S2CEndSyn notice;
    if (!readWhole(message, S2C_EndSyn, sizeof(notice), notice)) return false;
    out.mType = notice.mType;
    out.mResult = notice.mResult;
    out.mIsHost = notice.mIsHost != 0;
    out.mName = textOf(notice.mName);
    return true;
}

// count is the announced number, but only the first room's name is read. An empty list empties
// firstName, so no name from an earlier call survives; on false both keep their values.
bool parseRoomList(const std::string& message, Engine::Int32& count, std::string& firstName) {
    S2CGetRoomList header;
    if (!readWhole(message, S2C_GetRoomList, sizeof(header), header) || header.mNum < 0 ||
        message.size() != sizeof(header) + sizeof(RoomInfo) * static_cast<size_t>(header.mNum))
        return false;
    count = header.mNum;
    firstName.clear();
    if (header.mNum > 0) {
        RoomInfo info;
        std::memcpy(&info, message.data() + sizeof(header), sizeof(info));
        firstName = textOf(info.mName);
    }
    return true;
}

}  // namespace BotMatch

// ---- The pool's record of match messages ----

std::vector<std::string> BotPool::matchMessages(Engine::Int32 botIndex) const {
    std::lock_guard<std::mutex> lock(mStatsMutex);
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= mMatchMessages.size()) return {};
    return mMatchMessages[static_cast<size_t>(botIndex)];
}

// seen is how many messages the caller already knows: with 3, the fourth is the first one looked
// at. match runs while mStatsMutex is held, so it must not call a BotPool method that takes that
// lock. A timeout gives an empty string.
std::string BotPool::waitForMatchMessage(Engine::Int32 botIndex, size_t seen,
                                         const std::function<bool(const std::string&)>& match,
                                         int timeoutMs) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mStatsMutex);
            if (botIndex >= 0 && static_cast<size_t>(botIndex) < mMatchMessages.size()) {
                const auto& received = mMatchMessages[static_cast<size_t>(botIndex)];
                for (size_t at = seen; at < received.size(); ++at)
                    if (match(received[at])) return received[at];
            }
        }
        // Tested after a scan, so a timeout of 0 still looks once. The sleep is outside the lock's
        // scope, which lets the pool thread append.
        if (std::chrono::steady_clock::now() >= until) return std::string();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
