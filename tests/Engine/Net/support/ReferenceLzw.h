#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace RefLzw {

using Bytes = std::vector<std::uint8_t>;

// A second, deliberately plain LZW coder written from the wire description alone. It shares
// no code with Engine::Compress and favours clarity over speed (bits are kept one per
// element). One object is one direction of one connection, like the engine's coder.
class Coder {
public:
    Coder();

    // The coded form of a non-empty buffer.
    Bytes encode(const Bytes& input);
    // The decoded buffer, or nothing when the stream is broken.
    std::optional<Bytes> decode(const Bytes& stream);

    int nextCode() const { return next_; }
    int rebuilds() const { return rebuilds_; }
    // Rebuilds that kept every string and so left the dictionary full.
    int fullRebuilds() const { return fullRebuilds_; }

private:
    int lookup(int prefix, int byte) const;
    void rebuild();

    std::vector<int> slots_;   // hash slot -> code, -1 when empty
    std::vector<int> prefix_;  // code -> prefix code
    std::vector<int> last_;    // code -> last byte
    std::vector<int> uses_;    // code -> uses since the last rebuild (16-bit counter)
    std::vector<int> renumbered_;
    int next_;
    int rebuilds_ = 0;
    int fullRebuilds_ = 0;
};

}  // namespace RefLzw
