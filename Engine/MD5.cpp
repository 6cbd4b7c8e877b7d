/*
 * Computes MD5 digests over data that arrives in pieces of any size. Input passes through update,
 * which counts its bits, fills a 64-byte buffer and hands each full block to transform, where the
 * four state words are mixed with it. digest pads the message on the live object, copies out the
 * state and then restores what it changed, so more input can follow. A flag lets repeated digest
 * calls reuse the stored result until update or reset clears it.
 */
#include "Engine/MD5.h"

#include <cstring>

namespace Engine {

namespace {

// Bytes of the stream read per step.
constexpr std::streamsize kStreamChunk = 1024;
// The bit length occupies the last 8 bytes of the final block.
constexpr size_t kLengthOffset = 56;

// Round shift amounts of RFC 1321.
constexpr int S11 = 7, S12 = 12, S13 = 17, S14 = 22;
constexpr int S21 = 5, S22 = 9, S23 = 14, S24 = 20;
constexpr int S31 = 4, S32 = 11, S33 = 16, S34 = 23;
constexpr int S41 = 6, S42 = 10, S43 = 15, S44 = 21;

// Selects bit by bit: where x has a 1 the result takes y's bit, elsewhere z's. G does the same
// with z as the selector between x and y.
inline UInt32 F(UInt32 x, UInt32 y, UInt32 z) { return (x & y) | (~x & z); }
inline UInt32 G(UInt32 x, UInt32 y, UInt32 z) { return (x & z) | (y & ~z); }
inline UInt32 H(UInt32 x, UInt32 y, UInt32 z) { return x ^ y ^ z; }
inline UInt32 I(UInt32 x, UInt32 y, UInt32 z) { return y ^ (x | ~z); }
// n must stay within 1 to 31, since a shift by 32 is undefined for a 32-bit value; the shift
// amounts above run from 4 to 23.
inline UInt32 rotateLeft(UInt32 x, int n) { return (x << n) | (x >> (32 - n)); }

// One step of the first round: only a is rewritten, and the sums wrap modulo 2^32 as the algorithm
// expects. GG, HH and II differ only in the mixing function.
inline void FF(UInt32& a, UInt32 b, UInt32 c, UInt32 d, UInt32 x, int s, UInt32 ac) {
    a = rotateLeft(a + F(b, c, d) + x + ac, s) + b;
}
inline void GG(UInt32& a, UInt32 b, UInt32 c, UInt32 d, UInt32 x, int s, UInt32 ac) {
    a = rotateLeft(a + G(b, c, d) + x + ac, s) + b;
}
inline void HH(UInt32& a, UInt32 b, UInt32 c, UInt32 d, UInt32 x, int s, UInt32 ac) {
    a = rotateLeft(a + H(b, c, d) + x + ac, s) + b;
}
inline void II(UInt32& a, UInt32 b, UInt32 c, UInt32 d, UInt32 x, int s, UInt32 ac) {
    a = rotateLeft(a + I(b, c, d) + x + ac, s) + b;
}

// Writes words as little-endian bytes whatever the host's byte order; length counts bytes and must
// be a multiple of 4.
void encode(const UInt32* input, UInt8* output, size_t length) {
    for (size_t i = 0, j = 0; j < length; ++i, j += 4) {
        output[j] = static_cast<UInt8>(input[i] & 0xFF);
        output[j + 1] = static_cast<UInt8>((input[i] >> 8) & 0xFF);
        output[j + 2] = static_cast<UInt8>((input[i] >> 16) & 0xFF);
        output[j + 3] = static_cast<UInt8>((input[i] >> 24) & 0xFF);
    }
}

// The inverse of encode: bytes 01 02 03 04 become 0x04030201. The casts come before the shifts so
// that a high byte is not shifted into the sign bit of an int.
void decode(const UInt8* input, UInt32* output, size_t length) {
    for (size_t i = 0, j = 0; j < length; ++i, j += 4) {
        output[i] = static_cast<UInt32>(input[j]) | (static_cast<UInt32>(input[j + 1]) << 8) |
                    (static_cast<UInt32>(input[j + 2]) << 16) |
                    (static_cast<UInt32>(input[j + 3]) << 24);
    }
}

}  // namespace

// One set bit, then zeros, as the rest of the array is zero-initialised. 64 bytes are enough
// because digest asks for 1 to 64 of them.
const UInt8 MD5::PADDING[MD5::kBlockSize] = {0x80};
const char MD5::HEX[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                           '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

// The members have no initialisers of their own, so every constructor resets before it feeds any
// input.
MD5::MD5() { reset(); }

MD5::MD5(const void* input, size_t length) {
    reset();
    update(input, static_cast<std::streamsize>(length));
}

MD5::MD5(const std::string& str) {
    reset();
    update(str);
}

MD5::MD5(std::ifstream& in) {
    reset();
    update(in);
}

void MD5::reset() {
    _finished = false;
    _count[0] = _count[1] = 0;
    _state[0] = 0x67452301;
    _state[1] = 0xefcdab89;
    _state[2] = 0x98badcfe;
    _state[3] = 0x10325476;
    std::memset(_buffer, 0, sizeof(_buffer));
    std::memset(_digest, 0, sizeof(_digest));
}

void MD5::update(const std::string& str) {
    update(str.data(), static_cast<std::streamsize>(str.size()));
}

// The last read usually comes up short and sets both the end and fail bits, so the bytes are taken
// by gcount before the stream's state is judged.
void MD5::update(std::ifstream& in) {
    if (!in) return;
    char chunk[kStreamChunk];
    while (!in.eof()) {
        in.read(chunk, kStreamChunk);
        std::streamsize got = in.gcount();
        if (got > 0) update(chunk, got);
        // A stream that fails without reaching end of file would otherwise keep this loop running
        // forever.
        if (got <= 0 && !in) break;
    }
    in.close();
}

void MD5::update(const void* input, std::streamsize length) {
    // Cleared even when the call adds nothing; the next digest is then merely computed again, with
    // the same result.
    _finished = false;
    if (input == nullptr || length <= 0) return;
    const UInt8* bytes = static_cast<const UInt8*>(input);
    const size_t size = static_cast<size_t>(length);

    // Bytes already waiting in the buffer: after 100 bytes the count is 800 bits, and 100 & 63
    // gives 36.
    size_t index = (_count[0] >> 3) & (kBlockSize - 1);
    // Bit count, low word first, with the carry into the high word.
    const UInt32 bitsLow = static_cast<UInt32>(static_cast<UInt64>(size) << 3);
    // The bits that the shift by 3 pushes out of the low word: 2^29 bytes are 2^32 bits, so low
    // gets 0 and high gets 1.
    const UInt32 bitsHigh = static_cast<UInt32>(static_cast<UInt64>(size) >> 29);
    _count[0] += bitsLow;
    // An unsigned sum smaller than one of its addends has wrapped, which is the carry.
    if (_count[0] < bitsLow) ++_count[1];
    _count[1] += bitsHigh;

    const size_t partLength = kBlockSize - index;
    size_t i = 0;
    // With 36 bytes waiting and 100 arriving, 28 complete the buffered block, the next 64 are
    // transformed straight from the input, and the last 8 go to the start of the buffer. If the
    // input cannot fill the block, i stays 0 and everything is appended at index.
    if (size >= partLength) {
        std::memcpy(&_buffer[index], bytes, partLength);
        transform(_buffer);
        for (i = partLength; i + kBlockSize <= size; i += kBlockSize) transform(&bytes[i]);
        index = 0;
    }
    std::memcpy(&_buffer[index], &bytes[i], size - i);
}

const UInt8* MD5::digest() {
    if (!_finished) {
        UInt32 savedState[4];
        UInt32 savedCount[2];
        // The partial block too: padding that runs into a second block overwrites its start.
        UInt8 savedBuffer[kBlockSize];
        std::memcpy(savedState, _state, sizeof(_state));
        std::memcpy(savedCount, _count, sizeof(_count));
        std::memcpy(savedBuffer, _buffer, sizeof(_buffer));

        // The length must be encoded before padding, because the update calls below advance _count
        // as well.
        UInt8 bits[8];
        encode(_count, bits, sizeof(bits));
        // Padding brings the message to 56 bytes past a block boundary, leaving room for the 8
        // length bytes. With index 3 it is 53 bytes and one block is closed; with index 60 only 4
        // bytes are left, so 60 bytes of padding run into a second block (60 + 60 + 8 = 128).
        const size_t index = (_count[0] >> 3) & (kBlockSize - 1);
        const size_t padLength =
            index < kLengthOffset ? kLengthOffset - index : kBlockSize + kLengthOffset - index;
        update(PADDING, static_cast<std::streamsize>(padLength));
        // This completes a block exactly, so transform has run on the whole message before the
        // state is read.
        update(bits, sizeof(bits));
        encode(_state, _digest, kDigestSize);

        // The running state goes on as if no digest had been taken.
        std::memcpy(_state, savedState, sizeof(_state));
        std::memcpy(_count, savedCount, sizeof(_count));
        std::memcpy(_buffer, savedBuffer, sizeof(_buffer));
        // Set last, since the update calls above cleared it.
        _finished = true;
    }
    return _digest;
}

std::string MD5::toString() { return bytesToHexString(digest(), kDigestSize); }

// Puts the high half of each byte first, so 0xAB becomes "ab".
std::string MD5::bytesToHexString(const UInt8* input, size_t length) const {
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        text.push_back(HEX[input[i] >> 4]);
        text.push_back(HEX[input[i] & 0x0F]);
    }
    return text;
}

// Mixes one 64-byte block into the state in four rounds of 16 steps. The arguments rotate from
// step to step so that each result feeds the next; after every four steps the variables are back
// in their first roles. The order of the steps matters and they cannot be regrouped.
void MD5::transform(const UInt8 block[kBlockSize]) {
    UInt32 a = _state[0], b = _state[1], c = _state[2], d = _state[3];
    UInt32 x[16];
    decode(block, x, kBlockSize);

    FF(a, b, c, d, x[0], S11, 0xd76aa478);
    FF(d, a, b, c, x[1], S12, 0xe8c7b756);
    FF(c, d, a, b, x[2], S13, 0x242070db);
    FF(b, c, d, a, x[3], S14, 0xc1bdceee);
    FF(a, b, c, d, x[4], S11, 0xf57c0faf);
    FF(d, a, b, c, x[5], S12, 0x4787c62a);
    FF(c, d, a, b, x[6], S13, 0xa8304613);
    FF(b, c, d, a, x[7], S14, 0xfd469501);
    FF(a, b, c, d, x[8], S11, 0x698098d8);
    FF(d, a, b, c, x[9], S12, 0x8b44f7af);
    FF(c, d, a, b, x[10], S13, 0xffff5bb1);
    FF(b, c, d, a, x[11], S14, 0x895cd7be);
    FF(a, b, c, d, x[12], S11, 0x6b901122);
    FF(d, a, b, c, x[13], S12, 0xfd987193);
    FF(c, d, a, b, x[14], S13, 0xa679438e);
    FF(b, c, d, a, x[15], S14, 0x49b40821);

    // From here each round visits the 16 words in another order: this one advances by 5 modulo 16
    // (1, 6, 11, 0), the next by 3 (5, 8, 11, 14) and the last by 7 (0, 7, 14, 5).
    GG(a, b, c, d, x[1], S21, 0xf61e2562);
    GG(d, a, b, c, x[6], S22, 0xc040b340);
    GG(c, d, a, b, x[11], S23, 0x265e5a51);
    GG(b, c, d, a, x[0], S24, 0xe9b6c7aa);
    GG(a, b, c, d, x[5], S21, 0xd62f105d);
    GG(d, a, b, c, x[10], S22, 0x02441453);
    GG(c, d, a, b, x[15], S23, 0xd8a1e681);
    GG(b, c, d, a, x[4], S24, 0xe7d3fbc8);
    GG(a, b, c, d, x[9], S21, 0x21e1cde6);
    GG(d, a, b, c, x[14], S22, 0xc33707d6);
    GG(c, d, a, b, x[3], S23, 0xf4d50d87);
    GG(b, c, d, a, x[8], S24, 0x455a14ed);
    GG(a, b, c, d, x[13], S21, 0xa9e3e905);
    GG(d, a, b, c, x[2], S22, 0xfcefa3f8);
    GG(c, d, a, b, x[7], S23, 0x676f02d9);
    GG(b, c, d, a, x[12], S24, 0x8d2a4c8a);

    HH(a, b, c, d, x[5], S31, 0xfffa3942);
    HH(d, a, b, c, x[8], S32, 0x8771f681);
    HH(c, d, a, b, x[11], S33, 0x6d9d6122);
    HH(b, c, d, a, x[14], S34, 0xfde5380c);
    HH(a, b, c, d, x[1], S31, 0xa4beea44);
    HH(d, a, b, c, x[4], S32, 0x4bdecfa9);
    HH(c, d, a, b, x[7], S33, 0xf6bb4b60);
    HH(b, c, d, a, x[10], S34, 0xbebfbc70);
    HH(a, b, c, d, x[13], S31, 0x289b7ec6);
    HH(d, a, b, c, x[0], S32, 0xeaa127fa);
    HH(c, d, a, b, x[3], S33, 0xd4ef3085);
    HH(b, c, d, a, x[6], S34, 0x04881d05);
    HH(a, b, c, d, x[9], S31, 0xd9d4d039);
    HH(d, a, b, c, x[12], S32, 0xe6db99e5);
    HH(c, d, a, b, x[15], S33, 0x1fa27cf8);
    HH(b, c, d, a, x[2], S34, 0xc4ac5665);

    II(a, b, c, d, x[0], S41, 0xf4292244);
    II(d, a, b, c, x[7], S42, 0x432aff97);
    II(c, d, a, b, x[14], S43, 0xab9423a7);
    II(b, c, d, a, x[5], S44, 0xfc93a039);
    II(a, b, c, d, x[12], S41, 0x655b59c3);
    II(d, a, b, c, x[3], S42, 0x8f0ccc92);
    II(c, d, a, b, x[10], S43, 0xffeff47d);
    II(b, c, d, a, x[1], S44, 0x85845dd1);
    II(a, b, c, d, x[8], S41, 0x6fa87e4f);
    II(d, a, b, c, x[15], S42, 0xfe2ce6e0);
    II(c, d, a, b, x[6], S43, 0xa3014314);
    II(b, c, d, a, x[13], S44, 0x4e0811a1);
    II(a, b, c, d, x[4], S41, 0xf7537e82);
    II(d, a, b, c, x[11], S42, 0xbd3af235);
    II(c, d, a, b, x[2], S43, 0x2ad7d2bb);
    II(b, c, d, a, x[9], S44, 0xeb86d391);

    // The result is added to the state from before the block, not stored over it, which chains
    // each block to all earlier ones.
    _state[0] += a;
    _state[1] += b;
    _state[2] += c;
    _state[3] += d;
}

}  // namespace Engine
