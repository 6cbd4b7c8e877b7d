#pragma once

// The database tests' server settings and admin connection, shared with the engine's tests.
#include "Engine/Database/support/TestServer.h"
