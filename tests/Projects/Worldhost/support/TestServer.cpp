// The engine's database test helpers, built into this test binary as well.
#include "Engine/Database/support/TestServer.cpp"
