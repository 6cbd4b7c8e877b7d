#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Types.h"

namespace Engine {

// The blank characters of the configuration and table readers: space, tab, CR and LF.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Jenkins's one-at-a-time hash over the bytes of text, each taken as a signed 8-bit value.
// Shared-memory keys and the player-name hash of the world server both depend on its exact
// value.
UInt32 hashString(const std::string& text);

// A whole table cell as a decimal Int32, blanks around it allowed; false (out untouched) for
// an empty cell, anything else in it, or a value outside the Int32 range.
bool parseInt32(const std::string& text, Int32& out);

// Stateless text helpers: splitting, Base64, digests in hexadecimal, UTF-8 check, date
// texts, UUID strings and number conversions. Thread safe (no shared state; genUUID draws
// from a random pool of its calling thread).
class StringUtils {
public:
    StringUtils() = delete;

    // Appends the pieces of str between any of the characters of delimiters to tokens
    // (what tokens held stays in front). Empty pieces are kept and the piece after the
    // last delimiter is always appended, so "" gives one empty token.
    static void splitString(const std::string& str, const std::string& delimiters,
                            std::vector<std::string>& tokens);

    // A copy of src without any c; src is left as it was.
    static std::string customRemove(std::string& src, char c);

    // MD5 of the bytes of input as 32 lower-case hexadecimal digits.
    static std::string calMD5(const std::string& input);
    // SHA-1 of the bytes of str as 40 lower-case hexadecimal digits.
    static std::string sha1(const std::string& str);

    // True when str is well-formed UTF-8 (RFC 3629) made of printable characters, tabs and
    // line breaks. False for a null pointer.
    static bool isUTF8String(const char* str);

    // Text from outside the process (accounts, names, host names, replies of other services)
    // made safe for one log line: control characters (C0, DEL and C1), the backslash and
    // bytes that are not well-formed UTF-8 are written as \xNN (two upper-case hexadecimal
    // digits), well-formed printable UTF-8 stays as it is. A result that would pass maxBytes
    // keeps only the whole characters and escapes that fit them, followed by "...(N bytes)"
    // with the length of the whole text. Thread safe. Never pass the result to a log as its
    // format: it may hold a percent sign.
    static constexpr size_t kLogTextLimit = 512;
    // True when the length bytes at data are well-formed UTF-8 without any control character
    // (C0 including NUL, DEL and C1): a text that logText leaves as it is, backslashes aside.
    static bool isPlainText(const char* data, size_t length);
    static std::string logText(const char* data, size_t length, size_t maxBytes = kLogTextLimit);
    static std::string logText(const std::string& text) {
        return logText(text.data(), text.size());
    }

    // "year;month;day;hour;minute;second" in local time to seconds since the epoch;
    // 0 unless there are exactly six fields.
    static Int32 buildTime(const char* str);

    // Base64 (RFC 4648 alphabet) with "\r\n" after every 76 characters of whole groups.
    static std::string b64Encode(const unsigned char* data, Int32 length);
    // Decodes the first length characters of data (never more), skipping line breaks, and
    // adds the number of decoded bytes to outLength (the caller sets it to 0 first).
    static std::string b64Decode(const char* data, Int32 length, Int32& outLength);

    // A new random (version 4) UUID as 32 lower-case hexadecimal digits without dashes.
    static std::string genUUID();

    // Appends value in decimal, as "%d" or "%lld" prints it; with a width, as "%0*d" prints
    // it (zeros after the sign up to that many characters).
    static void appendInt(std::string& out, Int64 value, int width = 0);
    // Appends the values as one record of a saved list: "%d,%d,...;".
    static void appendIntRecord(std::string& out, std::initializer_list<Int64> values);

    // The value as a standard output stream writes it.
    template <typename T>
    static std::string ConvertToString(T value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }

    // Leading decimal integer of text as atoi reads it (leading blanks and a sign allowed,
    // 0 when text does not start with a number), saturated to the Int32 range.
    static Int32 toInteger(const char* text);
    // Leading decimal floating-point number of text as atof reads it, narrowed to float.
    static float toFloat(const char* text);
};

}  // namespace Engine
