/*
 * Reads single members of a parsed reply without jsoncpp's silent conversions. The readers look a
 * value up through member(), which folds absent and null into one case, and then test its kind
 * before converting it, so an as...() call meets only a value it can convert.
 */
#include "Projects/Gatehost/Handlers/ReplyFields.h"

#include <json/json.h>

#include "Engine/StringUtils.h"

namespace {

// The pointer refers into obj and lasts no longer than obj does.
const Json::Value* member(const Json::Value& obj, const char* name) {
    if (!obj.isObject() || !obj.isMember(name)) return nullptr;
    const Json::Value& value = obj[name];
    return value.isNull() ? nullptr : &value;
}

// Decimal text of a whole number of either sign; false for any other value.
bool wholeNumberText(const Json::Value& value, std::string& out) {
    // Signed comes first and covers negative ids; the unsigned branch adds 9223372036854775808 to
    // 18446744073709551615. A real such as 12.0 passes as well and gives "12".
    if (value.isInt64()) {
        out = std::to_string(value.asInt64());
        return true;
    }
    if (value.isUInt64()) {
        out = std::to_string(value.asUInt64());
        return true;
    }
    return false;
}

}  // namespace

const Json::Value* ReplyFields::object(const Json::Value& obj, const char* name) {
    const Json::Value* value = member(obj, name);
    return value && value->isObject() ? value : nullptr;
}

bool ReplyFields::readText(const Json::Value& obj, const char* name, std::string& out) {
    const Json::Value* value = member(obj, name);
    if (!value || !value->isString()) return false;
    // out is written only on success, so a default set by the caller survives a failed read.
    out = value->asString();
    return true;
}

bool ReplyFields::readInt(const Json::Value& obj, const char* name, int& out) {
    const Json::Value* value = member(obj, name);
    // isInt also admits a real with no fraction within range; a bool is no number here.
    if (!value || value->isBool() || !value->isInt()) return false;
    out = value->asInt();
    return true;
}

bool ReplyFields::readId(const Json::Value& obj, const char* name, std::string& out) {
    const Json::Value* value = member(obj, name);
    if (!value || value->isBool()) return false;
    if (value->isString()) {
        out = value->asString();
        // An empty string is refused, but out has been overwritten with "" by then.
        return !out.empty();
    }
    return wholeNumberText(*value, out);
}

std::string ReplyFields::textForLog(const Json::Value& obj, const char* name) {
    std::string text;
    return readText(obj, name, text) ? Engine::StringUtils::logText(text) : std::string();
}

bool ReplyFields::agreesIfPresent(const Json::Value& obj, const char* name,
                                  const std::string& expected) {
    const Json::Value* value = member(obj, name);
    if (!value) return true;
    if (value->isBool()) return false;
    if (value->isString()) return value->asString() == expected;
    std::string text;
    // Numbers are compared as decimal text: 42 agrees with "42" but not with "042".
    return wholeNumberText(*value, text) && text == expected;
}
