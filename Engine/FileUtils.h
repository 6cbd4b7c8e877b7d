#pragma once

#include <string>

namespace Engine {

// File-system helpers. Thread safe (no state).
class FileUtils {
public:
    FileUtils() = delete;

    // True when path exists or can be opened for reading. Backslashes count as slashes.
    // Paths longer than kMaxPathLength bytes are refused.
    static bool canAccessPath(const char* path);

    // Reads the whole file into text. False, with text unchanged, when the path cannot be
    // opened, names a directory, cannot be read to its end (an I/O error) or holds more than
    // maxBytes; never throws. Pipes and other streams are read until they end.
    [[nodiscard]] static bool readWholeFile(const char* path, std::string& text,
                                            size_t maxBytes = kMaxWholeFileBytes);

    static constexpr unsigned kPathBufferSize = 2048;
    static constexpr unsigned kMaxPathLength = kPathBufferSize - 1;
    // Largest file readWholeFile takes by default: far above any configuration or table.
    static constexpr size_t kMaxWholeFileBytes = 256u * 1024u * 1024u;
};

}  // namespace Engine
