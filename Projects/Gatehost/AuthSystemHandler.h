#pragma once

#include <map>
#include <memory>
#include <string>

#include "Projects/Gatehost/AuthSystem.h"

namespace Json {
class Value;
}

// The verifier contract. One instance belongs to one worker: startup() runs once on the main
// thread before the worker's thread exists, then handleAuth() runs on that worker's thread
// only, one code at a time.
class AuthSystemHandler {
public:
    // verifyUrl is the channel's configured endpoint (a host for the token store); options is
    // the parsed options file, read by member name (absent members read as "" or 0).
    // False only when the verifier cannot work at all; the channel then does not start.
    [[nodiscard]] virtual bool startup(const char* verifyUrl, bool isDebug,
                                       Json::Value& options) = 0;
    // result arrives with its defaults. Sets result->mResult (and mAccount on success) and
    // touches nothing else. True when the verification came to an end, accepted or refused;
    // false only when the transfer to the channel's service failed, so the code is tried again.
    [[nodiscard]] virtual bool handleAuth(const char* identifyCode, AuthSystem::Result* result) = 0;
    virtual ~AuthSystemHandler() = default;

protected:
    // The text of options[member]: "" when options is no object or the member is absent or
    // holds neither a string nor a number. Never throws.
    static std::string readOption(const Json::Value& options, const char* member);
    // Parses text as JSON into out; false, never an exception, when it is not JSON.
    static bool parseJson(const std::string& text, Json::Value& out);
};

// Makes the verifiers of one channel. Each verifier source file holds one static instance,
// which registers itself with the factory during static initialisation.
class AuthSystemHandlerCreator {
public:
    virtual ~AuthSystemHandlerCreator() = default;
    // A new verifier, owned by the caller.
    virtual std::unique_ptr<AuthSystemHandler> create() = 0;
    // False for channels whose verifier accepts codes without checking them; such a channel
    // starts only when the configuration allows unverified channels.
    virtual bool verifiesCodes() const { return true; }
};

// The registry of verifier creators by channel key (an AuthType name such as "AT_HuaWei").
// Filled during static initialisation and emptied at exit; read by the main thread in
// between. Not locked: nothing registers while workers run.
class AuthSystemHandlerFactory {
public:
    static AuthSystemHandlerFactory* getInstance();

    // A null creator is ignored; a key registered again keeps the later creator.
    void registerCreator(const char* key, AuthSystemHandlerCreator* creator);
    void unregisterCreator(const char* key);
    // A new verifier for key, owned by the caller; null when key is not registered.
    std::unique_ptr<AuthSystemHandler> create(const char* key);
    // Whether the verifier registered under key checks its codes; true for unknown keys.
    bool verifiesCodes(const char* key) const;
    bool isRegistered(const char* key) const;

private:
    AuthSystemHandlerFactory() = default;

    // Creators are not owned: each is a static object of its verifier's source file.
    std::map<std::string, AuthSystemHandlerCreator*> mCreators;
};

// Defines the creator class AuthSystemHandlerCreator_<Handler> and its static instance,
// registered under key. verifies is false for verifiers that accept codes unchecked.
#define GS_REGISTER_AUTH_HANDLER(Handler, key, verifies)                         \
    class AuthSystemHandlerCreator_##Handler : public AuthSystemHandlerCreator { \
    public:                                                                      \
        AuthSystemHandlerCreator_##Handler() {                                   \
            AuthSystemHandlerFactory::getInstance()->registerCreator(key, this); \
        }                                                                        \
        ~AuthSystemHandlerCreator_##Handler() override {                         \
            AuthSystemHandlerFactory::getInstance()->unregisterCreator(key);     \
        }                                                                        \
        std::unique_ptr<AuthSystemHandler> create() override {                   \
            return std::unique_ptr<AuthSystemHandler>(new Handler());            \
        }                                                                        \
        bool verifiesCodes() const override { return verifies; }                 \
    };                                                                           \
    static AuthSystemHandlerCreator_##Handler s##Handler##Creator
