/*
 * Text helpers: hashing, splitting, parsing numbers and dates, checking UTF-8, escaping for logs,
 * Base64, UUIDs and appending integers. They work from their arguments, apart from a constant
 * Base64 table and the UUID code, which keeps a pool of random bytes per thread and one fork
 * counter for the process. The UTF-8 checks and the log escaping share multiByteLength and so
 * agree on which multi-byte sequences are well formed. buildTime is built on splitString and
 * toInteger.
 */
#include "Engine/StringUtils.h"

#include <pthread.h>
#include <sys/random.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "Engine/MD5.h"
#include "Engine/Sha1.h"

namespace Engine {

// One-at-a-time hash: each byte is added and stirred in, and three last steps spread the final
// bytes over the whole word. SharedMemoryImpl takes its ftok project id from the result, so
// processes that share a segment must compute the same value.
UInt32 hashString(const std::string& text) {
    UInt32 hash = 0;
    for (char c : text) {
        // Going through Int8 fixes the sign whatever the platform's char is: byte 0xE9 adds
        // 0xFFFFFFE9.
        hash += static_cast<UInt32>(static_cast<Int32>(static_cast<Int8>(c)));
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

// Strict counterpart of toInteger: apart from blanks at the ends the whole text must be a number.
// " 42 " gives 42, while "42x", "-" and a blank text give false and leave out as it was.
bool parseInt32(const std::string& text, Int32& out) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    if (begin == end) return false;
    const std::string number = text.substr(begin, end - begin);
    char* stop = nullptr;
    errno = 0;
    const long value = std::strtol(number.c_str(), &stop, 10);
    // errno catches what does not fit a long, and the two comparisons what does not fit 32 bits
    // where long is wider.
    if (errno != 0 || stop == nullptr || *stop != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<Int32>(value);
    return true;
}

namespace {

const char kHexDigits[] = "0123456789abcdef";

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Characters of whole groups after which the encoder breaks the line.
constexpr int kBase64LineLength = 76;
const char kBase64LineBreak[] = "\r\n";
constexpr char kBase64Pad = '=';
constexpr int kBase64GroupChars = 4;

// Fields of a date text: year, month, day, hour, minute, second.
constexpr size_t kDateFieldCount = 6;
constexpr int kTmYearBase = 1900;

// Value of a Base64 character; every other byte counts as 0.
struct Base64Table {
    unsigned char value[256] = {};
    Base64Table() {
        for (int i = 0; kBase64Alphabet[i] != '\0'; ++i) {
            value[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<unsigned char>(i);
        }
    }
};

// Built at the first call; the language makes the initialisation of a local static happen once,
// even with several threads calling.
const Base64Table& base64Table() {
    static const Base64Table table;
    return table;
}

bool inRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// Length of the well-formed UTF-8 sequence of two to four bytes at s (within the n bytes
// left), or 0 when there is none.
size_t multiByteLength(const unsigned char* s, size_t n) {
    const unsigned char c = s[0];
    // Range of the second byte. Some lead bytes narrow it below; the bytes after it may be
    // anything from 0x80 to 0xBF.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    size_t length = 0;
    if (inRange(c, 0xC2, 0xDF)) {
        length = 2;
    } else if (c == 0xE0) {
        length = 3;
        // A lower second byte would be an overlong form: E0 9F BF spells U+07FF, which fits in two
        // bytes.
        secondLow = 0xA0;
    } else if (inRange(c, 0xE1, 0xEC) || c == 0xEE || c == 0xEF) {
        length = 3;
    } else if (c == 0xED) {
        length = 3;
        secondHigh = 0x9F;  // no UTF-16 surrogates
    } else if (c == 0xF0) {
        length = 4;
        // Overlong again below this: F0 8F BF BF spells U+FFFF, which fits in three bytes.
        secondLow = 0x90;
    } else if (inRange(c, 0xF1, 0xF3)) {
        length = 4;
    } else if (c == 0xF4) {
        length = 4;
        secondHigh = 0x8F;  // nothing above U+10FFFF
    } else {
        // Reached by ASCII, which callers handle before or after this call, by stray continuation
        // bytes, by C0 and C1, which could only start overlong forms, and by F5 and above.
        return 0;
    }
    // The length is tested first, so s[1] is read only when it lies within the n bytes.
    if (length > n || !inRange(s[1], secondLow, secondHigh)) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (!inRange(s[i], 0x80, 0xBF)) return 0;
    }
    return length;
}

// Length of the UTF-8 sequence at s, or 0 when it is not an accepted one. Stops at the
// first byte that does not fit, so a NUL inside a sequence is never passed.
int utf8SequenceLength(const unsigned char* s) {
    const unsigned char c = s[0];
    if (c == 0x09 || c == 0x0A || c == 0x0D || inRange(c, 0x20, 0x7E)) return 1;
    constexpr size_t kLongestSequence = 4;
    return static_cast<int>(multiByteLength(s, kLongestSequence));
}

}  // namespace

// Each character of delimiters separates on its own, and empty fields are kept: "a;;b" split at
// ";" gives "a", "" and "b", and an empty str gives one empty token. The tokens are added behind
// those already in the vector.
void StringUtils::splitString(const std::string& str, const std::string& delimiters,
                              std::vector<std::string>& tokens) {
    if (delimiters.empty()) {
        tokens.push_back(str);
        return;
    }
    std::string::size_type pos = 0;
    for (;;) {
        std::string::size_type found = str.find_first_of(delimiters, pos);
        if (found == std::string::npos) break;
        tokens.push_back(str.substr(pos, found - pos));
        pos = found + 1;
    }
    tokens.push_back(str.substr(pos));
}

// src itself is not changed; the result is a filtered copy.
std::string StringUtils::customRemove(std::string& src, char c) {
    std::string result;
    result.reserve(src.size());
    for (char ch : src) {
        if (ch != c) result.push_back(ch);
    }
    return result;
}

std::string StringUtils::calMD5(const std::string& input) { return MD5(input).toString(); }

std::string StringUtils::sha1(const std::string& str) {
    Sha1 hasher;
    hasher.processBytes(str.data(), str.size());
    Sha1::DigestType digest;
    hasher.get_digest(digest);
    std::string text;
    text.reserve(Sha1::kDigestWords * 8);
    for (UInt32 word : digest) {
        // Takes the highest four bits first and keeps leading zeros, so the text has 40 characters
        // for any input.
        for (int shift = 28; shift >= 0; shift -= 4)
            text.push_back(kHexDigits[(word >> shift) & 0xF]);
    }
    return text;
}

// Null is refused and an empty string accepted. Of the ASCII control characters only tab, line
// feed and carriage return pass.
bool StringUtils::isUTF8String(const char* str) {
    if (str == nullptr) return false;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(str);
    while (*s != 0) {
        int length = utf8SequenceLength(s);
        if (length == 0) return false;
        s += length;
    }
    return true;
}

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
// U+0080 .. U+009F, the C1 control characters, are C2 80 .. C2 9F in UTF-8.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kC1LastTrail = 0x9F;

void appendEscaped(std::string& out, const unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out += "\\x";
        out += kUpperHex[bytes[i] >> 4];
        out += kUpperHex[bytes[i] & 0x0F];
    }
}

}  // namespace

// Makes bytes fit for a log line: control characters, malformed bytes and the backslash become
// \xNN. Escaping the backslash keeps the output unambiguous, as the four typed characters \x0A
// come out as \x5Cx0A and not like a real line feed. maxBytes limits the text without the note
// added when it is cut.
std::string StringUtils::logText(const char* data, size_t length, size_t maxBytes) {
    std::string out;
    if (data == nullptr) return out;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < length) {
        // A run of characters that stand as they are goes in at once, as far as it fits.
        size_t plain = i;
        while (plain < length && inRange(s[plain], 0x20, 0x7E) && s[plain] != '\\') ++plain;
        if (plain > i) {
            const size_t room = maxBytes > out.size() ? maxBytes - out.size() : 0;
            const size_t taken = std::min(plain - i, room);
            out.append(data + i, taken);
            i += taken;
            // The run did not fit, so the limit is reached; i stays below length and the note is
            // added.
            if (i < plain) break;
            continue;
        }
        std::string piece;
        size_t used = 1;
        const unsigned char c = s[i];
        if (inRange(c, 0x20, 0x7E) && c != '\\') {
            piece.assign(1, static_cast<char>(c));
        } else if (c < 0x80) {
            appendEscaped(piece, s + i, 1);
        } else {
            used = multiByteLength(s + i, length - i);
            if (used == 0) {
                // Only one byte is given up and the scan resumes right behind it, so C3 41 becomes
                // \xC3 followed by a plain A.
                used = 1;
                appendEscaped(piece, s + i, 1);
            } else if (c == kC1Lead && s[i + 1] <= kC1LastTrail) {
                appendEscaped(piece, s + i, used);
            } else {
                piece.assign(data + i, used);
            }
        }
        // A piece goes in whole or not at all, so the cut never splits an escape or a UTF-8
        // character.
        if (out.size() + piece.size() > maxBytes) break;
        out += piece;
        i += used;
    }
    // "abcdef" with maxBytes 4 becomes "abcd...(6 bytes)".
    if (i < length) out += "...(" + std::to_string(length) + " bytes)";
    return out;
}

// Accepts the text that logText would pass unchanged given enough room, and the backslash as well.
// Line breaks and tabs are refused, unlike in isUTF8String.
bool StringUtils::isPlainText(const char* data, size_t length) {
    if (data == nullptr) return length == 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < length) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (!inRange(c, 0x20, 0x7E)) return false;
            ++i;
            continue;
        }
        const size_t used = multiByteLength(s + i, length - i);
        if (used == 0 || (c == kC1Lead && s[i + 1] <= kC1LastTrail)) return false;
        i += used;
    }
    return true;
}

// Reads "year;month;day;hour;minute;second" as local time. Any other number of fields gives 0, and
// a trailing ';' already makes a seventh. mktime carries values out of range over, so day 32 of
// month 1 is the first of February.
Int32 StringUtils::buildTime(const char* str) {
    if (str == nullptr) return 0;
    std::vector<std::string> fields;
    splitString(str, ";", fields);
    if (fields.size() != kDateFieldCount) return 0;
    std::tm when{};
    when.tm_year = toInteger(fields[0].c_str()) - kTmYearBase;
    when.tm_mon = toInteger(fields[1].c_str()) - 1;
    when.tm_mday = toInteger(fields[2].c_str());
    when.tm_hour = toInteger(fields[3].c_str());
    when.tm_min = toInteger(fields[4].c_str());
    when.tm_sec = toInteger(fields[5].c_str());
    // Reads the hour as standard time: where summer time is in force, 12 means 13 on the clock.
    when.tm_isdst = 0;
    return static_cast<Int32>(std::mktime(&when));
}

// Three bytes make four characters of 6 bits each: "Man" becomes "TWFu". Null or a length of 0 or
// less gives an empty text.
std::string StringUtils::b64Encode(const unsigned char* data, Int32 length) {
    std::string text;
    if (data == nullptr || length <= 0) return text;
    const Int32 whole = length / 3;
    int lineChars = 0;
    for (Int32 g = 0; g < whole; ++g) {
        const unsigned char* p = data + g * 3;
        text.push_back(kBase64Alphabet[p[0] >> 2]);
        text.push_back(kBase64Alphabet[((p[0] & 0x03) << 4) | (p[1] >> 4)]);
        text.push_back(kBase64Alphabet[((p[1] & 0x0F) << 2) | (p[2] >> 6)]);
        text.push_back(kBase64Alphabet[p[2] & 0x3F]);
        lineChars += kBase64GroupChars;
        // The line is full after 19 groups, which is 57 bytes. The break is added even when
        // nothing follows, so exactly 57 bytes end in one.
        if (lineChars >= kBase64LineLength) {
            text += kBase64LineBreak;
            lineChars = 0;
        }
    }
    const unsigned char* p = data + whole * 3;
    // One or two bytes are left over, with zero bits filling the last character: "M" becomes
    // "TQ==" and "Ma" becomes "TWE=".
    switch (length - whole * 3) {
        case 1:
            text.push_back(kBase64Alphabet[p[0] >> 2]);
            text.push_back(kBase64Alphabet[(p[0] & 0x03) << 4]);
            text.push_back(kBase64Pad);
            text.push_back(kBase64Pad);
            break;
        case 2:
            text.push_back(kBase64Alphabet[p[0] >> 2]);
            text.push_back(kBase64Alphabet[((p[0] & 0x03) << 4) | (p[1] >> 4)]);
            text.push_back(kBase64Alphabet[(p[1] & 0x0F) << 2]);
            text.push_back(kBase64Pad);
            break;
        default:
            break;
    }
    return text;
}

// Undoes b64Encode, skipping line breaks between groups. outLength is raised by one per byte and
// not set to 0 here, so the caller must give it its starting value.
std::string StringUtils::b64Decode(const char* data, Int32 length, Int32& outLength) {
    std::string bytes;
    if (data == nullptr || length <= 0) return bytes;
    const Base64Table& table = base64Table();
    auto value = [&table](char c) { return table.value[static_cast<unsigned char>(c)]; };
    auto emit = [&bytes, &outLength](unsigned int byte) {
        // The shifts leave bits of the byte before above bit 7, and the mask drops them: the
        // second byte of "TWE=" is (22 << 4) | (4 >> 2) = 353, and 353 & 0xFF = 97, an 'a'.
        bytes.push_back(static_cast<char>(byte & 0xFF));
        ++outLength;
    };
    Int32 i = 0;
    while (i < length) {
        if (data[i] == '\r' || data[i] == '\n') {
            ++i;
            continue;
        }
        // A last group cut short decodes as far as its characters go; nothing past
        // length is read.
        const Int32 available = length - i < kBase64GroupChars ? length - i : kBase64GroupChars;
        // A single character carries 6 bits, too few for a byte, so it is dropped.
        if (available < 2) break;
        const char* g = data + i;
        emit((value(g[0]) << 2) | (value(g[1]) >> 4));
        if (available > 2 && g[2] != kBase64Pad) {
            emit((value(g[1]) << 4) | (value(g[2]) >> 2));
            if (available > 3 && g[3] != kBase64Pad) emit((value(g[2]) << 6) | value(g[3]));
        }
        i += available;
    }
    return bytes;
}

namespace {

// Random bytes for UUIDs, taken from the kernel a pool at a time instead of one system call
// per id. One pool per thread; a forked child drops the pool it inherited, so that it never
// hands out the ids its parent is about to.
class UUIDBytes {
public:
    static constexpr size_t kIdBytes = sizeof(uuid_t);
    // Enough for 256 ids between two refills.
    static constexpr size_t kPoolSize = 256 * kIdBytes;

    // Fills out with the bytes of one id; false when the kernel's source gives none.
    bool take(unsigned char out[kIdBytes]) {
        // Refills when the process has forked since the pool was filled or when the pool is used
        // up; a new object starts out as used up.
        if (mGeneration != sForkGeneration.load() || mUsed + kIdBytes > kPoolSize) {
            if (!refill()) return false;
        }
        std::memcpy(out, mPool + mUsed, kIdBytes);
        // Handed out bytes are not kept.
        std::memset(mPool + mUsed, 0, kIdBytes);
        mUsed += kIdBytes;
        return true;
    }

private:
    bool refill() {
        static std::once_flag registered;
        // pthread_atfork adds a handler at each call, hence the once_flag. The handler is the
        // third argument, so it runs in the child alone, and it is in place before the first pool
        // is filled so that no later fork goes unnoticed.
        std::call_once(registered, [] {
            pthread_atfork(nullptr, nullptr, [] { sForkGeneration.fetch_add(1); });
        });
        mGeneration = sForkGeneration.load();
        size_t got = 0;
        while (got < kPoolSize) {
            // getrandom may return fewer bytes than asked for, or be interrupted by a signal; the
            // loop goes on in both cases.
            const ssize_t n = getrandom(mPool + got, kPoolSize - got, 0);
            if (n > 0) {
                got += static_cast<size_t>(n);
            } else if (!(n < 0 && errno == EINTR)) {
                // Marks the pool as used up, so the next take tries again instead of handing out a
                // half-filled pool.
                mUsed = kPoolSize;
                return false;
            }
        }
        mUsed = 0;
        return true;
    }

    static std::atomic<unsigned> sForkGeneration;
    unsigned char mPool[kPoolSize] = {};
    size_t mUsed = kPoolSize;
    unsigned mGeneration = 0;
};

std::atomic<unsigned> UUIDBytes::sForkGeneration{0};

}  // namespace

std::string StringUtils::genUUID() {
    // One pool per thread needs no lock.
    thread_local UUIDBytes bytes;
    uuid_t id;
    if (bytes.take(id)) {
        // A random (version 4, RFC 4122 variant) UUID, as libuuid makes them.
        id[6] = static_cast<unsigned char>((id[6] & 0x0F) | 0x40);
        id[8] = static_cast<unsigned char>((id[8] & 0x3F) | 0x80);
    } else {
        // When the kernel gave no bytes, libuuid makes the id by its own means.
        uuid_generate(id);
    }
    // The text is 32 lowercase hex digits without dashes.
    std::string text;
    text.reserve(sizeof(id) * 2);
    for (unsigned char byte : id) {
        text.push_back(kHexDigits[byte >> 4]);
        text.push_back(kHexDigits[byte & 0xF]);
    }
    return text;
}

// Pads with zeros up to width, in which the minus sign counts: with width 4, 5 becomes "0005" and
// -5 becomes "-005". A longer number is never cut.
void StringUtils::appendInt(std::string& out, Int64 value, int width) {
    // The longest Int64 takes 20 characters with its sign, so to_chars has room for any value.
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), value);
    const char* first = digits;
    const int length = static_cast<int>(written.ptr - digits);
    if (length < width) {
        // The sign goes out before the zeros, and first moves past it so that it is not written
        // twice.
        if (value < 0) out.push_back(*first++);
        out.append(static_cast<size_t>(width - length), '0');
    }
    out.append(first, static_cast<size_t>(written.ptr - first));
}

// The values 1, 2, 3 append "1,2,3;" and an empty list appends just ";".
void StringUtils::appendIntRecord(std::string& out, std::initializer_list<Int64> values) {
    bool first = true;
    for (const Int64 value : values) {
        if (!first) out.push_back(',');
        appendInt(out, value);
        first = false;
    }
    out.push_back(';');
}

// Lenient where parseInt32 is strict: it takes the number at the start and ignores the rest, so
// "12abc" gives 12 and "abc" gives 0. Values beyond 32 bits stop at the nearest limit:
// "3000000000" gives 2147483647.
Int32 StringUtils::toInteger(const char* text) {
    if (text == nullptr) return 0;
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<Int32>(value);
}

// Like toInteger it takes the leading number, or 0 when there is none. strtod expects the decimal
// point of the current C locale.
float StringUtils::toFloat(const char* text) {
    if (text == nullptr) return 0.0f;
    return static_cast<float>(std::strtod(text, nullptr));
}

}  // namespace Engine
