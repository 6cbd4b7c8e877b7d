/*
 * Turns a settings cell into nested lists by using one splitter twice, first at ";" and then at
 * ",". The numeric form is built on the text form, so both skip the same entries.
 */
#include "Projects/Worldhost/Character/CostText.h"

#include <cstdlib>

namespace {

// Keeps empty pieces, so positions within an entry hold: "1,,3" gives three pieces, and an empty
// text gives one empty piece.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type end = text.find(separator, start);
        pieces.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return pieces;
}

}  // namespace

std::vector<std::vector<std::string>> CostText::split(const char* text) {
    std::vector<std::vector<std::string>> entries;
    if (text == nullptr) return entries;
    for (const std::string& entry : splitAt(text, ';')) {
        // The cell "1,2;;3," gives {"1","2"} and {"3",""}, which parse reads as {1,2} and {3,0}.
        if (!entry.empty()) entries.push_back(splitAt(entry, ','));
    }
    return entries;
}

std::vector<std::vector<Engine::Int32>> CostText::parse(const char* text) {
    std::vector<std::vector<Engine::Int32>> entries;
    for (const std::vector<std::string>& pieces : split(text)) {
        std::vector<Engine::Int32> numbers;
        for (const std::string& piece : pieces)
            numbers.push_back(static_cast<Engine::Int32>(std::strtol(piece.c_str(), nullptr, 10)));
        entries.push_back(numbers);
    }
    return entries;
}

std::string CostText::join(const std::vector<std::string>& pieces) {
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i != 0) text += ",";
        text += pieces[i];
    }
    return text;
}
