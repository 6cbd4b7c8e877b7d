// The item pool without interpreter: the cost of ItemSet::initItems(2,000,000) in time and in
// resident bytes per slot, beside a contiguous array of the same Item objects with a
// free-list stack ("array"), and createItem/removeItem pairs per second with the pool 1 %
// and 90 % full. Prints the ratios: "build_vs_array" (target at most 2), "bytes_per_slot" over
// sizeof(Item) ("slot_vs_sizeof", target at most 1.25) and "p90_vs_p1" (target at least 0.5).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSize.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"

namespace {

using Clock = std::chrono::steady_clock;

const Engine::Int32 kSlots = benchSize(2000000, 100000);
constexpr Engine::Int32 kMaterial = 55000001;
const Engine::Int32 kPairs = benchSize(200000, 10000);

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Resident bytes of the process.
double residentBytes() {
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The reference: one allocation of every item and a stack of free indexes.
struct ItemArray {
    std::unique_ptr<Item[]> mItems;
    std::vector<Engine::Int32> mFree;

    explicit ItemArray(Engine::Int32 slots) : mItems(new Item[static_cast<size_t>(slots)]) {
        mFree.reserve(static_cast<size_t>(slots));
        for (Engine::Int32 i = slots - 1; i >= 0; --i) mFree.push_back(i);
    }
};

void BM_ItemPoolBuild(benchmark::State& state) {
    double arraySeconds = 0;
    double poolSeconds = 0;
    double arrayBytes = 0;
    double poolBytes = 0;
    for (auto _ : state) {
        {
            const double before = residentBytes();
            const Clock::time_point start = Clock::now();
            ItemArray array(kSlots);
            arraySeconds = secondsSince(start);
            arrayBytes = residentBytes() - before;
            benchmark::DoNotOptimize(array.mItems.get());
        }
        {
            const double before = residentBytes();
            const Clock::time_point start = Clock::now();
            ItemSet pool;
            if (!pool.initItems(kSlots)) {
                state.SkipWithError("initItems failed");
                return;
            }
            poolSeconds = secondsSince(start);
            poolBytes = residentBytes() - before;
            benchmark::DoNotOptimize(pool.getTotal());
        }
    }
    state.counters["array_ms"] = arraySeconds * 1000;
    state.counters["pool_ms"] = poolSeconds * 1000;
    state.counters["build_vs_array"] = poolSeconds / arraySeconds;
    state.counters["sizeof_item"] = static_cast<double>(sizeof(Item));
    state.counters["array_bytes_per_slot"] = arrayBytes / kSlots;
    state.counters["pool_bytes_per_slot"] = poolBytes / kSlots;
    state.counters["slot_vs_sizeof"] = poolBytes / kSlots / static_cast<double>(sizeof(Item));
}
BENCHMARK(BM_ItemPoolBuild)->Iterations(1)->Unit(benchmark::kMillisecond);

// createItem/removeItem pairs per second with `filled` items held meanwhile.
double pairsPerSecond(ItemSet& pool, Engine::Int32 filled) {
    std::vector<Engine::Int32> held;
    held.reserve(static_cast<size_t>(filled));
    for (Engine::Int32 i = 0; i < filled; ++i) {
        held.push_back(pool.createItem(Item::IMT_Material, kMaterial, nullptr));
    }
    const Clock::time_point start = Clock::now();
    for (Engine::Int32 i = 0; i < kPairs; ++i) {
        pool.removeItem(pool.createItem(Item::IMT_Material, kMaterial, nullptr));
    }
    const double rate = kPairs / secondsSince(start);
    for (Engine::Int32 index : held) pool.removeItem(index);
    return rate;
}

// The same pairs on the reference array: a slot off the stack, its fields set, cleared and
// given back.
double arrayPairsPerSecond(ItemArray& array, const ItemTemplate* kind) {
    const Clock::time_point start = Clock::now();
    for (Engine::Int32 i = 0; i < kPairs; ++i) {
        const Engine::Int32 index = array.mFree.back();
        array.mFree.pop_back();
        Item& item = array.mItems[static_cast<size_t>(index)];
        item.setIndex(index);
        item.updateTemplate(kind);
        item.setNum(1);
        benchmark::DoNotOptimize(item.getNum());
        item.clear();
        array.mFree.push_back(index);
    }
    return kPairs / secondsSince(start);
}

void BM_ItemPoolPairs(benchmark::State& state) {
    ItemTemplateSet catalogue;
    auto kind = std::make_unique<ItemTemplate>();
    kind->setMaxNum(99);
    Item::ItemAttribute attack;
    attack.mBase = 50;
    kind->setItemAttribute(1, attack);
    catalogue.addTemplate(Item::IMT_Material, kMaterial, std::move(kind));
    ItemSet pool;
    ItemArray array(kSlots);
    if (!pool.initItems(kSlots)) {
        state.SkipWithError("initItems failed");
        return;
    }
    double low = 0;
    double high = 0;
    double reference = 0;
    for (auto _ : state) {
        low = pairsPerSecond(pool, kSlots / 100);
        high = pairsPerSecond(pool, kSlots / 10 * 9);
        reference =
            arrayPairsPerSecond(array, catalogue.getTemplate(Item::IMT_Material, kMaterial));
    }
    state.counters["pairs_per_s_p1"] = low;
    state.counters["pairs_per_s_p90"] = high;
    state.counters["p90_vs_p1"] = high / low;
    state.counters["array_pairs_per_s"] = reference;
    state.counters["p1_vs_array"] = low / reference;
}
BENCHMARK(BM_ItemPoolPairs)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
