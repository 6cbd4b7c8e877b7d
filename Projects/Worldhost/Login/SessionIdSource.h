#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Unpredictable 128-bit session ids made in process: a ChaCha20 key stream whose key and
// nonce come from the system's random source once (and again only when the block counter
// runs out), so that an id costs no system call. One thread at a time.
class SessionIdSource {
public:
    SessionIdSource();
    // 32 lower-case hexadecimal digits.
    std::string next();
    // One ChaCha20 block (64 bytes) of the key, block counter and nonce.
    static void block(const std::array<std::uint32_t, 8>& key, std::uint32_t counter,
                      const std::array<std::uint32_t, 3>& nonce, std::uint8_t out[64]);

private:
    void reseed();

    std::array<std::uint32_t, 8> mKey{};
    std::array<std::uint32_t, 3> mNonce{};
    std::uint32_t mCounter = 0;
    std::uint8_t mBlock[64] = {};
    size_t mUsed = sizeof(mBlock);
};
