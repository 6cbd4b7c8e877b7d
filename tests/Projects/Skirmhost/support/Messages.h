/*
 * Builds messages as raw byte strings, so that tests can play the broker without its code. Each
 * builder writes a message id from 2 to 8, then world and game, then the fields of that message.
 * Variable text comes last, with its length in bytes written earlier.
 */
#pragma once

#include <string>

#include "support/Bytes.h"

// Broker-to-battle-server messages as the broker writes them, byte by byte.
namespace bs2c {

inline std::string start(int world, int game, const std::string& desc) {
    return Bytes().u8(2).i32(world).i32(game).i32(static_cast<int>(desc.size())).text(desc);
}
inline std::string end(int world, int game) { return Bytes().u8(3).i32(world).i32(game); }
inline std::string over(int world, int game) { return Bytes().u8(4).i32(world).i32(game); }
inline std::string join(int world, int game, int camp, const std::string& desc) {
    return Bytes()
        .u8(5)
        .i32(world)
        .i32(game)
        .i32(camp)
        .i32(static_cast<int>(desc.size()))
        .text(desc);
}
inline std::string quit(int world, int game, const std::string& uuid) {
    return Bytes().u8(6).i32(world).i32(game).i32(static_cast<int>(uuid.size())).text(uuid);
}
// The result byte stands between the length and the uuid, so the length does not directly precede
// its text.
inline std::string revive(int world, int game, const std::string& uuid, int result) {
    return Bytes()
        .u8(7)
        .i32(world)
        .i32(game)
        .i32(static_cast<int>(uuid.size()))
        .u8(result)
        .text(uuid);
}
// Three numbers separate the uuid's length from the uuid itself.
inline std::string buff(int world, int game, const std::string& uuid, int buffID, int percent,
                        int duration) {
    return Bytes()
        .u8(8)
        .i32(world)
        .i32(game)
        .i32(static_cast<int>(uuid.size()))
        .i32(buffID)
        .i32(percent)
        .i32(duration)
        .text(uuid);
}

}  // namespace bs2c
