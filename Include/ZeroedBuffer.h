#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

namespace Engine {

// A reusable reply buffer that is all zero whenever it is taken. Its user says how far the
// reply was written (release), and the next take clears only that much again, instead of the
// whole buffer for every reply. A take without a release before the next clears it whole.
// One user at a time; keep one per thread.
class ZeroedBuffer {
public:
    explicit ZeroedBuffer(size_t size) : mBytes(size, 0), mDirty(0) {}

    // The buffer, every byte zero.
    char* take() {
        std::memset(mBytes.data(), 0, mDirty);
        mDirty = mBytes.size();
        return mBytes.data();
    }
    // The last reply wrote the bytes before `used` only.
    void release(size_t used) { mDirty = std::min(used, mBytes.size()); }

    size_t size() const { return mBytes.size(); }

private:
    std::vector<char> mBytes;
    size_t mDirty;
};

}  // namespace Engine
