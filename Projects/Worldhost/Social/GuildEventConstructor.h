#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Social/Guild.h"

class GuildMember;
class Item;
class Player;

// Builders of guild history events: each fills one event and hands it to Guild::addEvent
// (saved). A builder with a missing argument does nothing. No state; main thread only.
class GuildEventConstructor {
public:
    GuildEventConstructor() = delete;

    // Zero the event, then copy the player's (or member's) name, level and VIP level (the
    // player's account too) and give the event a new UUID.
    static void buildBaseInfo(Player* player, Guild::Event& event);
    static void buildBaseInfo(GuildMember* member, Guild::Event& event);

    // These four find the guild through the player's guild name.
    static void eventGotDestinyQuality3(Player* player, Item* item);
    static void eventArenaRankUpgrade(Player* player, Engine::Int32 value);
    static void eventBossFightLucky(Player* player, Engine::Int32 first, Engine::Int32 second);
    static void eventBossFightRank(Player* player, Engine::Int32 first, Engine::Int32 second);

    static void eventPostUpgrade(Guild* guild, GuildMember* member, Engine::Int32 oldPost);
    static void eventDonate(Player* player, Guild* guild, Engine::Int32 value);
    static void eventGuildLevelUpgrade(Guild* guild);
    static void eventJoinGuild(Player* player, Guild* guild);
    static void eventQuitGuild(Player* player, Guild* guild);
    static void eventDismissFromGuild(Player* officer, Player* target, Guild* guild);
    static void eventModifyAnnouncement(Player* player, Guild* guild);
    static void eventChangeMaster(Player* oldMaster, Player* newMaster, Guild* guild);
    // A text of 508 bytes or more keeps its first 508 bytes followed by "...".
    static void eventMemberTalk(Player* player, Guild* guild, const char* text);
    static void eventCreateGuild(Player* player, Guild* guild);
};
