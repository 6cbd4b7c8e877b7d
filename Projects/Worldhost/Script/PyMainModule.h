#pragma once

#include <boost/python.hpp>
#include <string>

#include "Engine/Types.h"

class Player;

// The functions of the built-in module MMain, through which the scripts reach the world.
// Functions never raise: a missing world object gives a neutral answer. Static members
// only. Main thread only (or under the script lock).
class PyMainModule {
public:
    PyMainModule() = delete;

    // ---- Arguments shared by the module's functions ----
    // The bound player of a player twin; null for None and for an unbound twin. Raises
    // TypeError to the calling script for anything else.
    static Player* playerArgument(const boost::python::object& value);
    // The connection of an on-line player, -1 otherwise (null included).
    static Engine::Int32 clientOf(Player* player);

    // ---- Queries (twins or None; values when nothing is found as noted) ----
    static boost::python::list getAllPlayers();
    static boost::python::object getPlayer(Engine::Int32 playerIndex);
    static boost::python::object getPlayerByUUID(const boost::python::object& uuid);
    static boost::python::object getPlayerByName(const boost::python::object& name);
    // The account is looked up in lower case; an account of 256 bytes or more finds nobody.
    static boost::python::object getPlayerByAccount(const boost::python::object& account,
                                                    Engine::Int32 serverID);
    static boost::python::object getPlayerNameByUUID(const boost::python::object& uuid);
    static boost::python::object getPlayerUUIDByName(const boost::python::object& name);
    // A blank player of a new UUID; None when the registry refuses.
    static boost::python::object createPlayer(const boost::python::object& account,
                                              const boost::python::object& name,
                                              Engine::Int32 serverID);
    // Takes the player out of the pool; an on-line player's connection is unbound from him
    // and closed first. Script errors are reported here, never raised.
    static void deletePlayer(const boost::python::object& player);
    static boost::python::object getItem(Engine::Int32 itemIndex);
    static boost::python::object getItemByUUID(const boost::python::object& uuid);
    static boost::python::object getItemName(Engine::Int32 itemType, Engine::Int32 itemID);
    static Engine::Int32 getItemQuality(Engine::Int32 itemType, Engine::Int32 itemID);
    static boost::python::object getRole(Engine::Int32 roleIndex);
    static boost::python::object getRoleByUUID(const boost::python::object& uuid);
    static boost::python::object getDungeon(Engine::Int32 dungeonID);
    static boost::python::object getDungeonName(Engine::Int32 dungeonID);
    static boost::python::object getMap(Engine::Int32 mapID);
    // None (not an empty list) without the map set.
    static boost::python::object getAllMaps();
    static boost::python::object getTalkNpcName(Engine::Int32 talkNpcID);
    static bool isTalkNpcValid(Engine::Int32 talkNpcID);
    static boost::python::object getShop(Engine::Int32 shopID);
    static boost::python::list getAllShops();
    static boost::python::object getGuild(Engine::Int32 guildIndex);
    static boost::python::object getGuildByName(const boost::python::object& guildName);
    static boost::python::object getSkillName(Engine::Int32 skillID);
    static boost::python::object getRoleName(Engine::Int32 roleID);
    // Puts a loose (or any bound) item into the player's bag and tells his client; nothing
    // when either argument is a false script value.
    static void addItemToPlayer(const boost::python::object& player,
                                const boost::python::object& item);

    // ---- Chat lines and notices ----
    static void sendSysMessage(const boost::python::object& player,
                               const boost::python::object& message);
    static void sendCenterMessage(const boost::python::object& player,
                                  const boost::python::object& message);
    static void sendBoxMessage(const boost::python::object& player,
                               const boost::python::object& message);
    static void sendSingleHorseMessage(const boost::python::object& player,
                                       const boost::python::object& message);
    static void sendHorseMessage(const boost::python::object& message);
    static void sendAdvancedHorseMessage(const boost::python::object& message);
    static void sendAllSysMessage(const boost::python::object& message);
    static void sendAllSysMessageEx(const boost::python::object& message,
                                    const boost::python::object& player);
    static void sendDungeonNotify(const boost::python::object& player, Engine::Int32 dungeonID,
                                  Engine::Int32 type);
    static void sendBattleNotify(const boost::python::object& player);
    // The notice, with the player's name, to every on-line member of the guild.
    static void sendGuildNotice(Engine::Int32 guildIndex, Engine::Int32 noticeType,
                                const boost::python::object& player);
    static void notifyModified(const boost::python::object& player, Engine::Int32 modifiedType,
                               Engine::Int32 value, Engine::Int32 absValue);

    // ---- Operation log (PyMainLogs.cpp) ----
    // "dbLog": None or an unbound player writes a system entry.
    static void pyDBLog(const boost::python::object& player, Engine::Int32 logType,
                        Engine::Int32 param0, Engine::Int32 param1, Engine::Int32 param2,
                        Engine::Int32 param3, const boost::python::object& paramDescription);
    // Registers "dbLog" and the wrappers that fix the type and layout of one kind of entry.
    static void registerLogFunctions();

    // ---- Game actions, mail, buffs, invitations and helpers (PyMainActions.cpp) ----
    static void registerActionFunctions();
    // The string hash of the scripts: None gives 4294967295.
    static Engine::UInt32 hashStr2ID(const boost::python::object& text);
    // Stores the mail; False (logged) when a text is longer than the mail store keeps.
    static bool sendMail(const boost::python::object& mail);

    // A loose role of that template id: the role lives in the role pool but only the
    // scripts hold its twin (None when the pool refuses).
    static boost::python::object createRole(Engine::Int32 roleID);

    // A loose item of that type and id with count num: only the scripts hold its twin. None,
    // creating nothing, when num <= 0 or the pool refuses.
    // The MagicAttribute id of an attribute name (-1 when none).
    static Engine::Int32 convertMagicAttributePy(const boost::python::object& name);

    static boost::python::object createItem(Engine::Int32 type, Engine::Int32 id,
                                            Engine::Int32 num);

    // ---- Messages to a player's client, settings and player loads ----
    // A player argument is a player twin or None; None, an unbound twin or an off-line player
    // gives the neutral answer. A text argument is a str (None: no text). Any other kind
    // raises TypeError to the calling script.

    // Sends the text message to the player's client; false when nothing was sent.
    static bool sendTextProtocol(const boost::python::object& player,
                                 const boost::python::object& protocolName,
                                 const boost::python::object& data);
    // Opens a menu on the player's client; when it was sent, the twin's attributes
    // "t_CurMenuItems" and "t_CurMenuNpcID" keep menuItems and npcID for the choice.
    static void openMenu(const boost::python::object& player, Engine::Int32 npcID,
                         const boost::python::object& message,
                         const boost::python::object& menuItems);
    // The stored value of the key; None without one (or without the store).
    static boost::python::object getSetting(const boost::python::object& name);
    static void setSetting(const boost::python::object& name, const boost::python::object& obj);
    // Asks for the named player: callback(twin or None, extraParam) from the next frame on.
    static void loadOfflinePlayer(const boost::python::object& name,
                                  const boost::python::object& callback,
                                  const boost::python::object& extraParam);

    // ---- Roles and tasks ----
    // Player arguments as above.

    // Gives a bound player a role of the job when he has none.
    static void invokeRole(const boost::python::object& player, Engine::Int32 job);
    // Worldhost::invokePet for the player object.
    static void invokePet(const boost::python::object& player, Engine::Int32 job);
    // Sends the task list (a list of (task id, valid, completed, count)) to the player's
    // client.
    static void sendTaskList(const boost::python::object& player,
                             const boost::python::object& taskList);
    // Sends one task's change to the player's client.
    static void sendTaskNotify(const boost::python::object& player, Engine::Int32 taskID,
                               Engine::Int32 valid, Engine::Int32 completed, Engine::Int32 count);
    // The scripts' verdict on a task completion (success other than 0: done) for a bound
    // player; his client hears of it when he is on line.
    static void completeTask(const boost::python::object& player, Engine::Int32 taskID,
                             Engine::Int32 success);
};
