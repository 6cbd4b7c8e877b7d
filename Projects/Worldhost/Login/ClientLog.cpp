// Lines about bad client messages cannot flood the log: each kind of line is written the first
// few times per connection and minute, the rest are counted and summarised.

#include <string>

#include "Projects/Worldhost/Worldhost.h"

bool Worldhost::allowClientLog(const char* kind, Engine::Int32 clientID) {
    return mClientLog.allow(std::string(kind) + " of client " + std::to_string(clientID),
                            clockNow());
}

void Worldhost::flushClientLog() {
    mClientLog.flush(clockNow(), [this](const std::string& key, Engine::UInt64 count) {
        mLogger.error("%llu more lines of %s held back in the last minute.",
                      static_cast<unsigned long long>(count), key.c_str());
    });
}
