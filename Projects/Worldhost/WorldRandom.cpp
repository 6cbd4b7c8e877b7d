/*
 * Draws come from a function-local Mersenne Twister, built on first use, unless a replacement
 * source is set; seed() clears that source.
 */
#include "Projects/Worldhost/WorldRandom.h"

#include <random>
#include <utility>

namespace {

std::mt19937& generator() {
    static std::mt19937 engine(std::random_device{}());
    return engine;
}

WorldRandom::Source& replacement() {
    static WorldRandom::Source source;
    return source;
}

}  // namespace

Engine::Int32 WorldRandom::draw(Engine::Int32 low, Engine::Int32 high) {
    // Swapped bounds are undefined for uniform_int_distribution, so they end here, before either
    // source: draw(5, 3) gives 5.
    if (high < low) return low;
    if (replacement()) return replacement()(low, high);
    return std::uniform_int_distribution<Engine::Int32>(low, high)(generator());
}

void WorldRandom::seed(Engine::UInt32 seed) {
    generator().seed(seed);
    replacement() = nullptr;
}

Engine::UInt32 WorldRandom::freshSeed() { return std::random_device{}(); }

void WorldRandom::setSource(Source source) { replacement() = std::move(source); }
