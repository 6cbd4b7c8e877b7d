#pragma once

#include <boost/python.hpp>
#include <cstddef>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/PythonEngine.h"

// The calls both activity registries make on an activity's script object. A script error (or
// an answer of another kind) is printed and reported as false. Callers hold the script lock.
namespace ActivityCalls {

// What the scripts receive for the player: his twin, None for null.
inline boost::python::object twinOf(Player* player) {
    return player != nullptr ? player->getPyObject() : boost::python::object();
}

template <typename R, typename... Args>
bool call(const boost::python::object& activity, const char* method, R& answer,
          const Args&... args) {
    try {
        boost::python::object result = activity.attr(method)(args...);
        answer = PythonEngine::readAnswer<R>(result);
        return true;
    } catch (const boost::python::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        return false;
    }
}

// A text answer of the script (getInfo, doAction): "{}" after a script error, and "{}" with an
// error line when the text would not fit one reply frame of maxText bytes of text.
template <typename... Args>
std::string text(Engine::ConsoleLogger& logger, Engine::Int32 id, std::size_t maxText,
                 const boost::python::object& activity, const char* method, const Args&... args) {
    std::string answer;
    if (!call(activity, method, answer, args...)) return "{}";
    if (answer.size() > maxText) {
        logger.error("Activity %d answered %zu bytes to %s, more than one reply holds.", id,
                     answer.size(), method);
        return "{}";
    }
    return answer;
}

}  // namespace ActivityCalls
