// The arena client messages: the overview, a new draw of opponents, the signed challenge
// with its start and result reports, and the top list.

#include <boost/python.hpp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "Dependencies/Include/PyProxy.h"
#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/RoleInfo.h"
#include "Projects/Worldhost/Character/RoleInfoWriter.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Pets/Pet.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Scenes/SceneRecords.h"
#include "Projects/Worldhost/Script/ClientScriptErrors.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

namespace bp = boost::python;

namespace {

// An 8-bit counter of a reply counts at most this many entries.
constexpr Engine::Int32 kMaxCountedEntries = 127;
// Longest target name of a challenge; longer names are dropped.
constexpr Engine::Int32 kMaxTargetName = 63;
// Reply buffers of the arena messages.
constexpr size_t kArenaReplySize = 1024 * 1024;
// Twice the other buffer, because the role and pet writers put a block down before its end is
// measured against the frame.
constexpr size_t kAttackReplySize = 2 * 1024 * 1024;
// Operation-log types of the arena.
constexpr Engine::Int32 kLogEnergy = 30;
// Goes into the first parameter of a kLogEnergy row, ahead of the amount granted.
constexpr Engine::Int32 kLogEnergyFromArena = 10;
// Used for wins and losses alike; the second parameter holds the AAT_ value that tells them apart.
constexpr Engine::Int32 kLogAttackArena = 39;
constexpr Engine::Int32 kSecondsPerDay = 86400;
// Tier leaders shown from the first rank of the player's tier.
constexpr Engine::Int32 kTierLeaders = 5;

// Fight reports of a challenge.
enum ArenaAttackType {
    AAT_Start = 0,
    AAT_Win = 1,
    AAT_Lose = 2,
};

// Turns a ladder place into its wire record. The ladder counts from 0, so a caller that shows a
// place passes rank + 1: the top place goes out as 1.
ArenaPlayerInfo arenaPlayerInfo(const Arena::Info& info, Engine::Int32 shownRank) {
    ArenaPlayerInfo entry;
    // The record is sent as raw bytes, so the whole of it is cleared first; otherwise padding and
    // unset fields would carry whatever was on the stack.
    std::memset(&entry, 0, sizeof(entry));
    copyTextField(entry.mName, sizeof(entry.mName), info.mName);
    entry.mRobot = info.mIsRobot ? 1 : 0;
    entry.mLevel = static_cast<Engine::Int16>(info.mLevel);
    // The highest ladder allowed has 10001 places, so even MaxRank + 1 = 10002 fits in 16 bits.
    entry.mRank = static_cast<Engine::Int16>(shownRank);
    entry.mBattlePoint = info.mBattlePoint;
    entry.mVip = static_cast<Engine::Int8>(info.mVip);
    entry.mIcon = static_cast<Engine::Int8>(info.mIcon);
    return entry;
}

// A zero-filled reply buffer; what is appended stays within one frame.
class Reply {
public:
    // The size must be at least kMaxPackData: append compares with the frame limit, not with the
    // size of the buffer. The buffer is never resized, so a pointer from data() stays valid as
    // long as the reply.
    explicit Reply(size_t size) : mBytes(size, 0), mLength(0) {}

    // Appends a record when the frame still has room; false otherwise.
    template <typename Record>
    bool append(const Record& record) {
        // A record that ends exactly on the limit is still taken. On refusal nothing is written
        // and the length stays, so the caller can send what it has.
        if (mLength + static_cast<Engine::Int32>(sizeof(record)) >
            Engine::Net::Server::kMaxPackData)
            return false;
        std::memcpy(mBytes.data() + mLength, &record, sizeof(record));
        mLength += static_cast<Engine::Int32>(sizeof(record));
        return true;
    }
    // Overwrites bytes already appended without moving the length or checking bounds, so a record
    // of the same type must have been appended at that offset. The handlers use it to write a
    // header again once its counts are known.
    template <typename Record>
    void put(Engine::Int32 at, const Record& record) {
        std::memcpy(mBytes.data() + at, &record, sizeof(record));
    }
    char* data() { return mBytes.data(); }
    // The writers of role and pet blocks move it on.
    Engine::Int32& length() { return mLength; }

private:
    std::vector<char> mBytes;
    Engine::Int32 mLength;
};

// Reads one text of a script value; false, with the script error reported, when it is not
// one.
bool readScriptText(const bp::object& value, char* field, size_t fieldSize) {
    std::string text;
    // bp::str also accepts values that are not text, such as numbers, by converting them. That
    // conversion can raise error_already_set, so callers keep this inside their try block.
    if (!fromPyText(bp::str(value), text)) return false;
    copyTextField(field, fieldSize, text.c_str());
    return true;
}

// The places of the player's opponents and of its tier's leaders, as the overview lists them.
void appendPlaces(Reply& reply, const std::vector<const Arena::Info*>& places,
                  Engine::Int8& count) {
    for (const Arena::Info* info : places) {
        // The count is an 8-bit signed header field; one step past 127 would turn it negative.
        if (count >= kMaxCountedEntries) return;
        if (!reply.append(arenaPlayerInfo(*info, info->mRank + 1))) return;
        // Counted only after the append, so the number always matches the records in the reply.
        // The count lives in the caller's header, which must be put back into the reply
        // afterwards.
        ++count;
    }
}

// Seconds from the local time of day now until the reward minute.
Engine::Int32 secondsUntilReward(std::time_t now, Engine::Int32 rewardMinute) {
    std::tm local{};
    localtime_r(&now, &local);
    const Engine::Int32 minute = local.tm_hour * 60 + local.tm_min;
    // The minutes are compared whole and the seconds already run are taken off. With a reward
    // minute of 1260 (21:00) at 20:58:30 this gives (1260 - 1258) * 60 - 30 = 90.
    const Engine::Int32 seconds = (rewardMinute - minute) * 60 - local.tm_sec;
    // During the reward minute itself the next reward is already tomorrow's: at 21:00:00 the
    // result is 0 + 86400, at 21:00:10 it is -10 + 86400 = 86390. The result is therefore never
    // zero or negative.
    return rewardMinute > minute ? seconds : seconds + kSecondsPerDay;
}

// Tells the script about a step of a challenge. A start passes 0 and the robot's rank (0 for a
// real opponent), a win passes AAT_Win and the new rank, a loss AAT_Lose and 0.
void raiseEnterArena(Player* player, Engine::Int32 first, Engine::Int32 second) {
    if (!PythonEngine::isRunning()) return;
    PythonEngine::invoke(MSG_PLAYER_ENTER_ARENA, player->getPyObject(),
                         bp::make_tuple(first, second));
}

// The parameters change meaning with the type. An energy row holds source, amount, 0 and the
// resulting energy; a challenge row holds climb, outcome, target rank and best rank.
void logPlayer(Player* player, Engine::Int32 type, Engine::Int32 param0, Engine::Int32 param1,
               Engine::Int32 param2, Engine::Int32 param3) {
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(), type,
          param0, param1, param2, param3, "", std::string());
}

// The opponent of a started challenge: its base information under the place's name, its
// roles and its pets in a battle slot, as many of them as one frame holds (a block that
// would pass it ends the list; false then). The buffer has room for one block past a frame.
bool appendOpponent(Reply& reply, Player* opponent, const char* placeName) {
    // Appended before the roles and pets to reserve its place, then written again at the end, when
    // mRoleNum and mPetNum are known.
    PlayerBaseInfo base;
    std::memset(&base, 0, sizeof(base));
    base.mIndex = opponent->getIndex();
    copyTextField(base.mName, sizeof(base.mName), placeName);
    base.mIcon = opponent->getIcon();
    base.mLevel = opponent->getLevel();
    base.mCurRoleIndex = opponent->getCurRole();
    const Engine::Int32 baseAt = reply.length();
    if (!reply.append(base)) return false;
    bool whole = true;
    // Keeps the block just written when it fits the frame, else takes it back.
    auto fits = [&reply, &whole](Engine::Int32 before) {
        // Judges a block after it was written: its size is not known before the writer has moved
        // the length on.
        if (reply.length() <= Engine::Net::Server::kMaxPackData) return true;
        // Going back to the old length is enough to drop the block, since only bytes below the
        // length are sent.
        reply.length() = before;
        whole = false;
        return false;
    };
    std::vector<Engine::Int32> list;
    if (RoleSet* roles = RoleSet::getInstance()) {
        opponent->getRoleList(list);
        for (Engine::Int32 index : list) {
            Role* role = roles->getRole(index);
            // An index without a role is passed over and not counted, so mRoleNum stays equal to
            // the number of blocks that follow.
            if (role == nullptr) continue;
            const Engine::Int32 before = reply.length();
            buildRoleInfo(opponent, role, reply.data(), reply.length(), false);
            if (!fits(before)) break;
            ++base.mRoleNum;
        }
    }
    PetSet* pets = PetSet::getInstance();
    // Once a role was cut no pet is tried, not even one small enough to fit, so the blocks kept
    // are an unbroken first part of the full list.
    if (pets != nullptr && whole) {
        // The list is shared with the roles above; clearing it keeps a role index from being
        // looked up as a pet.
        list.clear();
        opponent->getPetList(list);
        for (Engine::Int32 index : list) {
            Pet* pet = pets->getPet(index);
            // Only a pet with a positive order stands in a battle slot; the others are left out of
            // the opponent.
            if (pet == nullptr || pet->getOrder() <= 0) continue;
            const Engine::Int32 before = reply.length();
            buildPetInfo(opponent, pet, reply.data(), reply.length());
            if (!fits(before)) break;
            ++base.mPetNum;
        }
    }
    // Done for a cut opponent too, so the counts describe the blocks kept and the reader does not
    // look for more.
    reply.put(baseAt, base);
    return whole;
}

// A reported win; the energy granted. A target that lost its place meanwhile is a win
// without rank effects.
Engine::Int32 reportWin(Arena& arena, Player* player, const std::string& targetName,
                        Engine::Int32 targetRank, Reply& reply) {
    // Must be read before switchRank, as the tier comparison further down needs the rank held
    // before the win.
    const Engine::Int32 oldRank = arena.getRankByAccount(player->getAccount());
    // A smaller number is a better rank. A player at 40 who beats 12 moves to 12, one at 5 who
    // beats 9 stays at 5, and one without a place (-1) takes the target's.
    if (targetRank >= 0 && (oldRank > targetRank || oldRank < 0)) {
        arena.switchRank(player, targetRank);
        if (targetRank == 0 && PythonEngine::isRunning()) PythonEngine::winArenaNo1(player);
    }
    const Engine::Int32 energy = Arena::getWinEnergy(player);
    player->addEnergy(energy);
    logPlayer(player, kLogEnergy, kLogEnergyFromArena, energy, 0, player->getEnergy());
    arena.updateChallenger(player);

    Engine::Int32 newRank = arena.getRankByAccount(player->getAccount());
    // Built from the live player and not from a ladder place, because a winner may hold none, for
    // example when the target had left the ladder.
    Arena::Info self;
    copyTextField(self.mName, sizeof(self.mName), player->getName());
    self.mIsRobot = false;
    self.mLevel = player->getLevel();
    self.mBattlePoint = player->getBattlePoint(false);
    self.mVip = player->getVipLevel();
    self.mIcon = player->getIcon();
    (void)reply.append(arenaPlayerInfo(self, newRank));

    const Engine::Int32 best = player->getHistoryMaxRank();
    Engine::Int32 climb = 0;
    // A best rank of -1 means no record yet, so the climb counts from below the last place: with
    // MaxRank 5000 and target 120 it is 4880. With a best of 200 and target 150 it is 50; a target
    // no better than the record gives 0.
    if (targetRank >= 0 && best == -1) {
        climb = arena.getMaxRank() - targetRank;
    } else if (targetRank >= 0 && targetRank < best) {
        climb = best - targetRank;
    }
    if (climb > 0) {
        if (PythonEngine::isRunning()) {
            PythonEngine::addArenaMaxRankReward(player, climb,
                                                arena.calRankUpReward(targetRank, best));
        }
        // Raising the record is what keeps a climb from being rewarded twice: a later win at this
        // rank or a worse one finds climb 0.
        player->setHistoryMaxRank(targetRank);
    }
    newRank = arena.getRankByAccount(player->getAccount());
    // A player without a place counts as tier 7000, so a first entry to the ladder is announced as
    // a tier change unless the new place lies in that same tier.
    if (Arena::getArenaDan(oldRank) != Arena::getArenaDan(newRank) && PythonEngine::isRunning())
        PythonEngine::sendArenaDanChange(player, Arena::getArenaDan(newRank));
    raiseEnterArena(player, AAT_Win, newRank);
    if (PythonEngine::isRunning()) {
        // After a swap the target is found at the player's former place. If the player came from
        // 40 and the target stood at 12, this reads 40 and the record shows 28; if no places
        // moved, it shows 0.
        const Engine::Int32 targetNow = arena.getRankByName(targetName.c_str());
        const Engine::Int32 upRank = targetRank >= 0 ? targetNow - targetRank : 0;
        PythonEngine::addArenaRecord(player->getName(), targetName, AAT_Win, upRank);
    }
    logPlayer(player, kLogAttackArena, climb, AAT_Win, targetRank, player->getHistoryMaxRank());
    // Ends the challenge: the handler accepts a report only from a player who is fighting, so the
    // next one needs a new start.
    player->setFighting(false);
    return energy;
}

// A reported loss; the energy granted. Ranks do not change.
Engine::Int32 reportLoss(Arena& arena, Player* player, const std::string& targetName,
                         Engine::Int32 targetRank) {
    // A loss also grants energy, by its own amount; the ladder and the best rank are left as they
    // were.
    const Engine::Int32 energy = Arena::getLoseEnergy(player);
    player->addEnergy(energy);
    arena.updateChallenger(player);
    raiseEnterArena(player, AAT_Lose, 0);
    if (PythonEngine::isRunning())
        PythonEngine::addArenaRecord(player->getName(), targetName, AAT_Lose, 0);
    logPlayer(player, kLogAttackArena, 0, AAT_Lose, targetRank, player->getHistoryMaxRank());
    player->setFighting(false);
    return energy;
}

}  // namespace

// Answers with a header, then the drawn opponents, the tier leaders and the fight records, in that
// order. The reader finds the limits of each list only through the counts in the header, so the
// order of the appends must not change.
bool Worldhost::processProtocol_GetArenaInfo(GameClient* client, const char* data, int length) {
    if (data == nullptr || length != 1) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    Reply reply(kArenaReplySize);
    // The first append only reserves the header's room at offset 0; the fields set from here on
    // reach the reply through the put at the end.
    S2CGetArenaInfo header;
    std::memset(&header, 0, sizeof(header));
    (void)reply.append(header);
    const Engine::Int32 rank = mArena.getRankByAccount(player->getAccount());
    header.mProtocol = S2C_GetArenaInfo;
    // A player without a place is shown one past the last: 5001 on a ladder of 5000 places.
    header.mRank = static_cast<Engine::Int16>(rank >= 0 ? rank + 1 : mArena.getMaxRank() + 1);
    header.mHistoryMaxRank = static_cast<Engine::Int16>(player->getHistoryMaxRank());
    header.mArenaPoint = static_cast<Engine::Int8>(player->getArenaPoint());
    header.mCanBuyArenaPoint =
        static_cast<Engine::Int8>(player->getBuyNum(VipManager::BNT_ArenaPoint));
    header.mGetRewardTime = secondsUntilReward(calendarNow(), mArena.getRewardMinute());
    header.mArenaReward.mRank = header.mRank;
    // Stays -1, meaning no item, when no reward band applies, as for a player without a place.
    header.mArenaReward.mRewardItemType = -1;
    if (const Arena::Reward* reward = mArena.getReward(rank)) {
        header.mArenaReward.mRewardMoney = reward->mMoney;
        header.mArenaReward.mRewardGoldMoney = reward->mGoldMoney;
        header.mArenaReward.mRewardItemType = reward->mItemType;
        header.mArenaReward.mRewardItemID = reward->mItemID;
        header.mArenaReward.mRewardItemNum = reward->mItemNum;
    }

    // The map is ordered by rank, so the opponents are listed from the best place down.
    std::map<Engine::Int32, Arena::Info*> targets;
    mArena.getTarget(player, targets);
    std::vector<const Arena::Info*> places;
    for (const auto& target : targets) places.push_back(target.second);
    appendPlaces(reply, places, header.mArenaPlayerNum);

    places.clear();
    const Engine::Int32 dan = Arena::getArenaDan(rank);
    // Without a place the tier starts at 7000, and on a ladder of 5000 places getInfo returns null
    // for 7000 to 7004, which leaves the leader list empty.
    for (Engine::Int32 leader = dan; leader < dan + kTierLeaders; ++leader) {
        const Arena::Info* info = mArena.getInfo(leader);
        if (info != nullptr && info->mValid) places.push_back(info);
    }
    appendPlaces(reply, places, header.mTopArenaPlayerNum);

    if (PythonEngine::isRunning()) {
        const bp::list records = PythonEngine::getArenaRecord(player->getName());
        // Entries come from the script, and a wrong type or a short entry raises
        // error_already_set. The records appended before it stay counted, and the reply is still
        // sent.
        try {
            const bp::ssize_t count = bp::len(records);
            for (bp::ssize_t i = 0; i < count && header.mArenaRecordNum < kMaxCountedEntries; ++i) {
                const bp::object entry = records[i];
                ArenaRecordInfo record;
                std::memset(&record, 0, sizeof(record));
                if (!readScriptText(entry[0], record.mTargetName, sizeof(record.mTargetName)))
                    break;
                record.mRecordTime = bp::extract<Engine::Int32>(entry[1]);
                record.mFightStatus = static_cast<Engine::Int8>(bp::extract<int>(entry[2])());
                record.mUpRank = bp::extract<Engine::Int32>(entry[3]);
                if (!reply.append(record)) break;
                ++header.mArenaRecordNum;
            }
        } catch (const bp::error_already_set&) {
            // Kept in a variable so that the log key and the report name the same line; __LINE__
            // written out in each would differ.
            const int line = __LINE__;
            reportClientScriptError(allowClientLog(clientScriptErrorKind(__FILE__, line).c_str(),
                                                   client->getClientID()),
                                    __FILE__, line);
        }
    }
    // Replaces the zeroed header with the filled one; it has to come after the last count and
    // before the send.
    reply.put(0, header);
    (void)sendToConnection(client->getClientID(), reply.data(), reply.length());
    return true;
}

// Makes a new draw on each request and does not store it, so the opponents may differ from those
// of the overview.
bool Worldhost::processProtocol_RefreshArena(GameClient* client, const char* data, int length) {
    if (data == nullptr || length != 1) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    Reply reply(kArenaReplySize);
    S2CRefreshArena header{};
    header.mProtocol = S2C_RefreshArena;
    (void)reply.append(header);
    std::map<Engine::Int32, Arena::Info*> targets;
    mArena.getTarget(player, targets);
    for (const auto& target : targets) {
        if (!reply.append(arenaPlayerInfo(*target.second, target.first + 1))) break;
        // Needs no limit of its own, as a draw yields at most kTargetCount places.
        ++header.mNum;
    }
    reply.put(0, header);
    (void)sendToConnection(client->getClientID(), reply.data(), reply.length());
    return true;
}

bool Worldhost::processProtocol_GetArenaTop(GameClient* client, const char* data, int length) {
    if (data == nullptr || length != 1) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    Reply reply(kArenaReplySize);
    S2CGetArenaTop header{};
    header.mProtocol = S2C_GetArenaTop;
    (void)reply.append(header);
    // The list belongs to the script; when it is not running the client gets a header with a count
    // of 0.
    if (PythonEngine::isRunning()) {
        const bp::list top = PythonEngine::getArenaTop();
        try {
            const bp::ssize_t count = bp::len(top);
            for (bp::ssize_t i = 0; i < count && header.mNum < kMaxCountedEntries; ++i) {
                const bp::object entry = top[i];
                ArenaTop line;
                std::memset(&line, 0, sizeof(line));
                line.mRank = static_cast<Engine::Int8>(bp::extract<int>(entry[0])());
                line.mJob = static_cast<Engine::Int8>(bp::extract<int>(entry[1])());
                // An unreadable name ends the list here, with the lines before it kept.
                if (!readScriptText(entry[2], line.mName, sizeof(line.mName))) break;
                if (!reply.append(line)) break;
                ++header.mNum;
            }
        } catch (const bp::error_already_set&) {
            const int line = __LINE__;
            reportClientScriptError(allowClientLog(clientScriptErrorKind(__FILE__, line).c_str(),
                                                   client->getClientID()),
                                    __FILE__, line);
        }
    }
    reply.put(0, header);
    (void)sendToConnection(client->getClientID(), reply.data(), reply.length());
    return true;
}

// Handles both ends of a challenge: a start spends an arena point and returns the opponent, a
// report of a win or loss settles it. The message is a fixed part followed by the target name and
// the signature, whose lengths stand in the fixed part.
bool Worldhost::processProtocol_AttackArenaPlayer(GameClient* client, const char* data,
                                                  int length) {
    C2SAttackArenaPlayer request;
    if (data == nullptr || length < static_cast<int>(sizeof(request))) return false;
    std::memcpy(&request, data, sizeof(request));
    // Must precede the sum below: a name length of -5 and a sign length of 5 would cancel out and
    // match, and the negative one would become a huge size_t.
    if (request.mTargetNameLength < 0 || request.mSignLength < 0) return false;
    // Added in 64 bits, so that two large lengths cannot wrap round to the real one.
    const Engine::Int64 expected = static_cast<Engine::Int64>(sizeof(request)) +
                                   request.mTargetNameLength + request.mSignLength;
    if (expected != length) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    // 63 is also the longest name a place can hold, its field being 64 bytes with the terminator.
    // The limit keeps the name within signed_ below.
    if (request.mTargetNameLength > kMaxTargetName) {
        if (allowClientLog("C2SAttackArenaPlayer", client->getClientID()))
            mLogger.error("Arena challenge of %s: target name of %d bytes dropped.",
                          Engine::StringUtils::logText(player->getName()).c_str(),
                          request.mTargetNameLength);
        return false;
    }
    const std::string targetName(data + sizeof(request),
                                 static_cast<size_t>(request.mTargetNameLength));
    const std::string sign(data + sizeof(request) + request.mTargetNameLength,
                           static_cast<size_t>(request.mSignLength));
    // Large enough for any type and name: at most 11 characters for a 32-bit number, 63 for the
    // name and the terminator make 75.
    char signed_[80];
    // The type is padded to four digits before the name is added: type 1 with the name Bob gives
    // 0001Bob, whose MD5 the signature must equal.
    std::snprintf(signed_, sizeof(signed_), "%04d%s", static_cast<int>(request.mType),
                  targetName.c_str());
    if (Engine::StringUtils::calMD5(signed_) != sign) {
        mLogger.error("-----------error. someone is cheating----------");
        return false;
    }

    // Looked up afresh for each message, as places can move between the start and the report; -1
    // when nobody of that name holds a place.
    const Engine::Int32 targetRank = mArena.getRankByName(targetName.c_str());
    Reply reply(kAttackReplySize);
    S2CAttackArenaPlayer header{};
    header.mProtocol = S2C_AttackArenaPlayer;
    header.mType = request.mType;
    // The answer unless a branch below sets another: for an unknown type, a start against a name
    // without a place, or a report that does not match the open challenge.
    header.mResult = static_cast<Engine::Int8>(Err_Unknown);
    (void)reply.append(header);

    if (request.mType == AAT_Start) {
        Arena::Info* place = mArena.getInfo(targetRank);
        Player* opponent = nullptr;
        if (player->getArenaPoint() <= 0) {
            header.mResult = static_cast<Engine::Int8>(Err_NotEnoughCount);
        } else if (place != nullptr && place->mIsRobot) {
            header.mIsRobot = 1;
            opponent = player;
        } else if (place != nullptr) {
            opponent = PlayerSet::getInstance()->getPlayerByName(targetName.c_str());
            if (opponent == nullptr) header.mResult = static_cast<Engine::Int8>(Err_NotExist);
        }
        // Reached with an opponent only when every check passed, so a refused start costs no arena
        // point and leaves any open challenge as it was.
        if (opponent != nullptr) {
            header.mResult = static_cast<Engine::Int8>(Err_Ok);
            player->addArenaPoint(-1);
            player->setFighting(true);
            // One entry for each player: a second start replaces the first target, which can then
            // no longer be reported.
            mArenaChallenges[player->getUUID()] = targetName;
            // Against a robot the challenger meets himself under the robot's name.
            if (!appendOpponent(reply, opponent, place->mName)) {
                // The challenge goes on with the shortened opponent; the result is still Err_Ok.
                mLogger.error("Arena challenge of %s: the opponent %s cut to what one frame holds.",
                              Engine::StringUtils::logText(player->getName()).c_str(),
                              Engine::StringUtils::logText(place->mName).c_str());
            }
            raiseEnterArena(player, 0, header.mIsRobot != 0 ? targetRank : 0);
        }
    } else if (request.mType == AAT_Win || request.mType == AAT_Lose) {
        // A report counts only for the target of the challenge started last.
        auto challenge = mArenaChallenges.find(player->getUUID());
        if (player->isFighting() && challenge != mArenaChallenges.end() &&
            challenge->second == targetName) {
            // Removed before the result is handled, so a repeated report finds no entry and gets
            // Err_Unknown instead of a second grant.
            mArenaChallenges.erase(challenge);
            header.mResult = static_cast<Engine::Int8>(Err_Ok);
            if (request.mType == AAT_Win) {
                // Also appends the winner's own entry after the header; a loss is answered with
                // the header alone.
                header.mEnergy = reportWin(mArena, player, targetName, targetRank, reply);
            } else {
                header.mEnergy = reportLoss(mArena, player, targetName, targetRank);
            }
        }
    }
    reply.put(0, header);
    (void)sendToConnection(client->getClientID(), reply.data(), reply.length());
    return true;
}

bool Worldhost::processProtocol_WalkingSteps(GameClient* client, const char* data, int length) {
    C2SWalkingSteps request{};
    // The player is looked up only once the request has been read; a bad request and a missing
    // player both end as null and return false.
    Player* player = ClientMessages::readRequest(data, length, request)
                         ? ClientMessages::boundPlayer(client)
                         : nullptr;
    if (player == nullptr) return false;
    mRankSystem.logWalkingSteps(player, request.mSteps);
    return true;
}
