/*
 * Parses a tab-separated file into rows of strings and answers cell lookups from them. load()
 * splits the text into lines and the lines into cells; the typed getters all go through cell(),
 * which reports a missing and an empty cell alike as null, so both give the default. Numbers are
 * converted at each lookup, not while loading.
 */
#include "Engine/TabFileImpl.h"

#include "Engine/FileUtils.h"
#include "Engine/StringUtils.h"

namespace Engine {

namespace {

const char kLineSeparator[] = "\n";
const char kCellSeparator[] = "\t";
constexpr char kCarriageReturn = '\r';

}  // namespace

bool TabFileImpl::load(const char* path) {
    if (path == nullptr) return false;
    // A directory, a file that cannot be read to its end or one too large fails the load
    // here; nothing is thrown.
    std::string text;
    if (!FileUtils::readWholeFile(path, text)) return false;

    std::vector<std::string> lines;
    // Dropping the carriage returns first makes CRLF files split like LF ones, and leaves a line
    // holding only "\r" empty, so it is skipped below.
    StringUtils::splitString(StringUtils::customRemove(text, kCarriageReturn), kLineSeparator,
                             lines);
    // The old rows go only after the read has succeeded, which is what keeps the table unchanged
    // on a failed load. As an example, "a\tb\n\n1\t\n" gives mColNum 2 and one row with the cells
    // "1" and "".
    mValues.clear();
    mColNum = 0;
    mRowNum = 0;
    bool haveHeader = false;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        CellList cells;
        StringUtils::splitString(line, kCellSeparator, cells);
        if (!haveHeader) {
            // Only the header's cell count matters; its texts are labels for people.
            mColNum = static_cast<Int32>(cells.size());
            haveHeader = true;
            continue;
        }
        mValues.push_back(std::move(cells));
        ++mRowNum;
    }
    return true;
}

void TabFileImpl::close() {
    mValues.clear();
    mColNum = 0;
    mRowNum = 0;
}

// The column is checked against the row's own cells, not mColNum, because rows may be shorter or
// longer than the header.
const std::string* TabFileImpl::cell(Int32 row, Int32 col) const {
    if (row < 0 || row >= mRowNum || static_cast<size_t>(row) >= mValues.size()) return nullptr;
    const CellList& cells = mValues[static_cast<size_t>(row)];
    if (col < 0 || static_cast<size_t>(col) >= cells.size()) return nullptr;
    const std::string& text = cells[static_cast<size_t>(col)];
    return text.empty() ? nullptr : &text;
}

Int32 TabFileImpl::getInteger(Int32 row, Int32 col, Int32 def) const {
    const std::string* text = cell(row, col);
    return text ? StringUtils::toInteger(text->c_str()) : def;
}

float TabFileImpl::getFloat(Int32 row, Int32 col, float def) const {
    const std::string* text = cell(row, col);
    return text ? StringUtils::toFloat(text->c_str()) : def;
}

// The pointer leads into mValues, so a later successful load() ends its validity just as close()
// does.
const char* TabFileImpl::getString(Int32 row, Int32 col, const char* def) const {
    const std::string* text = cell(row, col);
    return text ? text->c_str() : def;
}

}  // namespace Engine
