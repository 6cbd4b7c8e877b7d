#include "Engine/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

namespace {

// Bytes asked of read() at a time once the size given by the file system is passed.
constexpr size_t kReadChunk = 65536;

// Closes the descriptor when the read ends, whichever way.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
    ~FileDescriptor() {
        if (mFd >= 0) ::close(mFd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return mFd; }

private:
    const int mFd;
};

}  // namespace

bool FileUtils::readWholeFile(const char* path, std::string& text, size_t maxBytes) {
    if (path == nullptr) return false;
    FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return false;
    struct stat info;
    if (::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    // A regular file is read in one call when it does not change meanwhile; streams and
    // files that grow are read on in chunks until they end.
    std::string bytes;
    size_t expected =
        S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<size_t>(info.st_size) : kReadChunk;
    if (expected > maxBytes) return false;
    for (;;) {
        const size_t filled = bytes.size();
        if (filled == expected) {
            if (expected >= maxBytes + 1) return false;
            expected = std::min(expected + kReadChunk, maxBytes + 1);
        }
        bytes.resize(expected);
        const ssize_t got = ::read(file.get(), &bytes[filled], expected - filled);
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(filled);
                continue;
            }
            return false;
        }
        bytes.resize(filled + static_cast<size_t>(got));
        if (got == 0) break;
    }
    if (bytes.size() > maxBytes) return false;
    text.swap(bytes);
    return true;
}

}  // namespace Engine
