#pragma once

#include <string>
#include <vector>

#include "Engine/Types.h"

namespace Engine {

// The rows of an Engine::TabFile. Same threading as the facade.
class TabFileImpl {
public:
    typedef std::vector<std::string> CellList;
    typedef std::vector<CellList> ValueRow;

    bool load(const char* path);
    void close();

    Int32 colNum() const { return mColNum; }
    Int32 rowNum() const { return mRowNum; }

    Int32 getInteger(Int32 row, Int32 col, Int32 def) const;
    float getFloat(Int32 row, Int32 col, float def) const;
    const char* getString(Int32 row, Int32 col, const char* def) const;

private:
    // The non-empty cell or null.
    const std::string* cell(Int32 row, Int32 col) const;

    // Loader thread only
    ValueRow mValues;
    Int32 mColNum = 0;
    Int32 mRowNum = 0;
};

}  // namespace Engine
