/*
 * Reads typed values out of a parsed request and remembers whether any had the wrong type. The
 * getters share one flag that is set and never cleared, so a handler can read all its fields and
 * check once before acting. The free functions split GM texts and write answer bodies.
 */
#include "Projects/Worldhost/GMHandlers/GMRequestFields.h"

// Only a reference is kept, so the JSON value must outlive this object.
GMRequestFields::GMRequestFields(const Json::Value& object)
    : mObject(object), mWrongType(!object.isObject()) {}

const Json::Value* GMRequestFields::find(const char* key) const {
    // JsonCpp's find takes only an object or null, so other kinds are turned away first.
    if (!mObject.isObject()) return nullptr;
    const Json::Value* value = mObject.find(key, key + std::char_traits<char>::length(key));
    return value == nullptr || value->isNull() ? nullptr : value;
}

Engine::Int32 GMRequestFields::getInt(const char* key) {
    const Json::Value* value = find(key);
    if (value == nullptr) return 0;
    // isInt also takes an integral number written with a fraction ("3.0").
    if (!value->isInt()) {
        // A number outside Int32, such as 3000000000, lands here too and is not cut down.
        mWrongType = true;
        return 0;
    }
    return value->asInt();
}

std::string GMRequestFields::getText(const char* key) {
    const Json::Value* value = find(key);
    if (value == nullptr) return std::string();
    if (!value->isString()) {
        mWrongType = true;
        return std::string();
    }
    return value->asString();
}

std::vector<Json::Value> GMRequestFields::getArray(const char* key) {
    std::vector<Json::Value> elements;
    const Json::Value* value = find(key);
    if (value == nullptr) return elements;
    if (!value->isArray()) {
        mWrongType = true;
        return elements;
    }
    for (const Json::Value& element : *value) elements.push_back(element);
    return elements;
}

std::vector<std::string> GMRequestFields::getTextArray(const char* key) {
    std::vector<std::string> texts;
    for (const Json::Value& element : getArray(key)) {
        if (!element.isString()) {
            mWrongType = true;
            // One element of another kind drops the texts gathered so far, so the result is
            // complete or empty.
            return std::vector<std::string>();
        }
        texts.push_back(element.asString());
    }
    return texts;
}

std::vector<std::string> splitGMText(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // The tail is added even when empty, so the result has at least one part and parts[0] is valid
    // for an empty text. For "a^b" the loop adds "a", moves start to 2, and this adds "b".
    parts.push_back(text.substr(start));
    return parts;
}

std::string writeGMBody(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + "\n";
}
