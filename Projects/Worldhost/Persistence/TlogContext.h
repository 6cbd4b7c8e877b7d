#pragma once

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "Engine/Types.h"

// Our own operation-log kit: named categories read from an XML file, each writing one
// formatted record per call, a line of its own, to a file of its own. The file holds
// elements like
//   <Category name="Common" file="tlog/Common.log" priorityLow="600" priorityHigh="-1"/>
// (priorities optional, -1 meaning no bound). Main thread only.
class TlogContext {
public:
    struct Category {
        std::string mName;
        std::string mPath;
        Engine::Int32 mPriorityLow = -1;
        Engine::Int32 mPriorityHigh = -1;
        std::FILE* mFile = nullptr;
    };

    TlogContext();
    ~TlogContext();
    TlogContext(const TlogContext&) = delete;
    TlogContext& operator=(const TlogContext&) = delete;

    // Reads the categories of the file and opens (appends to) each category's file,
    // creating its folders. Null when the file cannot be read, names no category, or a
    // category's file cannot be opened.
    static std::unique_ptr<TlogContext> initFromFile(const char* path);

    // The category of that name, null when none.
    Category* getCategory(const char* name);
    // True when the category takes records of that priority (the event id and class of the
    // header are carried for the caller's records; every class is written).
    static bool canWrite(const Category* category, Engine::Int32 priority, Engine::Int32 id,
                         Engine::Int32 cls);
    // Writes one record: "[time][priority][file:line function] text" and a line break,
    // flushed at once. Line breaks inside the text are written as spaces.
    static void logv(Category* category, Engine::Int32 priority, Engine::Int32 id,
                     Engine::Int32 cls, const char* file, int line, const char* function,
                     const char* format, va_list args);

private:
    // Set at initFromFile
    std::map<std::string, Category> mCategories;
};
