#pragma once

#include <map>
#include <memory>
#include <string>

#include "Engine/Types.h"

namespace Engine {

// Settings read from an INI file: "[Section]" headers and "key = value" lines. Lookups
// are typed and take a default. Load on one thread; after that, concurrent lookups are
// safe as long as nobody loads or closes.
class ConfigFile {
public:
    ConfigFile();
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // Reads and parses the file, adding its sections and keys to those already held (a
    // repeated key takes the new value). False when the file cannot be opened or read to
    // its end (a directory, an I/O error); nothing is then added and nothing is thrown.
    // Lines that do not parse are logged with their row and column and skipped.
    [[nodiscard]] bool load(const char* path);
    // Frees all sections; earlier getString results become invalid.
    void close();

    // The value read as a leading decimal integer (0 when it is not a number), or def
    // when the section or key is absent.
    Int32 getInteger(const char* section, const char* key, Int32 def) const;
    // The value read as a leading decimal floating-point number, or def.
    float getFloat(const char* section, const char* key, float def) const;
    // The stored value, valid until close(), destruction or a load that replaces the key;
    // def itself when absent.
    const char* getString(const char* section, const char* key, const char* def) const;

    // Longest section name, key or value in bytes; longer ones are refused.
    static constexpr size_t kMaxTextLength = 2047;

    typedef std::map<std::string, std::string> KeyMap;
    typedef std::map<std::string, std::unique_ptr<KeyMap>> SectionMap;

private:
    // The stored value or null.
    const std::string* find(const char* section, const char* key) const;
    void parse(const char* path, const std::string& text);

    // Loader thread only
    SectionMap mSections;
};

}  // namespace Engine
