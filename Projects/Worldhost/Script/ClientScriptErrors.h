#pragma once

#include <string>

// Script errors met while serving a client's message go through the limit of the lines about
// bad client messages (Worldhost::allowClientLog): one client repeating a request that the
// scripts fail on cannot flood the log with tracebacks. A catcher asks the limit with the kind
// of its line, then reports:
//
//     const int line = __LINE__;
//     reportClientScriptError(allowClientLog(clientScriptErrorKind(__FILE__, line).c_str(),
//                                            clientID), __FILE__, line);
//
// Main thread, with the interpreter's lock held.

// The kind of the script errors caught at a source line, for the limit's key.
std::string clientScriptErrorKind(const char* file, int line);

// Reports the pending script error (traceback and catching line) when allowed; otherwise
// clears it, and the limit's count stands for it.
void reportClientScriptError(bool allowed, const char* file, int line);
