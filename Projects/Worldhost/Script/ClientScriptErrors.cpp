/*
 * Builds the text that names a script error's source line, and reports the pending Python error or
 * clears it, so it cannot surface in a later call.
 */
#include "Projects/Worldhost/Script/ClientScriptErrors.h"

#include "PyProxy.h"

std::string clientScriptErrorKind(const char* file, int line) {
    return "Script error at " + std::string(Engine::scripterror::sourcePath(file)) + "_" +
           std::to_string(line);
}

void reportClientScriptError(bool allowed, const char* file, int line) {
    if (allowed) {
        Engine::reportScriptError(file, line);
    } else {
        PyErr_Clear();
    }
}
