#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Projects/Worldhost/ProtocolData.h"
#include "support/BurstClient.h"

// Takes over the player of a session on a burst client's connection to the world, as a client
// coming back does: true once the world answered the re-login with a login (within timeoutMs).
inline bool resumePlayer(BurstClient& client, const std::string& session, int timeoutMs = 10000) {
    if (!client.waitCount(S2C_Ping, 1, timeoutMs)) return false;
    C2SReLogin request{};
    request.mProtocol = C2S_ReLogin;
    std::memcpy(request.mSessionID, session.data(),
                std::min(session.size(), sizeof(request.mSessionID)));
    // The greeting is answered as a client answers it.
    if (!client.write(BurstClient::frame(std::string(1, static_cast<char>(C2S_Ping))) +
                      BurstClient::frame(
                          std::string(reinterpret_cast<const char*>(&request), sizeof(request)))))
        return false;
    if (!client.waitCount(S2C_Login, 1, timeoutMs)) return false;
    const std::vector<BurstClient::Received> answers = client.received(S2C_Login);
    return answers.front().mBytes.size() > 1 && answers.front().mBytes[1] == 1;
}
