#pragma once

#include <cstddef>
#include <string>

namespace Engine {

// Outside text fitted to a text column before it reaches a statement: the database refuses a
// text that is not well-formed UTF-8 and one longer than its column, and the whole row with
// it. Stateless, thread safe.
class Utf8Text {
public:
    Utf8Text() = delete;

    // The text with every byte that is not part of a well-formed printable character replaced
    // by '?' (one byte for one, so a length checked on the raw text still holds: stray bytes,
    // and C1 controls, which are characters of their own but control a terminal); a text
    // longer than maxBytes keeps the whole characters that fit them. ASCII stays as it is,
    // control characters included.
    static std::string valid(const char* data, size_t length, size_t maxBytes);

    // Characters of well-formed UTF-8 text, as a database counts them against a column's
    // length (the bytes that do not continue a character).
    static size_t characterCount(const char* data, size_t length);
};

}  // namespace Engine
