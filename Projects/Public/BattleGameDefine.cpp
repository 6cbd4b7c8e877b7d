/*
 * Converts battle descriptions to and from their wire bytes and holds the storage of the frame
 * clock. Each public function passes a record-specific writer or reader to serializeWith or
 * deserializeWith, which runs it on a bounds-checked cursor starting at the caller's offset.
 * Writers and readers nest as game, camp, player, role, skill, so a failure deep inside turns the
 * outermost call into false. Fields go through the cursor one by one; the packed structs supply
 * only sizes here. A change to the field order in a writer therefore needs the same change in its
 * reader.
 */
#include "Projects/Public/BattleGameDefine.h"

#include <cstring>
#include <utility>

namespace BattleGame {

// Zero until the first updateCurTime, so work that runs before the first frame reads time 0.
std::atomic<Int64> Tools::mCurTime{0};

namespace {

using Engine::UInt32;
using Engine::UInt8;

// Writes little-endian values into [mBuffer, mBuffer + mEnd). Every put checks the room
// first, so a failed put leaves the bytes past mPos untouched.
class WireWriter {
public:
    WireWriter(char* buffer, Int32 end, Int32 pos) : mBuffer(buffer), mEnd(end), mPos(pos) {}

    // Must hold before the first put. A position equal to mEnd is valid but leaves no room; a
    // negative buffer size fails because no position can be both at least 0 and at most mEnd.
    bool valid() const { return mBuffer != nullptr && mPos >= 0 && mPos <= mEnd; }
    Int32 pos() const { return mPos; }
    // Compares against the room left in 64 bits, so a computed record size above the Int32 range
    // is refused rather than wrapped.
    bool hasRoom(Int64 bytes) const { return bytes >= 0 && bytes <= Int64(mEnd) - mPos; }

    bool putInt32(Int32 value) {
        if (!hasRoom(sizeof(Int32))) return false;
        const UInt32 bits = static_cast<UInt32>(value);
        // Shifting makes the byte order independent of the host: 0x01020304 is stored as 04 03 02
        // 01.
        for (size_t i = 0; i < sizeof(Int32); ++i) {
            mBuffer[mPos++] = static_cast<char>((bits >> (8 * i)) & 0xFF);
        }
        return true;
    }

    // Keeps only the low 8 bits, so callers limit the value first: 127 reads back as 127, but 200
    // would read back as -56.
    bool putInt8(Int32 value) {
        if (!hasRoom(sizeof(Int8))) return false;
        mBuffer[mPos++] = static_cast<char>(static_cast<UInt8>(value));
        return true;
    }

    bool putBytes(const std::string& text) {
        if (!hasRoom(static_cast<Int64>(text.size()))) return false;
        // An empty text skips the copy and still succeeds, even with no room left.
        if (!text.empty()) std::memcpy(mBuffer + mPos, text.data(), text.size());
        // The cast cannot truncate, since hasRoom has already bounded the size by an Int32 amount
        // of room.
        mPos += static_cast<Int32>(text.size());
        return true;
    }

private:
    char* const mBuffer;
    const Int32 mEnd;
    Int32 mPos;
};

// Reads little-endian values from [mBuffer, mBuffer + mEnd); a read past mEnd fails.
class WireReader {
public:
    WireReader(const char* buffer, Int32 end, Int32 pos) : mBuffer(buffer), mEnd(end), mPos(pos) {}

    bool valid() const { return mBuffer != nullptr && mPos >= 0 && mPos <= mEnd; }
    Int32 pos() const { return mPos; }
    Int64 left() const { return Int64(mEnd) - mPos; }

    bool getInt32(Int32& value) {
        if (left() < static_cast<Int64>(sizeof(Int32))) return false;
        UInt32 bits = 0;
        for (size_t i = 0; i < sizeof(Int32); ++i) {
            // The step through UInt8 stops a signed char from extending its sign: a byte 0x80
            // would otherwise set all the higher bits too.
            bits |= static_cast<UInt32>(static_cast<UInt8>(mBuffer[mPos++])) << (8 * i);
        }
        value = static_cast<Int32>(bits);
        return true;
    }

    bool getInt8(Int32& value) {
        if (left() < static_cast<Int64>(sizeof(Int8))) return false;
        // Sign-extends, so a byte 0xFF becomes -1, which getBytes and countFits then refuse as a
        // length or count.
        value = static_cast<Int8>(static_cast<UInt8>(mBuffer[mPos++]));
        return true;
    }

    bool getBytes(Int32 length, std::string& text) {
        // The sign test is needed because a negative length would pass the room test and become a
        // huge size_t in assign.
        if (length < 0 || left() < length) return false;
        text.assign(mBuffer + mPos, static_cast<size_t>(length));
        mPos += length;
        return true;
    }

    // A list of count entries of at least minEntrySize bytes each must fit in what is left;
    // checked before sizing containers, so that a forged count cannot make a huge allocation.
    bool countFits(Int32 count, Int32 minEntrySize) const {
        // The product is taken in 64 bits so that a large count cannot wrap. With 100 bytes left
        // and 12-byte entries, 8 is accepted (96) and 9 refused (108). Entries may be longer than
        // the minimum, so their own reads still check.
        return count >= 0 && Int64(count) * minEntrySize <= left();
    }

private:
    const char* const mBuffer;
    const Int32 mEnd;
    Int32 mPos;
};

// Guards the casts of container sizes to the Int32 count fields; a larger size would not survive
// the cast.
bool fitsInt32(size_t count) { return count <= static_cast<size_t>(INT32_MAX); }

bool writeRoleSkill(const RoleSkillDesc& skill, WireWriter& out) {
    if (!out.hasRoom(sizeof(BG_RoleSkillDesc))) return false;
    return out.putInt32(skill.mID) && out.putInt32(skill.mLevel);
}

bool writeRole(const RoleDesc& role, WireWriter& out) {
    if (!fitsInt32(role.mBattleAttributes.size()) || !fitsInt32(role.mSkills.size()) ||
        !fitsInt32(role.mPassiveSkills.size())) {
        return false;
    }
    // Exact size of the encoded role, as its lists hold fixed-size entries. Two attributes, one
    // skill and three passive skills give 28 + 16 + 8 + 12 = 64 bytes.
    const Int64 size = Int64(sizeof(BG_RoleDesc)) +
                       Int64(kBattleAttributeSize) * Int64(role.mBattleAttributes.size()) +
                       Int64(sizeof(BG_RoleSkillDesc)) * Int64(role.mSkills.size()) +
                       Int64(kPassiveSkillSize) * Int64(role.mPassiveSkills.size());
    // With the whole role known to fit, the puts below cannot run out of room halfway.
    if (!out.hasRoom(size)) return false;
    // The && chain runs left to right, which fixes the field order. The three counts come before
    // the lists because readRole needs them to split the bytes that follow.
    bool ok = out.putInt32(role.mClass) && out.putInt32(role.mWeaponID) &&
              out.putInt32(role.mEquipSetID) && out.putInt32(role.mCurHP) &&
              out.putInt32(static_cast<Int32>(role.mBattleAttributes.size())) &&
              out.putInt32(static_cast<Int32>(role.mSkills.size())) &&
              out.putInt32(static_cast<Int32>(role.mPassiveSkills.size()));
    // The map yields ascending attribute ids, so equal maps give equal bytes whatever their
    // insertion order.
    for (const auto& attribute : role.mBattleAttributes) {
        ok = ok && out.putInt32(attribute.first) && out.putInt32(attribute.second);
    }
    for (const RoleSkillDesc& skill : role.mSkills) ok = ok && writeRoleSkill(skill, out);
    for (Int32 id : role.mPassiveSkills) ok = ok && out.putInt32(id);
    return ok;
}

bool textFits(const std::string& text) {
    return text.size() <= static_cast<size_t>(kMaxTextLength);
}

bool writePlayer(const PlayerDesc& player, WireWriter& out) {
    // Sizes are checked before the first put, because putInt8 would cut a larger one down without
    // failing.
    if (!textFits(player.mName) || !textFits(player.mGuildName) || !textFits(player.mUUID) ||
        player.mRoles.size() > static_cast<size_t>(kMaxRoles)) {
        return false;
    }
    // hasRoom covers only the 12-byte header; the texts and roles after it check their own room.
    // All three text lengths precede the first text, so name, guild name and UUID lie back to
    // back.
    bool ok = out.hasRoom(sizeof(BG_PlayerDesc)) && out.putInt32(player.mCampID) &&
              out.putInt32(player.mCurActorClass) &&
              out.putInt8(static_cast<Int32>(player.mName.size())) &&
              out.putInt8(static_cast<Int32>(player.mGuildName.size())) &&
              out.putInt8(static_cast<Int32>(player.mUUID.size())) &&
              out.putInt8(static_cast<Int32>(player.mRoles.size())) && out.putBytes(player.mName) &&
              out.putBytes(player.mGuildName) && out.putBytes(player.mUUID);
    for (const RoleDesc& role : player.mRoles) ok = ok && writeRole(role, out);
    return ok;
}

// The map keys are not written. readCamp rebuilds them from each player's mUUID, so a key that
// differs from it does not survive the round trip.
bool writeCamp(const CampDesc& camp, WireWriter& out) {
    if (!fitsInt32(camp.mPlayers.size())) return false;
    bool ok = out.hasRoom(sizeof(BG_CampDesc)) && out.putInt32(camp.mCampID) &&
              out.putInt32(static_cast<Int32>(camp.mPlayers.size()));
    // std::map orders the UUID keys by their bytes, which is the order on the wire.
    for (const auto& entry : camp.mPlayers) ok = ok && writePlayer(entry.second, out);
    return ok;
}

bool writeGame(const GameDesc& game, WireWriter& out) {
    if (!fitsInt32(game.mCamps.size())) return false;
    bool ok = out.hasRoom(sizeof(BG_GameDesc)) && out.putInt32(game.mMapID) &&
              out.putInt32(game.mInitCampID) &&
              out.putInt32(static_cast<Int32>(game.mCamps.size()));
    // Camps go out in ascending key order, which decides the position, and so the key, that
    // readGame gives each of them.
    for (const auto& entry : game.mCamps) ok = ok && writeCamp(entry.second, out);
    return ok;
}

bool readRoleSkill(RoleSkillDesc& skill, WireReader& in) {
    return in.getInt32(skill.mID) && in.getInt32(skill.mLevel);
}

bool readRole(RoleDesc& role, WireReader& in) {
    Int32 attributeNum = 0;
    Int32 skillNum = 0;
    Int32 passiveNum = 0;
    if (!in.getInt32(role.mClass) || !in.getInt32(role.mWeaponID) ||
        !in.getInt32(role.mEquipSetID) || !in.getInt32(role.mCurHP) || !in.getInt32(attributeNum) ||
        !in.getInt32(skillNum) || !in.getInt32(passiveNum)) {
        return false;
    }
    // Each count is tested by itself, since a negative one could hide in the sum: -1 attributes
    // and 2 passive skills add up to 0 bytes.
    if (attributeNum < 0 || skillNum < 0 || passiveNum < 0) return false;
    const Int64 listBytes = Int64(kBattleAttributeSize) * attributeNum +
                            Int64(sizeof(BG_RoleSkillDesc)) * skillNum +
                            Int64(kPassiveSkillSize) * passiveNum;
    // Bounds the three lists together, before either resize. Testing each list alone would let
    // them claim the same remaining bytes.
    if (listBytes > in.left()) return false;
    for (Int32 i = 0; i < attributeNum; ++i) {
        Int32 id = 0;
        Int32 value = 0;
        if (!in.getInt32(id) || !in.getInt32(value)) return false;
        // Adds to the map without clearing it, so the role must come in empty, as deserializeWith
        // and readPlayer ensure.
        role.mBattleAttributes[id] = value;
    }
    role.mSkills.resize(static_cast<size_t>(skillNum));
    for (RoleSkillDesc& skill : role.mSkills) {
        if (!readRoleSkill(skill, in)) return false;
    }
    role.mPassiveSkills.resize(static_cast<size_t>(passiveNum));
    for (Int32& id : role.mPassiveSkills) {
        if (!in.getInt32(id)) return false;
    }
    return true;
}

bool readPlayer(PlayerDesc& player, WireReader& in) {
    Int32 nameLength = 0;
    Int32 guildNameLength = 0;
    Int32 uuidLength = 0;
    Int32 roleNum = 0;
    if (!in.getInt32(player.mCampID) || !in.getInt32(player.mCurActorClass) ||
        !in.getInt8(nameLength) || !in.getInt8(guildNameLength) || !in.getInt8(uuidLength) ||
        !in.getInt8(roleNum)) {
        return false;
    }
    // The texts must be read in the order writePlayer puts them, because only their lengths mark
    // where one ends.
    if (!in.getBytes(nameLength, player.mName) ||
        !in.getBytes(guildNameLength, player.mGuildName) ||
        !in.getBytes(uuidLength, player.mUUID) ||
        !in.countFits(roleNum, static_cast<Int32>(sizeof(BG_RoleDesc)))) {
        return false;
    }
    // roleNum is at most 127 here, as it came from one signed byte, and countFits has excluded
    // negative values.
    player.mRoles.resize(static_cast<size_t>(roleNum));
    for (RoleDesc& role : player.mRoles) {
        if (!readRole(role, in)) return false;
    }
    return true;
}

bool readCamp(CampDesc& camp, WireReader& in) {
    Int32 playerNum = 0;
    if (!in.getInt32(camp.mCampID) || !in.getInt32(playerNum) ||
        !in.countFits(playerNum, static_cast<Int32>(sizeof(BG_PlayerDesc)))) {
        return false;
    }
    for (Int32 i = 0; i < playerNum; ++i) {
        PlayerDesc player;
        if (!readPlayer(player, in)) return false;
        // The key is a separate copy, so moving it into the map leaves mUUID intact in the record
        // that is moved in next.
        std::string uuid = player.mUUID;
        camp.mPlayers[std::move(uuid)] = std::move(player);
    }
    return true;
}

bool readGame(GameDesc& game, WireReader& in) {
    Int32 campNum = 0;
    if (!in.getInt32(game.mMapID) || !in.getInt32(game.mInitCampID) || !in.getInt32(campNum) ||
        !in.countFits(campNum, static_cast<Int32>(sizeof(BG_CampDesc)))) {
        return false;
    }
    for (Int32 i = 0; i < campNum; ++i) {
        CampDesc camp;
        if (!readCamp(camp, in)) return false;
        game.mCamps[i] = std::move(camp);
    }
    return true;
}

// Runs one writer on a cursor and moves the caller's offset only when it succeeded.
template <typename Record, typename WriteFn>
bool serializeWith(WriteFn write, const Record& record, char* buffer, Int32 bufferSize,
                   Int32& offset) {
    WireWriter out(buffer, bufferSize, offset);
    // valid() comes first, so the writer never touches a null buffer or a position outside it.
    if (!out.valid() || !write(record, out)) return false;
    // Writing an 8-byte skill at offset 10 gives offset 18; with a bufferSize of 17 it is refused
    // and offset stays 10.
    offset = out.pos();
    return true;
}

// Runs one reader into a fresh record; the caller's record and offset change only on success.
template <typename Record, typename ReadFn>
bool deserializeWith(ReadFn read, Record& record, const char* buffer, Int32 bufferSize,
                     Int32& offset) {
    WireReader in(buffer, bufferSize, offset);
    // Starts with empty containers, which the readers rely on, and takes the partly filled state
    // of a failed read with it.
    Record fresh;
    if (!in.valid() || !read(fresh, in)) return false;
    // Replaces all the caller's record held; old camps, players or attributes are not merged with
    // the new ones.
    record = std::move(fresh);
    offset = in.pos();
    return true;
}

}  // namespace

bool serializeGame(const GameDesc& game, char* buffer, Int32 bufferSize, Int32& offset) {
    return serializeWith(writeGame, game, buffer, bufferSize, offset);
}

bool serializeCamp(const CampDesc& camp, char* buffer, Int32 bufferSize, Int32& offset) {
    return serializeWith(writeCamp, camp, buffer, bufferSize, offset);
}

// Gives the same bytes as the player has inside a serialized camp, because both paths use
// writePlayer.
bool serializePlayer(const PlayerDesc& player, char* buffer, Int32 bufferSize, Int32& offset) {
    return serializeWith(writePlayer, player, buffer, bufferSize, offset);
}

bool serializeRole(const RoleDesc& role, char* buffer, Int32 bufferSize, Int32& offset) {
    return serializeWith(writeRole, role, buffer, bufferSize, offset);
}

bool serializeRoleSkill(const RoleSkillDesc& skill, char* buffer, Int32 bufferSize, Int32& offset) {
    return serializeWith(writeRoleSkill, skill, buffer, bufferSize, offset);
}

// Success does not mean the buffer was used up. Compare offset with bufferSize to detect trailing
// bytes, or pass offset on to read the next record.
bool deserializeGame(GameDesc& game, const char* buffer, Int32 bufferSize, Int32& offset) {
    return deserializeWith(readGame, game, buffer, bufferSize, offset);
}

bool deserializeCamp(CampDesc& camp, const char* buffer, Int32 bufferSize, Int32& offset) {
    return deserializeWith(readCamp, camp, buffer, bufferSize, offset);
}

bool deserializePlayer(PlayerDesc& player, const char* buffer, Int32 bufferSize, Int32& offset) {
    return deserializeWith(readPlayer, player, buffer, bufferSize, offset);
}

bool deserializeRole(RoleDesc& role, const char* buffer, Int32 bufferSize, Int32& offset) {
    return deserializeWith(readRole, role, buffer, bufferSize, offset);
}

bool deserializeRoleSkill(RoleSkillDesc& skill, const char* buffer, Int32 bufferSize,
                          Int32& offset) {
    return deserializeWith(readRoleSkill, skill, buffer, bufferSize, offset);
}

}  // namespace BattleGame
