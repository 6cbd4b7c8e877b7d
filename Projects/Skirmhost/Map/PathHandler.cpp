/*
 * Finds paths and reachable cells on a grid of nodes that it borrows from its Map, keeping one
 * search record per cell beside them. InitByMapData must run before anything else and again
 * whenever the node array changes. Search runs A* over the records, while the best-node queries
 * and the cost circles share a breadth-first flood with its own visit marks, so neither disturbs
 * the other. The circles raise or lower the entry costs that later searches add up. Both walks
 * move by connection bits through neighbour, which keeps them inside the grid.
 */
#include "Projects/Skirmhost/Map/PathHandler.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

#include "Projects/Skirmhost/Map/SaturatingCast.h"

namespace {

// Column and row steps of the directions, matching the index offsets
// -w, +1, +w, -1, +1-w, +w+1, +w-1, -w-1.
const Engine::Int32 kStepX[Map::kDirectionCount] = {0, 1, 0, -1, 1, 1, -1, -1};
const Engine::Int32 kStepY[Map::kDirectionCount] = {-1, 0, 1, 0, -1, 1, 1, -1};
// The direction that undoes each direction.
const Engine::Int32 kOpposite[Map::kDirectionCount] = {2, 3, 0, 1, 6, 7, 4, 5};

}  // namespace

bool PathHandler::InitByMapData(Map* map, Map::Node* nodes, Engine::Int32 width,
                                Engine::Int32 depth) {
    mMap = map;
    mNodes = nodes;
    mWidth = width;
    mDepth = depth;
    // Counts cells, whereas Map::getNodeNum counts the nodes in the file; the two may differ, so
    // index checks here look at both.
    mNodeNum = width * depth;  // the map checked that this fits
    // At width 10, cell 25 is column 5, row 2; direction 4 leads to 25 + 1 - 10 = 16, column 6,
    // row 1, as the step tables say.
    neighbourOffsets[0] = -width;
    neighbourOffsets[1] = 1;
    neighbourOffsets[2] = width;
    neighbourOffsets[3] = -1;
    neighbourOffsets[4] = 1 - width;
    neighbourOffsets[5] = width + 1;
    neighbourOffsets[6] = width - 1;
    neighbourOffsets[7] = -width - 1;
    // Sized to this grid on every call: a reload may bring a larger one.
    try {
        mPathNodes.assign(static_cast<size_t>(mNodeNum), PathNode());
        mOpenOrder.assign(static_cast<size_t>(mNodeNum), 0);
        mVisited.assign(static_cast<size_t>(mNodeNum), 0);
    } catch (const std::bad_alloc&) {
        // With everything empty and a count of 0, validIndex and GetNodeInfo turn down every index
        // until a later call succeeds.
        mPathNodes.clear();
        mOpenOrder.clear();
        mVisited.clear();
        mTouched.clear();
        mNodeNum = 0;
        return false;
    }
    mTouched.clear();
    mFloodMark = 0;
    beginnode = targetnode = mCurrentNode = nullptr;
    openList.clear();
    return true;
}

Engine::Int32 PathHandler::neighbour(Engine::Int32 index, Engine::Int32 dir) const {
    // Column and row are checked apart because the index alone would wrap: at width 10, cell 19
    // plus 1 is 20, the first cell of the next row.
    const Engine::Int32 x = mNodes[index].mNodePosX + kStepX[dir];
    const Engine::Int32 y = mNodes[index].mNodePosY + kStepY[dir];
    if (x < 0 || x >= mWidth || y < 0 || y >= mDepth) {
        return -1;
    }
    const Engine::Int32 next = index + neighbourOffsets[dir];
    if (next >= mMap->getNodeNum()) {
        return -1;  // the file holds fewer nodes than the grid has cells
    }
    return next;
}

bool PathHandler::connected(Engine::Int32 index, Engine::Int32 dir) const {
    return (mNodes[index].mGridFlags >> (Map::GridFlagsConnectionOffset + dir) &
            Map::GridFlagsConnectionBit0) != 0;
}

// The last test compares addresses, so a copy of a node or a node of another map is turned down
// even when its index is in range. The range tests must come first, as that test indexes the
// array.
bool PathHandler::validIndex(const Map::Node* node) const {
    return node != nullptr && mMap != nullptr && node->mIndex >= 0 && node->mIndex < mNodeNum &&
           node->mIndex < mMap->getNodeNum() && node == &mNodes[node->mIndex];
}

// Cost of the shortest way on an open grid without entry costs: 5 columns and 2 rows take 2
// diagonal and 3 straight steps, 28 + 30 = 58.
Engine::Int32 PathHandler::heuristic(Engine::Int32 index, Engine::Int32 target) const {
    const Engine::Int32 dx = std::abs(mNodes[index].mNodePosX - mNodes[target].mNodePosX);
    const Engine::Int32 dy = std::abs(mNodes[index].mNodePosY - mNodes[target].mNodePosY);
    return kStraightCost * std::abs(dx - dy) + kDiagonalCost * std::min(dx, dy);
}

Engine::Int32 PathHandler::costFrom(Engine::Int32 index, const PathNode* parent,
                                    Engine::Int32 dir) const {
    const Engine::Int32 exCast = mPathNodes[index].ExCast;
    if (parent == nullptr) {
        return exCast;
    }
    // The step back to the parent must be one of the cell's own connections.
    const Engine::Int32 back = kOpposite[dir];
    if (!connected(index, back)) {
        return exCast;
    }
    const Engine::Int32 step = back < Map::kStraightDirections ? kStraightCost : kDiagonalCost;
    // Summed in 64 bits so that large costs cannot overflow before narrowing. A parent G of 20, an
    // entry cost of 5 and a diagonal step give 39.
    return clampToInt32(static_cast<Engine::Int64>(parent->G) + exCast + step);
}

// Runs at the start of a search, not at its end, so GetNodeInfo can still read the records of the
// last one.
void PathHandler::clearSearch() {
    // Only the cells the last search opened hold search state; the entry costs of the
    // dynamic circles outlive a search.
    for (Engine::Int32 index : mTouched) {
        PathNode& node = mPathNodes[index];
        node.F = node.G = node.H = 0;
        node.mParent = nullptr;
        // 0 is neither IN_OPEN_LIST nor IN_CLOSE_LIST, so Search takes the cell as not yet opened.
        node.ListType = 0;
    }
    mTouched.clear();
    openList.clear();
    beginnode = targetnode = mCurrentNode = nullptr;
}

void PathHandler::pushOpen(const PathNode* node, Engine::UInt32 order) {
    // The key freezes F as it is now. F 58 with order 3 gives 0x8000003A00000003; flipping the
    // sign bit makes a negative F sort below it. std::greater puts the lowest key on top, and the
    // pop must use the same comparison.
    openList.push_back(openKey(node->F, order));
    std::push_heap(openList.begin(), openList.end(), std::greater<OpenKey>());
}

bool PathHandler::Search(Map::Node* begin, Map::Node* target, std::list<Vector3>& path) {
    if (!validIndex(begin) || !validIndex(target)) {
        return false;
    }
    clearSearch();
    if (!mMap->checkConnection(begin, target)) {
        return false;
    }
    const Engine::Int32 targetIndex = target->mIndex;
    beginnode = &mPathNodes[begin->mIndex];
    targetnode = &mPathNodes[targetIndex];
    // Only cells like the begin cell are walked through (Map::checkConnection).
    const Engine::UInt32 beginFlags = begin->mFlags;
    const Engine::UInt16 beginGridFlags = begin->mGridFlags;
    Engine::UInt32 order = 0;
    beginnode->G = costFrom(begin->mIndex, nullptr, 0);
    beginnode->H = heuristic(begin->mIndex, targetIndex);
    beginnode->F = clampToInt32(static_cast<Engine::Int64>(beginnode->G) + beginnode->H);
    beginnode->ListType = Map::IN_OPEN_LIST;
    // Each cell is added here or below exactly when it takes the next order number, so
    // mTouched[order] is that cell. Breaking this pairing would make popped keys name the wrong
    // cells.
    mTouched.push_back(begin->mIndex);
    mOpenOrder[begin->mIndex] = order;
    pushOpen(beginnode, order++);

    while (!openList.empty()) {
        std::pop_heap(openList.begin(), openList.end(), std::greater<OpenKey>());
        const OpenKey entry = openList.back();
        openList.pop_back();
        const Engine::Int32 current = mTouched[keyOrder(entry)];
        PathNode* node = &mPathNodes[current];
        if (node->ListType != Map::IN_OPEN_LIST || node->F != keyF(entry)) {
            continue;  // superseded by a cheaper entry
        }
        node->ListType = Map::IN_CLOSE_LIST;
        mCurrentNode = node;
        if (node == targetnode) {
            // Walking parents backwards while pushing to the front yields travel order: for A to B
            // to C the list gets B, C. The begin cell is left out, so equal ends succeed and add
            // nothing.
            for (PathNode* step = targetnode; step != nullptr && step != beginnode;
                 step = step->mParent) {
                path.push_front(mNodes[indexOf(step)].position());
            }
            return true;
        }
        const Map::Node& here = mNodes[current];
        if (here.mFlags != beginFlags || here.mGridFlags != beginGridFlags) {
            continue;  // reached, but unlike the begin node: not walked through
        }
        for (Engine::Int32 dir = 0; dir < Map::kDirectionCount; ++dir) {
            if (!connected(current, dir)) {
                continue;
            }
            const Engine::Int32 next = neighbour(current, dir);
            if (next < 0) {
                continue;
            }
            PathNode* candidate = &mPathNodes[next];
            if (candidate->ListType == Map::IN_CLOSE_LIST) {
                continue;
            }
            const Engine::Int32 g = costFrom(next, node, dir);
            if (candidate->ListType == Map::IN_OPEN_LIST) {
                // Strictly cheaper only: on a tie the earlier parent stays. H depends on the cell
                // and the target alone and is kept, and the cell's first order number is reused so
                // that its place among equal F does not change.
                if (g < candidate->G) {
                    candidate->mParent = node;
                    candidate->G = g;
                    candidate->F = clampToInt32(static_cast<Engine::Int64>(g) + candidate->H);
                    pushOpen(candidate, mOpenOrder[next]);
                }
                continue;
            }
            candidate->mParent = node;
            candidate->G = g;
            candidate->H = heuristic(next, targetIndex);
            candidate->F = clampToInt32(static_cast<Engine::Int64>(g) + candidate->H);
            candidate->ListType = Map::IN_OPEN_LIST;
            mTouched.push_back(next);
            mOpenOrder[next] = order;
            pushOpen(candidate, order++);
        }
    }
    return false;
}

// `reached` is both queue and result, read by index because push_back may move its storage. The
// start enters without a circle test, so callers that need one make it themselves. Node flags are
// not looked at, so unlike cells are crossed and listed too.
void PathHandler::flood(Engine::Int32 start, const Vector3& centre, float radius,
                        std::vector<Engine::Int32>& reached) {
    reached.clear();
    // A new mark makes all older ones stale at once, sparing a clear of the whole grid on each
    // flood.
    if (++mFloodMark == 0) {  // wrapped: old marks could collide
        std::fill(mVisited.begin(), mVisited.end(), 0);
        mFloodMark = 1;
    }
    mVisited[start] = mFloodMark;
    reached.push_back(start);
    for (size_t head = 0; head < reached.size(); ++head) {
        const Engine::Int32 current = reached[head];
        for (Engine::Int32 dir = 0; dir < Map::kDirectionCount; ++dir) {
            if (!connected(current, dir)) {
                continue;
            }
            const Engine::Int32 next = neighbour(current, dir);
            if (next < 0 || mVisited[next] == mFloodMark ||
                !IsInCircle(mNodes[next].position(), centre, radius)) {
                continue;
            }
            mVisited[next] = mFloodMark;
            reached.push_back(next);
        }
    }
}

bool PathHandler::getBestNode(Map::Node* start, const Vector3& from, Vector3& to, float radius,
                              bool direct) {
    if (!validIndex(start)) {
        return false;
    }
    // The radius is measured from the start node's position, not from `from`. The flood's first
    // cell is the start, which is like itself, so a radius of 0 still yields a position.
    const Vector3 origin = start->position();
    std::vector<Engine::Int32> reached;
    flood(start->mIndex, origin, radius, reached);
    bool found = false;
    Vector3 best = Vector3::zero;
    for (Engine::Int32 index : reached) {
        const Map::Node* node = &mNodes[index];
        const bool qualifies =
            direct ? mMap->checkDirection(start, node) : mMap->checkConnection(start, node);
        if (!qualifies) {
            continue;
        }
        found = true;
        const Vector3 position = node->position();
        if (best.mX == 0.0f && best.mZ == 0.0f) {
            best = position;
        } else if (GetDistance(position, to) < GetDistance(best, to) &&
                   GetDistance(position, origin) >= 1.0f) {
            // Reached by a cell nearer to `to` than the best so far and at least one world unit
            // from the start; distances are squared, but 1 squared is 1. On a tie the cell found
            // first stays.
            best = position;
        }
    }
    to = found ? best : from;
    return found;
}

bool PathHandler::GetBestNodeByStart(Map::Node* start, const Vector3& from, Vector3& to,
                                     float radius) {
    return getBestNode(start, from, to, radius, false);
}

bool PathHandler::GetBestNodeByDirect(Map::Node* start, const Vector3& from, Vector3& to,
                                      float radius) {
    return getBestNode(start, from, to, radius, true);
}

void PathHandler::addCircleCast(Map::Node* node, const Vector3& centre, float radius,
                                Engine::Int64 amount) {
    if (!validIndex(node) || !IsInCircle(node->position(), centre, radius)) {
        return;
    }
    std::vector<Engine::Int32> reached;
    // The flood spreads from the node, not from the centre, so cells inside the circle but cut off
    // from the node keep their cost.
    flood(node->mIndex, centre, radius, reached);
    for (Engine::Int32 index : reached) {
        PathNode& cell = mPathNodes[index];
        cell.ExCast = clampToInt32(cell.ExCast + amount);
    }
}

void PathHandler::Increase_Dynamic_Circle_Cast(Map::Node* node, const Vector3& centre, float radius,
                                               Engine::Int32 amount) {
    addCircleCast(node, centre, radius, amount);
}

void PathHandler::Decrease_Dynamic_Circle_Cast(Map::Node* node, const Vector3& centre, float radius,
                                               Engine::Int32 amount) {
    // Widened before negation, as the lowest 32-bit value has no positive counterpart. Undoing an
    // increase takes the same node, centre, radius and amount, with the connections unchanged in
    // between.
    addCircleCast(node, centre, radius, -static_cast<Engine::Int64>(amount));
}

bool PathHandler::GetNodeInfo(Engine::Int32 index, Engine::Int32& F, Engine::Int32& G,
                              Engine::Int32& H, Engine::Int32& ExCast) const {
    if (index < 0 || index >= mNodeNum) {
        return false;
    }
    const PathNode& node = mPathNodes[index];
    F = node.F;
    G = node.G;
    H = node.H;
    ExCast = node.ExCast;
    return true;
}

float PathHandler::GetDistance(const Vector3& a, const Vector3& b) {
    return (a - b).sqrMagnitude();
}

bool PathHandler::IsInCircle(const Vector3& p, const Vector3& centre, float radius) {
    // At radius 5 a point 5 away gives 25 < 25 and is outside; at radius 0 not even the centre is
    // inside.
    return GetDistance(p, centre) < radius * radius;
}
