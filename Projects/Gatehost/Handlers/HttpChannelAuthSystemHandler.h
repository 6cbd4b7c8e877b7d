#pragma once

#include <string>
#include <vector>

#include "Projects/Gatehost/HttpAuthSystemHandler.h"

// Steps shared by the verifiers that ask a channel's web service: splitting the code,
// reading the reply as JSON, refusing with the service's message and accepting a user.
// Each verifier keeps its own request and its own rules; only the common steps live here.
// Threads: as HttpAuthSystemHandler; the steps run on the owning worker's thread only.
class HttpChannelAuthSystemHandler : public HttpAuthSystemHandler {
protected:
    explicit HttpChannelAuthSystemHandler(const char* loggerName);

    // IdentifyCode::split of identifyCode (null reads as "") with this verifier's logger.
    bool splitCode(const char* identifyCode, size_t count, std::vector<std::string>& fields,
                   const char* errorFormat = nullptr);
    // Parses reply into root; logs the failure and returns false when it is no JSON.
    bool parseReply(const std::string& reply, Json::Value& root);
    // Logs a refusal with the text of the reply's messageMember.
    void logRefusal(const Json::Value& root, const char* messageMember);
    // Sets the account accountPrefix + user and RT_Ok; refuses (logged) an empty user, as
    // every code without a user would share one account. Leaves result as it is on refusal.
    void acceptUser(const std::string& user, const char* accountPrefix, AuthSystem::Result* result);
    // Reads a session service's reply (an object holding "state"/"code" and
    // "data"/"accountId"): true with the account id when the code is confirmedCode;
    // otherwise logs why and returns false. data points at the "data" object on success.
    bool readSessionReply(const Json::Value& root, int confirmedCode, std::string& accountId,
                          const Json::Value** data = nullptr);
};
