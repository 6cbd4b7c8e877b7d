#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "Engine/Types.h"

// Typed reading of a GM request's JSON object. A missing key (or null) reads as 0 for numbers
// and as the empty text for texts; a value of another JSON type reads the same and marks the
// request wrong, so the handler answers a request error instead of acting on it.
// Used on the GM thread.
class GMRequestFields {
public:
    // A value that is not an object reads as empty and is itself wrong.
    explicit GMRequestFields(const Json::Value& object);

    // An integer within the Int32 range.
    Engine::Int32 getInt(const char* key);
    std::string getText(const char* key);
    // The elements of an array (none when missing).
    std::vector<Json::Value> getArray(const char* key);
    // Elements of an array that must be texts.
    std::vector<std::string> getTextArray(const char* key);

    bool isWrongType() const { return mWrongType; }
    // Marks the request wrong (an element of an array that is not of its kind).
    void markWrong() { mWrongType = true; }

private:
    const Json::Value* find(const char* key) const;

    const Json::Value& mObject;
    bool mWrongType;
};

// The parts of text between the separators, empty parts kept ("a^^b" has three parts).
std::vector<std::string> splitGMText(const std::string& text, char separator);

// A JSON value as a GM answer body: written compactly, then one newline.
std::string writeGMBody(const Json::Value& value);
