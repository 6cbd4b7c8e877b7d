#pragma once

#include <memory>

#include "Engine/Types.h"

namespace Engine {

class CompressImpl;

// Stateful LZW coder with 12-bit codes. One object codes one direction of one connection:
// its dictionary carries over from one buffer to the next, so both ends must code the same
// buffers in the same order. Not thread safe: one thread at a time.
class Compress {
public:
    Compress();
    ~Compress();
    Compress(const Compress&) = delete;
    Compress& operator=(const Compress&) = delete;

    // Codes srcLength bytes of src into dst (at most dstLength bytes). Returns the bytes
    // written, or -1 (bad arguments, or dst too small).
    [[nodiscard]] Int32 compress(const void* src, Int32 srcLength, void* dst, Int32 dstLength);
    // Decodes one coded buffer into dst (at most dstLength bytes). Returns the bytes decoded,
    // or -1 (bad arguments, a broken stream, or dst too small). After a failure the
    // dictionary no longer follows the peer's. dst is work space up to dstLength: bytes past
    // the decoded ones may change. The first call allocates the decoder's tables and window
    // (about 100 KB), which a coder that only encodes never needs.
    [[nodiscard]] Int32 decompress(const void* src, Int32 srcLength, void* dst, Int32 dstLength);

private:
    std::unique_ptr<CompressImpl> mImpl;
};

}  // namespace Engine
