#pragma once

#include <boost/python.hpp>
#include <cstddef>
#include <string>

// Text across the script bridge. The server's texts are UTF-8 bytes; scripts see str. Both
// directions use the "surrogateescape" error handler, so bytes that are not valid UTF-8 reach
// the scripts as escaped surrogates and come back unchanged; nothing here ever raises.
// Threads: callers hold the script lock (PythonEngine::Lock).

// A script str of the zero-terminated text (an empty str for null).
boost::python::object toPyText(const char* text);
boost::python::object toPyText(const std::string& text);

// The bytes of a script str (or of a bytes object) into out. False, with out emptied and no
// script error left pending, for any other value.
bool fromPyText(const boost::python::object& value, std::string& out);

// Copies text into a fixed field of fieldSize bytes: at most fieldSize - 1 bytes, cut back to
// the start of a UTF-8 character so that no character is split, then a terminating zero.
void copyTextField(char* field, std::size_t fieldSize, const char* text);

// A text argument of a script call: true with its bytes in out for a str, false for None.
// Anything else raises TypeError to the calling script (the caller lets the error through).
bool textArgument(const boost::python::object& value, std::string& out);
