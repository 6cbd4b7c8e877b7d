#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Database/DBPacket.h"
#include "Engine/Database/DBSystem.h"
#include "Engine/Types.h"

namespace Engine {
namespace DB {
namespace DBTest {

// One delivered result as a callback saw it.
struct Delivery {
    bool ok = false;
    unsigned long customParam = 0;
    int statementID = 0;
    std::thread::id thread;
    // Whatever the callback decoded from the stream.
    std::vector<Int64> numbers;
    std::vector<std::string> texts;
    std::vector<float> floats;
};

// Results collected by the test callbacks; test thread only (callbacks run inside update()).
std::vector<Delivery>& deliveries();

// Callbacks: record the header only; or decode every result set as rows of one column
// layout given by a string of type letters (i Int32, b Int64, f float, s string, x blob),
// pushing row counts and the end marker onto numbers.
void recordOnly(bool ok, unsigned long customParam, int statementID, DBPacket& result);
void decodeEcho(bool ok, unsigned long customParam, int statementID, DBPacket& result);
void decodeTwoSelects(bool ok, unsigned long customParam, int statementID, DBPacket& result);
void decodeCounts(bool ok, unsigned long customParam, int statementID, DBPacket& result);
void decodeOneBigInteger(bool ok, unsigned long customParam, int statementID, DBPacket& result);
void readTooFar(bool ok, unsigned long customParam, int statementID, DBPacket& result);

// Calls update() every few ms until `count` results were delivered or timeoutMs passed.
bool pumpUntil(DBSystem& system, size_t count, int timeoutMs = 10000);

}  // namespace DBTest
}  // namespace DB
}  // namespace Engine
