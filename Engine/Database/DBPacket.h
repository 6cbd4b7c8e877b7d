#pragma once

#include "Engine/Database/DBTypes.h"
#include "Engine/Types.h"
#include "Packet.h"

namespace Engine {
namespace DB {

// The frame ring of the database layer (4-byte length field) with typed members. Values are
// packed little-endian in their own width with no alignment; texts as UInt32 n = length + 1 and
// the n bytes including the NUL; blobs as UInt32 length and the bytes.
//
// Writers call the packing members between startPack and stopPack; readers call the reading
// members between a non-zero havePacket and stopRead. A typed read never goes past the current
// frame: when the frame holds fewer bytes it sets the error flag and leaves its target
// unchanged. Threads: as Packet (one frame operation at a time under the ring's lock).
class DBPacket : public Packet<unsigned int, 2147483647> {
public:
    typedef Packet<unsigned int, 2147483647> Base;

    DBPacket(int theSize, bool expand, bool mutex);
    ~DBPacket() override;

    DBPacket& operator<<(Int32 value);
    DBPacket& operator<<(UInt32 value);
    DBPacket& operator<<(float value);
    DBPacket& operator<<(Int64 value);
    DBPacket& operator<<(UInt64 value);
    // The callback's address: meaningful only inside this process.
    DBPacket& operator<<(DBSystemCallback callback);
    DBPacket& operator<<(const char* text);
    // The type, then the value, in one write: the bytes of << type << value.
    DBPacket& packTyped(Int32 type, UInt32 value);
    DBPacket& packTyped(Int32 type, UInt64 value);
    DBPacket& packString(const char* text);  // null packs as the empty text
    DBPacket& packBlob(const char* data, unsigned int length);

    DBPacket& operator>>(Int32& value);
    DBPacket& operator>>(UInt32& value);
    DBPacket& operator>>(float& value);
    DBPacket& operator>>(Int64& value);
    DBPacket& operator>>(UInt64& value);
    DBPacket& operator>>(DBSystemCallback& callback);

    // The next text: n bytes, its NUL included; n = 0 gives "" with length 0. Null (error flag
    // set) when n exceeds the bytes left in the frame or the text does not end in its NUL.
    // *length (when given) receives n. The pointer is valid until stopRead.
    const char* readString(Int32* length);
    // The next blob; a length of 0 gives null with *length 0. Null (error flag set) when the
    // length exceeds the bytes left in the frame. Valid until stopRead.
    const char* readBlob(Int32* length);

private:
    // Reads exactly n (at most 8) bytes into out; false (error flag set) when the frame has fewer.
    bool readFixed(char* out, Int32 n);
    // Reads a UInt32 count and n bytes after it; used by readString and readBlob.
    const char* readCounted(Int32* length, bool isText);
};

}  // namespace DB
}  // namespace Engine
