#!/usr/bin/env python3
"""Writes the sample battle map grids and settings of the battle server.

For each map: settings/Battle/BattleMap/map_<id>.data (the walkable grid) and map_<id>.json
(spawn points and the capture area). Output is deterministic; rerun after changing a layout:

    tools/battlemap/make_battle_maps.py [output folder]

Grid file, little-endian: width, depth (i32), the 4x4 world-to-cell matrix row by row (f32),
the node count (i32), then per node x, y, z in millimetres (i32), penalty, flags (u32) and
grid flags (u16). A wall cell has flags 0 and no connections; a walkable cell has its area
number in flag bits 1-10 and connection bit d set when it can step to its neighbour in
direction d (0 -w, 1 +1, 2 +w, 3 -1, 4 +1-w, 5 +w+1, 6 +w-1, 7 -w-1); a diagonal step needs
both straight cells beside it open. Bit 10 marks an edge node (not all eight connections).
"""

import json
import os
import random
import struct
import sys

STEPS = [(0, -1), (1, 0), (0, 1), (-1, 0), (1, -1), (1, 1), (-1, 1), (-1, -1)]
EDGE_NODE = 0x400
MM = 1000


class Layout:
    def __init__(self, width, depth, cell, origin_x, origin_z):
        self.width, self.depth, self.cell = width, depth, cell
        self.origin_x, self.origin_z = origin_x, origin_z
        self.area = [[1] * width for _ in range(depth)]  # 0 is a wall

    def wall(self, x0, z0, x1, z1):
        """Walls every cell with x0 <= column < x1 and z0 <= row < z1."""
        for row in range(max(z0, 0), min(z1, self.depth)):
            for col in range(max(x0, 0), min(x1, self.width)):
                self.area[row][col] = 0

    def set_area(self, x0, z0, x1, z1, area):
        for row in range(max(z0, 0), min(z1, self.depth)):
            for col in range(max(x0, 0), min(x1, self.width)):
                if self.area[row][col]:
                    self.area[row][col] = area

    def open(self, col, row):
        return 0 <= col < self.width and 0 <= row < self.depth and self.area[row][col] != 0

    def centre(self, col, row):
        return (self.origin_x + (col + 0.5) * self.cell, self.origin_z + (row + 0.5) * self.cell)

    def connections(self, col, row):
        bits = 0
        for d, (dx, dz) in enumerate(STEPS):
            if not self.open(col + dx, row + dz):
                continue
            if d >= 4 and not (self.open(col + dx, row) and self.open(col, row + dz)):
                continue
            bits |= 1 << d
        return bits

    def data(self):
        matrix = [1.0 / self.cell, 0, 0, 0,
                  0, 1, 0, 0,
                  0, 0, 1.0 / self.cell, 0,
                  -self.origin_x / self.cell, 0, -self.origin_z / self.cell, 1]
        out = bytearray(struct.pack("<ii", self.width, self.depth))
        out += struct.pack("<16f", *matrix)
        out += struct.pack("<i", self.width * self.depth)
        for row in range(self.depth):
            for col in range(self.width):
                x, z = self.centre(col, row)
                if self.open(col, row):
                    bits = self.connections(col, row)
                    grid = bits | (EDGE_NODE if bits != 0xFF else 0)
                    flags = self.area[row][col] << 1
                else:
                    grid, flags = 0, 0
                out += struct.pack("<iiiIIH", round(x * MM), 0, round(z * MM), 0, flags, grid)
        return bytes(out)


def arena():
    """Map 1: a 24 x 24 unit square, half-unit cells, border walls and four pillars."""
    m = Layout(48, 48, 0.5, -12.0, -12.0)
    m.wall(0, 0, 48, 1), m.wall(0, 47, 48, 48), m.wall(0, 0, 1, 48), m.wall(47, 0, 48, 48)
    for x, z in ((12, 12), (32, 12), (12, 32), (32, 32)):
        m.wall(x, z, x + 4, z + 4)
    settings = {"RefreshPoints": [[-9.0, -9.0], [9.0, 9.0], [-9.0, 9.0], [9.0, -9.0]],
                "ContestPoint": [0.0, 0.0], "ContestAreaSize": 3.0, "ProtectedTime": 3000,
                "MaxContestPoint": 100, "ContestPointPerInterval": 10}
    return m, settings


def corridors():
    """Map 2: 64 x 64 unit cells with long walls and gaps; the east third is area 2."""
    m = Layout(64, 64, 1.0, 0.0, 0.0)
    m.wall(0, 0, 64, 1), m.wall(0, 63, 64, 64), m.wall(0, 0, 1, 64), m.wall(63, 0, 64, 64)
    m.wall(16, 1, 18, 50), m.wall(32, 14, 34, 63), m.wall(48, 1, 50, 40)
    m.wall(8, 30, 16, 32), m.wall(50, 50, 60, 52)
    m.set_area(50, 1, 63, 63, 2)
    settings = {"RefreshPoints": [[4.5, 4.5], [58.5, 58.5], [4.5, 58.5]],
                "ContestPoint": [25.0, 32.0], "ContestAreaSize": 4.0, "ProtectedTime": 2000,
                "MaxContestPoint": 150, "ContestPointPerInterval": 15}
    return m, settings


def field():
    """Map 3: 128 x 128 unit cells around the origin with scattered seeded blocks."""
    m = Layout(128, 128, 1.0, -64.0, -64.0)
    rng = random.Random(20261213)
    for _ in range(220):
        x, z = rng.randrange(2, 124), rng.randrange(2, 124)
        if abs(x - 64) < 6 and abs(z - 64) < 6:
            continue  # keep the capture area open
        m.wall(x, z, x + rng.randrange(1, 5), z + rng.randrange(1, 5))
    for x, z in ((-56.5, -56.5), (56.5, 56.5), (-56.5, 56.5), (56.5, -56.5)):
        col, row = int(x + 64), int(z + 64)
        m.area[row][col] = 1  # spawn points stay walkable
    settings = {"RefreshPoints": [[-56.5, -56.5], [56.5, 56.5], [-56.5, 56.5], [56.5, -56.5]],
                "ContestPoint": [0.0, 0.0], "ContestAreaSize": 5.0, "ProtectedTime": 3000,
                "MaxContestPoint": 200, "ContestPointPerInterval": 10}
    return m, settings


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "sample", "Skirmhost", "settings", "Battle",
                           "BattleMap")
    folder = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else default)
    os.makedirs(folder, exist_ok=True)
    for map_id, make in ((1, arena), (2, corridors), (3, field)):
        layout, settings = make()
        with open(os.path.join(folder, "map_%d.data" % map_id), "wb") as f:
            f.write(layout.data())
        with open(os.path.join(folder, "map_%d.json" % map_id), "w") as f:
            json.dump(settings, f, indent=4, sort_keys=True)
            f.write("\n")


if __name__ == "__main__":
    main()
