// The MMain functions through which the scripts act on the world: activities, player
// actions, mail, friends and arena data, buff tables, invitations, the web centre and a few
// helpers.
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/MagicAttribute.h"
#include "Projects/Worldhost/Character/ModifiedAttributeType.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Items/DoubleRewardManager.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Links/HttpQueueType.h"
#include "Projects/Worldhost/Scenes/Arena.h"
#include "Projects/Worldhost/Script/PyMainActivity.h"
#include "Projects/Worldhost/Script/PyMainModule.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Social/ActivityManager.h"
#include "Projects/Worldhost/Social/FriendManager.h"
#include "Projects/Worldhost/Social/GuildActivityManager.h"
#include "Projects/Worldhost/Social/GuildManager.h"
#include "Projects/Worldhost/Social/MailSystem.h"
#include "Projects/Worldhost/Worldhost.h"

namespace bp = boost::python;

namespace {

using Engine::Int32;

// What the mail store keeps of each text, in characters.
constexpr std::size_t kMailNameLength = 64;
// The length limits are compared with characterCount, so they count characters and not bytes.
constexpr std::size_t kMailHeadLength = 256;
constexpr std::size_t kMailBodyLength = 4096;
// This one limits the text that mailList builds, not the number of entries. With entries as long
// as "1,100;" (6 characters), 170 of them make 1020 and fit, while 171 make 1026 and do not.
constexpr std::size_t kMailListLength = 1024;
// Every finished scene of the scripts counts as taking this long (s).
constexpr Int32 kScriptSceneTime = 600;

// Counts UTF-8 characters by skipping continuation bytes, which have the bit form 10xxxxxx. A
// character stored as C3 A9 counts once: C3 masks to C0 and is counted, A9 masks to 80 and is not.
// The text is not checked for being well-formed.
std::size_t characterCount(const std::string& text) {
    std::size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

// A text value of the mail mapping; a value that is no str raises TypeError.
std::string mailText(const bp::object& mail, const char* key) {
    std::string text;
    // A key that the mapping lacks raises from this lookup, so each key read through here is
    // mandatory.
    bp::object value = mail[key];
    if (!textArgument(value, text)) {
        // A None value ends here too: the mail has no optional texts. The Python error has to be
        // set before the throw, because the C++ exception only tells Boost.Python that an error is
        // pending.
        PyErr_SetString(PyExc_TypeError, "a str is expected");
        bp::throw_error_already_set();
    }
    return text;
}

// "a,b;" for each entry of a sequence, with width integers read from each.
std::string mailList(const bp::object& entries, Int32 width) {
    // With width 2 the entries (1, 500) and (2, 30) become "1,500;2,30;"; an empty sequence gives
    // an empty text. An entry shorter than width raises, and elements past width are not read.
    std::string text;
    const Int32 count = static_cast<Int32>(bp::len(entries));
    for (Int32 i = 0; i < count; ++i) {
        bp::object entry = entries[i];
        for (Int32 j = 0; j < width; ++j) {
            text += std::to_string(static_cast<Int32>(bp::extract<Int32>(entry[j])));
            // The last number of an entry is closed by ';' and the others by ',', so the text
            // always ends in ';' unless there are no entries.
            text += j + 1 < width ? "," : ";";
        }
    }
    return text;
}

// ---- Activities and configuration ----
using PyMainActivity::notifyActivityInfo;
using PyMainActivity::registerActivity;
using PyMainActivity::registerGuildActivity;
using PyMainActivity::reloadActivityConfig;
using PyMainActivity::reloadAllActivityConfig;
void setWorldChatLevel(Int32 level) {
    Worldhost* world = Worldhost::getInstance();
    if (world != nullptr) world->setWorldChatLevel(level);
}

// Answers 0 while there is no VIP manager, so a script cannot tell that case from a real count of
// 0.
Int32 getBuyNum(Int32 buyType, Int32 vipLevel) {
    VipManager* vip = VipManager::getInstance();
    return vip != nullptr ? vip->getBuyNum(buyType, vipLevel) : 0;
}

// The script passes a plain number, so the range is tested before the cast to the enum. T_Count is
// the end mark and answers false, as does a number below T_Dungeon.
bool isDoubleReward(Int32 doubleType) {
    DoubleRewardManager* manager = DoubleRewardManager::getInstance();
    return manager != nullptr && doubleType >= DoubleRewardManager::T_Dungeon &&
           doubleType < DoubleRewardManager::T_Count &&
           manager->isDouble(static_cast<DoubleRewardManager::Type>(doubleType));
}

// Maps the number of each reward type that is doubled at the moment to its (begin, end) pair. A
// type that is not doubled has no key, so scripts have to test for the key before reading it.
// Without the manager the dict is empty.
bp::dict getAllDoubleReward() {
    bp::dict periods;
    DoubleRewardManager* manager = DoubleRewardManager::getInstance();
    if (manager == nullptr) return periods;
    for (Int32 type = DoubleRewardManager::T_Dungeon; type < DoubleRewardManager::T_Count;
         ++type) {
        const auto kind = static_cast<DoubleRewardManager::Type>(type);
        if (!manager->isDouble(kind)) continue;
        const DoubleRewardManager::Info& info = manager->getDoubleInfo(kind);
        periods[type] = bp::make_tuple(info.mBeginTime, info.mEndTime);
    }
    return periods;
}

// A None text gives 0 instead of raising.
Int32 buildTime(const bp::object& timeString) {
    std::string text;
    return textArgument(timeString, text) ? Engine::StringUtils::buildTime(text.c_str()) : 0;
}

bp::object genUUID() { return toPyText(Engine::StringUtils::genUUID()); }

// Sends the server's id along with the request and returns at once with nothing for the script.
// The queue type HQT_GetTopRank goes with the request.
void httpRankAward() {
    Worldhost* world = Worldhost::getInstance();
    if (world == nullptr) return;
    std::map<std::string, std::string> params;
    params["svrid"] = std::to_string(world->getServerID());
    world->sendRequest("private/ranks_award", std::move(params), false, 0, HQT_GetTopRank);
}

// ---- Player actions ----
void addPlayerPurchasedGoldMoney(const bp::object& player, Int32 goldMoneyPurchased) {
    // playerArgument turns the script object into the player, or null when there is none to act
    // on. The player functions below follow the same pattern: resolve the player and the
    // component, and do nothing if either is null.
    Player* target = PyMainModule::playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && world != nullptr) {
        world->handlePlayerAddGoldMoneyFromPython(target, goldMoneyPurchased);
    }
}

void movePlayerToMap(const bp::object& player, Int32 mapID, Int32 defaultLine) {
    Player* target = PyMainModule::playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && world != nullptr) world->movePlayerToMap(target, mapID, defaultLine);
}

// The result of the entry is dropped, so the script gets None whether or not the player got in.
void enterScene(const bp::object& player, Int32 sceneID) {
    Player* target = PyMainModule::playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && world != nullptr) {
        (void)world->handlePlayerEnterScene(target, sceneID, -1);
    }
}

void leaveScene(const bp::object& player, Int32 sceneID) {
    Player* target = PyMainModule::playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && world != nullptr) world->handlePlayerLeaveScene(target, sceneID);
}

// The star count comes from the script, but the duration does not: kScriptSceneTime is reported
// whatever time the scene really took.
void finishScene(const bp::object& player, Int32 sceneID, Int32 star) {
    Player* target = PyMainModule::playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && world != nullptr) {
        world->handlePlayerFinishScene(target, sceneID, star, kScriptSceneTime);
    }
}

// Runs the day change for this one player on demand, through the world's debug entry point.
void handlePlayerDayChange(const bp::object& player) {
    Player* target = PyMainModule::playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && world != nullptr) world->handlePlayerDayChangeForDebug(target);
}

// Takes a name and not a player object, so the caller needs no twin of the player. A None name
// kicks nobody.
void kickPlayer(const bp::object& name) {
    std::string text;
    Worldhost* world = Worldhost::getInstance();
    if (textArgument(name, text) && world != nullptr) world->kickPlayer(text.c_str());
}

void quitGuild(const bp::object& player) {
    Player* target = PyMainModule::playerArgument(player);
    GuildManager* guilds = GuildManager::getInstance();
    if (target != nullptr && guilds != nullptr) guilds->quitGuild(target);
}

// ---- Friends, arena and counts ----
bp::list getFriends(const bp::object& name) {
    // The one empty list serves every failure: a None name, no friend manager, or no friend set
    // for the name. Otherwise the names come in the ascending order of the std::set, without
    // duplicates, and the script owns the new list.
    bp::list names;
    std::string text;
    FriendManager* friends = FriendManager::getInstance();
    if (!textArgument(name, text) || friends == nullptr) return names;
    if (const std::set<std::string>* all = friends->getFriends(text.c_str())) {
        for (const std::string& other : *all) names.append(toPyText(other));
    }
    return names;
}

// Builds the whole list only to measure it, so the number always agrees with getFriends and is 0
// wherever that list is empty. A script that needs both should call getFriends once and take its
// length.
Int32 getFriendNum(const bp::object& name) { return static_cast<Int32>(bp::len(getFriends(name))); }

// -1 stands for a None name or a missing arena. 0 would not do as the failure value, because
// places are counted from 0, as the loop in getAllArenaData shows.
Int32 getArenaRank(const bp::object& name) {
    std::string text;
    Arena* arena = Arena::getInstance();
    if (!textArgument(name, text) || arena == nullptr) return -1;
    return arena->getRankByName(text.c_str());
}

// Answers None without an arena but an empty list when no place qualifies, which is why the return
// type is the general object. Each entry is a two-element list of name and rank, in ascending
// order of place.
bp::object getAllArenaData() {
    Arena* arena = Arena::getInstance();
    if (arena == nullptr) return bp::object();
    bp::list ranks;
    for (Int32 rank = 0; rank < arena->getMaxRank(); ++rank) {
        const Arena::Info* info = arena->getInfo(rank);
        // Robots are left out, and so are places that have no reward. The list can therefore be
        // shorter than getMaxRank and have gaps, so its index must not be taken for the rank.
        if (info == nullptr || arena->getReward(rank) == nullptr || info->mIsRobot) continue;
        bp::list entry;
        entry.append(toPyText(info->mName));
        entry.append(info->mRank);
        ranks.append(entry);
    }
    return std::move(ranks);
}

// The roles of the player that the role pool holds.
std::vector<Role*> rolesOf(Player* player) {
    // A null player gives an empty vector, so callers may pass the result of playerArgument
    // unchecked. The pointers belong to the pool; both callers use them at once and keep none.
    std::vector<Role*> roles;
    RoleSet* pool = RoleSet::getInstance();
    if (player == nullptr || pool == nullptr) return roles;
    std::vector<Int32> indices;
    player->getRoleList(indices);
    for (Int32 index : indices) {
        // An index that the pool does not know is skipped, so callers never meet a null role.
        if (Role* role = pool->getRole(index)) roles.push_back(role);
    }
    return roles;
}

// Counts the filled stone slots in the caskets of all the player's roles. Stones lying in the bag
// are not looked at.
Int32 getStoneNumInPlayer(const bp::object& player) {
    Int32 count = 0;
    ItemSet* items = ItemSet::getInstance();
    if (items == nullptr) return 0;
    for (Role* role : rolesOf(PyMainModule::playerArgument(player))) {
        for (const auto& entry : role->getCasketInfo()) {
            for (const Role::RoleStoneInfo& slot : entry.second.mStones) {
                // A slot stores only an item index. It counts when the item set still finds an
                // item under that index, so an empty slot adds nothing.
                if (items->getItem(slot.mStoneIndex) != nullptr) ++count;
            }
        }
    }
    return count;
}

// Worn equipment of the quality band [quality, quality + 3); 9 counts 9 and above. The wrap
// is never counted.
Int32 getItemNumInPlayer(const bp::object& player, Int32 quality) {
    // For example, quality 3 counts items of quality 3, 4 and 5, while quality 9 has no upper end
    // and counts 12 as well. Only the value 9 is open-ended: 10 counts 10 to 12.
    Int32 count = 0;
    for (Role* role : rolesOf(PyMainModule::playerArgument(player))) {
        // Both ends are included. The loop relies on the equipment positions being consecutive
        // numbers, so a position added to the enum between these two is counted without a change
        // here.
        for (Int32 position = Role::EP_Weapon; position <= Role::EP_Jewellery; ++position) {
            const Item* item = role->getEquipment(position);
            if (item == nullptr) continue;
            const Int32 q = item->getQuality();
            // The upper bound is computed in 64 bits because quality comes from the script: adding
            // 3 to a value near the 32-bit maximum would overflow, which is undefined for signed
            // integers.
            const bool counted =
                quality == 9 ? q >= 9
                             : q >= quality && static_cast<Engine::Int64>(q) <
                                                   static_cast<Engine::Int64>(quality) + 3;
            if (counted) ++count;
        }
    }
    return count;
}

// Processes the arena rewards for the whole arena straight away, not just for the player passed,
// whose argument is not read.
void mydebug(const bp::object& /*player*/) {
    if (Arena* arena = Arena::getInstance()) PythonEngine::processArenaReward(arena);
}

// ---- Buffs ----
void getGuildScienceBuff(const bp::object& player, const bp::object& buffs) {
    // Writes despite its name: it replaces the player's science buffs by the first two numbers of
    // each entry and returns nothing. The recount of the battle point and the notices are in
    // refreshAttributes, which scripts call as refreshScienceAttr.
    Player* target = PyMainModule::playerArgument(player);
    if (target == nullptr) return;
    // Clearing first makes the list the complete new state: a buff missing from it is gone
    // afterwards, and an empty list removes them all. Without this call the old buffs would stay
    // beside the new ones.
    target->clearScienceBuff();
    const Int32 count = static_cast<Int32>(bp::len(buffs));
    for (Int32 i = 0; i < count; ++i) {
        bp::object entry = buffs[i];
        target->setScienceBuff(bp::extract<Int32>(entry[0]), bp::extract<Int32>(entry[1]));
    }
}

void getTitleAttr(const bp::object& player, const bp::object& /*buffs*/,
                  const bp::object& onbuffs) {
    // Works like getGuildScienceBuff, but for the title buffs. Of the two lists only the second
    // one, onbuffs, is applied; the first is accepted and not read.
    Player* target = PyMainModule::playerArgument(player);
    if (target == nullptr) return;
    target->clearTitleBuffPPH();
    const Int32 count = static_cast<Int32>(bp::len(onbuffs));
    for (Int32 i = 0; i < count; ++i) {
        bp::object entry = onbuffs[i];
        target->setTitleBuffPPH(bp::extract<Int32>(entry[0]), bp::extract<Int32>(entry[1]));
    }
}

// The new battle point, the current role's seven final values and the shared attributes.
void refreshAttributes(const bp::object& player) {
    Player* target = PyMainModule::playerArgument(player);
    RoleSet* roles = RoleSet::getInstance();
    Worldhost* world = Worldhost::getInstance();
    // A missing player, a missing pool and a current role unknown to the pool all end in a null
    // role. The single test below thus also guarantees that target is valid from there on.
    Role* role = target != nullptr && roles != nullptr ? roles->getRole(target->getCurRole())
                                                       : nullptr;
    if (role == nullptr || world == nullptr) return;
    // The old value has to be read before the call with true, which brings the battle point up to
    // date. In the other order the difference sent would be 0. For example, a change from 1200 to
    // 1350 is reported as +150 with the new total 1350.
    const Int32 before = target->getBattlePoint(false);
    const Int32 after = target->getBattlePoint(true);
    world->notifyModified(target, MAT_BattlePoint, after - before, target->getBattlePoint(false));
    // From here on the change is given as 0 and only the final value counts, since no earlier
    // values were kept to compare with.
    world->notifyModified(target, MAT_Life, 0, role->getFinalLife());
    world->notifyModified(target, MAT_Attack, 0, role->getFinalAttack());
    world->notifyModified(target, MAT_Defence, 0, role->getFinalDefence());
    world->notifyModified(target, MAT_Critical, 0, role->getFinalCritical());
    world->notifyModified(target, MAT_AntiCritical, 0, role->getFinalAntiCritical());
    world->notifyModified(target, MAT_Hit, 0, role->getFinalHit());
    world->notifyModified(target, MAT_Dodge, 0, role->getFinalDodge());
    world->notifySharedAttr(target);
}

// ---- Invitations ----
// The invitation-code calls go to the gift-code database; a None text does nothing.
void getInvitationCount(const bp::object& player) {
    // The script gets no count back from this call; it only hands the player to the world, which
    // takes care of the request.
    Player* target = PyMainModule::playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && world != nullptr) world->getInvitationCount(target);
}
void commitInvitation(const bp::object& player, const bp::object& myCode,
                      const bp::object& upCode) {
    Player* target = PyMainModule::playerArgument(player);
    std::string mine;
    std::string up;
    // Both codes are converted before either result is tested, so the second one is examined even
    // when the first is None. The strings are locals, so the pointers passed on are valid only
    // during the call.
    const bool hasMine = textArgument(myCode, mine);
    const bool hasUp = textArgument(upCode, up);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && hasMine && hasUp && world != nullptr)
        world->commitInvitation(target, mine.c_str(), up.c_str());
}
void checkInvitationCode(const bp::object& player, const bp::object& code) {
    Player* target = PyMainModule::playerArgument(player);
    std::string text;
    const bool hasCode = textArgument(code, text);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && hasCode && world != nullptr) world->checkInvitation(target, text.c_str());
}

// Unlike the functions above, a None argument does not cancel the call. It is passed on as a null
// pointer, which keeps it distinct from an empty text.
void editInvitation(const bp::object& context, const bp::object& linkurl, const bp::object& name) {
    std::string contextText;
    std::string urlText;
    std::string nameText;
    const bool hasContext = textArgument(context, contextText);
    const bool hasUrl = textArgument(linkurl, urlText);
    const bool hasName = textArgument(name, nameText);
    PythonEngine::editInvitation(hasContext ? contextText.c_str() : nullptr,
                                 hasUrl ? urlText.c_str() : nullptr,
                                 hasName ? nameText.c_str() : nullptr);
}

}  // namespace

// Hashes the bytes of the text into a 32-bit id, all in unsigned arithmetic that wraps. For "a", t
// is 97, hash becomes -1649 modulo 2^32 (0xFFFFF98F) and the final XOR gives 0xEDCBAFF7. A None
// text gives 0xFFFFFFFF, and an empty one 305419896, as the loop does not run. Changing a step
// changes the ids.
Engine::UInt32 PyMainModule::hashStr2ID(const bp::object& text) {
    std::string bytes;
    if (!textArgument(text, bytes)) return 0xFFFFFFFFu;
    Engine::UInt32 hash = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The byte is sign-extended on purpose: 0xE4 counts as -28, that is 0xFFFFFFE4. Naming
        // signed char makes the id independent of whether plain char is signed on the platform.
        const auto c = static_cast<Engine::UInt32>(static_cast<Engine::Int32>(
            static_cast<signed char>(bytes[i])));
        // The weight i + 1 makes the position matter, so "ab" and "ba" get different ids.
        Engine::UInt32 t = c * static_cast<Engine::UInt32>(i + 1) + hash;
        // A single subtraction is a full remainder here: the largest 32-bit value less 0x8000000B
        // is 0x7FFFFFF4, which is already below the divisor.
        if (t >= 0x8000000Bu) t -= 0x8000000Bu;
        hash = 0u - t * 17u;
    }
    return hash ^ 305419896u;
}

// Reads the whole mapping into a mail first, then checks it, and stores it last. A missing key or
// a value of the wrong type therefore raises before anything reaches the mail store. False means
// that there is no world or that a text is too long.
bool PyMainModule::sendMail(const bp::object& mail) {
    const Engine::UInt32 now = static_cast<Engine::UInt32>(std::time(nullptr));
    MailSystem::Mail entry;
    entry.mRecverUUID = mailText(mail, "RecvUUID");
    entry.mRecverName = mailText(mail, "RecvName");
    // The number has to fit a signed 32-bit integer and is then stored unsigned, so -1 becomes
    // 4294967295.
    entry.mValidTime = static_cast<Engine::UInt32>(
        static_cast<Engine::Int32>(bp::extract<Engine::Int32>(mail["ValidTime"])));
    entry.mHead = mailText(mail, "Head");
    entry.mBody = mailText(mail, "Body");
    // Both keys must be present even if there is nothing to attach; an empty sequence is the way
    // to say so.
    bp::object resources = mail["Res"];
    bp::object items = mail["Items"];
    entry.mCreateTime = now;
    // A resource entry has two numbers and an item entry three, so the item (3, 1001, 5) is stored
    // as "3,1001,5;".
    entry.mResources = mailList(resources, 2);
    entry.mItems = mailList(items, 3);
    Worldhost* world = Worldhost::getInstance();
    if (world == nullptr) return false;
    // The limits are inclusive: a name of 64 characters passes and one of 65 does not. A mail that
    // is too long is refused whole and never shortened, since a cut list could lose or alter an
    // attachment.
    if (characterCount(entry.mRecverUUID) > kMailNameLength ||
        characterCount(entry.mRecverName) > kMailNameLength ||
        characterCount(entry.mHead) > kMailHeadLength ||
        characterCount(entry.mBody) > kMailBodyLength ||
        characterCount(entry.mResources) > kMailListLength ||
        characterCount(entry.mItems) > kMailListLength) {
        // Being static, the logger is created at the first refusal and reused for later ones.
        static Engine::ConsoleLogger logger("MMain");
        logger.error("A script mail to [%s] is longer than the mail store keeps.",
                                 Engine::StringUtils::logText(entry.mRecverName).c_str());
        return false;
    }
    // True tells the script that the mail was handed to the world, not that the receiver has it.
    world->addMail(entry);
    return true;
}

// Boost.Python's def adds each function to the module scope that is current, so this has to run
// while MMain is being defined. The quoted names are what the scripts call; renaming a C++
// function is harmless to them, changing a name here is not.
void PyMainModule::registerActionFunctions() {
    using bp::def;
    def("registerActivity", &registerActivity);
    def("registerGuildActivity", &registerGuildActivity);
    def("notifyActivityInfo", &notifyActivityInfo);
    def("reloadActivityConfig", &reloadActivityConfig);
    def("reloadAllActivityConfig", &reloadAllActivityConfig);
    def("setWorldChatLevel", &setWorldChatLevel);
    def("getBuyNum", &getBuyNum);
    def("isDoubleReward", &isDoubleReward);
    def("getAllDoubleReward", &getAllDoubleReward);
    def("buildTime", &buildTime);
    def("convertMagicAttribute", &PyMainModule::convertMagicAttributePy);
    def("genUUID", &genUUID);
    def("hashStr2ID", &PyMainModule::hashStr2ID);
    def("httpRankAward", &httpRankAward);
    def("addPlayerPurchasedGoldMoney", &addPlayerPurchasedGoldMoney);
    def("movePlayerToMap", &movePlayerToMap);
    def("enterScene", &enterScene);
    def("leaveScene", &leaveScene);
    def("finishScene", &finishScene);
    def("completeTask", &PyMainModule::completeTask);
    def("handlePlayerDayChange", &handlePlayerDayChange);
    def("kickPlayer", &kickPlayer);
    def("quitGuild", &quitGuild);
    def("sendMail", &PyMainModule::sendMail);
    def("getFriendNum", &getFriendNum);
    def("getFriends", &getFriends);
    // A second script name for the same function; it too returns the whole list and not a single
    // friend.
    def("getFriend", &getFriends);
    def("getArenaRank", &getArenaRank);
    def("getAllArenaData", &getAllArenaData);
    def("getStoneNumInPlayer", &getStoneNumInPlayer);
    def("getItemNumInPlayer", &getItemNumInPlayer);
    def("mydebug", &mydebug);
    def("getGuildScienceBuff", &getGuildScienceBuff);
    def("getTitleAttr", &getTitleAttr);
    // Both refresh names share one function, so either call sends the full set of values,
    // whichever kind of buff has changed.
    def("refreshScienceAttr", &refreshAttributes);
    def("refreshTitleAttrToPlayer", &refreshAttributes);
    def("getInvitationCount", &getInvitationCount);
    def("commitInvitation", &commitInvitation);
    def("checkInvitationCode", &checkInvitationCode);
    def("editInvitation", &editInvitation);
}
