/*
 * Turns a grid file into an array of nodes and answers which node lies under a world point,
 * whether two nodes are alike and where a move may end. loadData has to succeed first: it fills
 * the nodes, the size and the matrix, then binds the path handler to that same array. Queries by
 * point go through getNearestNode, and the searches hand the node found to the path handler. The
 * other checks build on checkConnection, so changing it shifts rush, walk, set and search results
 * together.
 */
#include "Projects/Skirmhost/Map/Map.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>

#include "Projects/Skirmhost/Map/PathHandler.h"
#include "Projects/Skirmhost/Map/SaturatingCast.h"

namespace {

// Layout of a grid file: width, depth, the world-to-cell matrix, the node count, then the
// node records; little-endian, no padding.
const size_t kHeaderSize = 4 + 4 + 16 * 4 + 4;
// The 8 bytes of width and depth put the matrix at 8, its 64 bytes put the count at 72, and the
// records start at 76. A record is five 4-byte fields and one of 2 bytes.
const size_t kMatrixOffset = 8;
const size_t kCountOffset = 72;
const size_t kNodeRecordSize = 22;

Engine::UInt32 readU32(const unsigned char* p) {
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would
    // overflow a signed int.
    return static_cast<Engine::UInt32>(p[0]) | static_cast<Engine::UInt32>(p[1]) << 8 |
           static_cast<Engine::UInt32>(p[2]) << 16 | static_cast<Engine::UInt32>(p[3]) << 24;
}
Engine::Int32 readI32(const unsigned char* p) { return static_cast<Engine::Int32>(readU32(p)); }
Engine::UInt16 readU16(const unsigned char* p) {
    return static_cast<Engine::UInt16>(p[0] | p[1] << 8);
}
float readF32(const unsigned char* p) {
    const Engine::UInt32 bits = readU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

Engine::Int32 clampIndex(Engine::Int32 value, Engine::Int32 size) {
    if (value < 0) {
        return 0;
    }
    return value > size - 1 ? size - 1 : value;
}

}  // namespace

Map::Map() : mPathHandler(new PathHandler), mLogger("Map") {}

// Defined here because deleting the unique_ptr member needs the full PathHandler type, which the
// header only declares.
Map::~Map() = default;

bool Map::loadData(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        mLogger.error("Load %s failed.", path);
        return false;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    in.close();
    if (bytes.size() < kHeaderSize) {
        mLogger.error("Load %s failed: %zu bytes, shorter than the header.", path, bytes.size());
        return false;
    }
    const Engine::Int32 width = readI32(bytes.data());
    const Engine::Int32 depth = readI32(bytes.data() + 4);
    const Engine::Int32 count = readI32(bytes.data() + kCountOffset);
    if (count <= 0) {
        mLogger.error("No node found.");
        return false;
    }
    // Without a positive width a node has no column or row.
    if (width < 1 || depth < 1) {
        mLogger.error("Load %s failed: grid of %d x %d.", path, width, depth);
        return false;
    }
    const size_t recordBytes = bytes.size() - kHeaderSize;
    // Dividing avoids the overflow that a product of count and record size could bring. 50 record
    // bytes hold 2 nodes; the last 6 bytes are ignored.
    if (recordBytes / kNodeRecordSize < static_cast<size_t>(count)) {
        mLogger.error("Load %s failed: %d nodes announced, %zu present.", path, count,
                      recordBytes / kNodeRecordSize);
        return false;
    }
    // The search keeps one record per cell, counted in 32 bits.
    if (static_cast<std::int64_t>(width) * depth > std::numeric_limits<Engine::Int32>::max()) {
        mLogger.error("No more memory.");
        return false;
    }

    // The nodes are built aside and the members change only after the checks on the file, so a
    // load rejected by them leaves an earlier grid as it was.
    std::vector<Node> nodes;
    try {
        nodes.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        mLogger.error("No more memory.");
        return false;
    }
    for (Engine::Int32 i = 0; i < count; ++i) {
        const unsigned char* record = bytes.data() + kHeaderSize + kNodeRecordSize * i;
        Node& node = nodes[i];
        node.mX = static_cast<float>(readI32(record)) * PrecisionFactor;
        node.mY = static_cast<float>(readI32(record + 4)) * PrecisionFactor;
        node.mZ = static_cast<float>(readI32(record + 8)) * PrecisionFactor;
        node.mPenalty = readU32(record + 12);
        node.mFlags = readU32(record + 16);
        node.mGridFlags = readU16(record + 20);
        node.mIndex = i;
        // Nodes lie row by row: at width 4, node 6 is column 2, row 1.
        node.mNodePosX = i % width;
        node.mNodePosY = i / width;
    }
    mWidth = width;
    mDepth = depth;
    for (int i = 0; i < 16; ++i) {
        mTransforms[i] = readF32(bytes.data() + kMatrixOffset + 4 * i);
    }
    mNodes = std::move(nodes);
    mNodeNum = count;
    // The handler keeps the pointer to the node array, so this comes after the move, and mNodes
    // must not be resized without a new call. On failure the node count of 0 makes the node
    // lookups return null.
    if (!mPathHandler->InitByMapData(this, mNodes.data(), mWidth, mDepth)) {
        mLogger.error("No more memory.");
        mNodes.clear();
        mNodeNum = 0;
        return false;
    }
    return true;
}

Map::Node* Map::getNearestNode(const Vector3& p) {
    if (mWidth < 1 || mDepth < 1) {
        return nullptr;
    }
    const float* m = mTransforms;
    // Row vector times matrix, with the shift in elements 12 and 14; the second output is not
    // needed for a cell. Under the initial identity matrix x gives the column and z the row.
    const float column = p.mX * m[0] + p.mY * m[4] + p.mZ * m[8] + m[12];
    const float row = p.mX * m[2] + p.mY * m[6] + p.mZ * m[10] + m[14];
    const Engine::Int32 x = clampIndex(truncateToInt32(column), mWidth);
    const Engine::Int32 y = clampIndex(truncateToInt32(row), mDepth);
    // Inverse of the numbering in loadData: column 2, row 1 at width 4 is 6. The file may hold
    // fewer nodes than the grid has cells.
    const std::int64_t index = static_cast<std::int64_t>(mWidth) * y + x;
    if (index >= mNodeNum) {
        return nullptr;
    }
    return &mNodes[static_cast<size_t>(index)];
}

Map::Node* Map::getNode(Engine::Int32 index) {
    if (index < 0 || index >= mNodeNum) {
        return nullptr;
    }
    return &mNodes[index];
}

const Map::Node* Map::getNode(Engine::Int32 index) const {
    if (index < 0 || index >= mNodeNum) {
        return nullptr;
    }
    return &mNodes[index];
}

bool Map::checkConnection(const Node* a, const Node* b) const {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    // Whole words are compared, so connection bits count too: grid flags 0xFE are unlike 0xFF even
    // within one area. Equality does not mean that the nodes are neighbours or that a way joins
    // them.
    return a->mFlags == b->mFlags && a->mGridFlags == b->mGridFlags;
}

bool Map::checkConnection(const Engine::Int32& a, const Engine::Int32& b) const {
    return checkConnection(getNode(a), getNode(b));
}

bool Map::modifyRushTarget(const Vector3& from, const Vector3& to) {
    const Node* start = getNearestNode(from);
    const Node* end = getNearestNode(to);
    if (start == nullptr || end == nullptr) {
        return false;
    }
    return checkConnection(start, end);
}

bool Map::searchPath(const Vector3& from, const Vector3& to, std::list<Vector3>& path) {
    Node* begin = getNearestNode(from);
    Node* target = getNearestNode(to);
    if (begin == nullptr || target == nullptr) {
        path.push_back(to);
        return false;
    }
    // A failed search leaves `path` as it was, whereas a missing end node appends `to` above, so
    // callers must go by the answer and not by an empty list.
    return mPathHandler->Search(begin, target, path);
}

bool Map::modifyWalkTarget(const Vector3& from, Vector3& to, float radius) {
    const Node* start = getNearestNode(from);
    const Node* end = getNearestNode(to);
    if (start == nullptr || end == nullptr) {
        return false;
    }
    if (checkConnection(start, end)) {
        return true;
    }
    return getBestNodeByStart(from, to, radius);
}

bool Map::modifySetTarget(const Vector3& from, Vector3& to, float radius) {
    const Node* start = getNearestNode(from);
    const Node* end = getNearestNode(to);
    if (start == nullptr || end == nullptr) {
        return false;
    }
    if (checkDirection(start, end)) {
        return true;
    }
    return getBestNodeByDirect(from, to, radius);
}

bool Map::getBestNodeByStart(const Vector3& from, Vector3& to, float radius) {
    Node* start = getNearestNode(from);
    if (start == nullptr || getNearestNode(to) == nullptr) {
        return false;
    }
    return mPathHandler->GetBestNodeByStart(start, from, to, radius);
}

bool Map::getBestNodeByDirect(const Vector3& from, Vector3& to, float radius) {
    Node* start = getNearestNode(from);
    if (start == nullptr || getNearestNode(to) == nullptr) {
        return false;
    }
    return mPathHandler->GetBestNodeByDirect(start, from, to, radius);
}

bool Map::checkDirection(const Node* a, const Node* b) {
    if (!checkConnection(a, b)) {
        return false;
    }
    const Vector3 origin = a->position();
    const Vector3 delta = b->position() - origin;
    const Vector3 direction = delta.normalized();
    const float distance = delta.magnitude();
    // Unit samples from a, bounded by the distance itself so that none lands beyond b.
    for (Engine::Int32 t = 0; static_cast<float>(t) < distance; ++t) {
        // At distance 2.5 the samples lie at 0, 1 and 2; b itself was compared above. When a and b
        // coincide the loop does not run and the answer is true. A sample without a node is null,
        // which checkConnection rejects.
        if (!checkConnection(a, getNearestNode(origin + direction * static_cast<float>(t)))) {
            return false;
        }
    }
    return true;
}

bool Map::GetConnectionInternal(Engine::Int32 index, Engine::Int32 dir) const {
    const Node* node = getNode(index);
    if (node == nullptr || dir < 0 || dir >= kDirectionCount) {
        return false;
    }
    return (node->mGridFlags >> (GridFlagsConnectionOffset + dir) & GridFlagsConnectionBit0) != 0;
}

void Map::SetConnectionInternal(Engine::Int32 index, Engine::Int32 dir, bool on) {
    Node* node = getNode(index);
    if (node == nullptr || dir < 0 || dir >= kDirectionCount) {
        return;
    }
    // Changes this node's side only; the way back is a bit of the neighbour and needs its own
    // call. Switching direction 3 off turns 0xFF into 0xF7.
    const Engine::UInt16 bit =
        static_cast<Engine::UInt16>(GridFlagsConnectionBit0 << (GridFlagsConnectionOffset + dir));
    node->mGridFlags = on ? static_cast<Engine::UInt16>(node->mGridFlags | bit)
                          : static_cast<Engine::UInt16>(node->mGridFlags & ~bit);
}
