/*
 * Splits the world server's battle messages out of a byte run, decodes them and builds the two
 * battle requests. messageLength measures the message at the front of the bytes, and the read
 * functions then expect exactly that many bytes, since they compare the string's size with what
 * its header announces. The BotPool methods hand out the messages recorded for each bot, under
 * mStatsMutex because the waiting caller polls the same lists.
 */
#include "tools/botclient/BotBattle.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Protocols.h"
#include "tools/botclient/BotPool.h"

namespace BotBattle {

namespace {

// Copies byte by byte because a record may start at any address, where a direct cast could be
// misaligned. It checks no bounds, so callers compare the size first.
template <typename T>
T readAt(const char* data) {
    T value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

// A header and its variable bytes as one length; rest when a count is negative or the whole
// runs past rest.
Engine::Int32 withTail(Engine::Int64 header, Engine::Int64 tail, Engine::Int32 rest) {
    // The sum is made in 64 bits so that a huge announced tail cannot wrap. With a header of 13, a
    // tail of 20 and 30 bytes left, whole is 33 and the answer is 30.
    const Engine::Int64 whole = header + tail;
    return tail < 0 || whole > rest ? rest : static_cast<Engine::Int32>(whole);
}

// The unsigned cast matters for ids above 127: 149 held in a signed char would compare as -107.
Engine::UInt8 idOf(const std::string& message) {
    return message.empty() ? 0 : static_cast<Engine::UInt8>(message[0]);
}

}  // namespace

Engine::Int32 messageLength(const char* message, Engine::Int32 rest) {
    if (message == nullptr || rest < 1) return 0;
    switch (static_cast<Engine::UInt8>(message[0])) {
        case S2C_BattleGameStart: {
            // The length field lies inside the header, so the full header must be there before it
            // is read.
            if (rest < static_cast<Engine::Int32>(sizeof(S2CBattleGameStart))) return rest;
            const S2CBattleGameStart header = readAt<S2CBattleGameStart>(message);
            return withTail(sizeof(header), header.mHostnameLength, rest);
        }
        case S2C_BattleGameOver:
            return sizeof(S2CBattleGameOver);
        case S2C_QuitBattleGame:
            return sizeof(S2CQuitBattleGame);
        case S2C_ShowBattleGameRevive: {
            if (rest < static_cast<Engine::Int32>(sizeof(S2CShowBattleGameRevive))) return rest;
            const S2CShowBattleGameRevive header = readAt<S2CShowBattleGameRevive>(message);
            // Each length is tested alone because a sum can hide a negative one: -3 and 5 add up
            // to 2, which withTail would accept.
            if (header.mNameLength < 0 || header.mGuildNameLength < 0) return rest;
            return withTail(
                sizeof(header),
                static_cast<Engine::Int64>(header.mNameLength) + header.mGuildNameLength, rest);
        }
        case S2C_BattleGameRevive:
            return sizeof(S2CBattleGameRevive);
        default:
            return 0;
    }
}

std::string quitMessage() { return std::string(1, static_cast<char>(C2S_QuitBattleGame)); }

std::string reviveMessage() { return std::string(1, static_cast<char>(C2S_BattleGameRevive)); }

bool readStart(const std::string& message, Start& start) {
    if (idOf(message) != S2C_BattleGameStart || message.size() < sizeof(S2CBattleGameStart))
        return false;
    const S2CBattleGameStart header = readAt<S2CBattleGameStart>(message.data());
    // The negative test comes first, since the cast to size_t would turn -1 into a huge number.
    // The output is written after all checks, so a refused message leaves start as it was.
    if (header.mHostnameLength < 0 ||
        message.size() != sizeof(header) + static_cast<size_t>(header.mHostnameLength)) {
        return false;
    }
    start.mCampID = header.mCampID;
    start.mHost = message.substr(sizeof(header));
    start.mPort = header.mHostport;
    return true;
}

bool readReviveOffer(const std::string& message, ReviveOffer& offer) {
    if (idOf(message) != S2C_ShowBattleGameRevive ||
        message.size() < sizeof(S2CShowBattleGameRevive)) {
        return false;
    }
    const S2CShowBattleGameRevive header = readAt<S2CShowBattleGameRevive>(message.data());
    // The comparison runs in 64 bits because two large name lengths could overflow a 32-bit sum.
    if (header.mNameLength < 0 || header.mGuildNameLength < 0 ||
        static_cast<Engine::Int64>(message.size()) != static_cast<Engine::Int64>(sizeof(header)) +
                                                          header.mNameLength +
                                                          header.mGuildNameLength) {
        return false;
    }
    offer.mPrice = header.mPrice;
    offer.mTimeLeft = header.mTimeLeft;
    // The two names lie back to back without a separator. With lengths 3 and 2, the first takes
    // bytes 0 to 2 after the header and the second starts at byte 3 and runs to the end.
    offer.mKillerName = message.substr(sizeof(header), static_cast<size_t>(header.mNameLength));
    offer.mKillerGuildName = message.substr(sizeof(header) + header.mNameLength);
    return true;
}

bool readOver(const std::string& message, Over& over) {
    if (idOf(message) != S2C_BattleGameOver || message.size() != sizeof(S2CBattleGameOver))
        return false;
    const S2CBattleGameOver record = readAt<S2CBattleGameOver>(message.data());
    over.mCampID = record.mCampID;
    over.mResult = record.mResult;
    return true;
}

// Accepts two ids only, and the message must carry the one the caller asked for. The answer is an
// id byte and a result byte, read as signed, so 0xFF gives -1.
bool readResult(const std::string& message, Engine::UInt8 id, Engine::Int8& result) {
    if ((id != S2C_QuitBattleGame && id != S2C_BattleGameRevive) || idOf(message) != id ||
        message.size() != 2) {
        return false;
    }
    result = static_cast<Engine::Int8>(message[1]);
    return true;
}

}  // namespace BotBattle

// ---- The pool's record of battle messages ----

std::vector<std::string> BotPool::battleMessages(Engine::Int32 botIndex) const {
    // The list is copied while the lock is held, so the caller can go through the result without
    // locking. An index outside the list gives an empty vector.
    std::lock_guard<std::mutex> lock(mStatsMutex);
    if (botIndex < 0 || static_cast<size_t>(botIndex) >= mBattleMessages.size()) return {};
    return mBattleMessages[static_cast<size_t>(botIndex)];
}

// Returns the first message at position seen or later that match accepts, or an empty string on
// timeout. An empty match accepts the first one. It runs under mStatsMutex, which is not
// recursive, so match must not call battleMessages or anything else that takes that lock.
std::string BotPool::waitForBattleMessage(Engine::Int32 botIndex, size_t seen,
                                          const std::function<bool(const std::string&)>& match,
                                          int timeoutMs) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mStatsMutex);
            // The index is tested again in each round, so an unknown bot waits out the timeout
            // instead of failing at once.
            if (botIndex >= 0 && static_cast<size_t>(botIndex) < mBattleMessages.size()) {
                const auto& received = mBattleMessages[static_cast<size_t>(botIndex)];
                for (size_t at = seen; at < received.size(); ++at)
                    if (!match || match(received[at])) return received[at];
            }
        }
        // The deadline is checked after the search, so even a timeout of 0 looks once. The lock is
        // already released here, which lets other threads take it during the sleep.
        if (std::chrono::steady_clock::now() >= until) return std::string();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
