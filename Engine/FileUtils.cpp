#include "Engine/FileUtils.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace Engine {

bool FileUtils::canAccessPath(const char* path) {
    if (path == nullptr) return false;
    // A longer path would not fit the buffer; it is refused rather than cut, so that a
    // cut-off path can never name some other file.
    const size_t length = strnlen(path, kPathBufferSize);
    if (length > kMaxPathLength) return false;

    char buffer[kPathBufferSize];
    std::memcpy(buffer, path, length + 1);
    for (size_t i = 0; i < length; ++i) {
        if (buffer[i] == '\\') buffer[i] = '/';
    }
    if (access(buffer, F_OK) == 0) return true;
    std::FILE* file = std::fopen(buffer, "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

}  // namespace Engine
