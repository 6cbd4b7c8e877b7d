#include "Projects/Gatehost/Handlers/JsonBody.h"

#include <json/json.h>

std::string JsonBody::write(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    // jsoncpp keeps object members ordered by name, so the text is the same on every call.
    return Json::writeString(builder, value) + "\n";
}
