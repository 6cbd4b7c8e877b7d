#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Skirmhost/Map/Vector3.h"

class PathHandler;

// The walkable ground of one battle map: a regular grid of nodes exported ahead of time into
// "settings/Battle/BattleMap/map_%d.data". The rules use it to allow a straight-line dash step
// only between nodes of identical flags; it also carries a grid path finder with nearest-node
// queries and dynamic cost circles.
//
// Loaded once, then read-only and shared by every battle on the map. Main thread only.
class Map {
public:
    // One grid node; world positions in world units.
    struct Node {
        float mX = 0.0f;
        float mY = 0.0f;  // height
        float mZ = 0.0f;
        Engine::UInt32 mPenalty = 0;
        Engine::UInt32 mFlags = 0;      // bits 1-10: area number
        Engine::UInt16 mGridFlags = 0;  // bits 0-7: connections per direction; 8-10: see below
        Engine::Int32 mNodePosX = 0;    // column
        Engine::Int32 mNodePosY = 0;    // row
        Engine::Int32 mIndex = 0;       // position in the node array

        Vector3 position() const { return Vector3(mX, mY, mZ); }
    };

    // File units (millimetres) per world unit.
    static constexpr Engine::Int32 Precision = 1000;
    static constexpr float FloatPrecision = 1000.0f;
    static constexpr float PrecisionFactor = 0.001f;
    static constexpr Engine::UInt32 FlagsAreaOffset = 1;
    static constexpr Engine::UInt32 FlagsAreaMask = 0x7FE;
    static constexpr Engine::UInt32 GridFlagsConnectionOffset = 0;
    static constexpr Engine::UInt32 GridFlagsConnectionBit0 = 1;
    static constexpr Engine::UInt32 GridFlagsConnectionMask = 0xFF;
    static constexpr Engine::UInt32 GridFlagsWalkableErosionOffset = 8;
    static constexpr Engine::UInt32 GridFlagsWalkableErosionMask = 0x100;
    static constexpr Engine::UInt32 GridFlagsWalkableTmpOffset = 9;
    static constexpr Engine::UInt32 GridFlagsWalkableTmpMask = 0x200;
    static constexpr Engine::UInt32 GridFlagsEdgeNodeOffset = 10;
    static constexpr Engine::UInt32 GridFlagsEdgeNodeMask = 0x400;
    // List states of a PathNode.
    static constexpr char IN_NONE_LIST = -1;
    static constexpr char IN_OPEN_LIST = 1;
    static constexpr char IN_CLOSE_LIST = 2;
    // Directions 0-3 are straight steps (-w, +1, +w, -1), 4-7 diagonal (+1-w, +w+1, +w-1, -w-1).
    static constexpr Engine::Int32 kDirectionCount = 8;
    static constexpr Engine::Int32 kStraightDirections = 4;

    Map();
    ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // Reads a grid file. False, logged, when the file cannot be opened, announces no nodes,
    // has a width or depth below 1, is shorter than its node count or cannot be held.
    [[nodiscard]] bool loadData(const char* path);

    Engine::Int32 getID() const { return mID; }
    void setID(Engine::Int32 id) { mID = id; }
    Engine::Int32 getWidth() const { return mWidth; }
    void setWidth(Engine::Int32 width) { mWidth = width; }
    Engine::Int32 getDepth() const { return mDepth; }
    void setDepth(Engine::Int32 depth) { mDepth = depth; }
    Engine::Int32 getNodeNum() const { return mNodeNum; }

    // The node of the cell under `p`; a point beyond the grid gives the border cell. Null
    // only when that cell has no node in the file.
    Node* getNearestNode(const Vector3& p);
    // Null for an index outside 0..node count-1.
    Node* getNode(Engine::Int32 index);
    const Node* getNode(Engine::Int32 index) const;

    // Equal flags and equal grid flags; false for a null node or an index outside the array.
    bool checkConnection(const Node* a, const Node* b) const;
    bool checkConnection(const Engine::Int32& a, const Engine::Int32& b) const;
    // May a straight-line step go from `from` to `to` (ground points lifted to (x, 0, y))?
    // True when both lie on nodes of identical flags. Changes neither argument.
    bool modifyRushTarget(const Vector3& from, const Vector3& to);

    // A* path from the node under `from` to the node under `to`; on success `path` gets the
    // node positions from the first step to the target at its front. When either end has no
    // node, `to` alone is appended and the answer is false.
    bool searchPath(const Vector3& from, const Vector3& to, std::list<Vector3>& path);
    // Keeps `to` when its node connects with the start's, else moves it to the best reachable
    // node within `radius` of the start.
    bool modifyWalkTarget(const Vector3& from, Vector3& to, float radius);
    // As modifyWalkTarget, with a straight line of like nodes in place of the connection.
    bool modifySetTarget(const Vector3& from, Vector3& to, float radius);
    bool getBestNodeByStart(const Vector3& from, Vector3& to, float radius);
    bool getBestNodeByDirect(const Vector3& from, Vector3& to, float radius);
    // Like nodes, and every unit sample on the straight line from a toward b, up to their
    // distance, lies on a node like a.
    bool checkDirection(const Node* a, const Node* b);

    // Bit `dir` of a node's connections; false for an index or direction outside the grid.
    bool GetConnectionInternal(Engine::Int32 index, Engine::Int32 dir) const;
    void SetConnectionInternal(Engine::Int32 index, Engine::Int32 dir, bool on);

    PathHandler* getPathHandler() { return mPathHandler.get(); }

private:
    Engine::Int32 mID = -1;
    Engine::Int32 mWidth = 0;
    Engine::Int32 mDepth = 0;
    float mTransforms[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // world -> cell
    std::vector<Node> mNodes;
    Engine::Int32 mNodeNum = 0;
    std::unique_ptr<PathHandler> mPathHandler;
    Engine::ConsoleLogger mLogger;
};
