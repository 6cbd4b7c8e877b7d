/*
 * Collects what database callbacks deliver, so a test can pump the system and then check the
 * results. pumpUntil() calls DBSystem::update(), which runs the callbacks; each one here first
 * appends an entry with record(), and the decoding ones then read the packet into that entry. All
 * entries share the one list behind deliveries(), which has no lock and is not cleared here.
 */
#include "support/ResultLog.h"

#include <chrono>

namespace Engine {
namespace DB {
namespace DBTest {

namespace {

// The returned reference points into the vector, so it holds only until the next record() call,
// which may move the entries.
Delivery& record(bool ok, unsigned long customParam, int statementID) {
    Delivery delivery;
    delivery.ok = ok;
    delivery.customParam = customParam;
    delivery.statementID = statementID;
    delivery.thread = std::this_thread::get_id();
    deliveries().push_back(delivery);
    return deliveries().back();
}

// Decodes result sets whose rows all have the given layout, until the end marker.
void decodeSets(Delivery& delivery, DBPacket& result, const char* layout) {
    for (;;) {
        Int32 rows = 0;
        result >> rows;
        // Pushed before the test, so the end marker is kept too: with layout "b", one row holding
        // 7 and then a count of -1 give 1, 7, -1.
        delivery.numbers.push_back(rows);
        if (rows < 0 || result.hasError()) return;
        for (Int32 r = 0; r < rows; ++r) {
            for (const char* type = layout; *type; ++type) {
                switch (*type) {
                    case 'i': {
                        Int32 value = 0;
                        result >> value;
                        delivery.numbers.push_back(value);
                        break;
                    }
                    case 'b': {
                        Int64 value = 0;
                        result >> value;
                        delivery.numbers.push_back(value);
                        break;
                    }
                    case 'f': {
                        float value = 0;
                        result >> value;
                        delivery.floats.push_back(value);
                        break;
                    }
                    case 's': {
                        Int32 length = 0;
                        const char* text = result.readString(&length);
                        delivery.numbers.push_back(length);
                        delivery.texts.push_back(text ? text : "<null>");
                        break;
                    }
                    case 'x': {
                        Int32 length = 0;
                        const char* data = result.readBlob(&length);
                        delivery.numbers.push_back(length);
                        // Built with the length because a blob may contain zero bytes, where a
                        // plain char pointer would stop.
                        delivery.texts.push_back(data ? std::string(data, length) : "");
                        break;
                    }
                }
            }
        }
    }
}

}  // namespace

std::vector<Delivery>& deliveries() {
    static std::vector<Delivery> all;
    return all;
}

void recordOnly(bool ok, unsigned long customParam, int statementID, DBPacket&) {
    record(ok, customParam, statementID);
}

void decodeEcho(bool ok, unsigned long customParam, int statementID, DBPacket& result) {
    Delivery& delivery = record(ok, customParam, statementID);
    if (ok) decodeSets(delivery, result, "ibfsx");
}

void decodeTwoSelects(bool ok, unsigned long customParam, int statementID, DBPacket& result) {
    Delivery& delivery = record(ok, customParam, statementID);
    if (!ok) return;
    // First set: id, name, data; second: id, name, data, big, ratio; then the status set.
    Int32 rows = 0;
    // decodeSets() applies one layout up to the end marker, so the first set, with its different
    // columns, is read by hand. Its name and data lengths are not pushed to numbers, unlike those
    // of the second set.
    result >> rows;
    delivery.numbers.push_back(rows);
    for (Int32 r = 0; r < rows; ++r) {
        Int32 id = 0;
        Int32 length = 0;
        result >> id;
        const char* name = result.readString(&length);
        delivery.numbers.push_back(id);
        delivery.texts.push_back(name ? name : "<null>");
        const char* data = result.readBlob(&length);
        delivery.texts.push_back(data ? std::string(data, length) : "");
    }
    // A set with zero rows reads no columns, so it passes under this layout and adds just its 0.
    decodeSets(delivery, result, "isxbf");
}

void decodeCounts(bool ok, unsigned long customParam, int statementID, DBPacket& result) {
    Delivery& delivery = record(ok, customParam, statementID);
    // With an empty layout no column is read, so this fits streams whose sets carry no rows.
    if (ok) decodeSets(delivery, result, "");
}

void decodeOneBigInteger(bool ok, unsigned long customParam, int statementID, DBPacket& result) {
    Delivery& delivery = record(ok, customParam, statementID);
    if (ok) decodeSets(delivery, result, "b");
}

void readTooFar(bool ok, unsigned long customParam, int statementID, DBPacket& result) {
    record(ok, customParam, statementID);
    Int64 value = 0;
    for (int i = 0; i < 100; ++i) result >> value;
}

// The count is compared with the whole log, not with new entries: with 3 already there, waiting
// for 2 more needs a count of 5.
bool pumpUntil(DBSystem& system, size_t count, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (deliveries().size() < count && std::chrono::steady_clock::now() < until) {
        system.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Runs even when the loop was never entered, so each call updates the system at least once.
    system.update();
    return deliveries().size() >= count;
}

}  // namespace DBTest
}  // namespace DB
}  // namespace Engine
