/*
 * Maps channel keys to the creators that build verifiers, and gives verifiers two JSON helpers
 * that report bad input through their return value. Creators enter themselves during static
 * initialisation; later a worker asks for a verifier by key and the creator found in the map
 * builds it. The map holds plain pointers, so an entry must be removed before its creator is
 * destroyed.
 */
#include "Projects/Gatehost/AuthSystemHandler.h"

#include <json/json.h>

#include <exception>
#include <memory>

std::string AuthSystemHandler::readOption(const Json::Value& options, const char* member) {
    // The object test comes first because isMember raises an error on a string, number or array.
    if (!options.isObject() || !member || !options.isMember(member)) return "";
    const Json::Value& value = options[member];
    // Numbers and booleans come back as text, 8080 as "8080" and true as "true"; arrays, objects
    // and null give "".
    if (value.isString() || value.isNumeric() || value.isBool()) return value.asString();
    return "";
}

bool AuthSystemHandler::parseJson(const std::string& text, Json::Value& out) {
    try {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        // The reader can also throw, for instance on nesting beyond its stack limit; the catch
        // below turns that into false.
        return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

AuthSystemHandlerFactory* AuthSystemHandlerFactory::getInstance() {
    // Made by the first registration, so it outlives every creator that registers.
    static AuthSystemHandlerFactory instance;
    return &instance;
}

void AuthSystemHandlerFactory::registerCreator(const char* key, AuthSystemHandlerCreator* creator) {
    if (!creator || !key) return;
    mCreators[key] = creator;
}

void AuthSystemHandlerFactory::unregisterCreator(const char* key) {
    if (key) mCreators.erase(key);
}

std::unique_ptr<AuthSystemHandler> AuthSystemHandlerFactory::create(const char* key) {
    if (!key) return nullptr;
    auto it = mCreators.find(key);
    if (it == mCreators.end()) return nullptr;
    return it->second->create();
}

// An unknown key passes as verifying, so the failure shows when create returns null.
bool AuthSystemHandlerFactory::verifiesCodes(const char* key) const {
    if (!key) return true;
    auto it = mCreators.find(key);
    return it == mCreators.end() || it->second->verifiesCodes();
}

bool AuthSystemHandlerFactory::isRegistered(const char* key) const {
    return key && mCreators.count(key) > 0;
}
