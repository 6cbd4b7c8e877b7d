/*
 * Appends each traced message as one text line to a log file named after the account and the start
 * of its session. A caller gets the start time from sessionStart and passes it to write, which
 * derives the path with fileName and the text with formatLine. The start has to stay the same for
 * a whole connection, or its lines would spread over several files.
 */
#include "Projects/Worldhost/Login/ProtocolTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Protocols.h"

namespace {

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0600;  // traces hold what players send
constexpr size_t kMaxAccountChars = 63;

std::tm localTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

// Compares explicit ranges, so the result does not depend on the locale as isalnum would.
bool isSafeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '@';
}

}  // namespace

ProtocolTrace::ProtocolTrace(std::string folder) : mFolder(std::move(folder)) {}

// A slash or dot becomes "_", so an account cannot add a folder to the path: "a/b.c" gives
// "a_b_c". Null and empty accounts both give "_".
std::string ProtocolTrace::safeAccount(const char* account) {
    std::string safe;
    for (const char* c = account ? account : ""; *c != '\0' && safe.size() < kMaxAccountChars;
         ++c) {
        safe += isSafeChar(*c) ? *c : '_';
    }
    return safe.empty() ? std::string("_") : safe;
}

std::string ProtocolTrace::fileName(const char* account, std::time_t sessionStart) const {
    const std::tm t = localTime(sessionStart);
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "-%04d-%02d-%02d-%02d-%02d-%02d.log", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return mFolder + safeAccount(account) + stamp;
}

std::string ProtocolTrace::formatLine(std::time_t now, const char* data, Engine::Int32 length) {
    const std::tm t = localTime(now);
    // The cast keeps ids above 127 positive where char is signed: byte 0x90 reads as 144, not
    // -112. At least one byte must be present, which write checks.
    const int id = static_cast<Engine::UInt8>(data[0]);
    std::string body;
    if (id == C2S_ReLogin) {
        // The session id lets anyone holding it take the player over: show its digest.
        const size_t fieldLength = static_cast<size_t>(length) - 1;
        // The id ends at the first zero byte or at the end of the message, so an unterminated
        // field is not read past its length.
        const std::string session(data + 1, strnlen(data + 1, fieldLength));
        body = "session md5 " + Engine::StringUtils::calMD5(session);
    } else {
        body = Engine::StringUtils::b64Encode(reinterpret_cast<const unsigned char*>(data), length);
    }
    char head[96];
    std::snprintf(head, sizeof(head), "[%04d-%02d-%02d %02d:%02d:%02d] Protocol %d -> ",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, id);
    return head + body + "\r\n";
}

std::time_t ProtocolTrace::sessionStart(Engine::Int32 clientID, std::time_t now) {
    // emplace leaves an existing entry alone, so later calls return the first time. Without
    // forget, a reused clientID would inherit the old start.
    return mSessionStarts.emplace(clientID, now).first->second;
}

void ProtocolTrace::write(const char* account, std::time_t sessionStart, const char* data,
                          Engine::Int32 length) {
    if (data == nullptr || length < 1) return;
    if (mkdir(mFolder.c_str(), kFolderMode) != 0 && errno != EEXIST) return;
    const std::string path = fileName(account, sessionStart);
    // O_APPEND adds to the lines of earlier calls, and O_NOFOLLOW makes the open fail if the
    // path's last part is a symbolic link.
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0) return;
    const std::string line = formatLine(std::time(nullptr), data, length);
    // A short write only shortens the trace.
    const ssize_t written = ::write(fd, line.data(), line.size());
    static_cast<void>(written);
    close(fd);
}
