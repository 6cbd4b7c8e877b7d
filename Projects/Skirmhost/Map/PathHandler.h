#pragma once

#include <list>
#include <vector>

#include "Engine/Types.h"
#include "Projects/Skirmhost/Map/Map.h"
#include "Projects/Skirmhost/Map/PathNode.h"
#include "Projects/Skirmhost/Map/Vector3.h"

// The search state of one map's grid: A* paths, nearest reachable nodes and dynamic cost
// circles. Steps follow the nodes' connection bits and never leave the grid: a neighbour
// outside it, or across a row's edge, is no neighbour whatever the bits say.
//
// Owned by its Map. Main thread only; one search at a time.
class PathHandler {
public:
    PathHandler() = default;
    PathHandler(const PathHandler&) = delete;
    PathHandler& operator=(const PathHandler&) = delete;

    // Binds the grid and clears one search record per cell. False when the records cannot
    // be held.
    [[nodiscard]] bool InitByMapData(Map* map, Map::Node* nodes, Engine::Int32 width,
                                     Engine::Int32 depth);

    // A* from `begin` to `target`, which must have equal flags. On success the positions from
    // the first step to the target are put at the front of `path`.
    bool Search(Map::Node* begin, Map::Node* target, std::list<Vector3>& path);
    // Moves `to` to the best node reached by a flood from `start` within `radius` that
    // connects with the start (ByDirect: lies on a straight line of like nodes from it); when
    // none qualifies `to` becomes `from` and the answer is false.
    bool GetBestNodeByStart(Map::Node* start, const Vector3& from, Vector3& to, float radius);
    bool GetBestNodeByDirect(Map::Node* start, const Vector3& from, Vector3& to, float radius);
    // Adds (subtracts) `amount` to the entry cost of every cell reached from `node` over
    // connections within the circle; nothing when `node` lies outside it.
    void Increase_Dynamic_Circle_Cast(Map::Node* node, const Vector3& centre, float radius,
                                      Engine::Int32 amount);
    void Decrease_Dynamic_Circle_Cast(Map::Node* node, const Vector3& centre, float radius,
                                      Engine::Int32 amount);
    // The search record of a cell; false for an index outside the grid.
    bool GetNodeInfo(Engine::Int32 index, Engine::Int32& F, Engine::Int32& G, Engine::Int32& H,
                     Engine::Int32& ExCast) const;

    // Squared 3-D distance.
    static float GetDistance(const Vector3& a, const Vector3& b);
    // Squared distance strictly below radius squared.
    static bool IsInCircle(const Vector3& p, const Vector3& centre, float radius);
    static bool greater_Node(const PathNode* a, const PathNode* b) { return a->F > b->F; }

    // Step costs.
    static constexpr Engine::Int32 kStraightCost = 10;
    static constexpr Engine::Int32 kDiagonalCost = 14;

private:
    // An open cell in the heap is one 64-bit key: F (offset to unsigned) above the order in
    // which the cell was opened, so that the lowest key is the lowest F, then the earliest
    // opened, the order of a scan of the open cells in insertion order. The order is also the
    // cell's place in mTouched. A cell whose F dropped is pushed again; its older entry no
    // longer matches and is skipped.
    using OpenKey = Engine::UInt64;
    static OpenKey openKey(Engine::Int32 F, Engine::UInt32 order) {
        return static_cast<OpenKey>(static_cast<Engine::UInt32>(F) ^ kSignBit) << 32 | order;
    }
    static Engine::Int32 keyF(OpenKey key) {
        return static_cast<Engine::Int32>(static_cast<Engine::UInt32>(key >> 32) ^ kSignBit);
    }
    static Engine::UInt32 keyOrder(OpenKey key) { return static_cast<Engine::UInt32>(key); }
    static constexpr Engine::UInt32 kSignBit = 0x80000000u;

    // The cell beside `index` in `dir`, or -1 when that is outside the grid or the file.
    Engine::Int32 neighbour(Engine::Int32 index, Engine::Int32 dir) const;
    bool connected(Engine::Int32 index, Engine::Int32 dir) const;
    bool validIndex(const Map::Node* node) const;
    Engine::Int32 indexOf(const PathNode* node) const {
        return static_cast<Engine::Int32>(node - mPathNodes.data());
    }
    Engine::Int32 heuristic(Engine::Int32 index, Engine::Int32 target) const;
    // G of `index` entered from `parent` by a step in `dir`: the parent's G, the cell's entry
    // cost and the step, the step being the one back to the parent along the cell's own
    // connections; the entry cost alone when there is no parent or no such connection.
    Engine::Int32 costFrom(Engine::Int32 index, const PathNode* parent, Engine::Int32 dir) const;
    void clearSearch();
    void pushOpen(const PathNode* node, Engine::UInt32 order);
    // Cells reached from `start` over connections within the circle, each once.
    void flood(Engine::Int32 start, const Vector3& centre, float radius,
               std::vector<Engine::Int32>& reached);
    void addCircleCast(Map::Node* node, const Vector3& centre, float radius, Engine::Int64 amount);
    bool getBestNode(Map::Node* start, const Vector3& from, Vector3& to, float radius, bool direct);

    Engine::Int32 mWidth = 0;
    Engine::Int32 mDepth = 0;
    std::vector<PathNode> mPathNodes;
    Engine::Int32 mNodeNum = 0;
    Engine::Int32 neighbourOffsets[Map::kDirectionCount] = {};
    PathNode* beginnode = nullptr;
    PathNode* targetnode = nullptr;
    PathNode* mCurrentNode = nullptr;
    std::vector<OpenKey> openList;           // a heap, lowest key first
    std::vector<Engine::UInt32> mOpenOrder;  // per cell: when it was opened
    std::vector<Engine::UInt32> mVisited;    // per cell: flood mark
    std::vector<Engine::Int32> mTouched;     // cells the last search opened, in order
    Engine::UInt32 mFloodMark = 0;
    Map* mMap = nullptr;
    Map::Node* mNodes = nullptr;
};
