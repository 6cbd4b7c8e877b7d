#pragma once

#include <cstddef>
#include <string>

// Percent-coding of URI values (query and form values). Stateless; thread safe.
//
// Encoding keeps the unreserved characters of RFC 2396 (A-Z a-z 0-9 - _ . ! ~ * ' ( ))
// and writes every other byte as "%" and two upper-case hexadecimal digits; input ends at
// its first NUL. Decoding turns "%" and two hexadecimal digits (either case) into that byte
// and "+" into a space; everything else, a lone "%" included, is copied.
class WebCharacter_NEW {
public:
    // Return codes of the forms that write into a caller's buffer.
    static constexpr int kOk = 0;
    static constexpr int kBufferTooSmall = -99;  // output cut at a whole unit and terminated
    static constexpr int kNullArgument = -100;

    static std::string encodeURIValue(const std::string& value);
    static int encodeURIValue(const std::string& value, std::string& out);
    // out receives a NUL-terminated text of at most outSize bytes including the NUL.
    static int encodeURIValue(const char* value, char* out, std::size_t outSize);
    // Appends the encoding of value to out.
    static void appendURIValue(const std::string& value, std::string& out);
    static void appendURIValue(const char* value, std::string& out);

    static std::string decodeURIValue(const std::string& value);
    static int decodeURIValue(const std::string& value, std::string& out);
    static int decodeURIValue(const char* value, char* out, std::size_t outSize);
};
