#pragma once

#include <fstream>
#include <ios>
#include <string>

#include "Engine/Types.h"

namespace Engine {

// MD5 message digest (RFC 1321). A digest can be taken at any time and the message
// extended afterwards. One thread at a time.
class MD5 {
public:
    MD5();
    MD5(const void* input, size_t length);
    explicit MD5(const std::string& str);
    // Reads the whole stream and closes it.
    explicit MD5(std::ifstream& in);

    void update(const void* input, std::streamsize length);
    void update(const std::string& str);
    // Reads blocks until end of file, then closes the stream; a stream that is not
    // readable at the start is left alone.
    void update(std::ifstream& in);

    // The 16 digest bytes of everything given so far; valid until the next call.
    const UInt8* digest();
    // The digest as 32 lower-case hexadecimal digits.
    std::string toString();
    // Starts a new message.
    void reset();

    static constexpr size_t kDigestSize = 16;
    static constexpr size_t kBlockSize = 64;

private:
    void transform(const UInt8 block[kBlockSize]);
    std::string bytesToHexString(const UInt8* input, size_t length) const;

    static const UInt8 PADDING[kBlockSize];
    static const char HEX[16];

    UInt32 _state[4];
    // Message length in bits, low word first; wraps at 2^64.
    UInt32 _count[2];
    UInt8 _buffer[kBlockSize];
    UInt8 _digest[kDigestSize];
    // _digest is up to date.
    bool _finished;
};

}  // namespace Engine
