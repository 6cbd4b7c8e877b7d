/*
 * Encodes and decodes LZW streams of 12-bit codes. Codes below 256 stand for single bytes, 257 to
 * 4094 for a known string plus one byte, and 4095 ends a buffer. The dictionary lives on between
 * calls, so buffers must be decoded in the order they were encoded, by a separate Coder. When it
 * fills up, rebuild keeps the strings used since the last rebuild and renumbers them.
 */
#include "support/ReferenceLzw.h"

#include <cstdlib>

namespace RefLzw {

namespace {

const int P = 5021;
const int FIRST = 257;
const int STOP = 4095;
const int MAX_STRING = 4096;

void appendBits(std::vector<bool>& bits, int code) {
    for (int b = 11; b >= 0; --b) bits.push_back(((code >> b) & 1) != 0);
}

}  // namespace

Coder::Coder()
    : slots_(P, -1), prefix_(P, 65535), last_(P, 255), uses_(P, 0), renumbered_(P), next_(FIRST) {
    for (int i = 0; i < P; ++i) renumbered_[i] = i;
}

int Coder::lookup(int prefix, int byte) const {
    int h = (byte << 4) ^ prefix;
    // P is prime, so a fixed step visits every slot before repeating. Prefix 97 with byte 98
    // starts at 1601 with step 3420 and goes on to 3202.
    int step = h == 0 ? 1 : P - h;
    while (true) {
        int c = slots_[h];
        if (c == -1 || (prefix_[c] == prefix && last_[c] == byte)) return h;
        h = h - step;
        if (h < 0) h = h + P;
    }
}

void Coder::rebuild() {
    ++rebuilds_;
    std::vector<int> oldPrefix = prefix_;
    std::vector<int> oldLast = last_;
    next_ = FIRST;
    slots_.assign(P, -1);
    for (int old = 0; old < STOP; ++old) {
        if (uses_[old] == 0) continue;
        // A prefix has a smaller code than its string, so its turn came earlier in this loop. If
        // only 258 and its extension 260 were used, they become 257 and 258.
        int p = oldPrefix[old] < FIRST ? oldPrefix[old] : renumbered_[oldPrefix[old]];
        int h = (oldLast[old] << 4) ^ p;
        int probes = 0;
        while (slots_[h] != -1 && probes < P) {
            // Here h doubles modulo P instead of keeping lookup's fixed step: 1601, 3202, 1383.
            // Zero would double to itself, hence 5020.
            h = h == 0 ? 5020 : 2 * h - P;
            if (h < 0) h += P;
            ++probes;
        }
        if (slots_[h] == -1) slots_[h] = next_;
        renumbered_[old] = next_;
        prefix_[next_] = p;
        last_[next_] = oldLast[old];
        next_++;
    }
    uses_.assign(P, 0);
    if (next_ == STOP) ++fullRebuilds_;
}

Bytes Coder::encode(const Bytes& input) {
    std::vector<bool> bits;
    int w = input.at(0);
    for (size_t i = 1; i < input.size(); ++i) {
        int k = input[i];
        int h = lookup(w, k);
        if (slots_[h] != -1) {
            w = slots_[h];
            uses_[w] = (uses_[w] + 1) & 0xFFFF;
        } else {
            appendBits(bits, w);
            if (next_ < STOP) {
                slots_[h] = next_;
                prefix_[next_] = w;
                last_[next_] = k;
                next_++;
            } else {
                // The pair w, k is not stored; w restarts from a raw byte, so no old number
                // outlives the rebuild.
                rebuild();
            }
            w = k;
        }
    }
    appendBits(bits, w);
    appendBits(bits, STOP);
    // These zero bits are padding, so the four bits that may be dropped below never belong to
    // STOP.
    appendBits(bits, 0);
    if (next_ == STOP) rebuild();

    Bytes out;
    for (size_t i = 0; i + 8 <= bits.size(); i += 8) {
        int v = 0;
        for (int j = 0; j < 8; ++j) v = (v << 1) | (bits[i + j] ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

std::optional<Bytes> Coder::decode(const Bytes& stream) {
    Bytes out;
    size_t bitPos = 0;
    const size_t totalBits = stream.size() * 8;
    int prev = -1;
    int first = 0;
    while (true) {
        if (bitPos + 12 > totalBits) return std::nullopt;
        int code = 0;
        for (int j = 0; j < 12; ++j, ++bitPos) {
            int bit = (stream[bitPos / 8] >> (7 - bitPos % 8)) & 1;
            code = (code << 1) | bit;
        }
        if (code == STOP) break;

        // The string, built from its last byte back to its first.
        std::vector<int> reversed;
        int c = code;
        // The one unknown code allowed is the string the encoder has just made, prev plus its own
        // first byte: "aaa" arrives as 97, 257.
        if (code >= next_) {
            if (code != next_ || prev == -1) return std::nullopt;
            uses_[code] = (uses_[code] + 1) & 0xFFFF;
            reversed.push_back(first);
            c = prev;
        }
        while (c >= FIRST) {
            if (c > 5020 || reversed.size() >= MAX_STRING) return std::nullopt;
            reversed.push_back(last_[c]);
            uses_[c] = (uses_[c] + 1) & 0xFFFF;
            c = prefix_[c];
        }
        if (reversed.size() >= MAX_STRING) return std::nullopt;
        reversed.push_back(c & 0xFF);
        first = reversed.back();
        for (auto it = reversed.rbegin(); it != reversed.rend(); ++it)
            out.push_back(static_cast<std::uint8_t>(*it));

        if (prev != -1) {
            // The string is learned one code later than in encode, once its last byte is known.
            int h = lookup(prev, first);
            if (slots_[h] == -1) slots_[h] = next_;
            prefix_[next_] = prev;
            last_[next_] = first;
            next_++;
            if (next_ == STOP) {
                // Old numbers end with the rebuild, and encode stores no pair across it either.
                prev = -1;
                rebuild();
                continue;
            }
        }
        prev = code;
    }
    if (next_ == STOP) rebuild();
    return out;
}

}  // namespace RefLzw
