/*
 * Carries out what players ask of guilds: founding, applying, inviting, leaving, building and
 * claiming build rewards, plus the removal of inactive guilds. A request answers with an Err_ code
 * at the first check that fails; after the checks it changes guild and player, saves them and
 * informs scripts, history and log. Membership has two sides, the player's guild name and the
 * guild's member list. Pending applications also have two, mApplications keyed by player name and
 * the guild's own list, and a change to one needs the matching change to the other. Invitations
 * are held only here, one per invited player.
 */
#include "Projects/Worldhost/Social/GuildManager.h"

#include <algorithm>
#include <cstring>

#include "Engine/StringUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildClock.h"
#include "Projects/Worldhost/Social/GuildEventConstructor.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "Projects/Worldhost/Social/MailSystem.h"
#include "Projects/Worldhost/Social/NameFilter.h"
#include "Projects/Worldhost/Social/NormalTextFilter.h"
#include "Projects/Worldhost/WorldOutbox.h"

namespace {

// These numbers are the type argument of dbLog and decide how the four numbers after it are to be
// read, so they must keep their values.
constexpr Engine::Int32 kLogCreateMoney = 17;
constexpr Engine::Int32 kLogGoldMoney = 18;
constexpr Engine::Int32 kLogCreate = 43;
constexpr Engine::Int32 kLogJoin = 45;
constexpr Engine::Int32 kLogQuit = 46;
constexpr Engine::Int32 kLogDestroy = 60;
constexpr Engine::Int32 kLogBuild = 61;
constexpr Engine::Int32 kLogBuildExp = 64;
// First number of a money log entry, telling what the money was spent on.
constexpr Engine::Int32 kGoldUseCreate = 12;
constexpr Engine::Int32 kGoldUseBuild = 24;
// Longest guild name in bytes.
constexpr size_t kMaxGuildNameBytes = 23;
// Reward mails stay this long (seconds).
constexpr Engine::Int32 kRewardMailValidTime = 604800;

// Reads GuildClock rather than the system time, so that setting the world's clock also moves the
// invitation, activity and mail times computed here.
Engine::Int32 nowSeconds() { return static_cast<Engine::Int32>(GuildClock::now()); }

// The cooldown, the build counters and the messages live in the scripts. Without a running engine
// each helper or caller uses a fallback instead of calling it.
bool scripts() { return PythonEngine::isRunning(); }

// Without scripts no cooldown holds anyone back.
bool joinCooldown(Player* player) { return scripts() && PythonEngine::getJoinGuildCD(player); }

void startJoinCooldown(Player* player) {
    if (scripts()) PythonEngine::setJoinGuildCD(player);
}

// Both pointers are used unchecked, so they must be non-null when scripts run, and the guild must
// still exist: raise its messages before dissolving it.
void raise(Engine::Int32 message, Player* player, Guild* guild) {
    if (!scripts()) return;
    (void)PythonEngine::invoke(message, player->getPyObject(), guild->getPyObject());
}

void logFor(Player* player, Engine::Int32 type, Engine::Int32 p0, Engine::Int32 p1,
            Engine::Int32 p2, Engine::Int32 p3, const char* description) {
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(), type,
          p0, p1, p2, p3, description, "NULL");
}

// A live guild of the guild set by name.
Guild* guildNamed(const char* name) {
    GuildSet* guilds = GuildSet::getInstance();
    return guilds != nullptr ? guilds->getGuildByName(name) : nullptr;
}

// Only asks whether a guild of that name exists. A player who still carries the name of a
// dissolved guild therefore counts as free to join another.
bool inExistingGuild(Player* player) { return guildNamed(player->getGuildName()) != nullptr; }

// A negative member limit counts as full, so nobody can be added then. With a limit of 20, the
// 20th member still gets in and the 21st does not.
bool isFull(Guild* guild) {
    const Engine::Int32 limit = guild->getMaxMembersNum();
    return limit < 0 || guild->getAllMembersNum() >= limit;
}

void sendMail(Player* receiver, const std::string& body, const std::string& resources,
              const std::string& items) {
    MailSystem::Mail mail;
    mail.mRead = 1;
    mail.mCreateTime = static_cast<Engine::UInt32>(nowSeconds());
    // The validity is stored as an end time, not a duration: a mail created at 1000000 is valid
    // until 1604800.
    mail.mValidTime = mail.mCreateTime + kRewardMailValidTime;
    mail.mRecverUUID = receiver->getUUID();
    mail.mRecverName = receiver->getName();
    mail.mBody = body;
    mail.mResources = resources;
    mail.mItems = items;
    // The world's outbox is preferred while there is one, and the mail system is used directly
    // otherwise. With neither, the mail is dropped silently.
    if (WorldOutbox* world = WorldOutbox::getInstance()) {
        world->addMail(mail);
    } else if (MailSystem* mails = MailSystem::getInstance()) {
        mails->addMail(mail);
    }
}

}  // namespace

GuildManager* GuildManager::mInstance = nullptr;

// The object constructed last becomes the instance.
GuildManager::GuildManager() : mLogger("GuildManager") { mInstance = this; }

GuildManager::~GuildManager() {
    // Clears the pointer only if it still refers to this object, so destroying an older manager
    // doesn't unregister a newer one.
    if (mInstance == this) mInstance = nullptr;
}

GuildManager* GuildManager::getInstance() { return mInstance; }

// Reads one reward per row: column 0 is its id, 1 the progress needed, 2 the contribution granted,
// 3 the list of reward entries. The directory and file name are joined as given, without adding a
// separator.
bool GuildManager::loadConfig(const char* dir) {
    Engine::TabFile table;
    const std::string path = std::string(dir ? dir : "") + kBuildRewardFile;
    if (!table.load(path.c_str())) {
        mLogger.error("Load buildguildreward config failed.");
        return false;
    }
    // Clearing only after a successful load keeps the former rewards when the file can't be read.
    // Reward pointers handed out earlier become invalid here.
    mBuildGuildReward.clear();
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        auto reward = std::make_unique<stBuildGuildReward>();
        reward->miBuildProgess = table.getInteger(row, 1, 0);
        reward->miGuildContribute = table.getInteger(row, 2, 0);
        std::string list = table.getString(row, 3, "");
        // The last character is dropped because the list ends with a separator. "1,100;2,5,1;"
        // becomes "1,100;2,5,1" and splits into "1,100" and "2,5,1"; without this step an empty
        // third entry would follow.
        if (!list.empty()) list.pop_back();
        if (!list.empty()) {
            size_t start = 0;
            for (;;) {
                const size_t end = list.find(';', start);
                // For the last entry end is npos, so the length is far too large and substr stops
                // at the end of the text.
                reward->mvecRewardInfo.push_back(list.substr(start, end - start));
                if (end == std::string::npos) break;
                start = end + 1;
            }
        }
        // A later row with the same id replaces the earlier one.
        mBuildGuildReward[table.getInteger(row, 0, 0)] = std::move(reward);
    }
    return true;
}

// The pointer belongs to the table and lasts until the next successful loadConfig. Null means an
// unknown id.
const GuildManager::stBuildGuildReward* GuildManager::getBuildGuildReward(
    Engine::Int32 rewardId) const {
    auto found = mBuildGuildReward.find(rewardId);
    return found != mBuildGuildReward.end() ? found->second.get() : nullptr;
}

// Needs both sides of membership to agree: the player's guild name must find a guild, and that
// guild must list the player. The player must not be null.
Guild* GuildManager::memberGuild(Player* player) {
    Guild* guild = guildNamed(player->getGuildName());
    return guild != nullptr && guild->getMember(player->getName()) != nullptr ? guild : nullptr;
}

// Shared check for actions that need a permission. The guild is handed back even when only the
// permission is missing, which changeGuildMaster relies on; for the other errors it stays null.
Engine::Int32 GuildManager::checkOfficer(Player* player, Engine::Int32 permission,
                                         Guild** guild) {
    *guild = nullptr;
    if (player == nullptr || GuildSet::getInstance() == nullptr) return Err_Unknown;
    Guild* own = memberGuild(player);
    if (own == nullptr) return Err_NotExist;
    *guild = own;
    if (!own->getMember(player->getName())->isHasPermission(permission))
        return Err_PermissionLimitation;
    return Err_Ok;
}

// Has three outcomes: 1 for an acceptable name, 0 for a null or too long one, Err_Invalid for
// refused text. Compare the result with 1 instead of testing it for truth. The length counts
// bytes, so a name of 8 characters with 3 bytes each has 24 and is refused.
Engine::Int32 GuildManager::checkGuildName(const char* name) {
    if (name == nullptr) return 0;
    const size_t length = std::strlen(name);
    if (length > kMaxGuildNameBytes) return 0;
    // Only text the database stores as it is: well-formed UTF-8 without control bytes.
    if (!Engine::StringUtils::isPlainText(name, length)) return Err_Invalid;
    NameFilter* filter = NameFilter::getInstance();
    if (filter != nullptr && filter->check(name)) return Err_Invalid;
    return 1;
}

// Needs an existing GuildSet and a non-null guild. The guild's name and index are read until the
// last step, so removeGuild has to come last, and callers must not use the guild afterwards.
void GuildManager::dissolve(Guild* guild) {
    GuildSet* guilds = GuildSet::getInstance();
    (void)guild->deleteFromDB();
    clearAllGuildApplication(guild->getName());
    guilds->recalRank();
    guilds->removeGuild(guild->getIndex());
}

// Founds a guild with the player as its master. The slot returned by addGuild must be given back
// if the first member can't be added, or a guild without members would remain.
Engine::Int32 GuildManager::createGuild(Player* player, const char* name, bool useGoldMoney) {
    GuildSet* guilds = GuildSet::getInstance();
    if (player == nullptr || name == nullptr || name[0] == '\0' || guilds == nullptr)
        return Err_Unknown;
    if (guilds->isMaxNum()) return Err_Max;
    if (inExistingGuild(player)) return Err_HaveThis;
    if (checkGuildName(name) != 1) return Err_Invalid;
    if (guilds->getGuildByName(name) != nullptr) return Err_Repetition;
    clearGuildApplication(player->getName());
    // Fetched once, so the amount tested, charged and logged is the same.
    const Engine::Int32 price = useGoldMoney ? mGoldMoneyLimitation : mMoneyLimitation;
    if (useGoldMoney && player->getGoldMoney() < price) return Err_NotEnoughGoldMoney;
    if (!useGoldMoney && player->getMoney() < price) return Err_NotEnoughMoney;

    // The price is charged only once the guild stands.
    const Engine::Int32 slot = guilds->addGuild(name);
    Guild* guild = guilds->getGuild(slot);
    GuildMember* member = guild != nullptr ? Guild::buildMember(player, guild->getName()) : nullptr;
    // The guild takes over the member only when addMember succeeds. On failure it is still ours to
    // delete, and deleting null is harmless.
    if (member == nullptr || !guild->addMember(member)) {
        delete member;
        if (guild != nullptr) guilds->removeGuild(slot);
        return Err_Unknown;
    }
    if (useGoldMoney) {
        player->addGoldMoney(-price);
        logFor(player, kLogGoldMoney, kGoldUseCreate, price, 0, player->getGoldMoney(),
               guild->getName());
    } else {
        player->addMoney(-price);
        logFor(player, kLogCreateMoney, kGoldUseCreate, price, 0, player->getMoney(),
               guild->getName());
    }
    const Engine::Int32 now = nowSeconds();
    // The master's post and the guild's starting values are set before updatePost, saving and
    // ranking, so that those work on the finished guild.
    member->setPost(GuildMember::MP_Master);
    member->setLogoutTime(now);
    guild->setGuildActiveTime(now);
    guild->setMasterName(player->getName());
    guild->setAnnouncement("");
    guild->setExperience(0);
    guild->setBattle(0);
    guild->setLevel(1);
    guild->updatePost();
    (void)guild->saveAllToDB();
    guilds->recalRank();
    player->setGuildName(guild->getName());
    player->saveToDB();
    GuildEventConstructor::eventCreateGuild(player, guild);
    GuildEventConstructor::eventJoinGuild(player, guild);
    // Raised after the guild name is set, so a script handling the message finds the player
    // already in the guild.
    raise(MSG_PLAYER_JOIN_GUILD, player, guild);
    logFor(player, kLogCreate, slot, mMoneyLimitation, 0, 0, guild->getName());
    return Err_Ok;
}

// Records the application on both sides: first under the player's name here, which also catches
// duplicates, then in the guild's own list.
Engine::Int32 GuildManager::applyJoinGuild(Player* player, const char* guildName) {
    if (player == nullptr || guildName == nullptr) return Err_Unknown;
    if (joinCooldown(player)) return Err_Invalid;
    if (player->getLevel() < mLevelLimitation) return Err_LevelLimitation;
    if (GuildSet::getInstance() == nullptr) return Err_Unknown;
    if (inExistingGuild(player)) return Err_HaveThis;
    Guild* guild = guildNamed(guildName);
    if (guild == nullptr) return Err_Unknown;
    if (isFull(guild) || guild->getApplicationsNum() >= mGuildApplicationMaxNum) return Err_Max;
    // Err_Repetition covers both reasons for a refusal: the player has already applied to this
    // guild, or has reached mApplicationMaxNum.
    if (!addGuildApplication(player->getName(), guild->getName())) return Err_Repetition;
    Guild::Application application;
    copyTextField(application.mName, sizeof(application.mName), player->getName());
    application.mLevel = static_cast<Engine::Int16>(player->getLevel());
    application.mApplyTime = nowSeconds();
    guild->addApplication(application, true);
    return Err_Ok;
}

// Fails only when the player has no entry at all. Naming a guild that is not in the player's list
// changes nothing and still gives Err_Ok.
Engine::Int32 GuildManager::cancelApplyJoinGuild(Player* player, const char* guildName) {
    if (player == nullptr || guildName == nullptr ||
        mApplications.count(player->getName()) == 0)
        return Err_Unknown;
    clearGuildApplication(player->getName(), guildName);
    return Err_Ok;
}

// Updates only the player's side; the caller adds the matching entry to the guild, as
// applyJoinGuild does.
bool GuildManager::addGuildApplication(const char* playerName, const char* guildName) {
    if (playerName == nullptr || guildName == nullptr) return false;
    auto found = mApplications.find(playerName);
    if (found == mApplications.end()) {
        mApplications[playerName].push_back(guildName);
        return true;
    }
    std::vector<std::string>& guilds = found->second;
    if (static_cast<Engine::Int32>(guilds.size()) >= mApplicationMaxNum) return false;
    if (std::find(guilds.begin(), guilds.end(), guildName) != guilds.end()) return false;
    guilds.push_back(guildName);
    return true;
}

// Withdraws all applications of the player, in each guild that still exists and here. Guilds that
// have gone are skipped.
bool GuildManager::clearGuildApplication(const char* playerName) {
    if (playerName == nullptr || GuildSet::getInstance() == nullptr) return false;
    auto found = mApplications.find(playerName);
    if (found == mApplications.end()) return false;
    for (const std::string& name : found->second) {
        if (Guild* guild = guildNamed(name.c_str())) guild->removeApplication(playerName);
    }
    mApplications.erase(found);
    return true;
}

// Withdraws a single application on both sides. True means the player had an entry, not that this
// guild was in it.
bool GuildManager::clearGuildApplication(const char* playerName, const char* guildName) {
    if (playerName == nullptr || guildName == nullptr || GuildSet::getInstance() == nullptr)
        return false;
    auto found = mApplications.find(playerName);
    if (found == mApplications.end()) return false;
    std::vector<std::string>& guilds = found->second;
    auto listed = std::find(guilds.begin(), guilds.end(), guildName);
    if (listed != guilds.end()) {
        if (Guild* guild = guildNamed(guildName)) guild->removeApplication(playerName);
        guilds.erase(listed);
    }
    return true;
}

bool GuildManager::hasAppliedGuild(const char* playerName, const char* guildName) const {
    if (playerName == nullptr || guildName == nullptr) return false;
    auto found = mApplications.find(playerName);
    return found != mApplications.end() &&
           std::find(found->second.begin(), found->second.end(), guildName) !=
               found->second.end();
}

// Used when a guild is dissolved. Only the players' side is cleaned, since the guild's own list
// goes with the guild.
void GuildManager::clearAllGuildApplication(const char* guildName) {
    if (guildName == nullptr) return;
    for (auto it = mApplications.begin(); it != mApplications.end();) {
        std::vector<std::string>& guilds = it->second;
        guilds.erase(std::remove(guilds.begin(), guilds.end(), guildName), guilds.end());
        // erase returns the next entry, so the loop goes on safely after dropping a player whose
        // list became empty.
        it = guilds.empty() ? mApplications.erase(it) : std::next(it);
    }
}

// Returns a copy, so the caller may cancel applications while walking through it.
std::vector<std::string> GuildManager::getGuildApplications(const char* playerName) const {
    if (playerName == nullptr) return {};
    auto found = mApplications.find(playerName);
    return found != mApplications.end() ? found->second : std::vector<std::string>();
}

// Posts are compared by number: MP_SubElder is the lowest that gets told about waiting
// applications.
bool GuildManager::hasApplication(Player* player) {
    if (player == nullptr) return false;
    Guild* guild = memberGuild(player);
    return guild != nullptr &&
           guild->getMember(player->getName())->getPost() >= GuildMember::MP_SubElder &&
           guild->getApplicationsNum() > 0;
}

// A count of -1 from the scripts means no building at all. Without scripts the count is 0, so the
// answer depends on the maximum alone.
bool GuildManager::isCanBuidGuild(Player* player) {
    if (player == nullptr) return false;
    Guild* guild = memberGuild(player);
    if (guild == nullptr) return false;
    const Engine::Int32 done =
        scripts() ? PythonEngine::getBuildTimes(guild, player->getUUID(), BGT_FreeBuild) : 0;
    return done != -1 && done < Guild::getMaxBuildTime(BGT_FreeBuild);
}

Engine::Int32 GuildManager::approvalGuildApplication(Player* officer, Player* applicant,
                                                     bool agree) {
    if (applicant == nullptr) return Err_Unknown;
    Guild* guild = nullptr;
    const Engine::Int32 rights = checkOfficer(officer, GuildMember::P_ApprovalRequest, &guild);
    if (rights != Err_Ok) return rights;
    // Has to be asked before the next step, which erases the entry it looks at.
    if (!hasAppliedGuild(applicant->getName(), guild->getName())) return Err_NotExist;
    clearGuildApplication(applicant->getName());
    // The applicant may have joined elsewhere since applying, so this is tested again at the
    // decision.
    if (inExistingGuild(applicant)) return Err_HaveThis;
    if (!agree) return Err_Ok;
    if (isFull(guild)) return Err_Max;
    GuildMember* member = Guild::buildMember(applicant, guild->getName());
    if (member == nullptr || !guild->addMember(member)) {
        delete member;
        return Err_Unknown;
    }
    GuildEventConstructor::eventJoinGuild(applicant, guild);
    applicant->setGuildName(guild->getName());
    applicant->saveToDB();
    guild->updatePost();
    (void)guild->saveAllToDB();
    raise(MSG_PLAYER_JOIN_GUILD, applicant, guild);
    logFor(applicant, kLogJoin, guild->getIndex(), guild->getAllMembersNum(), guild->getLevel(), 0,
           guild->getName());
    return Err_Ok;
}

// Only records the invitation; the player joins through replyInviteJoinGuild, which repeats the
// checks that may have changed by then.
Engine::Int32 GuildManager::inviteJoinGuild(Player* inviter, Player* invited) {
    Guild* guild = nullptr;
    const Engine::Int32 rights = checkOfficer(inviter, GuildMember::P_Invite, &guild);
    if (rights != Err_Ok) return rights;
    if (invited == nullptr) return Err_Unknown;
    if (invited->getLevel() < mLevelLimitation) return Err_LevelLimitation;
    if (joinCooldown(invited)) return Err_Invalid;
    if (inExistingGuild(invited)) return Err_HaveThis;
    // A new invitation overwrites a pending one from any guild, so only the latest can be
    // accepted.
    Invitation& invitation = mInvitations[invited->getName()];
    invitation.mGuildName = guild->getName();
    invitation.mTime = nowSeconds();
    return Err_Ok;
}

Engine::Int32 GuildManager::replyInviteJoinGuild(Player* player, const char* inviterName,
                                                 const char* guildName, bool accept) {
    if (player == nullptr || inviterName == nullptr || guildName == nullptr ||
        guildName[0] == '\0')
        return Err_Unknown;
    if (joinCooldown(player)) return Err_Invalid;
    Guild* guild = guildNamed(guildName);
    if (GuildSet::getInstance() == nullptr || inExistingGuild(player) || guild == nullptr ||
        !accept)
        return Err_Unknown;
    // Only a pending, unexpired invitation to this very guild lets the player in.
    auto pending = mInvitations.find(player->getName());
    if (pending == mInvitations.end()) return Err_Unknown;
    // Copied because erasing the entry would leave a reference dangling. The invitation is used up
    // here, even if it proves expired or names another guild.
    const Invitation invitation = pending->second;
    mInvitations.erase(pending);
    // Computed in 64 bits so the subtraction can't overflow. An age equal to the expiry time is
    // still accepted; one second more is not.
    const Engine::Int64 age = static_cast<Engine::Int64>(nowSeconds()) - invitation.mTime;
    if (invitation.mGuildName != guild->getName() ||
        age > GuildSet::getInstance()->getApplicationExpireTime())
        return Err_Unknown;
    clearGuildApplication(player->getName());
    if (isFull(guild)) return Err_Max;
    GuildMember* member = Guild::buildMember(player, guild->getName());
    if (member == nullptr || !guild->addMember(member)) {
        delete member;
        return Err_Unknown;
    }
    player->setGuildName(guild->getName());
    player->saveToDB();
    guild->updatePost();
    (void)member->saveToDB();
    raise(MSG_PLAYER_JOIN_GUILD, player, guild);
    GuildEventConstructor::eventJoinGuild(player, guild);
    logFor(player, kLogJoin, guild->getIndex(), guild->getAllMembersNum(), guild->getLevel(), 0,
           guild->getName());
    return Err_Ok;
}

// Refused text changes nothing. The rights are checked before the text, so a player without the
// permission gets that error first.
Engine::Int32 GuildManager::modifyAnnouncement(Player* player, const char* text) {
    if (text == nullptr) return Err_Unknown;
    Guild* guild = nullptr;
    const Engine::Int32 rights = checkOfficer(player, GuildMember::P_SetAnnouncement, &guild);
    if (rights != Err_Ok) return rights;
    // Only text the database stores as it is.
    if (!Engine::StringUtils::isUTF8String(text)) return Err_Invalid;
    NormalTextFilter* filter = NormalTextFilter::getInstance();
    if (filter != nullptr && filter->check(text)) return Err_Invalid;
    // An unchanged text succeeds without a history event or a save.
    if (std::strcmp(text, guild->getAnnouncement()) == 0) return Err_Ok;
    guild->setAnnouncement(text);
    GuildEventConstructor::eventModifyAnnouncement(player, guild);
    (void)guild->saveToDB();
    return Err_Ok;
}

Engine::Int32 GuildManager::quitGuild(Player* player) {
    if (player == nullptr) return Err_Unknown;
    Guild* guild = guildNamed(player->getGuildName());
    if (guild == nullptr) return Err_NotExist;
    GuildMember* member = guild->getMember(player->getName());
    if (member == nullptr) return Err_Unknown;
    // An ordinary member leaves at once. The member count logged below is taken after
    // removeMember, so it no longer includes the player, and member must not be used from there
    // on.
    if (member->getPost() != GuildMember::MP_Master) {
        GuildEventConstructor::eventQuitGuild(player, guild);
        player->setGuildName("");
        player->saveToDB();
        guild->removeMember(player->getName());
        guild->updatePost();
        startJoinCooldown(player);
        raise(MSG_PLAYER_QUIT_GUILD, player, guild);
        logFor(player, kLogQuit, guild->getIndex(), guild->getAllMembersNum(), 0, 0,
               guild->getName());
        return Err_Ok;
    }
    // A master can leave only as the last member, which dissolves the guild; otherwise the post
    // has to be handed over first through changeGuildMaster.
    if (guild->getAllMembersNum() > 1) return Err_Cannot;
    GuildEventConstructor::eventQuitGuild(player, guild);
    player->setGuildName("");
    startJoinCooldown(player);
    player->saveToDB();
    raise(MSG_PLAYER_QUIT_GUILD, player, guild);
    raise(MSG_PLAYER_GUILD_DESTROY, player, guild);
    // Slot, count and name are copied because the second log entry is written after dissolve, when
    // the guild can no longer be read.
    const Engine::Int32 slot = guild->getIndex();
    const Engine::Int32 members = guild->getAllMembersNum();
    const std::string name = guild->getName();
    logFor(player, kLogQuit, slot, members, 0, 0, name.c_str());
    dissolve(guild);
    logFor(player, kLogDestroy, slot, members, 0, 0, name.c_str());
    return Err_Ok;
}

Engine::Int32 GuildManager::dismissGuildMember(Player* officer, Player* target) {
    if (target == nullptr) return Err_Unknown;
    Guild* guild = nullptr;
    const Engine::Int32 rights = checkOfficer(officer, GuildMember::P_DismissGuildMember, &guild);
    if (rights != Err_Ok) return rights;
    GuildMember* member = guild->getMember(target->getName());
    // The target must be in the member list and also carry this guild's name, so both sides of
    // membership have to agree.
    if (member == nullptr || std::strcmp(target->getGuildName(), guild->getName()) != 0)
        return Err_NotExist;
    if (member->getPost() == GuildMember::MP_Master || target == officer) return Err_Cannot;
    GuildEventConstructor::eventDismissFromGuild(officer, target, guild);
    startJoinCooldown(target);
    target->setGuildName("");
    target->saveToDB();
    guild->removeMember(target->getName());
    guild->updatePost();
    raise(MSG_PLAYER_QUIT_GUILD, target, guild);
    logFor(target, kLogQuit, guild->getIndex(), guild->getAllMembersNum(), 0, 0, guild->getName());
    return Err_Ok;
}

// Hands over the master's post and makes the former master a normal member.
Engine::Int32 GuildManager::changeGuildMaster(Player* master, Player* target) {
    if (master == nullptr || target == nullptr || GuildSet::getInstance() == nullptr)
        return Err_Unknown;
    if (std::strcmp(master->getName(), target->getName()) == 0) return Err_Invalid;
    Guild* guild = nullptr;
    const Engine::Int32 rights = checkOfficer(master, GuildMember::P_TransferMaster, &guild);
    // A missing permission is held back until the target has been looked up, so a target outside
    // the guild gives Err_NotExist even to a player without the right. The guild is set in that
    // case, so using it below is fine.
    if (rights == Err_NotExist || rights == Err_Unknown) return rights;
    GuildMember* newMaster = guild->getMember(target->getName());
    if (newMaster == nullptr || std::strcmp(target->getGuildName(), guild->getName()) != 0)
        return Err_NotExist;
    if (rights != Err_Ok) return rights;
    GuildMember* oldMaster = guild->getMember(master->getName());
    GuildEventConstructor::eventChangeMaster(master, target, guild);
    guild->setMasterName(target->getName());
    // The old master's post must be read before it is lowered on the next line, or the new master
    // would get MP_Normal.
    newMaster->setPost(oldMaster->getPost());
    oldMaster->setPost(GuildMember::MP_Normal);
    guild->updatePost();
    (void)guild->saveAllToDB();
    return Err_Ok;
}

// One build by a member, either free or paid with gold money. The number of builds is tested
// before any gold is taken, so a refused build costs nothing.
Engine::Int32 GuildManager::buildGuild(Player* player, Engine::Int32 type) {
    if (player == nullptr || (type != BGT_FreeBuild && type != BGT_GoldBuild) ||
        GuildSet::getInstance() == nullptr)
        return Err_Unknown;
    Guild* guild = memberGuild(player);
    if (guild == nullptr) return Err_NotExist;
    const Engine::Int32 done =
        scripts() ? PythonEngine::getBuildTimes(guild, player->getUUID(), type) : 0;
    if (done == -1 || done >= Guild::getMaxBuildTime(type)) return Err_NotEnoughCount;
    if (type == BGT_GoldBuild) {
        const Engine::Int32 price = Guild::getBuildConsume();
        if (player->getGoldMoney() < price) return Err_NotEnoughGoldMoney;
        player->addGoldMoney(-price);
        logFor(player, kLogGoldMoney, kGoldUseBuild, price, 0, player->getGoldMoney(), "");
    }
    // The same amount goes to the build progress kept by the scripts, to the member's merit and to
    // the guild's experience.
    const Engine::Int32 exp = Guild::getBuildExp(type);
    if (scripts()) {
        PythonEngine::setBuildProgress(guild, exp);
        PythonEngine::setBuildTimes(guild, player->getUUID(), type);
    }
    guild->getMember(player->getName())->addMeritorious(exp);
    guild->addExperience(exp);
    logFor(player, kLogBuild, guild->getLevel(), guild->getAllMembersNum(), 999, 0,
           guild->getName());
    // Written after addExperience, so the logged experience includes this build.
    logFor(player, kLogBuildExp, guild->getLevel(), exp, guild->getExperience(), type,
           guild->getName());
    guild->setBuildGuildInfo(player->getName(), exp);
    guild->updatePost();
    (void)guild->saveAllToDB();
    return Err_Ok;
}

// Claims a reward for the player, unlike the overload with only an id, which looks it up. Each
// reward is given once, as marked in the member record, and arrives by mail.
Engine::Int32 GuildManager::getBuildGuildReward(Player* player, Engine::Int32 rewardId) {
    if (player == nullptr || GuildSet::getInstance() == nullptr) return Err_Unknown;
    Guild* guild = memberGuild(player);
    if (guild == nullptr) return Err_NotExist;
    GuildMember* member = guild->getMember(player->getName());
    if (member->isGotReward(rewardId)) return Err_Used;
    const stBuildGuildReward* reward = getBuildGuildReward(rewardId);
    if (reward == nullptr) return Err_Unknown;
    if (reward->mvecRewardInfo.empty()) return Err_NotExist;
    // Without scripts the progress counts as 0, so only rewards that need no progress can be
    // claimed.
    const Engine::Int32 progress = scripts() ? PythonEngine::getBuildProgress(guild) : 0;
    if (reward->miBuildProgess > progress) return Err_NotEnoughCount;
    member->addMeritorious(reward->miGuildContribute);
    guild->updatePost();
    std::string resources;
    std::string items;
    for (const std::string& entry : reward->mvecRewardInfo) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            const size_t end = entry.find(',', start);
            parts.push_back(entry.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // The number of parts decides the kind: two make a resource, three an item. Entries
        // "1,100" and "2,5,1" give the resources text "1,100;" and the items text "2,5,1;". Any
        // other count is logged and left out, while the rest is still sent.
        if (parts.size() == 2) {
            resources += parts[0] + "," + parts[1] + ";";
        } else if (parts.size() == 3) {
            items += parts[0] + "," + parts[1] + "," + parts[2] + ";";
        } else {
            mLogger.log("build guild config is error");
        }
    }
    const std::string body =
        scripts() ? PythonEngine::getGuildRewardMailDesc(guild->getName(), rewardId) : "";
    sendMail(player, body, resources, items);
    // This mark is what isGotReward finds on the next claim, and it is saved at once so that it
    // outlasts a restart.
    member->changeRewardStatus(rewardId);
    member->setGotRewardTime(nowSeconds());
    (void)member->saveToDB();
    return Err_Ok;
}

// Runs over all guilds, resetting the build information of each and dissolving those inactive for
// too long. Players are not touched: their guild name simply no longer finds a guild.
Engine::Int32 GuildManager::destroyGuild() {
    GuildSet* guilds = GuildSet::getInstance();
    if (guilds == nullptr) return Err_Unknown;
    const Engine::Int64 now = static_cast<Engine::Int64>(nowSeconds());
    std::vector<Engine::Int32> slots;
    // The slots are collected first, because dissolve removes guilds from the set during the loop.
    guilds->getAllGuildsIndex(slots);
    for (Engine::Int32 slot : slots) {
        Guild* guild = guilds->getGuild(slot);
        if (guild == nullptr) continue;
        if (scripts()) PythonEngine::resetBuildInfo(guild);
        // A guild inactive for exactly kDestroyTime is kept; it must be exceeded. The log entry
        // comes before dissolve, as it still reads the guild.
        if (now - guild->getGuildActiveTime() <= kDestroyTime) continue;
        dbLog("#[System]", "AutoDetroy", 0, 0, kLogDestroy, slot, guild->getAllMembersNum(), 0, 0,
              guild->getName(), "NULL");
        dissolve(guild);
    }
    return Err_Ok;
}
