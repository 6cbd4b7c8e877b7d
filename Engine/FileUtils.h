#pragma once

namespace Engine {

// File-system helpers. Thread safe (no state).
class FileUtils {
public:
    FileUtils() = delete;

    // True when path exists or can be opened for reading. Backslashes count as slashes.
    // Paths longer than kMaxPathLength bytes are refused.
    static bool canAccessPath(const char* path);

    static constexpr unsigned kPathBufferSize = 2048;
    static constexpr unsigned kMaxPathLength = kPathBufferSize - 1;
};

}  // namespace Engine
