/*
 * Forwards both coding calls to the implementation object made at construction, and answers -1,
 * the same as a failed coding, when there is none.
 */
#include "Engine/Compress.h"

#include "CreateImpl.h"
#include "Engine/CompressImpl.h"

namespace Engine {

Compress::Compress() : mImpl(createImpl<CompressImpl>()) {}

// Defaulted here, not in the header, because unique_ptr needs the complete CompressImpl to delete
// it.
Compress::~Compress() = default;

Int32 Compress::compress(const void* src, Int32 srcLength, void* dst, Int32 dstLength) {
    return mImpl ? mImpl->compress(src, srcLength, dst, dstLength) : -1;
}

Int32 Compress::decompress(const void* src, Int32 srcLength, void* dst, Int32 dstLength) {
    return mImpl ? mImpl->decompress(src, srcLength, dst, dstLength) : -1;
}

}  // namespace Engine
