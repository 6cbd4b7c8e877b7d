#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// Builds battle map grid files for tests: cells of one world unit, the world-to-cell matrix
// the identity (column = x, row = z), each node at its cell's centre. Every cell starts open
// (area 1) with the connections to its open neighbours inside the grid.
class GridFile {
public:
    struct Cell {
        std::uint32_t flags = 0;
        std::uint16_t gridFlags = 0;
    };

    GridFile(int width, int depth) : mWidth(width), mDepth(depth), mOpen(width * depth, true) {
        for (float& m : mMatrix) m = 0.0f;
        mMatrix[0] = mMatrix[5] = mMatrix[10] = mMatrix[15] = 1.0f;
    }

    int width() const { return mWidth; }
    int depth() const { return mDepth; }
    int index(int col, int row) const { return row * mWidth + col; }

    void wall(int col, int row) { mOpen[index(col, row)] = false; }
    bool open(int col, int row) const {
        return col >= 0 && col < mWidth && row >= 0 && row < mDepth && mOpen[index(col, row)];
    }
    void setMatrix(int element, float value) { mMatrix[element] = value; }
    // Writes another width and depth into the header than the grid has (refused files).
    void setHeaderSize(int width, int depth) {
        mHeaderWidth = width;
        mHeaderDepth = depth;
    }

    // The cells as written: walls with no flags, open cells with area 1 and their
    // connections (a diagonal needs both straight cells beside it open).
    std::vector<Cell> cells() const {
        static const int kStepX[8] = {0, 1, 0, -1, 1, 1, -1, -1};
        static const int kStepY[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
        std::vector<Cell> out(mOpen.size());
        for (int row = 0; row < mDepth; ++row) {
            for (int col = 0; col < mWidth; ++col) {
                if (!open(col, row)) continue;
                Cell& cell = out[index(col, row)];
                cell.flags = 1u << 1;
                for (int d = 0; d < 8; ++d) {
                    const int x = col + kStepX[d];
                    const int y = row + kStepY[d];
                    if (!open(x, y)) continue;
                    if (d >= 4 && !(open(x, row) && open(col, y))) continue;
                    cell.gridFlags = static_cast<std::uint16_t>(cell.gridFlags | 1u << d);
                }
            }
        }
        return out;
    }

    // File bytes for `cells` (the grid's own when empty); `count` overrides the node count
    // written in the header, `records` the number of records written.
    static constexpr int kAll = std::numeric_limits<int>::min();
    std::string bytes(std::vector<Cell> cellsToWrite = {}, int count = kAll,
                      int records = kAll) const {
        if (cellsToWrite.empty()) cellsToWrite = cells();
        if (count == kAll) count = static_cast<int>(cellsToWrite.size());
        if (records == kAll) records = static_cast<int>(cellsToWrite.size());
        std::string out;
        i32(out, mHeaderWidth != kAll ? mHeaderWidth : mWidth);
        i32(out, mHeaderDepth != kAll ? mHeaderDepth : mDepth);
        for (float m : mMatrix) {
            std::uint32_t bits;
            std::memcpy(&bits, &m, 4);
            u32(out, bits);
        }
        i32(out, count);
        for (int i = 0; i < records; ++i) {
            const Cell& cell = cellsToWrite[i % cellsToWrite.size()];
            const int col = i % mWidth;
            const int row = i / mWidth;
            i32(out, col * 1000 + 500);
            i32(out, 0);
            i32(out, row * 1000 + 500);
            u32(out, 7);  // penalty
            u32(out, cell.flags);
            out.push_back(static_cast<char>(cell.gridFlags & 0xFF));
            out.push_back(static_cast<char>(cell.gridFlags >> 8));
        }
        return out;
    }

private:
    static void u32(std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    }
    static void i32(std::string& out, int v) { u32(out, static_cast<std::uint32_t>(v)); }

    int mWidth;
    int mDepth;
    int mHeaderWidth = kAll;
    int mHeaderDepth = kAll;
    std::vector<bool> mOpen;
    float mMatrix[16];
};
