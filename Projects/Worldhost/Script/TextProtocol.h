#pragma once

#include <boost/python.hpp>
#include <string>

#include "Engine/Types.h"

// The text protocol (message 8 both ways) through which scripts and the game client exchange
// a name and a list of integers, floats and texts, and the script menu (message 49). Bytes
// are little-endian. Threads: callers hold the script lock.

enum TextProtocolDataType : Engine::UInt8 {
    TPDT_Integer = 0,  // Int32
    TPDT_Float = 1,    // 32-bit IEEE 754 float
    TPDT_String = 2,   // Int32 length n, then n bytes, no terminating zero
};

#pragma pack(push, 1)
// C2STextProtocol and S2CTextProtocol: this header, then mSize bytes of tagged values (the
// protocol name as a TPDT_String value first).
struct TextProtocolHeader {
    Engine::UInt8 mProtocol;
    Engine::Int16 mSize;
};
static_assert(sizeof(TextProtocolHeader) == 3, "text protocol header is 3 bytes");

// S2COpenMenu: this header, mMenuItemNum captions, then mMessageLength bytes of message.
struct S2COpenMenu {
    Engine::UInt8 mProtocol;
    Engine::Int32 mNpcID;
    Engine::Int16 mMenuItemNum;
    Engine::Int16 mMessageLength;
};
static_assert(sizeof(S2COpenMenu) == 9, "menu header is 9 bytes");

struct MenuItem {
    static constexpr Engine::Int32 kCaptionSize = 64;
    char mCaption[kCaptionSize];  // zero-terminated, zero-filled, at most 63 bytes
};
static_assert(sizeof(MenuItem) == 64, "menu item is 64 bytes");
#pragma pack(pop)

class TextProtocol {
public:
    static constexpr Engine::UInt8 kTextProtocolId = 8;
    static constexpr Engine::UInt8 kOpenMenuId = 49;
    // Longest protocol name a client may send, in bytes.
    static constexpr Engine::Int32 kMaxNameLength = 10239;
    // A text value this long or longer is skipped (only its length field is read).
    static constexpr Engine::Int32 kSkippedStringLength = 1048576;

    // What became of a client's message.
    enum Decoded {
        TPD_Ok,           // name and values are set
        TPD_Dropped,      // not for the scripts; the connection stays
        TPD_InvalidType,  // an unknown tag: close the connection
        TPD_OutOfBounds,  // a length or value outside the message: close the connection
    };

    TextProtocol() = delete;

    // Message 8 with the name and the values of data (a script sequence): a text as its
    // bytes up to its first zero (the declared length is kept, zeros after), an int or bool
    // as Int32, a float as float; any other value is left out. False, with nothing in out,
    // on a script error (not a sequence, an int outside 32 bits; printed) or when the
    // message would be longer than maxLength bytes (logged).
    static bool encode(const char* protocolName, const boost::python::object& data,
                       Engine::Int32 maxLength, std::string& out);

    // Message 49: the NPC id, one caption per element of menuItems (each element's first
    // element, a text, cut to 63 bytes) and the message. False as for encode.
    static bool encodeMenu(Engine::Int32 npcID, const char* message,
                           const boost::python::object& menuItems, Engine::Int32 maxLength,
                           std::string& out);

    // The frame checks that come before anything else of a client's message: the header is
    // there, mSize is not negative (else TPD_OutOfBounds) and the length is mSize + 3 (else
    // TPD_Dropped).
    static Decoded checkFrame(const char* message, Engine::Int32 length);
    // The name and values of a message that passed checkFrame. TPD_Dropped when the first
    // value is no text or the name is longer than kMaxNameLength. May raise a script error
    // while the list is built.
    static Decoded decode(const char* message, Engine::Int32 length, std::string& name,
                          boost::python::list& values);
};
