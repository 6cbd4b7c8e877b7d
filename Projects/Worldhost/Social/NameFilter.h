#pragma once

#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Social/MaskWordList.h"

// The role-name filter: the character and guild names that the listed expressions refuse.
// Main thread only.
class NameFilter {
public:
    NameFilter();
    ~NameFilter();
    NameFilter(const NameFilter&) = delete;
    NameFilter& operator=(const NameFilter&) = delete;

    // The component while it exists, else null.
    static NameFilter* getInstance();

    // Replaces the list with the file's lines; false, the list unchanged, when the file cannot
    // be opened or holds a line that is not an expression.
    [[nodiscard]] bool loadConfig(const char* filename);
    // True when the filter refuses the name: an empty name, a name holding a control byte, or
    // one that a listed expression matches whole.
    bool check(const char* name);
    // A name that is refused when a text equals it whole (talk-NPC names).
    void addMaskWord(const char* name);
    void clearConfig();
    bool isConfigReady(const char* filename) const;

private:
    static NameFilter* mInstance;

    MaskWordList mMaskWords;

    Engine::ConsoleLogger mLogger;
};
