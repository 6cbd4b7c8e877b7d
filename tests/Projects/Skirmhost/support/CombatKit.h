/*
 * Lets a test write its own combat tables as tab-separated text, load them into real managers and
 * fight a battle on a clock it controls. The row helpers build table lines, loadTables writes and
 * loads them, and start or duel then brings a Game into play with the participants logged in. From
 * there advance moves the clock alone, while frames moves it and runs the battle. Messages gather
 * in mOut, which start empties last. Tables that a battle relies on should be loaded before it
 * starts.
 */
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Projects/Public/BattleGameDefine.h"
#include "Projects/Skirmhost/Combat/Actor.h"
#include "Projects/Skirmhost/Combat/BattleEventSystem.h"
#include "Projects/Skirmhost/Combat/BattleSystemConfig.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectManager.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillManager.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObjectManager.h"
#include "Projects/Skirmhost/Game.h"
#include "Projects/Skirmhost/support/BattleTestKit.h"
#include "support/ScratchDir.h"

// A battle with real combat tables written by the test: the event bus, the tuning, the skill,
// skill-object and effect tables, class timelines, and a Game whose messages are recorded.
// The working folder is a scratch folder holding "settings/Battle".

namespace combat {

// Damage -5..4 %, dodge divided by 2, critical at most 25 %, critical hits deal double.
inline const char* kBattleConfig =
    "Name\tValue\nu\t3\nmonk\t3\nll\t3\nfox\t3\npo\t0\npd\t0\npt\t0\npm\t0\npvp\t0\nchf\t0\n"
    "min\t-5\nmax\t5\ndodge\t2\ncrit\t25\ncritden\t1\n";

// Every class: 901 one segment (cs 0.1, ce 0.2, te 0.3); 902 a looping segment that repeats.
inline const char* kTimelines =
    "T\n2\n"
    "901 3\ncs 0.1 0 0.1 1\nce 0.2 0 0.2 1\nte 0.3 0 0.3 1\n"
    "902 3\ncs 0.1 1 0.1 2\nce 0.2 0 0.2 2\nte 0.3 0 0.3 2\n";

// One skill row; `fields` by column name, the rest 0.
inline std::string skillRow(std::initializer_list<std::pair<const char*, std::string>> fields) {
    // The order of these 32 names is the column order of the row. skillHeader writes placeholder
    // titles, so a value's meaning comes from its position and not from the header.
    static const char* kColumns[] = {
        "ID",         "Class",      "Tag",        "Level",       "Name",       "Note",
        "TargetType", "ChannelSec", "AnimID",     "AnimRepeat",  "Opera",      "CastSpeed",
        "CastRange",  "Hostile",    "CooldownID", "CooldownSec", "OffsetCam",  "DamageType",
        "Percent",    "Extra",      "Mana",       "Endure",      "StateFlag",  "Priority",
        "Continue",   "VfxChannel", "SfxBegin",   "SfxEnd",      "SfxChannel", "WorldsID",
        "Passive",    "Params"};
    // A name that is not in kColumns is ignored without a message, so a misspelled field leaves
    // its column at the default. If a name is given twice, the first value stays.
    std::map<std::string, std::string> values(fields.begin(), fields.end());
    std::string line;
    for (const char* c : kColumns) {
        // The separator is added once the line has text, so ID must not be given as an empty
        // string, or the whole row would shift by one column.
        if (!line.empty()) line += '\t';
        auto it = values.find(c);
        // Tag and Params default to empty text instead of 0. A row with nothing but ID 5 begins
        // with 5, 0, an empty Tag and 0, and ends in a tab before the empty Params.
        line += it == values.end()
                    ? (std::string(c) == "Params" || std::string(c) == "Tag" ? "" : "0")
                    : it->second;
    }
    return line + "\n";
}

inline std::string skillHeader() {
    std::string h;
    // 32 titles, c0 to c31, to match the number of columns in skillRow. A column added there has
    // to be counted here too.
    for (int i = 0; i < 32; ++i) h += (i ? "\tc" : "c") + std::to_string(i);
    return h + "\n";
}

// One skill-object row; `fields` by column name, the rest 0.
inline std::string objectRow(std::initializer_list<std::pair<const char*, std::string>> fields) {
    // As in skillRow, position decides the meaning. Keys must be spelled exactly as here,
    // NoReaptDamage included.
    static const char* kColumns[] = {"ID",
                                     "Name",
                                     "TargetLocation",
                                     "BirthDegree",
                                     "SpawnCondition",
                                     "SpawnConditionParam",
                                     "Duration",
                                     "Delay",
                                     "Interval",
                                     "Radius",
                                     "Self",
                                     "Enemy",
                                     "Ally",
                                     "RemoveType",
                                     "DamageType",
                                     "SkillDamageFactor",
                                     "KnockDirection",
                                     "HitStrength",
                                     "MaxAttached",
                                     "DamageTimeCount",
                                     "DamageNumMax",
                                     "DestroyWhenDamageMax",
                                     "DirectDamage",
                                     "NoReaptDamage",
                                     "CameraShakeType",
                                     "CameraShakeMag",
                                     "CameraShakeTime",
                                     "CameraShakeCount",
                                     "SpawnObjectID",
                                     "DeathSpawnObjectID",
                                     "DeathSpawnMonsterID",
                                     "DeathSpawnMonsterAnim",
                                     "DeathSpawnMonsterVfx",
                                     "DeathSpawnMonsterCount",
                                     "MoveFlag",
                                     "DestroyWhenNoTarget",
                                     "Speed",
                                     "DirectionOffset",
                                     "MoveRadius",
                                     "MoveUpdateInterval",
                                     "SizeIncSpeed",
                                     "VfxDelay",
                                     "Vfx",
                                     "VfxHit",
                                     "VfxDie",
                                     "VfxDelta",
                                     "SfxMain",
                                     "SfxLoop",
                                     "SfxDelay",
                                     "SfxDeath",
                                     "SfxHit",
                                     "EffectID",
                                     "EffectDuration"};
    std::map<std::string, std::string> values(fields.begin(), fields.end());
    std::string line;
    for (const char* c : kColumns) {
        if (!line.empty()) line += '\t';
        auto it = values.find(c);
        // Unlike in skillRow, each column left out becomes 0, the text columns too.
        line += it == values.end() ? "0" : it->second;
    }
    return line + "\n";
}

inline std::string objectHeader() {
    std::string h;
    // 53 titles, c0 to c52, one for each column of objectRow.
    for (int i = 0; i < 53; ++i) h += (i ? "\tc" : "c") + std::to_string(i);
    return h + "\n";
}

// One effect row: id, class, override group and priority, next and base level, same source,
// parameters.
inline std::string effectRow(int id, int cls, const std::string& params, int overrideID = 0,
                             int priority = 0, int next = 0, int base = 0, int sameSource = 0) {
    std::ostringstream s;
    // Writes 14 columns in the order of kEffectHeader. Name, BuffType, Tag and Vfx get fixed
    // fillers, and the three tabs after the priority leave N1 and N2 empty. params goes in last
    // and unchanged, so a tab inside it would start further columns.
    s << id << '\t' << cls << "\tname\t0\ttag\t0\t" << overrideID << '\t' << priority << "\t\t\t"
      << next << '\t' << base << '\t' << sameSource << '\t' << params << "\n";
    return s.str();
}

inline const char* kEffectHeader =
    "ID\tClass\tName\tBuffType\tTag\tVfx\tOverride\tPriority\tN1\tN2\tNext\tBase\tSame\tParams\n";

// A hero with the given attributes (type -> value) besides its HP.
inline BattleGame::RoleDesc hero(int actorClass, int hp, std::map<int, int> attributes = {}) {
    // Starts at full health: hp is both the current and the maximum value. Attribute 0 is that
    // maximum, so a key 0 in attributes overwrites it.
    BattleGame::RoleDesc r = kit::role(actorClass, hp, hp);
    for (const auto& a : attributes) r.mBattleAttributes[a.first] = a.second;
    return r;
}

class CombatTest : public ::testing::Test {
protected:
    static constexpr Engine::Int64 kT0 = 1000000;
    static constexpr int kNoSuchMap = 987654;

    // Runs after the members are built, so the files written here do not exist yet while their
    // constructors run. The paths are relative to the scratch folder that mDir has made the
    // working folder.
    CombatTest() {
        mDir.write("settings/Battle/battleConfig.txt", kBattleConfig);
        for (int c = 1; c <= 3; ++c) {
            mDir.write("settings/Battle/BPlayer_" + std::to_string(c) + ".txt", kTimelines);
        }
        // Sets the battle clock to the same value that mNow starts from; advance keeps the two
        // equal afterwards.
        BattleGame::Tools::updateCurTime(kT0);
    }

    // Writes and loads the three tables (rows after their headers).
    void loadTables(const std::string& skills, const std::string& objects,
                    const std::string& effects) {
        // write returns the file's path. The temporary string lives until the end of the full
        // expression, so the pointer from c_str() is valid throughout the load. A failed ASSERT
        // leaves this helper but not the test that called it.
        ASSERT_TRUE(mConfig.loadConfig(
            mDir.write("settings/Battle/battleConfig.txt", kBattleConfig).c_str()));
        ASSERT_TRUE(
            mSkills.loadConfig(mDir.write("settings/Battle/skills.txt", skillHeader() + skills)));
        ASSERT_TRUE(mObjects.loadConfig(
            mDir.write("settings/Battle/skillObjs.txt", objectHeader() + objects)));
        ASSERT_TRUE(mEffects.loadConfig(
            mDir.write("settings/Battle/effects.txt", kEffectHeader + effects)));
    }

    // Starts the battle, logs every participant in (client id = 10 + its order) and plays
    // past the protection at entry.
    void start(const BattleGame::GameDesc& desc) {
        mGame.setIndex(0);
        // World 7 and game 42 identify the battle; in the recorder's sync key they would make
        // 7042.
        mGame.setWorldhostID(7);
        mGame.setGameIndex(42);
        const std::string data = kit::bytes(desc);
        ASSERT_TRUE(mGame.startup(data.data(), static_cast<int>(data.size())));
        int client = 10;
        std::vector<std::string> uuids;
        for (const auto& camp : desc.mCamps) {
            // Client ids follow this walk through the description's maps, not the order in which
            // the test wrote the participants.
            for (const auto& p : camp.second.mPlayers) uuids.push_back(p.first);
        }
        // Everyone is online before the first participant reports loaded, and the battle must be
        // in play after the last one has.
        for (const std::string& uuid : uuids) mGame.playerOnline(uuid, client++);
        for (const std::string& uuid : uuids) mGame.playerLoaded(uuid);
        ASSERT_EQ(Game::S_Play, mGame.getStatus());
        // One millisecond past the protected time. This moves the clock but runs no frame, so work
        // done in update waits for the test's first call of frames.
        advance(Game::kDefaultProtectedTime + 1);
        // Drops the messages of login and start, so that a test finds what followed them.
        mOut.reset();
    }

    // Alice (camp 0) and bob (camp 1), one hero each, side by side.
    void duel(BattleGame::RoleDesc alice, BattleGame::RoleDesc bob) {
        // Each hero's own class is passed as the current one, so a duel works with heroes other
        // than class 1.
        start(kit::game(kNoSuchMap, 0,
                        {{kit::player("alice", 0, {alice}, alice.mClass)},
                         {kit::player("bob", 1, {bob}, bob.mClass)}}));
    }

    // Gives the hero that is current at the time of the call, or null for an unknown UUID. After a
    // switch or a death the same UUID may lead to another actor, so ask again instead of keeping
    // the pointer.
    Actor* actorOf(const std::string& uuid) {
        Player* p = mGame.getPlayerByUUID(uuid);
        return p != nullptr ? mGame.getActor(p->getCurActor()) : nullptr;
    }

    // Moves time without running the battle, which lets a test pass a cooldown or a deadline in
    // one step.
    void advance(Engine::Int64 ms) {
        mNow += ms;
        BattleGame::Tools::updateCurTime(mNow);
    }
    // Runs battle frames of 20 ms.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the frame and by the same 20 ms that update is told, so time
            // stamps and frame durations agree. frames(5) covers 100 ms.
            advance(20);
            mGame.update(20);
        }
    }

    Engine::Int64 mNow = kT0;
    // Comes before the managers and the battle, so the scratch folder is in place when they are
    // built and is removed after they are gone.
    ScratchWorkingDir mDir;
    BattleEventSystem mBus;
    BattleSystemConfig mConfig;
    BattleSkillManager mSkills;
    BattleSkillObjectManager mObjects;
    BattleEffectManager mEffects;
    // Comes before mGame, so messages sent while the battle is being destroyed still reach a
    // living recorder.
    kit::RecordingOutbox mOut;
    Game mGame;
};

}  // namespace combat
