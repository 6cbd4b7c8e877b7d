/*
 * Converts text between the server's UTF-8 bytes and Python strings, and trims it into fixed char
 * fields. Decoding and encoding name the same error handler, so a byte that is not valid UTF-8
 * survives the round trip. The argument reader builds on the plain reader and turns its refusal
 * into a script exception.
 */
#include "Projects/Worldhost/Script/PyText.h"

#include <cstring>

namespace {

const char kErrorHandler[] = "surrogateescape";

// A UTF-8 continuation byte (10xxxxxx) never starts a character.
bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

boost::python::object toPyText(const char* text) {
    if (text == nullptr) {
        text = "";
    }
    return toPyText(std::string(text));
}

boost::python::object toPyText(const std::string& text) {
    PyObject* str =
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), kErrorHandler);
    if (str == nullptr) {
        // Only memory exhaustion gets here; hand the scripts an empty text.
        PyErr_Clear();
        str = PyUnicode_FromStringAndSize("", 0);
    }
    // The handle takes over the new reference, and throws if even the empty str could not be made.
    return boost::python::object(boost::python::handle<>(str));
}

bool fromPyText(const boost::python::object& value, std::string& out) {
    out.clear();
    PyObject* obj = value.ptr();
    if (PyBytes_Check(obj)) {
        // The explicit size keeps embedded zero bytes.
        out.assign(PyBytes_AS_STRING(obj), static_cast<size_t>(PyBytes_GET_SIZE(obj)));
        return true;
    }
    if (!PyUnicode_Check(obj)) {
        return false;
    }
    PyObject* bytes = PyUnicode_AsEncodedString(obj, "utf-8", kErrorHandler);
    if (bytes == nullptr) {
        // A surrogate that is no escaped byte cannot be written as UTF-8.
        PyErr_Clear();
        return false;
    }
    out.assign(PyBytes_AS_STRING(bytes), static_cast<size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return true;
}

void copyTextField(char* field, std::size_t fieldSize, const char* text) {
    if (field == nullptr || fieldSize == 0) {
        return;
    }
    if (text == nullptr) {
        text = "";
    }
    std::size_t length = std::strlen(text);
    // The zero-size check above keeps this subtraction from wrapping.
    std::size_t cut = length < fieldSize - 1 ? length : fieldSize - 1;
    if (cut < length) {
        // text[cut] is the first byte dropped; a continuation byte there means a split character.
        // With fieldSize 4 and "ab" plus a three-byte character, cut goes from 3 to 2, leaving
        // "ab".
        while (cut > 0 && isContinuationByte(text[cut])) {
            --cut;
        }
    }
    std::memcpy(field, text, cut);
    field[cut] = '\0';
}

bool textArgument(const boost::python::object& value, std::string& out) {
    out.clear();
    if (value.is_none()) {
        return false;
    }
    // The str check comes first because fromPyText would also accept bytes.
    if (!PyUnicode_Check(value.ptr()) || !fromPyText(value, out)) {
        PyErr_SetString(PyExc_TypeError, "a str is expected");
        boost::python::throw_error_already_set();
    }
    return true;
}
