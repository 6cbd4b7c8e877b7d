#pragma once

#include <string>

#include "Projects/GMClient/GMProtocols.h"

class GMClient;

// One GM command as received, until it is answered.
struct GMRequest {
    GMAction mAction = GMA_Unkown;
    std::string mSerialID;
    std::string mRequestData;  // the JSON body
    GMResult mResult = GMR_Unknown;
};

// Serves one GM action; answers through GMClient::sendResponse exactly once. Runs on the GM
// thread with the link's lock held.
class GMClientHandler {
public:
    virtual ~GMClientHandler() = default;
    virtual bool handle(GMRequest* request, GMClient* client) = 0;
};

// Makes handlers of one action.
class GMClientHandlerCreator {
public:
    virtual ~GMClientHandlerCreator() = default;
    virtual GMClientHandler* create() = 0;
};
