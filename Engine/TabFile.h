#pragma once

#include <memory>

#include "Engine/Types.h"

namespace Engine {

class TabFileImpl;

// A tab-separated table read whole into memory: a header line that gives the column
// count, then data rows that keep their own cell counts. Load on one thread; after that,
// concurrent lookups are safe as long as nobody loads or closes.
class TabFile {
public:
    TabFile();
    ~TabFile();
    TabFile(const TabFile&) = delete;
    TabFile& operator=(const TabFile&) = delete;

    // Reads and parses the file, replacing any rows held. False when the file cannot be
    // opened or read to its end (a directory, an I/O error); the table is then unchanged.
    // Never throws.
    [[nodiscard]] bool load(const char* path);
    // Drops the stored rows; earlier getString results become invalid.
    void close();

    // Cells of the header line.
    Int32 colNum() const;
    // Data rows (non-empty lines after the header).
    Int32 rowNum() const;

    // Row and column count from 0; row 0 is the first line after the header. The default
    // is returned for a row or column outside the row's own cells and for an empty cell;
    // otherwise the cell read as a leading decimal integer (0 when it is not a number).
    Int32 getInteger(Int32 row, Int32 col, Int32 def) const;
    // As getInteger, read as a leading decimal floating-point number.
    float getFloat(Int32 row, Int32 col, float def) const;
    // The cell text, valid until close() or destruction, or def itself.
    const char* getString(Int32 row, Int32 col, const char* def) const;

private:
    std::unique_ptr<TabFileImpl> mImpl;
};

}  // namespace Engine
