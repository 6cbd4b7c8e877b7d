/*
 * Issues login session ids and maps each one to an account and server until it expires. addAccount
 * draws an id from a SessionIdSource, which cuts it from ChaCha20 blocks seeded by the system, and
 * stores the session under it. getAccount looks the id up, updateSession extends its life, and
 * update sweeps out what has expired. init has to run before addAccount: with the initial valid
 * time of 0, a session counts as expired at once.
 */
#include "Projects/Worldhost/Login/SessionManager.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "Projects/Worldhost/Login/SessionIdSource.h"

namespace {

// bits must lie between 1 and 31, as a shift by 32 is undefined; the callers pass 16, 12, 8 and 7.
std::uint32_t rotate(std::uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

// Each step uses the result of the one before, so the order is fixed. The additions rely on
// unsigned wrap-around.
void quarterRound(std::uint32_t* x, int a, int b, int c, int d) {
    x[a] += x[b];
    x[d] = rotate(x[d] ^ x[a], 16);
    x[c] += x[d];
    x[b] = rotate(x[b] ^ x[c], 12);
    x[a] += x[b];
    x[d] = rotate(x[d] ^ x[a], 8);
    x[c] += x[d];
    x[b] = rotate(x[b] ^ x[c], 7);
}

// Fills out from the kernel's random source: getrandom, or /dev/urandom where it is missing.
void systemRandom(void* out, size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(out);
    size_t got = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from got. Another failure leaves the rest to /dev/urandom.
    while (got < size) {
        const ssize_t n = getrandom(bytes + got, size - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (got == size) return;
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    while (fd >= 0 && got < size) {
        const ssize_t n = read(fd, bytes + got, size - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (fd >= 0) close(fd);
    // Predictable session ids would let anyone take over players: no fallback.
    if (got != size) throw std::runtime_error("no system random source for session ids");
}

}  // namespace

SessionIdSource::SessionIdSource() { reseed(); }

void SessionIdSource::reseed() {
    // Eleven words: eight for the key and three for the nonce.
    std::uint32_t seed[11];
    systemRandom(seed, sizeof(seed));
    std::memcpy(mKey.data(), seed, sizeof(std::uint32_t) * mKey.size());
    std::memcpy(mNonce.data(), seed + mKey.size(), sizeof(std::uint32_t) * mNonce.size());
    mCounter = 0;
    // Marks the block as used up, so that next computes a fresh one before handing out bytes.
    mUsed = sizeof(mBlock);
}

void SessionIdSource::block(const std::array<std::uint32_t, 8>& key, std::uint32_t counter,
                            const std::array<std::uint32_t, 3>& nonce, std::uint8_t out[64]) {
    std::uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (size_t i = 0; i < key.size(); ++i) state[4 + i] = key[i];
    state[12] = counter;
    for (size_t i = 0; i < nonce.size(); ++i) state[13 + i] = nonce[i];
    std::uint32_t x[16];
    std::memcpy(x, state, sizeof(x));
    // Ten passes of four column and four diagonal quarter rounds make the 20 rounds of ChaCha20.
    for (int round = 0; round < 10; ++round) {
        quarterRound(x, 0, 4, 8, 12);
        quarterRound(x, 1, 5, 9, 13);
        quarterRound(x, 2, 6, 10, 14);
        quarterRound(x, 3, 7, 11, 15);
        quarterRound(x, 0, 5, 10, 15);
        quarterRound(x, 1, 6, 11, 12);
        quarterRound(x, 2, 7, 8, 13);
        quarterRound(x, 3, 4, 9, 14);
    }
    for (int i = 0; i < 16; ++i) {
        // Adding the input state back keeps the rounds from being run backwards to the key. The
        // bytes go out lowest first on any platform.
        const std::uint32_t word = x[i] + state[i];
        for (int byte = 0; byte < 4; ++byte)
            out[4 * i + byte] = static_cast<std::uint8_t>(word >> (8 * byte));
    }
}

std::string SessionIdSource::next() {
    constexpr size_t kIdBytes = 16;
    // A 64-byte block yields four ids: at 48 used bytes the fourth still fits, at 64 a new block
    // is due.
    if (mUsed + kIdBytes > sizeof(mBlock)) {
        // A key stream is never reused: a counter that ran out takes a new key.
        if (mCounter == UINT32_MAX) reseed();
        block(mKey, mCounter++, mNonce, mBlock);
        mUsed = 0;
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string id(2 * kIdBytes, '0');
    for (size_t i = 0; i < kIdBytes; ++i) {
        const std::uint8_t byte = mBlock[mUsed + i];
        id[2 * i] = kDigits[byte >> 4];
        id[2 * i + 1] = kDigits[byte & 0x0F];
    }
    // Handed out bytes are not kept.
    std::memset(mBlock + mUsed, 0, kIdBytes);
    mUsed += kIdBytes;
    return id;
}

SessionManager* SessionManager::mInstance = nullptr;

SessionManager::SessionManager() : mSessionValidTime(0) { mInstance = this; }

SessionManager::~SessionManager() {
    // A newer manager may have taken over mInstance, and its pointer must survive the end of an
    // older one.
    if (mInstance == this) mInstance = nullptr;
}

void SessionManager::init(Engine::Int32 validTime) { mSessionValidTime = validTime; }

Engine::Int32 SessionManager::now() const {
    return static_cast<Engine::Int32>(mClock ? mClock() : std::time(nullptr));
}

std::string SessionManager::addAccount(const char* account, Engine::Int32 serverID) {
    // Main thread only, as the sessions are: one key stream serves every manager.
    static SessionIdSource ids;
    const std::string id = ids.next();
    Session& session = mSessions[id];
    session.mAccount = account ? account : "";
    session.mServerID = serverID;
    session.mValidTime = now() + mSessionValidTime;
    return id;
}

// The returned pointer belongs to the stored session and dangles once that is erased. serverID is
// written only on success.
const char* SessionManager::getAccount(const char* sessionID, Engine::Int32& serverID) {
    if (sessionID == nullptr) return nullptr;
    const auto found = mSessions.find(sessionID);
    if (found == mSessions.end()) return nullptr;
    // The end time itself is already too late: added at 1000 with a valid time of 300, a session
    // works at 1299 and is gone at 1300. Checking here means a lookup does not depend on when
    // update last ran.
    if (found->second.mValidTime <= now()) {
        mSessions.erase(found);
        return nullptr;
    }
    serverID = found->second.mServerID;
    return found->second.mAccount.c_str();
}

void SessionManager::updateSession(const char* sessionID) {
    if (sessionID == nullptr || *sessionID == '\0') return;
    const auto found = mSessions.find(sessionID);
    if (found != mSessions.end()) found->second.mValidTime = now() + mSessionValidTime;
}

void SessionManager::update() {
    const Engine::Int32 current = now();
    for (auto it = mSessions.begin(); it != mSessions.end();) {
        if (it->second.mValidTime <= current) {
            // erase returns the next element, as the erased iterator can no longer be advanced.
            it = mSessions.erase(it);
        } else {
            ++it;
        }
    }
}
