// The Playing-state dispatch table: message id -> the processProtocol_ handler of that name.
// Each feature adds its rows here as its handlers come.

#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/Worldhost.h"

void Worldhost::initProtocolHandlers() {
    struct Row {
        C2SProtocol mID;
        HandleProtocol mHandler;
    };
    // Ping, Login, Create and SelectPlayer have no Playing-state handler: pings refresh the
    // keep-alive before dispatch, and the login messages belong to their own states.
    const Row rows[] = {
        {C2S_Ping, nullptr},
        {C2S_Login, nullptr},
        {C2S_Create, nullptr},
        {C2S_SelectPlayer, nullptr},
        {C2S_Cheat, &Worldhost::processProtocol_Cheat},
        {C2S_IAPGetAllProducts, &Worldhost::processProtocol_IAPGetAllProducts},
        {C2S_IAPPayForProduct, &Worldhost::processProtocol_IAPPayForProduct},
        {C2S_IAPGetOrderSerial, &Worldhost::processProtocol_IAPGetOrderSerial},
    };
    for (const Row& row : rows) {
        if (row.mHandler != nullptr && mHandleProtocol[row.mID] != nullptr) {
            mLogger.error("Protocol %d has two handlers.", static_cast<int>(row.mID));
        }
        mHandleProtocol[row.mID] = row.mHandler;
    }
}
