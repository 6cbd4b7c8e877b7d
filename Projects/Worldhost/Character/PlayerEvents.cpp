/*
 * Passes player events to the Python scripts: each function checks its pointers and that the
 * interpreter runs, then invokes the message with the player's Python object and one payload. The
 * checks come before any Python object is built, and a failed check drops the event silently.
 */
#include "Projects/Worldhost/Character/PlayerEvents.h"

#include <boost/python.hpp>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/PythonEngine.h"

namespace PlayerEvents {

void raise(Engine::Int32 message, Player* player, Engine::Int32 value) {
    if (player == nullptr || !PythonEngine::isRunning()) return;
    PythonEngine::invoke(message, player->getPyObject(), boost::python::object(value));
}

void raise(Engine::Int32 message, Player* player) {
    if (player == nullptr || !PythonEngine::isRunning()) return;
    // A default-constructed boost::python::object is None, so handlers still receive a second
    // argument.
    PythonEngine::invoke(message, player->getPyObject(), boost::python::object());
}

void raiseWithRole(Engine::Int32 message, Player* player, Role* role) {
    if (player == nullptr || role == nullptr || !PythonEngine::isRunning()) return;
    PythonEngine::invoke(message, player->getPyObject(), role->getPyObject());
}

void raiseGoldMoneyUse(Player* player, Engine::Int32 delta) {
    if (player == nullptr || !PythonEngine::isRunning()) return;
    // The three values travel in one tuple, which keeps the payload a single argument as in the
    // other events.
    PythonEngine::invoke(
        MSG_PLAYER_GOLDMONEY_CHANGED, player->getPyObject(),
        boost::python::make_tuple(delta, static_cast<int>(GMCW_GoldMoneyUse), toPyText("use")));
}

}  // namespace PlayerEvents
