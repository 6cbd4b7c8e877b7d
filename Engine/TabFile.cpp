/*
 * Forwards each table call to the TabFileImpl made in the constructor; without one, load() fails,
 * the counts are 0 and lookups return the caller's default.
 */
#include "Engine/TabFile.h"

#include "CreateImpl.h"
#include "Engine/TabFileImpl.h"

namespace Engine {

TabFile::TabFile() : mImpl(createImpl<TabFileImpl>()) {}

TabFile::~TabFile() = default;

bool TabFile::load(const char* path) { return mImpl ? mImpl->load(path) : false; }

void TabFile::close() {
    if (mImpl) mImpl->close();
}

Int32 TabFile::colNum() const { return mImpl ? mImpl->colNum() : 0; }

Int32 TabFile::rowNum() const { return mImpl ? mImpl->rowNum() : 0; }

Int32 TabFile::getInteger(Int32 row, Int32 col, Int32 def) const {
    return mImpl ? mImpl->getInteger(row, col, def) : def;
}

float TabFile::getFloat(Int32 row, Int32 col, float def) const {
    return mImpl ? mImpl->getFloat(row, col, def) : def;
}

// The default comes back as the same pointer, not a copy, so its lifetime stays the caller's
// concern.
const char* TabFile::getString(Int32 row, Int32 col, const char* def) const {
    return mImpl ? mImpl->getString(row, col, def) : def;
}

}  // namespace Engine
