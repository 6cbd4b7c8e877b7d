/*
 * Builds the text and menu messages sent to the game client and turns a client's text message back
 * into script values. The put helpers append fields to a byte string, and PayloadReader walks a
 * received payload. Both encoders clear the output first, catch script errors themselves and leave
 * no partial message behind. On the receiving side checkFrame must return TPD_Ok before decode is
 * called, because decode steps over the header without testing the pointer or the length.
 */
#include "Projects/Worldhost/Script/TextProtocol.h"

#include <climits>
#include <cstring>

#include "Engine/ConsoleLogger.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "PyProxy.h"

namespace bp = boost::python;

namespace {

constexpr Engine::Int32 kHeaderSize = static_cast<Engine::Int32>(sizeof(TextProtocolHeader));
constexpr Engine::Int32 kMenuHeaderSize = static_cast<Engine::Int32>(sizeof(S2COpenMenu));
constexpr Engine::Int32 kValueFieldSize = 4;

Engine::ConsoleLogger& codecLogger() {
    static Engine::ConsoleLogger logger("TextProtocol");
    return logger;
}

void putUInt8(std::string& out, Engine::UInt8 value) { out.push_back(static_cast<char>(value)); }

// Shifting out single bytes keeps the wire order independent of the host: 0x1234 is written as 34
// 12.
void putUInt16(std::string& out, Engine::UInt16 value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void putUInt32(std::string& out, Engine::UInt32 value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Overwrites two bytes in place, so the caller must already have appended them.
void setUInt16(std::string& out, size_t offset, Engine::UInt16 value) {
    out[offset] = static_cast<char>(value & 0xFF);
    out[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The bytes are read as unsigned because a signed char of 0xFF would widen to -1 and set the upper
// bits. Bytes 2C 01 00 00 give 300.
Engine::UInt32 getUInt32(const char* data) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    return static_cast<Engine::UInt32>(bytes[0]) | static_cast<Engine::UInt32>(bytes[1]) << 8 |
           static_cast<Engine::UInt32>(bytes[2]) << 16 |
           static_cast<Engine::UInt32>(bytes[3]) << 24;
}

Engine::Int16 getInt16(const char* data) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    return static_cast<Engine::Int16>(static_cast<Engine::UInt16>(bytes[0] | bytes[1] << 8));
}

// A text value: its declared length, then its bytes up to the first zero and zeros after.
void putString(std::string& out, const std::string& text) {
    // A four-byte text "a", "b", zero, "c" goes out with length 4 and the bytes a, b, 0, 0.
    putUInt8(out, TPDT_String);
    putUInt32(out, static_cast<Engine::UInt32>(text.size()));
    const size_t kept = std::strlen(text.c_str());
    out.append(text, 0, kept);
    out.append(text.size() - kept, '\0');
}

// The Int32 of a script int (bool included); raises OverflowError outside 32 bits.
Engine::Int32 toInt32(const bp::object& value) {
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    // -1 is also a legal value, so it is a failure only with a Python error pending. An int beyond
    // 64 bits sets overflow without raising an error, which is why the range test below checks it
    // too.
    if (number == -1 && PyErr_Occurred() != nullptr) {
        bp::throw_error_already_set();
    }
    if (overflow != 0 || number < INT_MIN || number > INT_MAX) {
        PyErr_SetString(PyExc_OverflowError, "text protocol integer does not fit 32 bits");
        bp::throw_error_already_set();
    }
    return static_cast<Engine::Int32>(number);
}

// Reads a position of the payload; every read checks that it stays inside.
class PayloadReader {
public:
    PayloadReader(const char* payload, Engine::Int32 size) : mPayload(payload), mSize(size) {}

    bool atEnd() const { return mPosition >= mSize; }
    // Compares with the bytes left instead of adding to the position, which could overflow for a
    // length near 2147483647. A negative length is refused as well.
    bool has(Engine::Int32 bytes) const { return bytes >= 0 && bytes <= mSize - mPosition; }
    // The read methods do no check of their own: the caller must first ask atEnd or has for the
    // bytes it is about to take.
    Engine::UInt8 readUInt8() { return static_cast<Engine::UInt8>(mPayload[mPosition++]); }
    Engine::UInt32 readUInt32() {
        const Engine::UInt32 value = getUInt32(mPayload + mPosition);
        mPosition += kValueFieldSize;
        return value;
    }
    // The bytes up to the first zero among the next count bytes; advances by count.
    std::string readText(Engine::Int32 count) {
        const char* start = mPayload + mPosition;
        const void* zero = std::memchr(start, '\0', static_cast<size_t>(count));
        const size_t kept = zero != nullptr
                                ? static_cast<size_t>(static_cast<const char*>(zero) - start)
                                : static_cast<size_t>(count);
        // Advances by the declared count, not by the kept bytes, so that the next read starts
        // after the zero padding.
        mPosition += count;
        return std::string(start, kept);
    }

private:
    const char* mPayload;
    Engine::Int32 mSize;
    Engine::Int32 mPosition = 0;
};

bool tooLong(const char* what, const std::string& out, Engine::Int32 maxLength) {
    if (out.size() <= static_cast<size_t>(maxLength)) {
        return false;
    }
    codecLogger().error("%s message is longer than %d bytes; not sent.", what, maxLength);
    return true;
}

}  // namespace

bool TextProtocol::encode(const char* protocolName, const bp::object& data, Engine::Int32 maxLength,
                          std::string& out) {
    out.clear();
    // Beyond its 16-bit size field a message cannot be told apart either.
    const Engine::Int32 limit =
        maxLength < kHeaderSize + SHRT_MAX ? maxLength : kHeaderSize + SHRT_MAX;
    // The limit is at most 3 + 32767 = 32770 bytes, even when maxLength is 40000.
    try {
        putUInt8(out, kTextProtocolId);
        // Holds the place of mSize, which is known only after all values are appended and is
        // filled in at the end.
        putUInt16(out, 0);
        putString(out, protocolName != nullptr ? protocolName : "");
        const bp::ssize_t count = bp::len(data);
        // Stops as soon as the message has outgrown the limit, so a huge list is not converted in
        // full; the check after the loop then rejects the message.
        for (bp::ssize_t i = 0; i < count && out.size() <= static_cast<size_t>(limit); ++i) {
            bp::object value = data[i];
            PyObject* raw = value.ptr();
            std::string text;
            if ((PyUnicode_Check(raw) || PyBytes_Check(raw)) && fromPyText(value, text)) {
                putString(out, text);
            } else if (PyLong_Check(raw)) {
                // A script bool passes PyLong_Check too and goes out as 0 or 1. If toInt32 raises,
                // the tag is already written, and the catch block clears it with the rest.
                putUInt8(out, TPDT_Integer);
                putUInt32(out, static_cast<Engine::UInt32>(toInt32(value)));
            } else if (PyFloat_Check(raw)) {
                const float number = static_cast<float>(PyFloat_AS_DOUBLE(raw));
                Engine::UInt32 bits = 0;
                // Copies the bit pattern instead of converting the number: 1.0 becomes 0x3F800000,
                // sent as 00 00 80 3F.
                std::memcpy(&bits, &number, sizeof(bits));
                putUInt8(out, TPDT_Float);
                putUInt32(out, bits);
            }
        }
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        out.clear();
        return false;
    }
    if (tooLong("Text protocol", out, limit)) {
        out.clear();
        return false;
    }
    // The size leaves out the header. The name "hi" (1 + 4 + 2 bytes) and one integer (1 + 4) make
    // a message of 15 bytes with mSize 12.
    setUInt16(out, 1, static_cast<Engine::UInt16>(out.size() - kHeaderSize));
    return true;
}

bool TextProtocol::encodeMenu(Engine::Int32 npcID, const char* message, const bp::object& menuItems,
                              Engine::Int32 maxLength, std::string& out) {
    out.clear();
    const size_t messageLength = message != nullptr ? std::strlen(message) : 0;
    try {
        const bp::ssize_t count = bp::len(menuItems);
        // The exact size is known before anything is written, as captions have a fixed width: 2
        // items and a 10-byte message take 9 + 128 + 10 = 147 bytes.
        const size_t total = static_cast<size_t>(kMenuHeaderSize) +
                             static_cast<size_t>(count) * sizeof(MenuItem) + messageLength;
        // The count and the message length travel in Int16 fields, so each must also fit 32767 by
        // itself.
        if (count > SHRT_MAX || messageLength > static_cast<size_t>(SHRT_MAX) ||
            total > static_cast<size_t>(maxLength)) {
            codecLogger().error("Menu message of %zu bytes is longer than %d bytes; not sent.",
                                total, maxLength);
            return false;
        }
        putUInt8(out, kOpenMenuId);
        putUInt32(out, static_cast<Engine::UInt32>(npcID));
        putUInt16(out, static_cast<Engine::UInt16>(count));
        putUInt16(out, static_cast<Engine::UInt16>(messageLength));
        for (bp::ssize_t i = 0; i < count; ++i) {
            bp::object caption = menuItems[i][0];
            std::string text;
            // Bytes objects are refused here, unlike in encode. Raising a Python error sends the
            // failure through the same catch block as a bad index or an element that is no
            // sequence.
            if (!PyUnicode_Check(caption.ptr()) || !fromPyText(caption, text)) {
                PyErr_SetString(PyExc_TypeError, "a menu caption must be a text");
                bp::throw_error_already_set();
            }
            // Zeroed first because all 64 bytes are sent, including those after a short caption.
            MenuItem item{};
            copyTextField(item.mCaption, sizeof(item.mCaption), text.c_str());
            out.append(item.mCaption, sizeof(item.mCaption));
        }
        if (messageLength > 0) {
            out.append(message, messageLength);
        }
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        out.clear();
        return false;
    }
    return true;
}

TextProtocol::Decoded TextProtocol::checkFrame(const char* message, Engine::Int32 length) {
    if (message == nullptr || length < kHeaderSize) {
        return TPD_OutOfBounds;
    }
    // mSize follows the one-byte message id, hence offset 1.
    const Engine::Int16 size = getInt16(message + 1);
    if (size < 0) {
        return TPD_OutOfBounds;
    }
    return length == size + kHeaderSize ? TPD_Ok : TPD_Dropped;
}

TextProtocol::Decoded TextProtocol::decode(const char* message, Engine::Int32 length,
                                           std::string& name, bp::list& values) {
    PayloadReader reader(message + kHeaderSize, length - kHeaderSize);
    // The smallest first value is a tag and a length field, 5 bytes together.
    if (!reader.has(1 + kValueFieldSize)) {
        return TPD_OutOfBounds;
    }
    if (reader.readUInt8() != TPDT_String) {
        return TPD_Dropped;
    }
    const Engine::Int32 nameLength = static_cast<Engine::Int32>(reader.readUInt32());
    // The limit is tested before the bounds, so an overlong name is dropped even if it also runs
    // past the message. A negative length passes here and is refused by has below.
    if (nameLength > kMaxNameLength) {
        return TPD_Dropped;
    }
    if (!reader.has(nameLength)) {
        return TPD_OutOfBounds;
    }
    name = reader.readText(nameLength);

    // Each round takes a tag, a 4-byte field and, for a text, its bytes. Values appended before a
    // failure stay in the list, so callers should use it only on TPD_Ok.
    while (!reader.atEnd()) {
        const Engine::UInt8 tag = reader.readUInt8();
        if (tag != TPDT_Integer && tag != TPDT_Float && tag != TPDT_String) {
            return TPD_InvalidType;
        }
        if (!reader.has(kValueFieldSize)) {
            return TPD_OutOfBounds;
        }
        const Engine::UInt32 field = reader.readUInt32();
        if (tag == TPDT_Integer) {
            values.append(static_cast<Engine::Int32>(field));
        } else if (tag == TPDT_Float) {
            float number = 0.0f;
            std::memcpy(&number, &field, sizeof(number));
            values.append(static_cast<double>(number));
        } else {
            const Engine::Int32 textLength = static_cast<Engine::Int32>(field);
            // Only the length field is consumed, so the next byte is read as a new tag. A negative
            // length is not skipped but fails the bounds check below.
            if (textLength >= kSkippedStringLength) {
                continue;
            }
            if (!reader.has(textLength)) {
                return TPD_OutOfBounds;
            }
            values.append(toPyText(reader.readText(textLength)));
        }
    }
    return TPD_Ok;
}
