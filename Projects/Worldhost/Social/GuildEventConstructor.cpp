/*
 * Turns guild happenings into history events. Each builder checks its arguments, fills a
 * Guild::Event on the stack and passes it to the guild, which gets it by reference. Most player
 * events go through playerEvent, which takes three numbers; the builders that need a text fill the
 * event themselves. In both cases buildBaseInfo has to come first, because it resets the whole
 * event, and the type, numbers and description follow. What the numbers mean depends on the event
 * type, so whatever reads an event must agree with its builder on their order.
 */
#include "Projects/Worldhost/Social/GuildEventConstructor.h"

#include <cstring>
#include <string>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Items/ItemTemplate.h"
#include "Projects/Worldhost/Scenes/Arena.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Social/GuildSet.h"

namespace {

// Bytes of a talk text kept before the "..." of a longer one.
constexpr size_t kTalkKept = 508;

// The UUID is copied into a fixed field of the event, so its size is passed along to bound the
// copy.
void newUUID(Guild::Event& event) {
    const std::string uuid = Engine::StringUtils::genUUID();
    copyTextField(event.mUUID, sizeof(event.mUUID), uuid.c_str());
}

// A null text is stored as an empty description, so callers may pass a name pointer on without
// testing it.
void setDescription(Guild::Event& event, const char* text) {
    copyTextField(event.mParamDescription, sizeof(event.mParamDescription),
                  text != nullptr ? text : "");
}

// Gives null for a null player, without a guild set, or when no guild has the player's guild name.
// playerEvent accepts that null and drops the event.
Guild* guildOf(Player* player) {
    GuildSet* guilds = GuildSet::getInstance();
    return player != nullptr && guilds != nullptr ? guilds->getGuildByName(player->getGuildName())
                                                  : nullptr;
}

// A player event with up to three numbers, on the player's own guild.
void playerEvent(Player* player, Guild* guild, Guild::EventType type, Engine::Int32 p0,
                 Engine::Int32 p1, Engine::Int32 p2) {
    // The builders that forward here rely on this check: they pass the result of guildOf, or their
    // own arguments, without testing them.
    if (player == nullptr || guild == nullptr) return;
    Guild::Event event;
    // Must come before the type and the numbers are set, since it overwrites the event with a
    // fresh one.
    GuildEventConstructor::buildBaseInfo(player, event);
    event.mType = type;
    event.mParams[0] = p0;
    event.mParams[1] = p1;
    event.mParams[2] = p2;
    guild->addEvent(event, true);
}

}  // namespace

void GuildEventConstructor::buildBaseInfo(Player* player, Guild::Event& event) {
    // The reset happens even for a null player, so the caller then holds a default event without a
    // UUID rather than old data.
    event = Guild::Event();
    if (player == nullptr) return;
    copyTextField(event.mAccount, sizeof(event.mAccount), player->getAccount());
    copyTextField(event.mName, sizeof(event.mName), player->getName());
    event.mLevel = static_cast<Engine::Int16>(player->getLevel());
    event.mVipLevel = static_cast<Engine::Int16>(player->getVipLevel());
    newUUID(event);
}

// Works like the player version, but mAccount keeps its default value because no account is copied
// from the member.
void GuildEventConstructor::buildBaseInfo(GuildMember* member, Guild::Event& event) {
    event = Guild::Event();
    if (member == nullptr) return;
    copyTextField(event.mName, sizeof(event.mName), member->getName());
    event.mLevel = static_cast<Engine::Int16>(member->getLevel());
    event.mVipLevel = static_cast<Engine::Int16>(member->getVipLevel());
    newUUID(event);
}

// The numbers are item type, template id and item count, in that order. The item is tested here
// because it is read before playerEvent runs; an item without a template is recorded with id 0.
void GuildEventConstructor::eventGotDestinyQuality3(Player* player, Item* item) {
    if (item == nullptr) return;
    const Engine::Int32 id = item->getTemplate() != nullptr ? item->getTemplate()->getID() : 0;
    playerEvent(player, guildOf(player), Guild::ET_GotDestinyQuality3, item->getItemType(), id,
                item->getNum());
}

// The player is tested here because the account is read before playerEvent could refuse a null.
// The first number is the arena rank at the time of the call, or -1 when there is no arena; the
// second is the caller's value.
void GuildEventConstructor::eventArenaRankUpgrade(Player* player, Engine::Int32 value) {
    if (player == nullptr) return;
    Arena* arena = Arena::getInstance();
    const Engine::Int32 rank = arena != nullptr ? arena->getRankByAccount(player->getAccount()) : -1;
    playerEvent(player, guildOf(player), Guild::ET_ArenaRankUpgrade, rank, value, 0);
}

void GuildEventConstructor::eventBossFightLucky(Player* player, Engine::Int32 first,
                                                Engine::Int32 second) {
    playerEvent(player, guildOf(player), Guild::ET_BossFightLucky, first, second, 0);
}

void GuildEventConstructor::eventBossFightRank(Player* player, Engine::Int32 first,
                                               Engine::Int32 second) {
    playerEvent(player, guildOf(player), Guild::ET_BossFightRank, first, second, 0);
}

// The new post is read from the member, so call this after the post has changed and pass the
// former one. A member raised from post 1 to post 2 gives mParams[0] = 2 and mParams[1] = 1.
void GuildEventConstructor::eventPostUpgrade(Guild* guild, GuildMember* member,
                                             Engine::Int32 oldPost) {
    if (guild == nullptr || member == nullptr) return;
    Guild::Event event;
    buildBaseInfo(member, event);
    event.mType = Guild::ET_PostUpgrade;
    event.mParams[0] = member->getPost();
    event.mParams[1] = oldPost;
    guild->addEvent(event, true);
}

// The guild is given by the caller, not looked up through the player's guild name; the value goes
// into the first number.
void GuildEventConstructor::eventDonate(Player* player, Guild* guild, Engine::Int32 value) {
    playerEvent(player, guild, Guild::ET_Donate, value, 0, 0);
}

// The level is read from the guild during the call, so the guild must already have its new level.
void GuildEventConstructor::eventGuildLevelUpgrade(Guild* guild) {
    if (guild == nullptr) return;
    Guild::Event event;
    event.mType = Guild::ET_GuildLevelUpgrade;
    event.mParams[0] = guild->getLevel();
    guild->addEvent(event, true);
}

// The guild is a parameter because the player's guild name may not be set yet: the approval of an
// application records this event before it sets the name.
void GuildEventConstructor::eventJoinGuild(Player* player, Guild* guild) {
    playerEvent(player, guild, Guild::ET_JoinGuild, 0, 0, 0);
}

void GuildEventConstructor::eventQuitGuild(Player* player, Guild* guild) {
    playerEvent(player, guild, Guild::ET_QuitGuild, 0, 0, 0);
}

// The event carries the officer's base information; the dismissed player appears only by name, in
// the description.
void GuildEventConstructor::eventDismissFromGuild(Player* officer, Player* target, Guild* guild) {
    if (officer == nullptr || target == nullptr || guild == nullptr) return;
    Guild::Event event;
    buildBaseInfo(officer, event);
    event.mType = Guild::ET_DismissFromGuild;
    setDescription(event, target->getName());
    guild->addEvent(event, true);
}

void GuildEventConstructor::eventModifyAnnouncement(Player* player, Guild* guild) {
    playerEvent(player, guild, Guild::ET_ModifyAnnouncement, 0, 0, 0);
}

// The event belongs to the old master, and the new master's name is the description.
void GuildEventConstructor::eventChangeMaster(Player* oldMaster, Player* newMaster, Guild* guild) {
    if (oldMaster == nullptr || newMaster == nullptr || guild == nullptr) return;
    Guild::Event event;
    buildBaseInfo(oldMaster, event);
    event.mType = Guild::ET_ChangeMaster;
    setDescription(event, newMaster->getName());
    guild->addEvent(event, true);
}

void GuildEventConstructor::eventMemberTalk(Player* player, Guild* guild, const char* text) {
    if (player == nullptr || guild == nullptr || text == nullptr) return;
    Guild::Event event;
    buildBaseInfo(player, event);
    event.mType = Guild::ET_MemberTalk;
    const size_t length = std::strlen(text);
    // A text of 507 bytes is stored whole. One of exactly 508 already takes the other branch and
    // gets the ellipsis, for up to 508 + 3 = 511 bytes.
    if (length < kTalkKept) {
        setDescription(event, text);
    } else {
        // Cut at a character boundary within the kept bytes, then the ellipsis.
        char kept[kTalkKept + 1];
        // The buffer has one byte more than kTalkKept for the terminating zero, so up to 508 bytes
        // of text remain.
        copyTextField(kept, sizeof(kept), text);
        std::string shown(kept);
        shown += "...";
        setDescription(event, shown.c_str());
    }
    guild->addEvent(event, true);
}

void GuildEventConstructor::eventCreateGuild(Player* player, Guild* guild) {
    if (player == nullptr || guild == nullptr) return;
    Guild::Event event;
    buildBaseInfo(player, event);
    event.mType = Guild::ET_CreateGuild;
    setDescription(event, guild->getName());
    guild->addEvent(event, true);
}
