#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Social/MaskWordList.h"

// The free-text filter (guild announcements). Main thread only.
class NormalTextFilter {
public:
    NormalTextFilter();
    ~NormalTextFilter();
    NormalTextFilter(const NormalTextFilter&) = delete;
    NormalTextFilter& operator=(const NormalTextFilter&) = delete;

    // The component while it exists, else null.
    static NormalTextFilter* getInstance();

    // Replaces the list with the file's lines; false, the list unchanged, when the file cannot
    // be opened or holds a line that is not an expression.
    [[nodiscard]] bool loadConfig(const char* filename);
    // True when a listed expression matches the whole text (the caller refuses it).
    bool check(const char* text);
    void addMaskWord(const char* text);
    void clearConfig();
    bool isConfigReady(const char* filename) const;

private:
    static NormalTextFilter* mInstance;

    MaskWordList mMaskWords;

    Engine::ConsoleLogger mLogger;
};
