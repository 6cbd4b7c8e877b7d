// The login messages of the Connected and Logined states, and the server ids a login may name.

#include <cstring>
#include <string>

#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Worldhost.h"

void Worldhost::processClientProtocols_Connected(GameClient* client, const char* data, int length) {
    switch (static_cast<Engine::UInt8>(data[0])) {
        case C2S_Login:
            processLoginRequest(client, data, length);
            break;
        default:
            break;
    }
}

void Worldhost::processClientProtocols_Logined(GameClient*, const char*, int) {}

void Worldhost::processLoginRequest(GameClient* client, const char* data, int length) {
    C2SLogin request;
    bool sized = length >= static_cast<int>(sizeof(request));
    if (sized) {
        std::memcpy(&request, data, sizeof(request));
        // Both lengths from 0 up, and the whole message exactly as announced.
        const Engine::Int64 expected = static_cast<Engine::Int64>(sizeof(request)) +
                                       request.mIdentifyCodeLength +
                                       request.mDeviceDescriptionLength;
        sized = request.mIdentifyCodeLength >= 0 && request.mDeviceDescriptionLength >= 0 &&
                expected == length;
    }
    if (!sized) {
        mLogger.error("Login protocol from client size error");
        return;
    }
    if (!isValidServerID(request.mServerID)) return;

    const char* code = data + sizeof(request);
    const std::string identifyCode(code, static_cast<size_t>(request.mIdentifyCodeLength));
    const std::string description(code + request.mIdentifyCodeLength,
                                  static_cast<size_t>(request.mDeviceDescriptionLength));
    mAuthClient.requestAuth(client->getClientID(), request.mAccountType, identifyCode.c_str());
    client->setServerID(request.mServerID);
    client->setStatus(GameClient::S_Logining);
    client->setAccountType(request.mAccountType);
    // Recorded only; a type this server does not know reads as unknown.
    const bool knownDevice = request.mDeviceType >= GameClient::DT_Unknown &&
                             request.mDeviceType <= GameClient::DT_XBOX360;
    client->setDeviceType(knownDevice ? static_cast<GameClient::DeviceType>(request.mDeviceType)
                                      : GameClient::DT_Unknown);
    client->setDeviceDescription(description.c_str());
}

void Worldhost::addServerID(Engine::Int32 serverID) { mValidServerIDs[serverID] = 0; }

bool Worldhost::isValidServerID(Engine::Int32 serverID) const {
    return mValidServerIDs.count(serverID) != 0;
}
