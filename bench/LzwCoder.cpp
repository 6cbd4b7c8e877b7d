// LZW coder throughput per frame size (64, 512 and 4,096 bytes of packed message records),
// beside zlib on the same frames. The LZW coder keeps its dictionary across frames as on a
// connection; zlib codes each frame on its own (compress2 at level 1, uncompress), as a
// per-frame alternative would.
//
// One connection carries kConnectionBytes in frames of the given size, over which the
// decoder's one-time set-up (its first frame allocates its tables and window) is spread as on
// a real connection. Deflate allocates about 256 KiB per call, which costs milliseconds per
// frame where page faults are dear, so it is timed on the first kDeflateFrames frames only;
// every other side codes every frame. Each side is timed as one block of calls. Counters: MB/s
// of each side, the speed ratios (LZW speed / zlib speed: above 1 means LZW is faster) and the
// output/input size ratios.
//
// inflate_reuse is zlib's inflate with one stream reset per frame (no allocation per frame),
// the fastest way to decode independent deflate frames; decomp_reuse_ratio compares against it.
//
// BM_LzwManyConnections: a server codes for thousands of connections, each with its own
// dictionary, and the caches seldom hold the tables of the connection whose turn it is. Each of
// kConnections coders codes one frame in turn (its tables cold, pushed out by the others'),
// beside the same frames coded one after another on a single coder whose tables stay in the
// caches; cold_warm_ratio is the time of a cold frame over a warm one (1 would be no cost).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchSize.h"
#include "Engine/Compress.h"

namespace {

const size_t kConnectionBytes = benchSize<size_t>(1024 * 1024, 64 * 1024);
constexpr size_t kDeflateFrames = 256;
constexpr int kDeflateLevel = 1;

// Packed little-endian records: id byte, 32-bit value, 16-byte name, 8-byte counters.
std::vector<std::vector<char>> makeFrames(size_t frameSize) {
    std::mt19937 random(42);
    const char* names[] = {"Aldric", "Brenna", "Corwin", "Dagny", "Eamon", "Fiora"};
    std::vector<std::vector<char>> frames;
    for (size_t f = 0; f < kConnectionBytes / frameSize; ++f) {
        std::vector<char> frame;
        while (frame.size() < frameSize) {
            frame.push_back(static_cast<char>(random() % 163));
            std::uint32_t value = random() % 50000;
            for (int i = 0; i < 4; ++i)
                frame.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
            std::string name = names[random() % 6];
            name.resize(16, '\0');
            frame.insert(frame.end(), name.begin(), name.end());
            std::uint64_t counter = random() % 1000;
            for (int i = 0; i < 8; ++i)
                frame.push_back(static_cast<char>((counter >> (8 * i)) & 0xFF));
        }
        frame.resize(frameSize);
        frames.push_back(std::move(frame));
    }
    return frames;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LzwBesideDeflate(benchmark::State& state) {
    const size_t frameSize = static_cast<size_t>(state.range(0));
    const auto frames = makeFrames(frameSize);
    const size_t deflateFrames = std::min(frames.size(), kDeflateFrames);
    std::vector<char> coded(65535);
    std::vector<std::vector<char>> lzwStream(frames.size());
    std::vector<char> decoded(262143);
    std::vector<std::vector<unsigned char>> deflated(frames.size());
    std::vector<unsigned char> deflateOut(compressBound(static_cast<uLong>(frameSize)) + 64);
    std::vector<unsigned char> inflated(frameSize + 64);

    // The deflated frames are made once; the timed deflate writes to a scratch buffer.
    for (size_t i = 0; i < frames.size(); ++i) {
        uLongf outLength = static_cast<uLongf>(deflateOut.size());
        compress2(deflateOut.data(), &outLength, reinterpret_cast<const Bytef*>(frames[i].data()),
                  static_cast<uLong>(frameSize), kDeflateLevel);
        deflated[i].assign(deflateOut.begin(), deflateOut.begin() + outLength);
    }
    z_stream reused{};
    if (inflateInit(&reused) != Z_OK) {
        state.SkipWithError("inflateInit failed");
        return;
    }

    double lzwCompress = 0, lzwDecompress = 0, zCompress = 0, zDecompress = 0, zReused = 0;
    double lzwBytes = 0, zBytes = 0, inputBytes = 0, deflateInputBytes = 0;
    for (auto _ : state) {
        Engine::Compress encoder;
        auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < frames.size(); ++i) {
            const int n = encoder.compress(frames[i].data(), static_cast<int>(frameSize),
                                           coded.data(), static_cast<int>(coded.size()));
            lzwStream[i].assign(coded.begin(), coded.begin() + n);
        }
        lzwCompress += seconds(start);

        Engine::Compress decoder;
        bool roundTrip = true;
        start = std::chrono::steady_clock::now();
        for (const auto& piece : lzwStream) {
            const int n = decoder.decompress(piece.data(), static_cast<int>(piece.size()),
                                             decoded.data(), static_cast<int>(decoded.size()));
            roundTrip = roundTrip && n == static_cast<int>(frameSize);
        }
        lzwDecompress += seconds(start);
        if (!roundTrip) state.SkipWithError("LZW round trip failed");

        start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < deflateFrames; ++i) {
            uLongf outLength = static_cast<uLongf>(deflateOut.size());
            compress2(deflateOut.data(), &outLength,
                      reinterpret_cast<const Bytef*>(frames[i].data()),
                      static_cast<uLong>(frameSize), kDeflateLevel);
        }
        zCompress += seconds(start);

        bool inflatedAll = true;
        start = std::chrono::steady_clock::now();
        for (const auto& piece : deflated) {
            uLongf back = static_cast<uLongf>(inflated.size());
            inflatedAll = inflatedAll && uncompress(inflated.data(), &back, piece.data(),
                                                    static_cast<uLong>(piece.size())) == Z_OK;
        }
        zDecompress += seconds(start);

        start = std::chrono::steady_clock::now();
        for (const auto& piece : deflated) {
            inflateReset(&reused);
            reused.next_in = const_cast<Bytef*>(piece.data());
            reused.avail_in = static_cast<uInt>(piece.size());
            reused.next_out = inflated.data();
            reused.avail_out = static_cast<uInt>(inflated.size());
            inflatedAll = inflatedAll && inflate(&reused, Z_FINISH) == Z_STREAM_END;
        }
        zReused += seconds(start);
        if (!inflatedAll) state.SkipWithError("inflate failed");

        for (const auto& piece : lzwStream) lzwBytes += static_cast<double>(piece.size());
        for (const auto& piece : deflated) zBytes += static_cast<double>(piece.size());
        inputBytes += static_cast<double>(frameSize * frames.size());
        deflateInputBytes += static_cast<double>(frameSize * deflateFrames);
    }
    inflateEnd(&reused);

    const double mb = inputBytes / 1e6;
    const double deflateMb = deflateInputBytes / 1e6;
    state.counters["lzw_comp_MBps"] = mb / lzwCompress;
    state.counters["lzw_decomp_MBps"] = mb / lzwDecompress;
    state.counters["zlib1_comp_MBps"] = deflateMb / zCompress;
    state.counters["zlib1_decomp_MBps"] = mb / zDecompress;
    state.counters["inflate_reuse_MBps"] = mb / zReused;
    state.counters["comp_speed_ratio"] = (mb / lzwCompress) / (deflateMb / zCompress);
    state.counters["decomp_speed_ratio"] = zDecompress / lzwDecompress;
    state.counters["decomp_reuse_ratio"] = zReused / lzwDecompress;
    state.counters["lzw_size_ratio"] = lzwBytes / inputBytes;
    state.counters["zlib1_size_ratio"] = zBytes / inputBytes;
}

BENCHMARK(BM_LzwBesideDeflate)->Arg(64)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond);

const int kConnections = benchSize(5000, 500);
// Frames each connection's dictionary has seen before the timed one.
constexpr int kPrimingFrames = 4;

void BM_LzwManyConnections(benchmark::State& state) {
    const size_t frameSize = static_cast<size_t>(state.range(0));
    const auto frames = makeFrames(frameSize);
    std::vector<char> coded(65535);
    std::vector<std::unique_ptr<Engine::Compress>> coders;
    for (int c = 0; c < kConnections; ++c) {
        coders.emplace_back(new Engine::Compress);
        for (int f = 0; f < kPrimingFrames; ++f) {
            const auto& frame = frames[static_cast<size_t>(c * kPrimingFrames + f) % frames.size()];
            if (coders.back()->compress(frame.data(), static_cast<int>(frameSize), coded.data(),
                                        static_cast<int>(coded.size())) <= 0) {
                state.SkipWithError("LZW coding failed");
                return;
            }
        }
    }
    double cold = 0, warm = 0;
    bool ok = true;
    // Seconds to code frame c on the coder that pick(c) gives, for every connection c.
    auto codeEach = [&](auto pick) {
        const auto start = std::chrono::steady_clock::now();
        for (int c = 0; c < kConnections; ++c) {
            const auto& frame = frames[static_cast<size_t>(c) % frames.size()];
            ok = ok && pick(c).compress(frame.data(), static_cast<int>(frameSize), coded.data(),
                                        static_cast<int>(coded.size())) > 0;
        }
        return seconds(start);
    };
    for (auto _ : state) {
        cold +=
            codeEach([&](int c) -> Engine::Compress& { return *coders[static_cast<size_t>(c)]; });
        warm += codeEach([&](int) -> Engine::Compress& { return *coders.front(); });
    }
    if (!ok) state.SkipWithError("LZW coding failed");
    const double frameCount = static_cast<double>(kConnections) * state.iterations();
    state.counters["cold_us"] = cold / frameCount * 1e6;
    state.counters["warm_us"] = warm / frameCount * 1e6;
    state.counters["cold_warm_ratio"] = warm > 0 ? cold / warm : 0;
}

BENCHMARK(BM_LzwManyConnections)->Arg(128)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
