// LZW coder throughput per frame size (64, 512 and 4,096 bytes of packed message records),
// beside zlib's deflate at level 1 on the same buffers. The LZW coder keeps its dictionary
// across frames as on a connection; deflate codes each frame on its own, as a per-frame
// alternative would. Counters: MB/s of each, their ratio, and the output/input size ratios.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Engine/Compress.h"

namespace {

constexpr int kFramesPerSize = 256;

// Packed little-endian records: id byte, 32-bit value, 16-byte name, 8-byte counters.
std::vector<std::vector<char>> makeFrames(size_t frameSize) {
    std::mt19937 random(42);
    const char* names[] = {"Aldric", "Brenna", "Corwin", "Dagny", "Eamon", "Fiora"};
    std::vector<std::vector<char>> frames;
    for (int f = 0; f < kFramesPerSize; ++f) {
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
    std::vector<char> coded(65535);
    std::vector<std::vector<char>> lzwStream(frames.size());
    std::vector<char> decoded(262143);
    std::vector<unsigned char> deflated(compressBound(static_cast<uLong>(frameSize)) + 64);
    std::vector<unsigned char> inflated(frameSize + 64);

    double lzwCompress = 0, lzwDecompress = 0, zCompress = 0, zDecompress = 0;
    double lzwBytes = 0, zBytes = 0, inputBytes = 0;
    for (auto _ : state) {
        Engine::Compress encoder;
        auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < frames.size(); ++i) {
            const int n = encoder.compress(frames[i].data(), static_cast<int>(frameSize),
                                           coded.data(), static_cast<int>(coded.size()));
            lzwStream[i].assign(coded.begin(), coded.begin() + n);
            lzwBytes += n;
        }
        lzwCompress += seconds(start);

        Engine::Compress decoder;
        start = std::chrono::steady_clock::now();
        for (const auto& piece : lzwStream) {
            const int n = decoder.decompress(piece.data(), static_cast<int>(piece.size()),
                                             decoded.data(), static_cast<int>(decoded.size()));
            if (n != static_cast<int>(frameSize)) state.SkipWithError("LZW round trip failed");
        }
        lzwDecompress += seconds(start);

        for (const auto& frame : frames) {
            uLongf outLength = static_cast<uLongf>(deflated.size());
            start = std::chrono::steady_clock::now();
            compress2(deflated.data(), &outLength, reinterpret_cast<const Bytef*>(frame.data()),
                      static_cast<uLong>(frameSize), 1);
            zCompress += seconds(start);
            zBytes += static_cast<double>(outLength);
            uLongf back = static_cast<uLongf>(inflated.size());
            start = std::chrono::steady_clock::now();
            uncompress(inflated.data(), &back, deflated.data(), outLength);
            zDecompress += seconds(start);
        }
        inputBytes += static_cast<double>(frameSize * frames.size());
    }
    const double mb = inputBytes / 1e6;
    state.counters["lzw_comp_MBps"] = mb / lzwCompress;
    state.counters["lzw_decomp_MBps"] = mb / lzwDecompress;
    state.counters["zlib1_comp_MBps"] = mb / zCompress;
    state.counters["zlib1_decomp_MBps"] = mb / zDecompress;
    state.counters["comp_speed_ratio"] = zCompress / lzwCompress;
    state.counters["decomp_speed_ratio"] = zDecompress / lzwDecompress;
    state.counters["lzw_size_ratio"] = lzwBytes / inputBytes;
    state.counters["zlib1_size_ratio"] = zBytes / inputBytes;
}

BENCHMARK(BM_LzwBesideDeflate)->Arg(64)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
