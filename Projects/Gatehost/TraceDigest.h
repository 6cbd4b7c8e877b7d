#pragma once

#include <string>

// A short tag that lets a log line be matched to a secret (identify code, token, signature)
// without showing it: "#" and the first 8 hexadecimal digits of the secret's MD5.
// Thread safe.
std::string traceDigest(const std::string& secret);
