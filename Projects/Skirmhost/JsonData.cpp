/*
 * Loads a whole file into memory and parses it with comments kept, reporting failures to the log
 * instead of to the caller.
 */
#include "Projects/Skirmhost/JsonData.h"

#include <json/reader.h>

#include <fstream>
#include <iterator>

#include "Engine/ConsoleLogger.h"

Json::Value loadJsonData(const std::string& path) {
    Json::Value root;
    std::ifstream in(path, std::ios::binary);
    if (!in) return root;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        // The reader can fail by returning false or by throwing, for instance on too deep nesting;
        // both end in the log, and root is returned either way.
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
            Engine::ConsoleLogger logger("Json");
            logger.error("%s: %s", path.c_str(), errors.c_str());
        }
    } catch (const std::exception& e) {
        Engine::ConsoleLogger logger("Json");
        logger.error("%s: %s", path.c_str(), e.what());
    }
    return root;
}
