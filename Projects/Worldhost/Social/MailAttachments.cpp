/*
 * Turns a mail's attachment text into resource or item records. The text is cut at semicolons,
 * empty pieces are dropped, and each remaining piece is cut at commas and checked for its field
 * count before readField converts the fields. Numbers are not validated beyond that, so a field
 * without digits becomes 0 and its entry is kept.
 */
#include "Projects/Worldhost/Social/MailAttachments.h"

#include <cctype>
#include <limits>

#include "Engine/StringUtils.h"

namespace MailAttachments {

namespace {

// Keeps empty parts, so "1,,5" counts as three fields, and the trailing semicolon of "3,100;"
// yields a last empty piece that pieces() drops.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type begin = 0;
    while (true) {
        const std::string::size_type end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? end : end - begin));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return parts;
}

// The non-empty pieces between ";" separators, each split at ",".
std::vector<std::pair<std::string, std::vector<std::string>>> pieces(const std::string& text) {
    std::vector<std::pair<std::string, std::vector<std::string>>> found;
    for (const std::string& piece : split(text, ';')) {
        if (!piece.empty()) found.emplace_back(piece, split(piece, ','));
    }
    return found;
}

}  // namespace

Engine::Int32 readField(const std::string& text) {
    std::string::size_type at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    // Takes one sign at most: "-+5" stops at the plus and reads as 0.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    constexpr Engine::Int64 kMax = std::numeric_limits<Engine::Int32>::max();
    constexpr Engine::Int64 kMin = std::numeric_limits<Engine::Int32>::min();
    Engine::Int64 value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        // Holding the value at kMax + 1 keeps long digit strings from overflowing Int64. The extra
        // 1 is needed for the negative side, where -2147483648 must remain reachable; a positive
        // value is cut back to kMax below.
        if (value > kMax + 1) value = kMax + 1;
    }
    if (negative) value = -value;
    if (value > kMax) return static_cast<Engine::Int32>(kMax);
    if (value < kMin) return static_cast<Engine::Int32>(kMin);
    return static_cast<Engine::Int32>(value);
}

std::vector<Resource> readResources(const std::string& text, Engine::ConsoleLogger& logger) {
    std::vector<Resource> resources;
    for (const auto& piece : pieces(text)) {
        // For "3,100;7;4,x" this keeps 3 with 100, logs and skips "7", and keeps 4 with a count of
        // 0.
        if (piece.second.size() != 2) {
            logger.error("Mail resource error: %s",
                         Engine::StringUtils::logText(piece.first).c_str());
            continue;
        }
        resources.push_back({readField(piece.second[0]), readField(piece.second[1])});
    }
    return resources;
}

std::vector<ItemEntry> readItems(const std::string& text, Engine::ConsoleLogger& logger) {
    std::vector<ItemEntry> items;
    for (const auto& piece : pieces(text)) {
        // The field count alone tells items from resources: "1,2001,5" becomes type 1, id 2001,
        // count 5, while a two-field resource entry is logged and skipped here.
        if (piece.second.size() != 3) {
            logger.error("Mail item error: %s", Engine::StringUtils::logText(piece.first).c_str());
            continue;
        }
        items.push_back(
            {readField(piece.second[0]), readField(piece.second[1]), readField(piece.second[2])});
    }
    return items;
}

}  // namespace MailAttachments
