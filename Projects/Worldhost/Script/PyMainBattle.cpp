/*
 * Lets the scripts run battles through the Skirmbroker: they start a game, let players join,
 * revive, get buffs or quit, and end it. The index that rtStartGame returns is the key that the
 * other game calls take. Players are named by uuid in those calls, while rtShowRevive takes a
 * player object and goes to the client through the world.
 */
#include "Projects/Worldhost/Script/PyMainBattle.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include <boost/python.hpp>

#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Links/Skirmbroker.h"
#include "Projects/Worldhost/Script/PlayerProxy.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

namespace bp = boost::python;

// May be null, which is why the callers test it before each use.
Skirmbroker* broker() { return Skirmbroker::getInstance(); }

// -1 means that there is no broker. Otherwise the answer is the broker's own, and the script has
// to keep it for the later calls on this game.
Engine::Int32 rtStartGame(Engine::Int32 mapID, Engine::Int32 initCampID) {
    if (broker() == nullptr) return -1;
    BattleGame::GameDesc desc;
    desc.mMapID = mapID;
    desc.mInitCampID = initCampID;
    return broker()->startGame(desc);
}

void rtEndGame(Engine::Int32 index) {
    if (broker() != nullptr) broker()->endGame(index);
}

bool rtPlayerJoinGame(Engine::Int32 gameIndex, Engine::Int32 campID, const bp::object& uuid,
                      const bp::object& extraAttr, const bp::object& curHP) {
    // A None uuid finds nobody; the tables are read (and may raise) all the same.
    std::string id;
    // The result is only remembered here and tested after both tables have been read.
    const bool hasID = textArgument(uuid, id);
    // Both tables are read whole before anything is queued, so a bad element changes nothing.
    std::map<Engine::Int32, std::pair<Engine::Int32, Engine::Int32>> attrs;
    const Py_ssize_t attrCount = bp::len(extraAttr);
    for (Py_ssize_t i = 0; i < attrCount; ++i) {
        const bp::object entry = extraAttr[i];
        // A key that appears twice keeps its last entry: (1, 10, 0) followed by (1, 20, 0) leaves
        // (20, 0).
        attrs[bp::extract<Engine::Int32>(entry[0])()] =
            std::make_pair(bp::extract<Engine::Int32>(entry[1])(),
                           bp::extract<Engine::Int32>(entry[2])());
    }
    std::map<Engine::Int32, float> hp;
    const Py_ssize_t hpCount = bp::len(curHP);
    for (Py_ssize_t i = 0; i < hpCount; ++i) {
        const bp::object entry = curHP[i];
        const Engine::Int32 job = bp::extract<Engine::Int32>(entry[0])();
        // Read as double and tested again as float, because a value such as 1e300 is finite as a
        // double but not as the float that is stored.
        const double fraction = bp::extract<double>(entry[1])();
        // A fraction that is no number counts as absent: the role starts with full life.
        if (std::isfinite(fraction) && std::isfinite(static_cast<float>(fraction))) {
            hp[job] = static_cast<float>(fraction);
        } else {
            // Also removes a value given earlier for the same job, so the last entry decides: (1,
            // 0.5) followed by (1, nan) leaves job 1 without an entry.
            hp.erase(job);
        }
    }
    // From here on a failure answers false instead of raising: no uuid, no such player in the
    // player set, or no broker.
    if (!hasID) return false;
    PlayerSet* players = PlayerSet::getInstance();
    Player* player = players ? players->getPlayerByUUID(id.c_str()) : nullptr;
    if (player == nullptr || broker() == nullptr) return false;
    BattleGame::PlayerDesc desc;
    // The description has to be filled from the player, the camp and both tables before it is
    // handed to joinGame.
    broker()->buildPlayerDesc(player, campID, desc, attrs, hp);
    return broker()->joinGame(gameIndex, desc);
}

bool rtPlayerQuitGame(Engine::Int32 gameIndex, const bp::object& uuid) {
    std::string id;
    // The order matters: textArgument fills id, which the last call reads. rtPlayerRevive and
    // rtPlayerBuff rely on the same order.
    return textArgument(uuid, id) && broker() != nullptr &&
           broker()->quitGame(gameIndex, id.c_str());
}

bool rtPlayerRevive(Engine::Int32 gameIndex, const bp::object& uuid) {
    std::string id;
    return textArgument(uuid, id) && broker() != nullptr &&
           broker()->revive(gameIndex, id.c_str(), 1);
}

bool rtPlayerBuff(Engine::Int32 gameIndex, const bp::object& uuid, Engine::Int32 buffID,
                  Engine::Int32 percent, Engine::Int32 duration) {
    std::string id;
    return textArgument(uuid, id) && broker() != nullptr &&
           broker()->setBuff(gameIndex, id.c_str(), buffID, percent, duration);
}

void rtShowRevive(const bp::object& player, const bp::object& name, const bp::object& guildName,
                  Engine::Int32 goldMoney, Engine::Int32 timeLeft) {
    // A None name or guild name shows nothing.
    std::string killer;
    std::string guild;
    const bool hasKiller = textArgument(name, killer);
    const bool hasGuild = textArgument(guildName, guild);
    // None has to be sorted out before the extraction, because Boost.Python converts None to a
    // null pointer instead of refusing it.
    if (player.is_none()) return;
    bp::extract<PlayerProxy*> proxy(player);
    // Any other object that is no PlayerProxy is a mistake in the script and raises, whereas an
    // unbound proxy is quietly ignored below.
    if (!proxy.check()) {
        PyErr_SetString(PyExc_TypeError, "a player is expected");
        bp::throw_error_already_set();
    }
    Player* bound = proxy() != nullptr ? proxy()->getBaseObj() : nullptr;
    Worldhost* world = Worldhost::getInstance();
    // A client id of -1 means that there is no connection to show the window on.
    if (!hasKiller || !hasGuild || bound == nullptr || world == nullptr ||
        bound->getClientID() == -1) {
        return;
    }
    world->showBGRevive(bound->getClientID(), killer.c_str(), guild.c_str(), goldMoney, timeLeft);
}

}  // namespace

// The functions go into the Boost.Python scope that is current at the call.
void registerMainBattle() {
    bp::def("rtStartGame", &rtStartGame);
    bp::def("rtEndGame", &rtEndGame);
    bp::def("rtPlayerJoinGame", &rtPlayerJoinGame);
    bp::def("rtPlayerQuitGame", &rtPlayerQuitGame);
    bp::def("rtPlayerRevive", &rtPlayerRevive);
    bp::def("rtPlayerBuff", &rtPlayerBuff);
    bp::def("rtShowRevive", &rtShowRevive);
}
