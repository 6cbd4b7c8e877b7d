// The gold-money purchase messages: the price quote (115) and the purchase (116).

#include <cstring>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Items/ItemRecords.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/Worldhost.h"

// Answers a price quote for the player bound to the connection, and echoes the target and both
// parameters so the client can match the reply to its question. False means a malformed message or
// no bound player, and then nothing is sent.
bool Worldhost::processProtocol_GetGoldMoneyUsage(GameClient* client, const char* data,
                                                  int length) {
    // The exact length keeps the copy below inside the received bytes.
    if (data == nullptr || length != static_cast<int>(sizeof(C2SGetGoldMoneyUsage))) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    C2SGetGoldMoneyUsage request;
    std::memcpy(&request, data, sizeof(request));
    const GoldMoneyUsage::Info info = mGoldMoneyUsage.getUseGoldMoneyInfo(
        player, request.mTarget, request.mParam0, request.mParam1);
    S2CGetGoldMoneyUsage reply;
    reply.mProtocol = S2C_GetGoldMoneyUsage;
    reply.mTarget = request.mTarget;
    reply.mParam0 = request.mParam0;
    reply.mParam1 = request.mParam1;
    reply.mCost = info.mCost;
    reply.mValue = info.mValue;
    reply.mMaxNum = info.mMaxNum;
    reply.mLeftNum = info.mLeftNum;
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    return true;
}

// Returns true once the message was well formed and a player was bound, even when the purchase is
// refused; the outcome travels in mResult.
bool Worldhost::processProtocol_UseGoldMoney(GameClient* client, const char* data, int length) {
    if (data == nullptr || length != static_cast<int>(sizeof(C2SUseGoldMoney))) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    C2SUseGoldMoney request;
    std::memcpy(&request, data, sizeof(request));
    // The quote handler called after a success tests the same length against its own record, so
    // the two request records must keep equal sizes or the refreshed quote is dropped.
    const Engine::Int32 result =
        mGoldMoneyUsage.useGoldMoney(player, request.mTarget, request.mParam0, request.mParam1);
    // The refreshed quote reaches the client before the result. Both records share their
    // first 13 bytes.
    if (result == Err_Ok) (void)processProtocol_GetGoldMoneyUsage(client, data, length);
    S2CUseGoldMoney reply;
    reply.mProtocol = S2C_UseGoldMoney;
    // Only the low byte of the target goes back: 300 would return as 44.
    reply.mTarget = static_cast<Engine::Int8>(request.mTarget & 0xFF);
    reply.mResult = static_cast<Engine::Int8>(result);
    reply.mParam0 = request.mParam0;
    reply.mParam1 = request.mParam1;
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    return true;
}
