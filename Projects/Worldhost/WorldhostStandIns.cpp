// Operations the login road calls whose features give them their bodies; until then they
// send and queue nothing.

#include "Projects/Worldhost/Links/PayClient.h"
#include "Projects/Worldhost/Worldhost.h"

void Worldhost::notifyPlayerUIClosed(GameClient*) {}

int Worldhost::sendRequest(const std::string&, std::map<std::string, std::string>&, bool,
                           Engine::UInt64, HttpQueueType) {
    return -1;
}

void PayClient::requestCheckUnfinished(const char*, const char*) {}
