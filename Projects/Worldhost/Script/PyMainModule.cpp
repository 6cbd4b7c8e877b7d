/*
 * Bridges script calls to the game world: each call turns its script arguments into native ones,
 * fetches the registry or the Worldhost singleton at that moment, and hands the result back as a
 * twin, a text or a number. Nothing is cached here between calls, so a singleton that is absent is
 * tested for on every call. Player arguments pass through playerArgument, and messages that need a
 * connection go on through clientOf, whose -1 stops them before Worldhost is used. Lookups go
 * through twinOf, which makes a missing object None. The module block at the end binds the script
 * names to these functions and calls further registration functions for the rest of the module.
 */
#include "Projects/Worldhost/Script/PyMainModule.h"

#include <string>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/MagicAttribute.h"
#include "Projects/Worldhost/Character/ModifiedAttributeType.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Character/RoleTemplate.h"
#include "Projects/Worldhost/Character/RoleTemplateSet.h"
#include "Projects/Worldhost/Character/Skill.h"
#include "Projects/Worldhost/Character/SkillSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplate.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Items/ShopSet.h"
#include "Projects/Worldhost/Scenes/Dungeon.h"
#include "Projects/Worldhost/Scenes/DungeonSet.h"
#include "Projects/Worldhost/Scenes/Map.h"
#include "Projects/Worldhost/Scenes/MapSet.h"
#include "Projects/Worldhost/Scenes/NpcSet.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "Projects/Worldhost/Script/ItemProxy.h"
#include "Projects/Worldhost/Script/PlayerProxy.h"
#include "Projects/Worldhost/Script/PyMainBattle.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/ServerDefault.h"
#include "Projects/Worldhost/Worldhost.h"

namespace bp = boost::python;

namespace {

// Chat kinds and channels of the script messages.
constexpr Engine::Int32 kChatNormal = 0;
constexpr Engine::Int32 kChatSystem = 1;
constexpr Engine::Int32 kChatCenter = 2;
constexpr Engine::Int32 kChatMessageBox = 3;
// In this file the system, center and message box kinds go out on the world channel, while the two
// horse channels carry the normal kind.
constexpr Engine::Int32 kChannelWorld = 0;
constexpr Engine::Int32 kChannelHorse = 4;
constexpr Engine::Int32 kChannelHorseAdvanced = 6;
// The longest account a lookup accepts, without its terminator.
constexpr std::size_t kMaxAccountLength = 255;

// Works for any type with a getPyObject method. A default-made bp::object is None, so a caller can
// pass a lookup result straight in without testing it for null.
template <typename T>
bp::object twinOf(T* object) {
    return object != nullptr ? bp::object(object->getPyObject()) : bp::object();
}

// Keeps "no such entry" apart from an empty text: only a null pointer becomes None, while "" still
// goes to the script as text.
bp::object textOrNone(const char* text) {
    return text != nullptr ? toPyText(text) : bp::object();
}

// A chat line to one on-line player (nothing for anybody else).
void chatToPlayer(const bp::object& player, const bp::object& message, Engine::Int32 type,
                  Engine::Int32 channel) {
    // Both arguments are converted before the connection is looked at, so an argument of the wrong
    // kind is noticed even when the player is off line and nothing would be sent.
    Player* target = PyMainModule::playerArgument(player);
    std::string text;
    const bool hasText = textArgument(message, text);
    const Engine::Int32 clientID = PyMainModule::clientOf(target);
    // clientOf gives -1 when there is no Worldhost, so any other value also proves that the
    // instance can be dereferenced. The other functions that test for -1 rely on the same rule.
    if (clientID != -1 && hasText) {
        // The first argument is the sender's player index, here -1 with an empty name because no
        // player speaks. The second is the receiving connection.
        Worldhost::getInstance()->sendChat(-1, clientID, type, channel, "", text.c_str());
    }
}

// The broadcast form of chatToPlayer: the connection argument is -1 instead of one client's id. As
// no clientOf call vouches for the Worldhost here, it is tested directly.
void chatToAll(const bp::object& message, Engine::Int32 type, Engine::Int32 channel) {
    std::string text;
    Worldhost* world = Worldhost::getInstance();
    if (textArgument(message, text) && world != nullptr) {
        world->sendChat(-1, -1, type, channel, "", text.c_str());
    }
}

}  // namespace

// Null has two meanings for callers, None and a twin without a player, and both are handled as "no
// player". Only a value of another kind is an error.
Player* PyMainModule::playerArgument(const bp::object& value) {
    if (value.is_none()) {
        return nullptr;
    }
    // The extraction only tests convertibility at first; the pointer is fetched after check() has
    // succeeded.
    bp::extract<PlayerProxy*> proxy(value);
    if (!proxy.check()) {
        PyErr_SetString(PyExc_TypeError, "a player is expected");
        // Throws the C++ exception that stands for the Python error just set, so control never
        // reaches the extraction below with a wrong object. Boost.Python turns it back into the
        // script's TypeError when it leaves a bound function.
        bp::throw_error_already_set();
    }
    PlayerProxy* bound = proxy();
    return bound != nullptr ? bound->getBaseObj() : nullptr;
}

// Passes a null player on to getScriptClientID, so callers may hand over the result of
// playerArgument directly.
Engine::Int32 PyMainModule::clientOf(Player* player) {
    Worldhost* world = Worldhost::getInstance();
    return world != nullptr ? world->getScriptClientID(player) : -1;
}

// Without a player set the script gets an empty list, not None, and can loop over the result in
// either case.
bp::list PyMainModule::getAllPlayers() {
    bp::list twins;
    if (PlayerSet* players = PlayerSet::getInstance()) {
        for (const auto& entry : players->getAllPlayersByUUID()) {
            // The map's value is a player index, not a pointer, so each one is resolved through
            // the pool and an index that yields no player is skipped.
            if (Player* player = players->getPlayer(entry.second)) twins.append(player->getPyObject());
        }
    }
    return twins;
}

bp::object PyMainModule::getPlayer(Engine::Int32 playerIndex) {
    PlayerSet* players = PlayerSet::getInstance();
    return twinOf(players != nullptr ? players->getPlayer(playerIndex) : nullptr);
}

// The text is converted before the registry is tested, so the argument is checked even when there
// is no player set. The other lookups by text follow the same order.
bp::object PyMainModule::getPlayerByUUID(const bp::object& uuid) {
    PlayerSet* players = PlayerSet::getInstance();
    std::string text;
    if (!textArgument(uuid, text) || players == nullptr) return bp::object();
    return twinOf(players->getPlayerByUUID(text.c_str()));
}

bp::object PyMainModule::getPlayerByName(const bp::object& name) {
    PlayerSet* players = PlayerSet::getInstance();
    std::string text;
    if (!textArgument(name, text) || players == nullptr) return bp::object();
    return twinOf(players->getPlayerByName(text.c_str()));
}

bp::object PyMainModule::getPlayerByAccount(const bp::object& account, Engine::Int32 serverID) {
    PlayerSet* players = PlayerSet::getInstance();
    std::string text;
    // The limit counts bytes, not characters: 255 bytes are still looked up and 256 give None.
    if (!textArgument(account, text) || players == nullptr || text.size() > kMaxAccountLength) {
        return bp::object();
    }
    for (char& c : text) {
        // Only the ASCII letters change, whatever the locale: 'B' is 66, and 66 - 65 + 97 is 98,
        // 'b'. Digits and the bytes of multi-byte characters stay as they are, so the length stays
        // the same too.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return twinOf(players->getPlayerByAccount(text.c_str(), serverID));
}

// Asks the registry for the name alone and never touches a Player object, so the answer is a text
// or None and not a twin.
bp::object PyMainModule::getPlayerNameByUUID(const bp::object& uuid) {
    PlayerSet* players = PlayerSet::getInstance();
    std::string text;
    if (!textArgument(uuid, text) || players == nullptr) return bp::object();
    return textOrNone(players->getNameByUUID(text.c_str()));
}

bp::object PyMainModule::getPlayerUUIDByName(const bp::object& name) {
    PlayerSet* players = PlayerSet::getInstance();
    std::string text;
    if (!textArgument(name, text) || players == nullptr) return bp::object();
    return textOrNone(players->getUUIDByName(text.c_str()));
}

bp::object PyMainModule::createPlayer(const bp::object& account, const bp::object& name,
                                      Engine::Int32 serverID) {
    PlayerSet* players = PlayerSet::getInstance();
    std::string accountText;
    std::string nameText;
    // Both texts are converted before either result is tested, so a missing account does not hide
    // a name of the wrong kind.
    const bool hasAccount = textArgument(account, accountText);
    const bool hasName = textArgument(name, nameText);
    if (!hasAccount || !hasName || players == nullptr) return bp::object();
    const std::string uuid = Engine::StringUtils::genUUID();
    // The new player comes back as an index. A refusal needs no test of its own here, because an
    // index without a player resolves to null below and so becomes None.
    const Engine::Int32 index =
        players->addBlankPlayer(serverID, uuid.c_str(), accountText.c_str(), nameText.c_str());
    return twinOf(players->getPlayer(index));
}

// The whole body stands in the try block, so even the TypeError that playerArgument raises for a
// wrong argument is reported here and does not reach the calling script.
void PyMainModule::deletePlayer(const bp::object& player) {
    try {
        Player* target = playerArgument(player);
        PlayerSet* players = PlayerSet::getInstance();
        if (target == nullptr || players == nullptr) return;
        // The connection must not keep the index that the slot's next player gets.
        if (Worldhost* world = Worldhost::getInstance()) world->releasePlayerForScript(target);
        // The index is read from the player while he is still in the pool; after this call target
        // must not be used again.
        players->removePlayer(target->getIndex());
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
    }
}

bp::object PyMainModule::getItem(Engine::Int32 itemIndex) {
    ItemSet* items = ItemSet::getInstance();
    return twinOf(items != nullptr ? items->getItem(itemIndex) : nullptr);
}

bp::object PyMainModule::getItemByUUID(const bp::object& uuid) {
    ItemSet* items = ItemSet::getInstance();
    std::string text;
    if (!textArgument(uuid, text) || items == nullptr) return bp::object();
    return twinOf(items->getItemByUUID(text.c_str()));
}

// An unknown item, or no catalogue at all, gives an empty text and not None, so scripts can join
// the result into a message without a test. The dungeon, NPC, skill and role name functions answer
// in the same way.
bp::object PyMainModule::getItemName(Engine::Int32 itemType, Engine::Int32 itemID) {
    ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
    const ItemTemplate* kind =
        catalogue != nullptr
            ? catalogue->getTemplate(static_cast<Item::ItemType>(itemType), itemID)
            : nullptr;
    return toPyText(kind != nullptr ? kind->getName() : "");
}

// A result of 0 is ambiguous: it is the quality of a template that has 0, but also the answer for
// an unknown item or a missing catalogue.
Engine::Int32 PyMainModule::getItemQuality(Engine::Int32 itemType, Engine::Int32 itemID) {
    ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
    const ItemTemplate* kind =
        catalogue != nullptr
            ? catalogue->getTemplate(static_cast<Item::ItemType>(itemType), itemID)
            : nullptr;
    return kind != nullptr ? kind->getQuality() : 0;
}

bp::object PyMainModule::getRole(Engine::Int32 roleIndex) {
    RoleSet* roles = RoleSet::getInstance();
    return twinOf(roles != nullptr ? roles->getRole(roleIndex) : nullptr);
}

bp::object PyMainModule::getRoleByUUID(const bp::object& uuid) {
    RoleSet* roles = RoleSet::getInstance();
    std::string text;
    if (!textArgument(uuid, text) || roles == nullptr) return bp::object();
    return twinOf(roles->getRoleByUUID(text.c_str()));
}

bp::object PyMainModule::getDungeon(Engine::Int32 dungeonID) {
    DungeonSet* dungeons = DungeonSet::getInstance();
    return twinOf(dungeons != nullptr ? dungeons->getDungeon(dungeonID) : nullptr);
}

bp::object PyMainModule::getDungeonName(Engine::Int32 dungeonID) {
    DungeonSet* dungeons = DungeonSet::getInstance();
    // The dungeon is resolved to a plain pointer first, because its name is wanted here and not
    // its twin.
    Dungeon* dungeon = dungeons != nullptr ? dungeons->getDungeon(dungeonID) : nullptr;
    return toPyText(dungeon != nullptr ? dungeon->getName() : "");
}

bp::object PyMainModule::getMap(Engine::Int32 mapID) {
    MapSet* maps = MapSet::getInstance();
    return twinOf(maps != nullptr ? maps->getMap(mapID) : nullptr);
}

// The return type is the general object and not a list, so that None can report the missing map
// set. getAllShops differs: it gives an empty list in that case.
bp::object PyMainModule::getAllMaps() {
    MapSet* maps = MapSet::getInstance();
    if (maps == nullptr) return bp::object();
    bp::list twins;
    for (const auto& entry : maps->getAllMaps()) {
        if (entry.second) twins.append(entry.second->getPyObject());
    }
    return std::move(twins);
}

bp::object PyMainModule::getTalkNpcName(Engine::Int32 talkNpcID) {
    NpcSet* npcs = NpcSet::getInstance();
    const char* name = npcs != nullptr ? npcs->getNpcName(talkNpcID) : nullptr;
    return toPyText(name != nullptr ? name : "");
}

// False covers both an unknown id and a missing NPC set.
bool PyMainModule::isTalkNpcValid(Engine::Int32 talkNpcID) {
    NpcSet* npcs = NpcSet::getInstance();
    return npcs != nullptr && npcs->isValid(talkNpcID);
}

bp::object PyMainModule::getShop(Engine::Int32 shopID) {
    ShopSet* shops = ShopSet::getInstance();
    return twinOf(shops != nullptr ? shops->getShop(shopID) : nullptr);
}

bp::list PyMainModule::getAllShops() {
    bp::list twins;
    if (ShopSet* shops = ShopSet::getInstance()) {
        for (const auto& entry : shops->getAllShops()) {
            if (entry.second) twins.append(entry.second->getPyObject());
        }
    }
    return twins;
}

bp::object PyMainModule::getGuild(Engine::Int32 guildIndex) {
    GuildSet* guilds = GuildSet::getInstance();
    return twinOf(guilds != nullptr ? guilds->getGuild(guildIndex) : nullptr);
}

bp::object PyMainModule::getGuildByName(const bp::object& guildName) {
    GuildSet* guilds = GuildSet::getInstance();
    std::string text;
    if (!textArgument(guildName, text) || guilds == nullptr) return bp::object();
    return twinOf(guilds->getGuildByName(text.c_str()));
}

bp::object PyMainModule::getSkillName(Engine::Int32 skillID) {
    SkillSet* skills = SkillSet::getInstance();
    const Skill* skill = skills != nullptr ? skills->getSkill(skillID) : nullptr;
    return toPyText(skill != nullptr ? skill->getName() : "");
}

bp::object PyMainModule::getRoleName(Engine::Int32 roleID) {
    RoleTemplateSet* templates = RoleTemplateSet::getInstance();
    const RoleTemplate* kind = templates != nullptr ? templates->getTemplate(roleID) : nullptr;
    return toPyText(kind != nullptr ? kind->getName() : "");
}

// Places the item, settles whether it still exists by itself, and only then tells the client about
// the entry that now holds it. If addItem refuses, nothing is saved or announced.
void PyMainModule::addItemToPlayer(const bp::object& player, const bp::object& item) {
    // This is Python's truth test, so None ends the call here without an error.
    if (!player || !item) return;
    Player* target = playerArgument(player);
    ItemProxy* itemProxy = Engine::boundProxy<ItemProxy>(item);
    ItemSet* items = ItemSet::getInstance();
    if (target == nullptr || itemProxy == nullptr || items == nullptr) return;
    Item* given = itemProxy->getBaseObj();
    // Read before addItem, because given may no longer be usable afterwards, while the number is
    // still needed for the comparison below.
    const Engine::Int32 givenIndex = given->getIndex();
    Engine::Int32 holder = -1;
    if (!target->addItem(givenIndex, holder, false)) return;
    // The script's twin is asked again whether it is still bound. If it is not, the item did not
    // survive addItem as an object of its own, and given must not be touched from here on.
    const bool placedWhole = Engine::boundProxy<ItemProxy>(item) != nullptr;
    if (placedWhole) {
        given->step_2(item);
        given->saveToDB();
    }
    Worldhost* world = Worldhost::getInstance();
    Item* stack = items->getItem(holder);
    // From here on only the notice is at stake: leaving now keeps the item placed and, if it
    // stayed whole, saved.
    if (world == nullptr || stack == nullptr) return;
    const Engine::Int32 clientID = clientOf(target);
    // Example: item 7 that stays whole with holder 7 is announced with 0. If it was absorbed by
    // the stack with index 3, holder is 3 and that stack is announced with 1.
    if (placedWhole && holder == givenIndex) {
        world->notifyAddItem(clientID, 0, stack, holder);
    } else {
        world->notifyAddItem(clientID, 1, stack, holder);
    }
}

void PyMainModule::sendSysMessage(const bp::object& player, const bp::object& message) {
    chatToPlayer(player, message, kChatSystem, kChannelWorld);
}

void PyMainModule::sendCenterMessage(const bp::object& player, const bp::object& message) {
    chatToPlayer(player, message, kChatCenter, kChannelWorld);
}

void PyMainModule::sendBoxMessage(const bp::object& player, const bp::object& message) {
    chatToPlayer(player, message, kChatMessageBox, kChannelWorld);
}

void PyMainModule::sendSingleHorseMessage(const bp::object& player, const bp::object& message) {
    chatToPlayer(player, message, kChatNormal, kChannelHorse);
}

void PyMainModule::sendHorseMessage(const bp::object& message) {
    chatToAll(message, kChatNormal, kChannelHorse);
}

void PyMainModule::sendAdvancedHorseMessage(const bp::object& message) {
    chatToAll(message, kChatNormal, kChannelHorseAdvanced);
}

void PyMainModule::sendAllSysMessage(const bp::object& message) {
    chatToAll(message, kChatSystem, kChannelWorld);
}

// Unlike the plain broadcast, this one carries the player's index and name as the sender, and
// without a bound player nothing is sent. He need not be on line, since only his index and name
// are used.
void PyMainModule::sendAllSysMessageEx(const bp::object& message, const bp::object& player) {
    std::string text;
    const bool hasText = textArgument(message, text);
    Player* sender = playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (hasText && sender != nullptr && world != nullptr) {
        world->sendChat(sender->getIndex(), -1, kChatSystem, kChannelWorld, sender->getName(),
                        text.c_str());
    }
}

void PyMainModule::sendDungeonNotify(const bp::object& player, Engine::Int32 dungeonID,
                                     Engine::Int32 type) {
    // An absent, unbound or off-line player all end up as -1 here, so one test covers the three
    // cases.
    const Engine::Int32 clientID = clientOf(playerArgument(player));
    if (clientID != -1) Worldhost::getInstance()->notifyDungeon(clientID, dungeonID, type);
}

void PyMainModule::sendBattleNotify(const bp::object& player) {
    Player* target = playerArgument(player);
    if (clientOf(target) != -1) {
        // Sends the battle id as the absolute value with a change of 0, so the notice states the
        // current id and not a difference.
        Worldhost::getInstance()->notifyModified(target, MAT_BattleID, 0, target->getBattleID());
    }
}

// The player only supplies the name shown in the notice, so he must be bound but need not be on
// line. The receivers follow from the guild.
void PyMainModule::sendGuildNotice(Engine::Int32 guildIndex, Engine::Int32 noticeType,
                                   const bp::object& player) {
    Player* sender = playerArgument(player);
    GuildSet* guilds = GuildSet::getInstance();
    Worldhost* world = Worldhost::getInstance();
    Guild* guild = guilds != nullptr ? guilds->getGuild(guildIndex) : nullptr;
    if (sender != nullptr && guild != nullptr && world != nullptr) {
        world->sendGuildNotice(guild, noticeType, sender->getName(), "");
    }
}

// modifiedType is the plain number of a ModifiedAttributeType, so script constants must stay in
// step with that enumeration.
void PyMainModule::notifyModified(const bp::object& player, Engine::Int32 modifiedType,
                                  Engine::Int32 value, Engine::Int32 absValue) {
    Player* target = playerArgument(player);
    if (clientOf(target) != -1) {
        Worldhost::getInstance()->notifyModified(
            target, static_cast<ModifiedAttributeType>(modifiedType), value, absValue);
    }
}

boost::python::object PyMainModule::createRole(Engine::Int32 roleID) {
    RoleSet* roles = RoleSet::getInstance();
    // The index from addRole goes straight into getRole, so a refused creation shows up as a null
    // role and needs no separate test.
    Role* role = roles != nullptr ? roles->getRole(roles->addRole(roleID, nullptr)) : nullptr;
    if (role == nullptr) {
        return boost::python::object();
    }
    // The twin is held in a local before step_1 runs, so this function has its own reference to
    // return whatever the call does. Keep this order; createItem follows it too.
    boost::python::object twin = role->getPyObject();
    role->step_1();
    return twin;
}

boost::python::object PyMainModule::createItem(Engine::Int32 type, Engine::Int32 id,
                                               Engine::Int32 num) {
    ItemSet* items = ItemSet::getInstance();
    // The count is tested before the pool is asked, so a call with num 0 or -5 gives None and
    // leaves no item behind.
    if (num <= 0 || items == nullptr) {
        return boost::python::object();
    }
    Item* item = items->getItem(items->createItem(static_cast<Item::ItemType>(type), id, nullptr));
    if (item == nullptr) {
        return boost::python::object();
    }
    // The count is set before the twin is fetched, so a script never sees the item with any other
    // count.
    item->setNum(num);
    boost::python::object twin = item->getPyObject();
    item->step_1();
    return twin;
}

bool PyMainModule::sendTextProtocol(const bp::object& player, const bp::object& protocolName,
                                    const bp::object& data) {
    Player* target = playerArgument(player);
    std::string name;
    const bool hasName = textArgument(protocolName, name);
    const Engine::Int32 clientID = clientOf(target);
    if (clientID == -1) {
        return false;
    }
    // A name of None is sent as an empty text and does not stop the message. The data object is
    // passed on as it is, and the result is that of Worldhost.
    return Worldhost::getInstance()->sendTextProtocol(clientID, hasName ? name.c_str() : "", data);
}

// Sends first and records afterwards: the twin is changed only once Worldhost has confirmed the
// menu, so a failed send leaves the attributes of an earlier menu in place.
void PyMainModule::openMenu(const bp::object& player, Engine::Int32 npcID,
                            const bp::object& message, const bp::object& menuItems) {
    Player* target = playerArgument(player);
    std::string text;
    const bool hasMessage = textArgument(message, text);
    const Engine::Int32 clientID = clientOf(target);
    // The -1 test must come first, as it also guards the call through the instance. A missing
    // message is passed as null here, not as an empty text.
    if (clientID == -1 || !Worldhost::getInstance()->openMenu(
                              clientID, npcID, hasMessage ? text.c_str() : nullptr, menuItems)) {
        return;
    }
    try {
        // Writing into the instance dictionary bypasses any __setattr__ of the twin's class.
        bp::object attributes = player.attr("__dict__");
        attributes["t_CurMenuItems"] = menuItems;
        attributes["t_CurMenuNpcID"] = npcID;
    } catch (const bp::error_already_set&) {
        // By now the menu has already been sent, so an error while storing is only reported and
        // the calling script goes on. If the first assignment fails, the second is not made.
        Engine::reportScriptError(__FILE__, __LINE__);
    }
}

bp::object PyMainModule::getSetting(const bp::object& name) {
    std::string key;
    ServerDefault* store = ServerDefault::getInstance();
    if (!textArgument(name, key) || store == nullptr) {
        return bp::object();
    }
    return store->getSetting(key.c_str());
}

// Without a key text or a store, the value is dropped silently; the script gets no sign of it.
void PyMainModule::setSetting(const bp::object& name, const bp::object& obj) {
    std::string key;
    ServerDefault* store = ServerDefault::getInstance();
    if (textArgument(name, key) && store != nullptr) {
        store->setSetting(key.c_str(), obj);
    }
}

void PyMainModule::loadOfflinePlayer(const bp::object& name, const bp::object& callback,
                                     const bp::object& extraParam) {
    std::string text;
    const bool hasName = textArgument(name, text);
    Worldhost* world = Worldhost::getInstance();
    if (world != nullptr) {
        // A name of None is still passed on, as null, so that the loader decides the answer to the
        // callback. Without a Worldhost the request is dropped and this function does not run the
        // callback itself.
        world->loadPlayerForPython(hasName ? text.c_str() : nullptr, callback, extraParam);
    }
}

// Needs only a bound player, not a connection, because the call changes the world and is not just
// a message. invokePet and completeTask make the same test.
void PyMainModule::invokeRole(const bp::object& player, Engine::Int32 job) {
    Player* target = playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && world != nullptr) {
        world->invokeRole(target, job);
    }
}

void PyMainModule::invokePet(const bp::object& player, Engine::Int32 job) {
    Player* target = playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && world != nullptr) {
        world->invokePet(target, job);
    }
}

// Purely a message to the client: without a connection the list is dropped, and nothing is stored
// here for later.
void PyMainModule::sendTaskList(const bp::object& player, const bp::object& taskList) {
    const Engine::Int32 clientID = clientOf(playerArgument(player));
    if (clientID != -1) {
        Worldhost::getInstance()->sendTaskList(clientID, taskList);
    }
}

void PyMainModule::sendTaskNotify(const bp::object& player, Engine::Int32 taskID,
                                  Engine::Int32 valid, Engine::Int32 completed,
                                  Engine::Int32 count) {
    const Engine::Int32 clientID = clientOf(playerArgument(player));
    if (clientID != -1) {
        Worldhost::getInstance()->notifyTask(clientID, taskID, valid, completed, count);
    }
}

void PyMainModule::completeTask(const bp::object& player, Engine::Int32 taskID,
                                Engine::Int32 success) {
    Player* target = playerArgument(player);
    Worldhost* world = Worldhost::getInstance();
    if (target != nullptr && world != nullptr) {
        // Any number other than 0 counts as success, -1 included.
        world->handlePlayerCompleteTask(target, taskID, success != 0);
    }
}

// None gives -1 without a lookup, the same answer as for an unknown name.
Engine::Int32 PyMainModule::convertMagicAttributePy(const bp::object& name) {
    std::string text;
    return textArgument(name, text) ? convertMagicAttribute(text.c_str()) : -1;
}

// The macro creates the module's init function, and its body runs when the module is initialised.
// The strings are the names that scripts call, so changing one breaks the scripts even though the
// C++ side still builds.
BOOST_PYTHON_MODULE(MMain) {
    using namespace boost::python;
    def("getAllPlayers", &PyMainModule::getAllPlayers);
    def("getPlayer", &PyMainModule::getPlayer);
    def("getPlayerByUUID", &PyMainModule::getPlayerByUUID);
    def("getPlayerByName", &PyMainModule::getPlayerByName);
    def("getPlayerByAccount", &PyMainModule::getPlayerByAccount);
    def("getPlayerNameByUUID", &PyMainModule::getPlayerNameByUUID);
    def("getPlayerUUIDByName", &PyMainModule::getPlayerUUIDByName);
    def("createPlayer", &PyMainModule::createPlayer);
    def("deletePlayer", &PyMainModule::deletePlayer);
    def("createItem", &PyMainModule::createItem);
    def("getItem", &PyMainModule::getItem);
    def("getItemByUUID", &PyMainModule::getItemByUUID);
    def("getItemName", &PyMainModule::getItemName);
    def("getItemQuality", &PyMainModule::getItemQuality);
    def("createRole", &PyMainModule::createRole);
    def("invokeRole", &PyMainModule::invokeRole);
    def("invokePet", &PyMainModule::invokePet);
    def("getRole", &PyMainModule::getRole);
    def("getRoleByUUID", &PyMainModule::getRoleByUUID);
    def("getDungeon", &PyMainModule::getDungeon);
    def("getDungeonName", &PyMainModule::getDungeonName);
    def("getMap", &PyMainModule::getMap);
    def("getAllMaps", &PyMainModule::getAllMaps);
    def("getTalkNpcName", &PyMainModule::getTalkNpcName);
    def("isTalkNpcValid", &PyMainModule::isTalkNpcValid);
    def("getShop", &PyMainModule::getShop);
    def("getAllShops", &PyMainModule::getAllShops);
    def("getGuild", &PyMainModule::getGuild);
    def("getGuildByName", &PyMainModule::getGuildByName);
    def("sendTextProtocol", &PyMainModule::sendTextProtocol);
    def("getSetting", &PyMainModule::getSetting);
    def("setSetting", &PyMainModule::setSetting);
    def("openMenu", &PyMainModule::openMenu);
    def("sendSysMessage", &PyMainModule::sendSysMessage);
    def("sendCenterMessage", &PyMainModule::sendCenterMessage);
    def("sendBoxMessage", &PyMainModule::sendBoxMessage);
    def("sendHorseMessage", &PyMainModule::sendHorseMessage);
    def("sendAdvancedHorseMessage", &PyMainModule::sendAdvancedHorseMessage);
    def("sendSingleHorseMessage", &PyMainModule::sendSingleHorseMessage);
    def("sendAllSysMessage", &PyMainModule::sendAllSysMessage);
    def("sendAllSysMessageEx", &PyMainModule::sendAllSysMessageEx);
    def("sendTaskNotify", &PyMainModule::sendTaskNotify);
    def("sendDungeonNotify", &PyMainModule::sendDungeonNotify);
    def("sendBattleNotify", &PyMainModule::sendBattleNotify);
    def("sendTaskList", &PyMainModule::sendTaskList);
    def("sendGuildNotice", &PyMainModule::sendGuildNotice);
    def("notifyModified", &PyMainModule::notifyModified);
    def("loadOfflinePlayer", &PyMainModule::loadOfflinePlayer);
    def("getSkillName", &PyMainModule::getSkillName);
    def("getRoleName", &PyMainModule::getRoleName);
    def("addItemToPlayer", &PyMainModule::addItemToPlayer);
    // These calls must stay inside the module body: def() adds to the scope that is current at
    // that moment, and here that is MMain.
    PyMainModule::registerLogFunctions();
    PyMainModule::registerActionFunctions();
    registerMainBattle();
}
