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

// The creator of one handler class, registered under its action from its construction to its
// destruction. Each handler source keeps one static instance, so the factory knows the action
// before the program's main work starts.
template <typename Handler, GMAction kAction>
class GMRegisteredCreator : public GMClientHandlerCreator {
public:
    GMRegisteredCreator();
    ~GMRegisteredCreator() override;
    GMRegisteredCreator(const GMRegisteredCreator&) = delete;
    GMRegisteredCreator& operator=(const GMRegisteredCreator&) = delete;
    GMClientHandler* create() override { return new Handler; }
};
