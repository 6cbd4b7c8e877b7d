#pragma once

#include <boost/python.hpp>
#include <string>

#include "Engine/Types.h"

// The functions of the built-in module MMain, through which the scripts reach the world.
// Functions never raise: a missing world object gives a neutral answer. Static members
// only. Main thread only (or under the script lock).
class PyMainModule {
public:
    PyMainModule() = delete;

    // A loose role of that template id: the role lives in the role pool but only the
    // scripts hold its twin (None when the pool refuses).
    static boost::python::object createRole(Engine::Int32 roleID);

    // A loose item of that type and id with count num: only the scripts hold its twin. None,
    // creating nothing, when num <= 0 or the pool refuses.
    // The MagicAttribute id of an attribute name (-1 when none).
    static Engine::Int32 convertMagicAttributePy(const std::string& name);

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
