#pragma once

#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The attachment texts of a mail: resources as "id,count;" entries, items as
// "type,id,count;" entries. Fields read like atoi (the leading decimal number, 0 without one)
// and saturate at the Int32 bounds; a piece with the wrong number of fields is logged and
// skipped, the others still count.
namespace MailAttachments {

struct Resource {
    Engine::Int32 mID = 0;
    Engine::Int32 mCount = 0;
};

struct ItemEntry {
    Engine::Int32 mType = 0;
    Engine::Int32 mID = 0;
    Engine::Int32 mCount = 0;
};

std::vector<Resource> readResources(const std::string& text, Engine::ConsoleLogger& logger);
std::vector<ItemEntry> readItems(const std::string& text, Engine::ConsoleLogger& logger);

// The leading decimal number of the text (optional spaces and sign), saturated to Int32;
// 0 without one.
Engine::Int32 readField(const std::string& text);

}  // namespace MailAttachments
