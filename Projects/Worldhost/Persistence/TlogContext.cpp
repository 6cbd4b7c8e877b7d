/*
 * Reads log categories out of XML text with regular expressions, opens one append-mode file for
 * each, and turns log calls into single-line records for those files. A caller loads the context
 * with initFromFile, looks a category up by name and passes it to logv, which asks canWrite before
 * formatting. Finished lines go to Engine::ConsoleLogWriter together with the category's FILE
 * pointer, so the context must outlive the use of its categories.
 */
#include "Projects/Worldhost/Persistence/TlogContext.h"

#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "Engine/ConsoleLogWriter.h"
#include "Engine/StringUtils.h"
#include "Engine/Timer.h"
#include "Projects/Worldhost/Tools.h"

namespace {

constexpr size_t kRecordSize = 4096;

// The value of attribute name in one element's text, or def.
std::string attribute(const std::string& element, const char* name, const char* def) {
    // The word boundary keeps the name from matching at the tail of a longer word. Only
    // double-quoted values match, and spaces around the equals sign are allowed.
    const std::regex pattern(std::string("\\b") + name + "\\s*=\\s*\"([^\"]*)\"");
    std::smatch match;
    if (std::regex_search(element, match, pattern)) return match[1].str();
    return def;
}

// An absent or empty attribute becomes -1, no bound. Text that does not start with a number
// becomes 0, which is a real bound.
Engine::Int32 toPriority(const std::string& text) {
    return text.empty() ? -1 : static_cast<Engine::Int32>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

TlogContext::TlogContext() = default;

TlogContext::~TlogContext() {
    // Records still queued for these files are written before they close.
    Engine::ConsoleLogWriter::flush();
    for (auto& entry : mCategories) {
        if (entry.second.mFile != nullptr) std::fclose(entry.second.mFile);
    }
}

std::unique_ptr<TlogContext> TlogContext::initFromFile(const char* path) {
    if (path == nullptr) return nullptr;
    std::ifstream in(path);
    if (!in) return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();

    std::unique_ptr<TlogContext> context(new TlogContext());
    const std::regex element("<\\s*Category\\b[^>]*>");
    for (std::sregex_iterator it(xml.begin(), xml.end(), element), end; it != end; ++it) {
        const std::string item = it->str();
        Category category;
        category.mName = attribute(item, "name", "");
        category.mPath = attribute(item, "file", "");
        category.mPriorityLow = toPriority(attribute(item, "priorityLow", ""));
        category.mPriorityHigh = toPriority(attribute(item, "priorityHigh", ""));
        // One element without a name or file fails the whole load. Returning here destroys the
        // context, which closes the files opened so far.
        if (category.mName.empty() || category.mPath.empty()) return nullptr;
        const size_t slash = category.mPath.find_last_of('/');
        if (slash != std::string::npos) createDirs(category.mPath.substr(0, slash).c_str());
        category.mFile = std::fopen(category.mPath.c_str(), "a");
        if (category.mFile == nullptr) return nullptr;
        const std::string name = category.mName;
        // A new name yields an entry with a null file. A repeated name finds the earlier entry,
        // whose file is closed before the later element replaces it, so the last one wins.
        Category& stored = context->mCategories[name];
        if (stored.mFile != nullptr) std::fclose(stored.mFile);
        stored = category;
    }
    if (context->mCategories.empty()) return nullptr;
    return context;
}

TlogContext::Category* TlogContext::getCategory(const char* name) {
    if (name == nullptr) return nullptr;
    auto it = mCategories.find(name);
    return it == mCategories.end() ? nullptr : &it->second;
}

// The low bound is the largest number accepted and the high bound the smallest. With priorityLow
// 600 and priorityHigh -1, priority 600 is written and 601 is refused.
bool TlogContext::canWrite(const Category* category, Engine::Int32 priority, Engine::Int32,
                           Engine::Int32) {
    if (category == nullptr || category->mFile == nullptr) return false;
    if (category->mPriorityLow != -1 && category->mPriorityLow < priority) return false;
    if (category->mPriorityHigh != -1 && category->mPriorityHigh > priority) return false;
    return true;
}

void TlogContext::logv(Category* category, Engine::Int32 priority, Engine::Int32 id,
                       Engine::Int32 cls, const char* file, int line, const char* function,
                       const char* format, va_list args) {
    if (!canWrite(category, priority, id, cls) || format == nullptr) return;
    char record[kRecordSize];
    record[0] = '\0';
    // Longer text is cut to 4095 characters plus the terminator. The empty string set beforehand
    // leaves something valid to scan if formatting fails.
    std::vsnprintf(record, sizeof(record), format, args);
    char* end = record;
    for (; *end != '\0'; ++end) {
        if (*end == '\n' || *end == '\r') *end = ' ';
    }
    const size_t recordLength = static_cast<size_t>(end - record);
    // "[time][priority][file:line function] " and the record.
    thread_local std::string text;
    // Clearing keeps the string's capacity, so later records on this thread can reuse the buffer.
    text.clear();
    text += '[';
    text += Engine::localTimeText(std::time(nullptr));
    text += "][";
    Engine::StringUtils::appendInt(text, priority);
    text += "][";
    text += file ? file : "";
    text += ':';
    Engine::StringUtils::appendInt(text, line);
    text += ' ';
    text += function ? function : "";
    text += "] ";
    text.append(record, recordLength);
    text.push_back('\n');
    // Through the log writer thread while it runs: the frame never waits on the file.
    Engine::ConsoleLogWriter::write(category->mFile, text);
}
