#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <list>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Projects/Skirmhost/Map/Map.h"
#include "Projects/Skirmhost/Map/MapSet.h"
#include "Projects/Skirmhost/Map/PathHandler.h"
#include "Projects/Skirmhost/support/GridFile.h"
#include "support/ScratchDir.h"

namespace {

const int kStepX[8] = {0, 1, 0, -1, 1, 1, -1, -1};
const int kStepY[8] = {-1, 0, 1, 0, -1, 1, 1, -1};

// A plain A* over the map's nodes with the same neighbour rules: steps along the connection
// bits of the cell being left, never outside the grid or across a row edge, 10 per straight
// and 14 per diagonal step, and only cells like the begin cell are walked through. The cost
// of the cheapest path, or -1 when there is none.
int referenceCost(const Map& map, int begin, int target) {
    const Map::Node* b = map.getNode(begin);
    const Map::Node* t = map.getNode(target);
    if (b->mFlags != t->mFlags || b->mGridFlags != t->mGridFlags) return -1;
    const int w = map.getWidth();
    const int d = map.getDepth();
    auto h = [&](int i) {
        const int dx = std::abs(i % w - target % w);
        const int dy = std::abs(i / w - target / w);
        return 10 * std::abs(dx - dy) + 14 * std::min(dx, dy);
    };
    std::vector<int> g(map.getNodeNum(), std::numeric_limits<int>::max());
    std::vector<bool> closed(map.getNodeNum(), false);
    using Item = std::pair<int, int>;  // f, index
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    g[begin] = 0;
    open.push({h(begin), begin});
    while (!open.empty()) {
        const int i = open.top().second;
        open.pop();
        if (closed[i]) continue;
        closed[i] = true;
        if (i == target) return g[i];
        const Map::Node* n = map.getNode(i);
        if (n->mFlags != b->mFlags || n->mGridFlags != b->mGridFlags) continue;
        for (int dir = 0; dir < 8; ++dir) {
            if (!(n->mGridFlags >> dir & 1)) continue;
            const int x = i % w + kStepX[dir];
            const int y = i / w + kStepY[dir];
            if (x < 0 || x >= w || y < 0 || y >= d) continue;
            const int next = y * w + x;
            if (next >= map.getNodeNum() || closed[next]) continue;
            const int cost = g[i] + (dir < 4 ? 10 : 14);
            if (cost < g[next]) {
                g[next] = cost;
                open.push({cost + h(next), next});
            }
        }
    }
    return -1;
}

// The path the handler must give: the same rules as referenceCost, with its choices among
// equals spelled out. Of the open cells of lowest F the one opened first is closed next (a
// cell whose F drops keeps its place in that order), a step into a cell with no connection
// back to the cell left costs nothing (no cost circles here), and the begin cell costs
// nothing. The cells after the begin cell up to the target; false when there is no path.
bool referencePath(const Map& map, int begin, int target, std::vector<int>& path) {
    path.clear();
    const Map::Node* b = map.getNode(begin);
    const Map::Node* t = map.getNode(target);
    if (b->mFlags != t->mFlags || b->mGridFlags != t->mGridFlags) return false;
    const int w = map.getWidth();
    const int d = map.getDepth();
    const int n = map.getNodeNum();
    auto h = [&](int i) {
        const int dx = std::abs(i % w - target % w);
        const int dy = std::abs(i / w - target / w);
        return 10 * std::abs(dx - dy) + 14 * std::min(dx, dy);
    };
    const int opposite[8] = {2, 3, 0, 1, 6, 7, 4, 5};
    std::vector<int> g(n), f(n), order(n, -1), parent(n, -1);
    std::vector<char> closed(n, 0);
    std::vector<int> cellOf;             // by order
    std::set<std::pair<int, int>> open;  // (F, order)
    auto openCell = [&](int cell, int cost) {
        g[cell] = cost;
        f[cell] = cost + h(cell);
        order[cell] = static_cast<int>(cellOf.size());
        cellOf.push_back(cell);
        open.insert({f[cell], order[cell]});
    };
    openCell(begin, 0);
    while (!open.empty()) {
        const int i = cellOf[open.begin()->second];
        open.erase(open.begin());
        closed[i] = 1;
        if (i == target) {
            for (int step = target; step != begin; step = parent[step]) path.push_back(step);
            std::reverse(path.begin(), path.end());
            return true;
        }
        const Map::Node* node = map.getNode(i);
        if (node->mFlags != b->mFlags || node->mGridFlags != b->mGridFlags) continue;
        for (int dir = 0; dir < 8; ++dir) {
            if (!(node->mGridFlags >> dir & 1)) continue;
            const int x = i % w + kStepX[dir];
            const int y = i / w + kStepY[dir];
            if (x < 0 || x >= w || y < 0 || y >= d) continue;
            const int next = y * w + x;
            if (next >= n || closed[next]) continue;
            const int back = opposite[dir];
            const int cost =
                (map.getNode(next)->mGridFlags >> back & 1) ? g[i] + (back < 4 ? 10 : 14) : 0;
            if (order[next] < 0) {
                parent[next] = i;
                openCell(next, cost);
            } else if (cost < g[next]) {
                open.erase({f[next], order[next]});
                parent[next] = i;
                g[next] = cost;
                f[next] = cost + h(next);
                open.insert({f[next], order[next]});
            }
        }
    }
    return false;
}

class BattleMapTest : public ::testing::Test {
protected:
    // Writes the grid file and loads it into mMap.
    void loadGrid(const std::string& bytes) {
        const std::string path = mDir.write("grid.data", bytes);
        ASSERT_TRUE(mMap.loadData(path.c_str()));
    }
    // Loads the text into a fresh map and answers loadData; `log` gets what it printed.
    bool tryLoad(const std::string& bytes, std::string& log) {
        const std::string path = mDir.write("try.data", bytes);
        Map map;
        testing::internal::CaptureStdout();
        const bool ok = map.loadData(path.c_str());
        log = testing::internal::GetCapturedStdout();
        return ok;
    }
    Map::Node* nodeAt(int col, int row) { return mMap.getNode(row * mMap.getWidth() + col); }
    int searchCost(int begin, int target, std::list<Vector3>& path) {
        if (!mMap.searchPath(mMap.getNode(begin)->position(), mMap.getNode(target)->position(),
                             path)) {
            return -1;
        }
        int f, g, h, exCast;
        EXPECT_TRUE(mMap.getPathHandler()->GetNodeInfo(target, f, g, h, exCast));
        return g;
    }

    ScratchDir mDir;
    Map mMap;
};

TEST_F(BattleMapTest, LoadsNodesFromMillimetres) {
    GridFile grid(4, 3);
    grid.wall(1, 1);
    loadGrid(grid.bytes());
    EXPECT_EQ(mMap.getWidth(), 4);
    EXPECT_EQ(mMap.getDepth(), 3);
    EXPECT_EQ(mMap.getNodeNum(), 12);
    const Map::Node* node = mMap.getNode(6);
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->mX, 2.5f);
    EXPECT_FLOAT_EQ(node->mY, 0.0f);
    EXPECT_FLOAT_EQ(node->mZ, 1.5f);
    EXPECT_EQ(node->mPenalty, 7u);
    EXPECT_EQ(node->mFlags, 2u);
    EXPECT_EQ(node->mNodePosX, 2);
    EXPECT_EQ(node->mNodePosY, 1);
    EXPECT_EQ(node->mIndex, 6);
    EXPECT_EQ(mMap.getNode(5)->mFlags, 0u);  // the wall
    EXPECT_EQ(mMap.getNode(-1), nullptr);
    EXPECT_EQ(mMap.getNode(12), nullptr);
    // Cell (2, 1) connects up, right, down and to the two right diagonals, not left into the
    // wall nor to the left diagonals that would cut its corner.
    for (int dir = 0; dir < 8; ++dir) {
        SCOPED_TRACE(dir);
        const bool expected = dir == 0 || dir == 1 || dir == 2 || dir == 4 || dir == 5;
        EXPECT_EQ(mMap.GetConnectionInternal(6, dir), expected);
    }
    mMap.SetConnectionInternal(6, 1, false);
    EXPECT_FALSE(mMap.GetConnectionInternal(6, 1));
    mMap.SetConnectionInternal(6, 3, true);
    EXPECT_TRUE(mMap.GetConnectionInternal(6, 3));
    mMap.SetConnectionInternal(99, 3, true);  // ignored
    EXPECT_FALSE(mMap.GetConnectionInternal(99, 3));
    EXPECT_FALSE(mMap.GetConnectionInternal(6, 8));
}

TEST_F(BattleMapTest, RefusedFiles) {
    const GridFile grid(3, 3);
    auto resized = [&grid](int width, int depth) {
        GridFile other = grid;
        other.setHeaderSize(width, depth);
        return other.bytes({}, 9, 9);
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* logged;
    } const cases[] = {
        {"count 0", grid.bytes({}, 0, 0), "No node found."},
        {"negative count", grid.bytes({}, -4, 9), "No node found."},
        {"width 0", resized(0, 3), "grid of 0 x 3"},
        {"negative depth", resized(3, -1), "grid of 3 x -1"},
        {"one record short", grid.bytes({}, 9, 8), "9 nodes announced, 8 present"},
        {"last record cut", grid.bytes({}, 9, 9).substr(0, 76 + 22 * 9 - 1), "8 present"},
        {"header cut", grid.bytes({}, 9, 9).substr(0, 75), "shorter than the header"},
        {"cells beyond 32 bits", resized(65536, 65536), "No more memory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log;
        EXPECT_FALSE(tryLoad(c.bytes, log));
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    std::string log;
    Map map;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(map.loadData(mDir.file("missing.data").c_str()));
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[ERROR][Map] Load " + mDir.file("missing.data") + " failed."),
              std::string::npos)
        << log;
    // Longer than announced is fine: the extra bytes are not read.
    EXPECT_TRUE(tryLoad(grid.bytes({}, 9, 10), log)) << log;
}

TEST_F(BattleMapTest, NearestNodeTruncatesAndClampsToTheBorder) {
    GridFile grid(5, 4);
    loadGrid(grid.bytes());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x;
        float z;
        int col;
        int row;
    } const cases[] = {
        {-0.7f, 0.0f, 0, 0},   {2.99f, 0.0f, 2, 0},   {3.0f, 1.5f, 3, 1}, {100.0f, 2.0f, 4, 2},
        {-100.0f, 9.0f, 0, 3}, {1e20f, -1e20f, 4, 0}, {nan, nan, 0, 0},   {4.999f, 3.999f, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        const Map::Node* node = mMap.getNearestNode(Vector3(c.x, 0.0f, c.z));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->mNodePosX, c.col);
        EXPECT_EQ(node->mNodePosY, c.row);
    }
}

TEST_F(BattleMapTest, NearestNodeUsesTheMatrixAndMayFindNoNode) {
    // Half-unit cells with the grid's corner at world (-1, -2): column = 2x + 2, row = 2z + 4.
    GridFile grid(4, 8);
    grid.setMatrix(0, 2.0f);
    grid.setMatrix(10, 2.0f);
    grid.setMatrix(12, 2.0f);
    grid.setMatrix(14, 4.0f);
    // The file holds only the first 20 cells (rows 0-4).
    loadGrid(grid.bytes({}, 20, 20));
    const Map::Node* node = mMap.getNearestNode(Vector3(-0.2f, 5.0f, -1.3f));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->mNodePosX, 1);
    EXPECT_EQ(node->mNodePosY, 1);
    EXPECT_EQ(mMap.getNearestNode(Vector3(0.0f, 0.0f, 0.6f)), nullptr);  // row 5
    EXPECT_FALSE(mMap.modifyRushTarget(Vector3(0, 0, -2), Vector3(0, 0, 0.6f)));
    std::list<Vector3> path;
    EXPECT_FALSE(mMap.searchPath(Vector3(0, 0, -2), Vector3(0, 0, 0.6f), path));
    ASSERT_EQ(path.size(), 1u);  // the target alone
    EXPECT_EQ(path.front(), Vector3(0, 0, 0.6f));
}

TEST_F(BattleMapTest, DashNeedsIdenticalFlagsAndGridFlags) {
    GridFile grid(6, 6);
    std::vector<GridFile::Cell> cells = grid.cells();
    cells[grid.index(4, 4)].gridFlags ^= 0x200;  // same flags, another grid-flags word
    cells[grid.index(1, 4)].flags = 2u << 1;     // another area
    loadGrid(grid.bytes(cells));
    EXPECT_TRUE(mMap.modifyRushTarget(Vector3(2.5f, 0, 2.5f), Vector3(3.5f, 0, 2.5f)));
    EXPECT_FALSE(mMap.modifyRushTarget(Vector3(3.5f, 0, 3.5f), Vector3(4.5f, 0, 4.5f)));
    EXPECT_FALSE(mMap.modifyRushTarget(Vector3(1.5f, 0, 3.5f), Vector3(1.5f, 0, 4.5f)));
    EXPECT_TRUE(mMap.checkConnection(14, 15));
    EXPECT_FALSE(mMap.checkConnection(14, 28));
    int inside = 0, outside = 36;
    EXPECT_FALSE(mMap.checkConnection(inside, outside));
    EXPECT_FALSE(mMap.checkConnection(nullptr, nodeAt(0, 0)));
}

TEST_F(BattleMapTest, SearchStaysInsideTheGridWhateverTheBits) {
    // Every cell claims all eight connections, the border ones too: a step off the grid or
    // across a row edge must still not be taken.
    GridFile grid(5, 3);
    std::vector<GridFile::Cell> cells = grid.cells();
    for (GridFile::Cell& cell : cells) cell.gridFlags = 0xFF;
    loadGrid(grid.bytes(cells));
    std::list<Vector3> path;
    // (4, 0) to (0, 1): one diagonal and three straight steps; across the row edge it
    // would be a single +1 step.
    EXPECT_EQ(searchCost(grid.index(4, 0), grid.index(0, 1), path), 44);
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path.back(), nodeAt(0, 1)->position());
    Vector3 previous = nodeAt(4, 0)->position();
    for (const Vector3& step : path) {
        EXPECT_LE(std::fabs(step.mX - previous.mX), 1.001f);
        EXPECT_LE(std::fabs(step.mZ - previous.mZ), 1.001f);
        previous = step;
    }
    path.clear();
    EXPECT_EQ(searchCost(grid.index(0, 0), grid.index(4, 2), path), 48);
    path.clear();
    EXPECT_EQ(searchCost(grid.index(2, 1), grid.index(2, 1), path), 0);
    EXPECT_TRUE(path.empty());
}

TEST_F(BattleMapTest, SearchGoesAroundWallsAndFailsWhenWalledIn) {
    GridFile grid(7, 7);
    for (int row = 0; row < 6; ++row) grid.wall(3, row);  // a wall with a gap at the bottom
    grid.wall(5, 0);
    grid.wall(5, 1);
    grid.wall(6, 1);  // (6, 0) is walled in
    // Only cells like the begin cell are walked through, so every open cell gets the same
    // word; walls are then reached but never crossed.
    std::vector<GridFile::Cell> cells = grid.cells();
    for (GridFile::Cell& cell : cells) {
        if (cell.flags != 0) cell.gridFlags = 0xFF;
    }
    loadGrid(grid.bytes(cells));
    std::list<Vector3> path;
    const int cost = searchCost(grid.index(1, 1), grid.index(5, 2), path);
    EXPECT_EQ(cost, referenceCost(mMap, grid.index(1, 1), grid.index(5, 2)));
    EXPECT_GT(cost, 40);
    for (const Vector3& step : path) {
        EXPECT_NE(mMap.getNearestNode(step)->mFlags, 0u) << step.mX << ", " << step.mZ;
    }
    path.clear();
    EXPECT_EQ(searchCost(grid.index(1, 1), grid.index(6, 0), path), -1);
    EXPECT_TRUE(path.empty());
}

TEST_F(BattleMapTest, DynamicCircleCostRaisesAndRestoresPathCost) {
    GridFile grid(9, 9);
    loadGrid(grid.bytes());
    const int begin = grid.index(4, 1);
    const int target = grid.index(4, 7);
    std::list<Vector3> path;
    const int plain = searchCost(begin, target, path);
    EXPECT_EQ(plain, 60);
    PathHandler* handler = mMap.getPathHandler();
    const Vector3 centre = nodeAt(4, 4)->position();
    handler->Increase_Dynamic_Circle_Cast(nodeAt(4, 4), centre, 1.5f, 100);
    int f, g, h, exCast;
    ASSERT_TRUE(handler->GetNodeInfo(grid.index(5, 5), f, g, h, exCast));
    EXPECT_EQ(exCast, 100);  // diagonal neighbour, distance 1.41
    ASSERT_TRUE(handler->GetNodeInfo(grid.index(4, 6), f, g, h, exCast));
    EXPECT_EQ(exCast, 0);  // distance 2
    path.clear();
    const int detour = searchCost(begin, target, path);
    EXPECT_GT(detour, plain);
    EXPECT_LT(detour, plain + 100);  // walks round the circle
    handler->Decrease_Dynamic_Circle_Cast(nodeAt(4, 4), centre, 1.5f, 100);
    path.clear();
    EXPECT_EQ(searchCost(begin, target, path), plain);
    // A node outside the circle changes nothing.
    handler->Increase_Dynamic_Circle_Cast(nodeAt(0, 0), centre, 1.5f, 100);
    ASSERT_TRUE(handler->GetNodeInfo(grid.index(4, 4), f, g, h, exCast));
    EXPECT_EQ(exCast, 0);
    EXPECT_FALSE(handler->GetNodeInfo(81, f, g, h, exCast));
    EXPECT_FLOAT_EQ(PathHandler::GetDistance(Vector3(1, 2, 3), Vector3(2, 4, 6)), 14.0f);
    EXPECT_FALSE(PathHandler::IsInCircle(Vector3(1, 0, 0), Vector3::zero, 1.0f));
}

TEST_F(BattleMapTest, DirectionSamplesOnlyUpToTheDistance) {
    GridFile grid(10, 3);
    grid.wall(5, 1);
    grid.wall(9, 1);
    std::vector<GridFile::Cell> cells = grid.cells();
    for (GridFile::Cell& cell : cells) {
        if (cell.flags != 0) cell.gridFlags = 0xFF;  // like nodes wherever open
    }
    loadGrid(grid.bytes(cells));
    EXPECT_TRUE(mMap.checkDirection(nodeAt(0, 1), nodeAt(4, 1)));
    EXPECT_FALSE(mMap.checkDirection(nodeAt(0, 1), nodeAt(7, 1)));  // through the wall
    // Squared distance 9: sampling that far along would reach the wall at column 9.
    EXPECT_TRUE(mMap.checkDirection(nodeAt(5, 0), nodeAt(8, 0)));
    EXPECT_TRUE(mMap.checkDirection(nodeAt(6, 1), nodeAt(8, 1)));
    EXPECT_FALSE(mMap.checkDirection(nodeAt(6, 1), nodeAt(9, 1)));  // unlike nodes
}

TEST_F(BattleMapTest, BestNodeQueriesMoveTheTargetToAReachableNode) {
    GridFile grid(8, 8);
    for (int row = 0; row < 8; ++row) grid.wall(5, row);
    std::vector<GridFile::Cell> cells = grid.cells();
    for (GridFile::Cell& cell : cells) {
        if (cell.flags != 0) cell.gridFlags = 0x0F;  // straight steps only, like everywhere
    }
    loadGrid(grid.bytes(cells));
    const Vector3 from = nodeAt(2, 3)->position();
    Vector3 to = nodeAt(5, 3)->position();  // in the wall
    EXPECT_TRUE(mMap.modifyWalkTarget(from, to, 2.5f));
    EXPECT_EQ(to, nodeAt(4, 3)->position());
    to = nodeAt(5, 3)->position();
    EXPECT_TRUE(mMap.modifySetTarget(from, to, 2.5f));
    EXPECT_EQ(to, nodeAt(4, 3)->position());
    // A reachable target stays.
    to = nodeAt(1, 1)->position();
    EXPECT_TRUE(mMap.modifyWalkTarget(from, to, 2.5f));
    EXPECT_EQ(to, nodeAt(1, 1)->position());
    // A wall cell has no connections: the flood reaches only the cell itself.
    Vector3 fromWall = nodeAt(5, 3)->position();
    to = nodeAt(7, 3)->position();
    EXPECT_TRUE(mMap.getBestNodeByStart(fromWall, to, 3.0f));
    EXPECT_EQ(to, fromWall);
}

TEST_F(BattleMapTest, MapSetCachesLoadsAndRetriesFailures) {
    ScratchDir root;
    MapSet maps(root.path() + "/");
    EXPECT_EQ(MapSet::getInstance(), &maps);
    testing::internal::CaptureStdout();
    EXPECT_EQ(maps.loadMaps(4), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("settings/Battle/BattleMap/map_4.data failed."), std::string::npos) << log;
    const std::string file =
        root.write("settings/Battle/BattleMap/map_4.data", GridFile(3, 3).bytes());
    Map* map = maps.loadMaps(4);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getID(), 4);
    ASSERT_EQ(std::remove(file.c_str()), 0);
    EXPECT_EQ(maps.loadMaps(4), map);  // not read again
    maps.clearAllMaps();
    testing::internal::CaptureStdout();
    EXPECT_EQ(maps.loadMaps(4), nullptr);
    testing::internal::GetCapturedStdout();
}

TEST(BattleMapSampleTest, SearchCostsEqualAReferenceAStar) {
    const char* source = getenv("GS_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    MapSet maps(std::string(source) + "/sample/Skirmhost/");
    for (int id : {1, 2, 3}) {
        SCOPED_TRACE(id);
        Map* map = maps.loadMaps(id);
        ASSERT_NE(map, nullptr);
        std::mt19937 pick(static_cast<unsigned>(id));
        std::uniform_int_distribution<int> cell(0, map->getNodeNum() - 1);
        int found = 0, refused = 0;
        for (int pair = 0; pair < 150; ++pair) {
            const int begin = cell(pick);
            const int target = cell(pick);
            std::list<Vector3> path;
            const bool ok = map->searchPath(map->getNode(begin)->position(),
                                            map->getNode(target)->position(), path);
            const int expected = referenceCost(*map, begin, target);
            SCOPED_TRACE(testing::Message() << begin << " -> " << target);
            ASSERT_EQ(ok, expected >= 0);
            if (!ok) {
                ++refused;
                continue;
            }
            ++found;
            int f, g, h, exCast;
            ASSERT_TRUE(map->getPathHandler()->GetNodeInfo(target, f, g, h, exCast));
            EXPECT_EQ(g, expected);
            // The path walks connected open cells to the target.
            Vector3 previous = map->getNode(begin)->position();
            int walked = 0;
            for (const Vector3& step : path) {
                const Map::Node* node = map->getNearestNode(step);
                ASSERT_NE(node, nullptr);
                const Map::Node* last = map->getNearestNode(previous);
                const int dx = node->mNodePosX - last->mNodePosX;
                const int dy = node->mNodePosY - last->mNodePosY;
                ASSERT_TRUE(std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx != 0 || dy != 0));
                walked += (dx != 0 && dy != 0) ? 14 : 10;
                previous = step;
            }
            EXPECT_EQ(walked, expected);
            if (begin != target) {
                ASSERT_FALSE(path.empty());
                EXPECT_EQ(path.back(), map->getNode(target)->position());
            }
        }
        // The pairs exercise both outcomes: walls and unlike cells refuse some.
        EXPECT_GT(found, 10);
        EXPECT_GT(refused, 10);
    }
}

// The handler's paths, cell for cell, on seeded pairs of the largest sample map: a faster
// open list must make the same choices among paths of equal cost.
TEST(BattleMapSampleTest, SearchPathsAreThoseOfTheEarliestOpenedRule) {
    const char* source = getenv("GS_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    MapSet maps(std::string(source) + "/sample/Skirmhost/");
    Map* map = maps.loadMaps(3);
    ASSERT_NE(map, nullptr);
    std::mt19937 pick(5);
    std::uniform_int_distribution<int> cell(0, map->getNodeNum() - 1);
    int found = 0;
    for (int pair = 0; pair < 100; ++pair) {
        const int begin = cell(pick);
        const int target = cell(pick);
        SCOPED_TRACE(testing::Message() << begin << " -> " << target);
        std::list<Vector3> path;
        const bool ok =
            map->getPathHandler()->Search(map->getNode(begin), map->getNode(target), path);
        std::vector<int> expected;
        ASSERT_EQ(ok, referencePath(*map, begin, target, expected));
        if (!ok) continue;
        ++found;
        std::vector<int> walked;
        for (const Vector3& step : path) walked.push_back(map->getNearestNode(step)->mIndex);
        EXPECT_EQ(walked, expected);
    }
    EXPECT_GT(found, 10);
}

}  // namespace
