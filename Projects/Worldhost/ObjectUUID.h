#pragma once

#include <string>

// A new random UUID for a world object: 32 lower-case hexadecimal digits without dashes.
// Thread safe.
std::string newObjectUUID();
