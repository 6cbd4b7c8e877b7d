#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Persistence/DBGateway.h"

// The mail database gateway over the asynchronous query executor. Main thread only:
// results reach their callbacks only inside update().
class MailDB : public DBGateway {
public:
    MailDB();
    ~MailDB();

    static MailDB* getInstance();

    static constexpr Engine::Int32 kParamBufferSize = 1048576;
    static constexpr Engine::Int32 kResultBufferSize = 1048576;

private:
    static MailDB* mInstance;
};
