#include "Engine/ConfigFile.h"

#include "Engine/ConsoleLogger.h"
#include "Engine/FileUtils.h"
#include "Engine/StringUtils.h"

namespace Engine {

namespace {

constexpr char kSectionOpen = '[';
constexpr char kSectionClose = ']';
constexpr char kAssign = '=';
constexpr char kLineEnd = '\n';

ConsoleLogger& configLogger() {
    static ConsoleLogger logger("ConfigFile");
    return logger;
}

// Whole-file text cursor that knows where each line starts, for refusal messages.
class IniCursor {
public:
    explicit IniCursor(const std::string& text) : mText(text) {}

    bool atEnd() const { return mPos >= mText.size(); }
    char peek() const { return mText[mPos]; }
    size_t pos() const { return mPos; }
    void advance() { ++mPos; }
    void seek(size_t pos) { mPos = pos; }

    // Blanks, line ends included.
    void skipBlanks() {
        while (!atEnd() && isBlank(peek())) ++mPos;
    }
    // Spaces and tabs only: a value never starts on a later line.
    void skipSpaces() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t')) ++mPos;
    }
    // Position of the line feed ending the current line, or the end of the text.
    size_t lineEnd() const {
        size_t end = mText.find(kLineEnd, mPos);
        return end == std::string::npos ? mText.size() : end;
    }
    void skipLine() { mPos = lineEnd(); }

    // 1-based row and column of the current position.
    void rowColumn(int& row, int& column) const {
        row = 1;
        size_t lineStart = 0;
        for (size_t i = 0; i < mPos; ++i) {
            if (mText[i] == kLineEnd) {
                ++row;
                lineStart = i + 1;
            }
        }
        column = static_cast<int>(mPos - lineStart) + 1;
    }

    // Text between from and to with trailing blanks removed.
    std::string trimmed(size_t from, size_t to) const {
        while (to > from && isBlank(mText[to - 1])) --to;
        return mText.substr(from, to - from);
    }

private:
    const std::string& mText;
    size_t mPos = 0;
};

void refuse(const char* path, const IniCursor& cursor, const char* reason) {
    int row = 0;
    int column = 0;
    cursor.rowColumn(row, column);
    configLogger().error("%s: row %d column %d: %s, line skipped", path, row, column, reason);
}

}  // namespace

ConfigFile::ConfigFile() = default;

ConfigFile::~ConfigFile() { close(); }

bool ConfigFile::load(const char* path) {
    if (path == nullptr) return false;
    // A directory, a file that cannot be read to its end or one too large fails the load
    // here; nothing is thrown.
    std::string text;
    if (!FileUtils::readWholeFile(path, text)) return false;
    parse(path, text);
    return true;
}

void ConfigFile::parse(const char* path, const std::string& text) {
    IniCursor cursor(text);
    KeyMap* current = nullptr;
    for (;;) {
        cursor.skipBlanks();
        if (cursor.atEnd()) break;

        if (cursor.peek() == kSectionOpen) {
            const size_t lineEnd = cursor.lineEnd();
            const size_t close = text.find(kSectionClose, cursor.pos());
            if (close == std::string::npos || close > lineEnd) {
                refuse(path, cursor, "section header without ']'");
                current = nullptr;  // its keys would land in a section nobody asked for
                cursor.skipLine();
                continue;
            }
            // Leading blanks belong to the name, trailing ones do not.
            std::string name = cursor.trimmed(cursor.pos() + 1, close);
            if (name.size() > kMaxTextLength) {
                refuse(path, cursor, "section name too long");
                current = nullptr;
                cursor.skipLine();
                continue;
            }
            std::unique_ptr<KeyMap>& keys = mSections[name];
            if (!keys) keys.reset(new KeyMap);
            current = keys.get();
            cursor.seek(close + 1);
            continue;
        }

        // A key line; key and value both end at the line's end.
        const size_t lineEnd = cursor.lineEnd();
        if (current == nullptr) {
            refuse(path, cursor, "text outside a section");
            cursor.skipLine();
            continue;
        }
        const size_t assign = text.find(kAssign, cursor.pos());
        if (assign == std::string::npos || assign > lineEnd) {
            refuse(path, cursor, "no '=' in key line");
            cursor.skipLine();
            continue;
        }
        std::string key = cursor.trimmed(cursor.pos(), assign);
        IniCursor valueCursor(text);
        valueCursor.seek(assign + 1);
        valueCursor.skipSpaces();
        std::string value = cursor.trimmed(valueCursor.pos(), lineEnd);
        if (key.size() > kMaxTextLength || value.size() > kMaxTextLength) {
            refuse(path, cursor, "key or value too long");
            cursor.skipLine();
            continue;
        }
        (*current)[key] = value;
        cursor.seek(lineEnd);
    }
}

void ConfigFile::close() { mSections.clear(); }

const std::string* ConfigFile::find(const char* section, const char* key) const {
    if (section == nullptr || key == nullptr) return nullptr;
    SectionMap::const_iterator s = mSections.find(section);
    if (s == mSections.end()) return nullptr;
    KeyMap::const_iterator k = s->second->find(key);
    if (k == s->second->end()) return nullptr;
    return &k->second;
}

Int32 ConfigFile::getInteger(const char* section, const char* key, Int32 def) const {
    const std::string* value = find(section, key);
    return value ? StringUtils::toInteger(value->c_str()) : def;
}

float ConfigFile::getFloat(const char* section, const char* key, float def) const {
    const std::string* value = find(section, key);
    return value ? StringUtils::toFloat(value->c_str()) : def;
}

const char* ConfigFile::getString(const char* section, const char* key, const char* def) const {
    const std::string* value = find(section, key);
    return value ? value->c_str() : def;
}

}  // namespace Engine
