/*
 * Turns typed values into the bytes of a ring frame and back. The packing members build
 * fixed-width values in a small local buffer and hand them to packData; the reading members go
 * through readFixed or readCounted, which take bytes with readData. Bytes are made and joined by
 * shifts, so the format does not depend on the machine's byte order. The operators return the
 * packet for chaining, not a result, so a reader has to look at the error flag to learn that a
 * value was missing.
 */
#include "Engine/Database/DBPacket.h"

#include <cstdint>
#include <cstring>

namespace Engine {
namespace DB {

namespace {

constexpr Int32 kWidth32 = 4;
constexpr Int32 kWidth64 = 8;
constexpr int kBitsPerByte = 8;
constexpr UInt64 kByteMask = 0xFF;

static_assert(sizeof(float) == kWidth32, "floats travel as 32-bit IEEE values");
static_assert(sizeof(DBSystemCallback) == kWidth64, "callbacks travel as 8-byte addresses");

// Lowest byte first: 0x01020304 with width 4 gives 04 03 02 01.
void putLittle(UInt64 value, Int32 width, char* out) {
    for (Int32 i = 0; i < width; ++i) {
        out[i] = static_cast<char>((value >> (kBitsPerByte * i)) & kByteMask);
    }
}

UInt64 getLittle(const char* in, Int32 width) {
    UInt64 value = 0;
    for (Int32 i = 0; i < width; ++i) {
        // The cast to UInt8 comes first because char may be signed: a byte FF would otherwise
        // widen to all ones and overwrite the higher bytes. The widening to UInt64 comes before
        // the shift, which reaches 56 bits.
        value |= static_cast<UInt64>(static_cast<UInt8>(in[i])) << (kBitsPerByte * i);
    }
    return value;
}

}  // namespace

DBPacket::DBPacket(int theSize, bool expand, bool mutex) : Base(theSize, expand, mutex) {}

DBPacket::~DBPacket() = default;

// The bits travel unchanged: -1 is packed as FF FF FF FF and the reader's cast gives -1 again.
DBPacket& DBPacket::operator<<(Int32 value) { return *this << static_cast<UInt32>(value); }

DBPacket& DBPacket::operator<<(UInt32 value) {
    char bytes[kWidth32];
    putLittle(value, kWidth32, bytes);
    packData(bytes, kWidth32);
    return *this;
}

DBPacket& DBPacket::packTyped(Int32 type, UInt32 value) {
    char bytes[kWidth32 * 2];
    putLittle(static_cast<UInt32>(type), kWidth32, bytes);
    putLittle(value, kWidth32, bytes + kWidth32);
    packData(bytes, sizeof(bytes));
    return *this;
}

DBPacket& DBPacket::packTyped(Int32 type, UInt64 value) {
    char bytes[kWidth32 + kWidth64];
    putLittle(static_cast<UInt32>(type), kWidth32, bytes);
    // The value follows the type directly, without padding, so the pair takes 4 + 8 = 12 bytes.
    putLittle(value, kWidth64, bytes + kWidth32);
    packData(bytes, sizeof(bytes));
    return *this;
}

DBPacket& DBPacket::operator<<(float value) {
    UInt32 bits = 0;
    // Copies the bit pattern; a cast would convert the number and lose its fraction.
    std::memcpy(&bits, &value, sizeof(bits));
    return *this << bits;
}

DBPacket& DBPacket::operator<<(Int64 value) { return *this << static_cast<UInt64>(value); }

DBPacket& DBPacket::operator<<(UInt64 value) {
    char bytes[kWidth64];
    putLittle(value, kWidth64, bytes);
    packData(bytes, kWidth64);
    return *this;
}

DBPacket& DBPacket::operator<<(DBSystemCallback callback) {
    return *this << static_cast<UInt64>(reinterpret_cast<std::uintptr_t>(callback));
}

DBPacket& DBPacket::operator<<(const char* text) { return packString(text); }

// The text "ab" takes 7 bytes: the count 3, then a, b and the NUL. An empty or null text takes 5:
// the count 1 and the NUL, so this method never packs a count of 0.
DBPacket& DBPacket::packString(const char* text) {
    if (text == nullptr) text = "";
    const size_t length = std::strlen(text) + 1;  // the NUL travels with the text
    // A count that does not fit the frame's own limit cannot form a frame: fail the frame.
    if (length > static_cast<size_t>(kFrameLimit)) {
        failOpenFrame();
        return *this;
    }
    *this << static_cast<UInt32>(length);
    packData(text, static_cast<int>(length));
    return *this;
}

DBPacket& DBPacket::packBlob(const char* data, unsigned int length) {
    // Null data is accepted only with length 0, which packs a count and no bytes. Both tests come
    // before the count is packed, so a refused blob adds nothing to the frame, and the later cast
    // to int cannot overflow.
    if (length > static_cast<unsigned int>(kFrameLimit) || (data == nullptr && length != 0)) {
        failOpenFrame();
        return *this;
    }
    *this << static_cast<UInt32>(length);
    if (length != 0) packData(data, static_cast<int>(length));
    return *this;
}

bool DBPacket::readFixed(char* out, Int32 n) {
    Int32 taken = n;
    // `out` doubles as the buffer for bytes that wrap round the end of the ring.
    const char* bytes = readData(taken, out);
    if (bytes == nullptr) return false;
    // When readData returns out itself the bytes are already in place, and memcpy must not be
    // given overlapping memory.
    if (bytes != out) std::memcpy(out, bytes, static_cast<size_t>(n));
    return true;
}

DBPacket& DBPacket::operator>>(Int32& value) {
    char bytes[kWidth32];
    if (readFixed(bytes, kWidth32)) value = static_cast<Int32>(getLittle(bytes, kWidth32));
    return *this;
}

DBPacket& DBPacket::operator>>(UInt32& value) {
    char bytes[kWidth32];
    if (readFixed(bytes, kWidth32)) value = static_cast<UInt32>(getLittle(bytes, kWidth32));
    return *this;
}

DBPacket& DBPacket::operator>>(float& value) {
    char bytes[kWidth32];
    if (readFixed(bytes, kWidth32)) {
        const UInt32 bits = static_cast<UInt32>(getLittle(bytes, kWidth32));
        std::memcpy(&value, &bits, sizeof(value));
    }
    return *this;
}

DBPacket& DBPacket::operator>>(Int64& value) {
    char bytes[kWidth64];
    if (readFixed(bytes, kWidth64)) value = static_cast<Int64>(getLittle(bytes, kWidth64));
    return *this;
}

DBPacket& DBPacket::operator>>(UInt64& value) {
    char bytes[kWidth64];
    if (readFixed(bytes, kWidth64)) value = getLittle(bytes, kWidth64);
    return *this;
}

DBPacket& DBPacket::operator>>(DBSystemCallback& callback) {
    char bytes[kWidth64];
    if (readFixed(bytes, kWidth64)) {
        const std::uintptr_t address = static_cast<std::uintptr_t>(getLittle(bytes, kWidth64));
        callback = reinterpret_cast<DBSystemCallback>(address);
    }
    return *this;
}

const char* DBPacket::readCounted(Int32* length, bool isText) {
    UInt32 count = 0;
    char bytes[kWidth32];
    if (!readFixed(bytes, kWidth32)) return nullptr;
    count = static_cast<UInt32>(getLittle(bytes, kWidth32));
    // No bytes follow a count of 0. For a blob the null returned here is no error, so only the
    // error flag tells it from a failed read.
    if (count == 0) {
        if (length != nullptr) *length = 0;
        return isText ? "" : nullptr;
    }
    // Compared in 64 bits: a count of FFFFFFFF would be -1 as an Int32 and pass, but here it is
    // 4294967295 and is refused.
    if (static_cast<Int64>(count) > static_cast<Int64>(remainSize())) {
        mErrorFlag = true;
        return nullptr;
    }
    Int32 taken = static_cast<Int32>(count);
    const char* data = readData(taken, nullptr);
    if (data == nullptr) return nullptr;
    // A text is used as a C string: one that does not end in its NUL would be read past.
    if (isText && data[taken - 1] != '\0') {
        mErrorFlag = true;
        return nullptr;
    }
    // Written only on success or for a count of 0; after a failed read *length keeps its old
    // value. For a text it includes the NUL, so "ab" gives 3.
    if (length != nullptr) *length = taken;
    return data;
}

const char* DBPacket::readString(Int32* length) { return readCounted(length, true); }

const char* DBPacket::readBlob(Int32* length) { return readCounted(length, false); }

}  // namespace DB
}  // namespace Engine
