/*
 * Percent-encodes and decodes URI values, for std::string and for caller-supplied buffers. The
 * buffer forms go through encodeInto and decodeInto, which check the room before each unit and
 * leave a terminated text when it runs out. Encoding to a string goes through appendURIValue,
 * which reserves for the worst case and so needs no checks in its loop. Decoding to a string uses
 * decodeInto with a scratch buffer large enough for the whole input.
 */
#include "Projects/Public/uri_new.h"

#include <cstring>
#include <vector>

namespace {

// The string forms size their scratch buffer from the input length.
constexpr std::size_t kEncodeBytesPerInput = 3;
constexpr std::size_t kScratchSlack = 10;

const char kHexDigits[] = "0123456789ABCDEF";

// Besides letters and digits, the unreserved marks of RFC 2396.
const char kUnreservedMarks[] = "-_.!~*'()";

bool isUnreserved(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating NUL of the marks, so a zero byte has to be excluded first.
    return c != '\0' && std::strchr(kUnreservedMarks, c) != nullptr;
}

// isUnreserved for every byte, looked up.
struct UnreservedTable {
    // Asks isUnreserved once for each byte value, so the table and encodeInto follow the same
    // rule.
    UnreservedTable() {
        for (int c = 0; c < 256; ++c) mIs[c] = isUnreserved(static_cast<unsigned char>(c));
    }
    bool mIs[256];
};

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Both coders write into [out, out + outSize) and report the bytes written (without the
// NUL) through length, so that the string forms keep a decoded %00.
int encodeInto(const char* value, char* out, std::size_t outSize, std::size_t& length) {
    length = 0;
    if (value == nullptr || out == nullptr) return WebCharacter_NEW::kNullArgument;
    if (outSize == 0) return WebCharacter_NEW::kBufferTooSmall;  // not even room for the NUL
    for (const char* p = value; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        std::size_t unit = isUnreserved(c) ? 1 : 3;
        // Room is needed for the whole unit and the NUL, so a %XX is never split. With outSize 3,
        // "a b" stops after "a", since the space would need 1 + 3 + 1 = 5 bytes.
        if (length + unit + 1 > outSize) {
            out[length] = '\0';
            return WebCharacter_NEW::kBufferTooSmall;
        }
        if (unit == 1) {
            out[length++] = static_cast<char>(c);
        } else {
            out[length++] = '%';
            // The high four bits come first: a space, 0x20, gives the digits 2 and 0.
            out[length++] = kHexDigits[c >> 4];
            out[length++] = kHexDigits[c & 0x0F];
        }
    }
    out[length] = '\0';
    return WebCharacter_NEW::kOk;
}

int decodeInto(const char* value, char* out, std::size_t outSize, std::size_t& length) {
    length = 0;
    if (value == nullptr || out == nullptr) return WebCharacter_NEW::kNullArgument;
    if (outSize == 0) return WebCharacter_NEW::kBufferTooSmall;  // not even room for the NUL
    for (const char* p = value; *p != '\0';) {
        // Every step writes one byte, and one more is kept for the NUL.
        if (length + 2 > outSize) {
            out[length] = '\0';
            return WebCharacter_NEW::kBufferTooSmall;
        }
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '%') {
            int high = hexValue(static_cast<unsigned char>(p[1]));
            // The second digit is read only when the first is valid. If "%" ends the text, p[1] is
            // the NUL, hexValue gives -1 and p[2], beyond the end, is left alone.
            int low = high < 0 ? -1 : hexValue(static_cast<unsigned char>(p[2]));
            if (high >= 0 && low >= 0) {
                // For "%41" this joins 4 and 1 into 0x41, the letter A.
                out[length++] = static_cast<char>((high << 4) | low);
                p += 3;
                continue;
            }
        }
        // Also reached by a "%" without two hex digits, which is copied alone; the characters
        // after it are then decoded as usual.
        out[length++] = c == '+' ? ' ' : static_cast<char>(c);
        ++p;
    }
    out[length] = '\0';
    return WebCharacter_NEW::kOk;
}

}  // namespace

std::string WebCharacter_NEW::encodeURIValue(const std::string& value) {
    std::string out;
    encodeURIValue(value, out);
    return out;
}

void WebCharacter_NEW::appendURIValue(const std::string& value, std::string& out) {
    appendURIValue(value.c_str(), out);
}

// value must not point into out, because the resize may move or overwrite that text. A null value
// appends nothing.
void WebCharacter_NEW::appendURIValue(const char* value, std::string& out) {
    // Written into room for the longest coding, then cut to what was written.
    static const UnreservedTable kUnreserved;
    if (value == nullptr) return;
    const size_t from = out.size();
    out.resize(from + std::strlen(value) * kEncodeBytesPerInput);
    char* to = &out[from];
    for (const char* p = value; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (kUnreserved.mIs[c]) {
            *to++ = static_cast<char>(c);
        } else {
            *to++ = '%';
            *to++ = kHexDigits[c >> 4];
            *to++ = kHexDigits[c & 0x0F];
        }
    }
    // For "a b" and an empty out, 9 bytes were reserved and "a%20b" used 5, so 4 are cut off.
    out.resize(static_cast<size_t>(to - out.data()));
}

int WebCharacter_NEW::encodeURIValue(const std::string& value, std::string& out) {
    // Built apart first: out may be value itself.
    std::string encoded;
    appendURIValue(value, encoded);
    out.swap(encoded);
    return kOk;
}

int WebCharacter_NEW::encodeURIValue(const char* value, char* out, std::size_t outSize) {
    std::size_t length = 0;
    return encodeInto(value, out, outSize, length);
}

std::string WebCharacter_NEW::decodeURIValue(const std::string& value) {
    std::string out;
    decodeURIValue(value, out);
    return out;
}

int WebCharacter_NEW::decodeURIValue(const std::string& value, std::string& out) {
    // Decoding never lengthens the text, so this always has room for the result and its NUL.
    std::vector<char> buffer(value.size() + kScratchSlack);
    std::size_t length = 0;
    int rc = decodeInto(value.c_str(), buffer.data(), buffer.size(), length);
    // Assigned by length, so a decoded zero byte does not end the result. The input has been read
    // by now, so out may be value itself.
    out.assign(buffer.data(), length);
    return rc;
}

int WebCharacter_NEW::decodeURIValue(const char* value, char* out, std::size_t outSize) {
    std::size_t length = 0;
    return decodeInto(value, out, outSize, length);
}
