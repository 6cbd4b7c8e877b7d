/*
 * Turns the raw bytes of one server message into one typed event. The first byte picks the case:
 * messages of fixed size are copied whole into their record and handed on field by field, while
 * the two with variable tails go to decoders that walk the bytes with a running offset. A message
 * that fails a length or count check comes back as Malformed with its original bytes, so the
 * caller always gets an event. Nothing is kept between calls.
 */
#include "BotEvents.h"

#include <cstring>

#include "Projects/Skirmhost/ProtocolData.h"

namespace bot {

namespace {

// The record at the start of message when the message is exactly its size.
template <typename Record>
bool readExact(const std::string& message, Record& record) {
    // A longer message is refused as well as a shorter one, and record is left untouched then. The
    // copy goes through memcpy because message bytes need not be aligned for Record.
    if (message.size() != sizeof(Record)) return false;
    std::memcpy(&record, message.data(), sizeof(Record));
    return true;
}

// Checks no bounds: the caller must already have proved that four bytes lie at offset.
Engine::Int32 readInt(const std::string& message, size_t offset) {
    Engine::Int32 v = 0;
    std::memcpy(&v, message.data() + offset, sizeof(v));
    return v;
}

// Layout: the header, then mModels groups, each a ModelInfo followed by its own count of 4-byte
// ids, then mWeapons 4-byte ids that must fill the rest exactly.
Event decodeGameInit(const std::string& message) {
    S2CGameInit header{};
    if (message.size() < sizeof(header)) return Malformed{message};
    std::memcpy(&header, message.data(), sizeof(header));
    // A negative weapon count would become a huge size_t in the closing check, and a negative
    // group count would silently skip the loop.
    if (header.mWeapons < 0 || header.mModels < 0) return Malformed{message};
    GameInit init;
    init.mapID = header.mMapID;
    size_t at = sizeof(header);
    const size_t end = message.size();
    for (Engine::Int32 group = 0; group < header.mModels; ++group) {
        // The checks keep at from passing end, so this unsigned subtraction cannot wrap.
        if (end - at < sizeof(ModelInfo)) return Malformed{message};
        ModelInfo info{};
        std::memcpy(&info, message.data() + at, sizeof(info));
        at += sizeof(info);
        // Tested before any id is read, and by division so that a large count cannot overflow a
        // product. With 10 bytes left there is room for 2 ids, so a count of 3 is refused.
        if (info.mModels < 0 || (end - at) / 4 < static_cast<size_t>(info.mModels)) {
            return Malformed{message};
        }
        // A group without ids still leaves an empty entry, and a class that comes twice gathers
        // both groups in one list.
        std::vector<Engine::Int32>& ids = init.models[info.mActorClass];
        for (Engine::Int32 i = 0; i < info.mModels; ++i, at += 4)
            ids.push_back(readInt(message, at));
    }
    // With mWeapons at 3, exactly 12 bytes must remain. Equality refuses both a cut list and
    // trailing bytes, and lets the loop below land on end.
    if ((end - at) != static_cast<size_t>(header.mWeapons) * 4) return Malformed{message};
    for (; at < end; at += 4) init.weapons.push_back(readInt(message, at));
    return init;
}

Event decodeCreatePlayer(const std::string& message) {
    S2CCreatePlayer header{};
    if (message.size() < sizeof(header)) return Malformed{message};
    std::memcpy(&header, message.data(), sizeof(header));
    CreatePlayer create;
    create.playerIndex = header.mPlayerIndex;
    create.at = {header.mCurX, header.mCurY};
    create.direction = {header.mDirX, header.mDirY};
    // Starts just past the header; after the call it must equal the message size, so bytes left
    // over after the description make the message malformed.
    Engine::Int32 offset = sizeof(header);
    if (!BattleGame::deserializePlayer(create.desc, message.data(),
                                       static_cast<Engine::Int32>(message.size()), offset) ||
        static_cast<size_t>(offset) != message.size()) {
        return Malformed{message};
    }
    return create;
}

}  // namespace

Event decode(const std::string& message) {
    // Without this, message[0] of an empty string would read as the terminating zero and be taken
    // for id 0.
    if (message.empty()) return Malformed{message};
    // Where char is signed, ids from 128 up would turn negative and match no case.
    switch (static_cast<unsigned char>(message[0])) {
        case S2C_Login: {
            S2CLogin r{};
            // Here and in the cases below, a break leads to the shared Malformed return at the
            // end.
            if (!readExact(message, r)) break;
            return Login{r.mOk == 1, r.mPlayerIndex, r.mCampID};
        }
        case S2C_GameInit:
            return decodeGameInit(message);
        case S2C_GameStart:
            // No field is needed from this record, so its length is checked and nothing is copied.
            if (message.size() != sizeof(S2CGameStart)) break;
            return GameStart{};
        case S2C_GameOver:
            if (message.size() != sizeof(S2CGameOver)) break;
            return GameOver{};
        case S2C_MoveTo: {
            S2CMoveTo r{};
            if (!readExact(message, r)) break;
            return MoveTo{r.mPlayerIndex, r.mSpeed, {r.mCurX, r.mCurY}, {r.mMoveToX, r.mMoveToY}};
        }
        case S2C_StopMove: {
            S2CStopMove r{};
            if (!readExact(message, r)) break;
            return StopMove{r.mPlayerIndex, {r.mCurX, r.mCurY}};
        }
        case S2C_SwitchActor: {
            S2CSwitchActor r{};
            if (!readExact(message, r)) break;
            return SwitchActor{r.mPlayerIndex, r.mActorClass};
        }
        case S2C_CastSkill: {
            S2CCastSkill r{};
            if (!readExact(message, r)) break;
            return CastSkill{r.mPlayerIndex, r.mSkillID, {r.mCurX, r.mCurY}, {r.mDirX, r.mDirY}};
        }
        case S2C_CastSkillResult: {
            S2CCastSkillResult r{};
            if (!readExact(message, r)) break;
            return CastSkillResult{r.mResult};
        }
        case S2C_CreatePlayer:
            return decodeCreatePlayer(message);
        case S2C_RemovePlayer: {
            S2CRemovePlayer r{};
            if (!readExact(message, r)) break;
            return RemovePlayer{r.mPlayerIndex};
        }
        case S2C_PlayerQuit: {
            S2CPlayerQuit r{};
            if (!readExact(message, r)) break;
            return PlayerQuit{r.mPlayerIndex};
        }
        case S2C_PlayerRevive: {
            S2CPlayerRevive r{};
            if (!readExact(message, r)) break;
            return PlayerRevive{r.mPlayerIndex};
        }
        case S2C_NotifyDamage: {
            S2CNotifyDamage r{};
            if (!readExact(message, r)) break;
            return Damage{r.mCasterIndex, r.mTargetIndex, r.mSkillID,
                          r.mDamage,      r.mCurHP,       r.mCritical != 0};
        }
        case S2C_NotifyHeal: {
            S2CNotifyHeal r{};
            if (!readExact(message, r)) break;
            return Heal{r.mCasterIndex, r.mTargetIndex, r.mSkillID,
                        r.mHeal,        r.mCurHP,       r.mCritical != 0};
        }
        case S2C_NotifyDefenseState: {
            S2CNotifyDefenseState r{};
            if (!readExact(message, r)) break;
            return DefenseState{r.mCasterIndex, r.mTargetIndex, r.mState};
        }
        case S2C_NotifyGameData: {
            S2CNotifyGameData r{};
            if (!readExact(message, r)) break;
            return GameData{r.mCurContestCampID, r.mCurContestProgress, r.mCurContestProgressMax,
                            r.mCurOccupationalCampID};
        }
        case S2C_NotifyActorDead: {
            S2CNotifyActorDead r{};
            if (!readExact(message, r)) break;
            return ActorDead{r.mPlayerIndex, r.mActorClass, r.mKillByIndex};
        }
        case S2C_NotifyCooldown: {
            S2CNotifyCooldown r{};
            if (!readExact(message, r)) break;
            return Cooldown{r.mPlayerIndex, r.mActorClass, r.mSkillID, r.mCooldown};
        }
        default:
            break;
    }
    return Malformed{message};
}

}  // namespace bot
