// Grid path search of the battle server: PathHandler::Search beside a plain A* written here,
// over the largest sample map (128 x 128 cells with walls) and the same seeded start and
// target pairs. Both walk the same neighbour rules (connection bits, grid edges, only cells
// like the begin cell walked through) and must agree on every cost. Counters: paths per
// second of each and their ratio (above 1: PathHandler is faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <list>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Projects/Skirmhost/Map/Map.h"
#include "Projects/Skirmhost/Map/MapSet.h"
#include "Projects/Skirmhost/Map/PathHandler.h"

namespace {

constexpr int kSampleMap = 3;
constexpr int kPairs = 512;
const int kStepX[8] = {0, 1, 0, -1, 1, 1, -1, -1};
const int kStepY[8] = {-1, 0, 1, 0, -1, 1, 1, -1};

// Textbook A*: binary heap with lazy deletion, closed flags, costs reset per search.
class PlainAStar {
public:
    explicit PlainAStar(const Map& map)
        : mMap(map), mG(map.getNodeNum()), mClosed(map.getNodeNum()), mParent(map.getNodeNum()) {}

    // Cost of the cheapest path, -1 when none; `path` gets the cells after the begin cell.
    int search(int begin, int target, std::vector<int>& path) {
        path.clear();
        const Map::Node* b = mMap.getNode(begin);
        const Map::Node* t = mMap.getNode(target);
        if (b->mFlags != t->mFlags || b->mGridFlags != t->mGridFlags) return -1;
        const int w = mMap.getWidth();
        const int d = mMap.getDepth();
        auto h = [&](int i) {
            const int dx = std::abs(i % w - target % w);
            const int dy = std::abs(i / w - target / w);
            return 10 * std::abs(dx - dy) + 14 * std::min(dx, dy);
        };
        std::fill(mG.begin(), mG.end(), std::numeric_limits<int>::max());
        std::fill(mClosed.begin(), mClosed.end(), 0);
        using Item = std::pair<int, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        mG[begin] = 0;
        mParent[begin] = -1;
        open.push({h(begin), begin});
        while (!open.empty()) {
            const int i = open.top().second;
            open.pop();
            if (mClosed[i]) continue;
            mClosed[i] = 1;
            if (i == target) {
                for (int step = target; step != begin; step = mParent[step]) path.push_back(step);
                return mG[i];
            }
            const Map::Node* n = mMap.getNode(i);
            if (n->mFlags != b->mFlags || n->mGridFlags != b->mGridFlags) continue;
            for (int dir = 0; dir < 8; ++dir) {
                if (!(n->mGridFlags >> dir & 1)) continue;
                const int x = i % w + kStepX[dir];
                const int y = i / w + kStepY[dir];
                if (x < 0 || x >= w || y < 0 || y >= d) continue;
                const int next = y * w + x;
                if (mClosed[next]) continue;
                const int cost = mG[i] + (dir < 4 ? 10 : 14);
                if (cost < mG[next]) {
                    mG[next] = cost;
                    mParent[next] = i;
                    open.push({cost + h(next), next});
                }
            }
        }
        return -1;
    }

private:
    const Map& mMap;
    std::vector<int> mG;
    std::vector<char> mClosed;
    std::vector<int> mParent;
};

// Seeded pairs of open interior cells (all eight connections) of one area, so that most
// searches have something to find.
std::vector<std::pair<int, int>> makePairs(const Map& map) {
    std::vector<int> interior;
    for (int i = 0; i < map.getNodeNum(); ++i) {
        const Map::Node* node = map.getNode(i);
        if (node->mFlags != 0 && (node->mGridFlags & Map::GridFlagsConnectionMask) == 0xFF) {
            interior.push_back(i);
        }
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, interior.size() - 1);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < kPairs; ++i)
        pairs.push_back({interior[pick(random)], interior[pick(random)]});
    return pairs;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PathHandlerBesidePlainAStar(benchmark::State& state) {
    MapSet maps(std::string(GS_SOURCE_DIR) + "/sample/Skirmhost/");
    Map* map = maps.loadMaps(kSampleMap);
    if (map == nullptr) {
        state.SkipWithError("sample map missing");
        return;
    }
    const auto pairs = makePairs(*map);
    PlainAStar plain(*map);
    PathHandler* handler = map->getPathHandler();
    std::list<Vector3> path;
    std::vector<int> plainPath;
    double handlerTime = 0, plainTime = 0, searches = 0, found = 0, steps = 0;
    for (auto _ : state) {
        std::vector<int> handlerCosts;
        handlerCosts.reserve(pairs.size());
        auto start = std::chrono::steady_clock::now();
        for (const auto& pair : pairs) {
            path.clear();
            int cost = -1;
            if (handler->Search(map->getNode(pair.first), map->getNode(pair.second), path)) {
                int f, h, exCast;
                handler->GetNodeInfo(pair.second, f, cost, h, exCast);
            }
            handlerCosts.push_back(cost);
            steps += static_cast<double>(path.size());
        }
        handlerTime += seconds(start);

        start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < pairs.size(); ++i) {
            const int cost = plain.search(pairs[i].first, pairs[i].second, plainPath);
            if (cost != handlerCosts[i]) state.SkipWithError("path costs differ");
            found += cost >= 0 ? 1 : 0;
        }
        plainTime += seconds(start);
        searches += static_cast<double>(pairs.size());
    }
    state.counters["pathhandler_paths_per_s"] = searches / handlerTime;
    state.counters["plain_astar_paths_per_s"] = searches / plainTime;
    state.counters["speed_ratio"] = plainTime / handlerTime;
    state.counters["found_share"] = found / searches;
    state.counters["mean_steps"] = found > 0 ? steps / found : 0;
}

BENCHMARK(BM_PathHandlerBesidePlainAStar)->Unit(benchmark::kMillisecond);

}  // namespace
