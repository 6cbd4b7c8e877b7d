// The player's state held by its twin: the best arena rank and the waiting gifts.

#include <boost/python.hpp>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Script/PlayerProxy.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/WorldOutbox.h"

namespace bp = boost::python;

namespace {

// Attribute names on the twin. The reading and writing methods share them, so both sides change
// together.
const char kHistoryMaxRank[] = "s_HistoryMaxRank";
const char kGifts[] = "s_Gifts";

// hasattr() would also swallow an error raised by the lookup itself.
bool hasTwinAttr(const bp::object& twin, const char* name) {
    return PyObject_HasAttrString(twin.ptr(), name) != 0;
}

}  // namespace

// Answers -1 when there is no twin, when the twin has no rank yet and when the script raises an
// error; the caller cannot tell these apart.
Engine::Int32 Player::getHistoryMaxRank() {
    if (!hasPyObject()) return -1;
    try {
        bp::object twin = getPyObject();
        if (!hasTwinAttr(twin, kHistoryMaxRank)) return -1;
        return PythonEngine::readAnswer<Engine::Int32>(twin.attr(kHistoryMaxRank));
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        return -1;
    }
}

// Without a twin the rank is dropped silently, since no copy is kept on this side.
void Player::setHistoryMaxRank(Engine::Int32 rank) {
    if (!hasPyObject()) return;
    try {
        getPyObject().attr(kHistoryMaxRank) = rank;
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
    }
}

// Appends the gift at the end of the twin's list, making the list on first use. getGift() and
// clearLastGift() work from the front, so gifts are handled in order of arrival.
bool Player::addGift(Engine::Int32 giftID) {
    if (!hasPyObject()) return false;
    try {
        bp::object twin = getPyObject();
        if (!hasTwinAttr(twin, kGifts)) twin.attr(kGifts) = bp::list();
        twin.attr(kGifts).attr("append")(giftID);
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        return false;
    }
    // The client is told only once the gift is stored. A player whose client id is -1 gets no
    // notice, yet the gift still counts as added.
    if (mClientID != -1) {
        if (WorldOutbox* app = WorldOutbox::getInstance())
            app->notifyPlayerHasGift(mClientID, true);
    }
    return true;
}

// Looks at the oldest waiting gift without removing it; the same id comes back until
// clearLastGift() is called.
Engine::Int32 Player::getGift() {
    if (!hasPyObject()) return -1;
    try {
        bp::object twin = getPyObject();
        if (!hasTwinAttr(twin, kGifts)) return -1;
        bp::object gifts = twin.attr(kGifts);
        // Indexing an empty list would raise a Python error and be reported, though having no gift
        // is an ordinary case.
        if (bp::len(gifts) == 0) return -1;
        return PythonEngine::readAnswer<Engine::Int32>(gifts[0]);
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        return -1;
    }
}

// Removes from the front of the list, the gift getGift() answers with: [5, 8] becomes [8]. Having
// nothing to remove also counts as success; false means no twin or a script error.
bool Player::clearLastGift() {
    if (!hasPyObject()) return false;
    try {
        bp::object twin = getPyObject();
        if (!hasTwinAttr(twin, kGifts)) return true;
        bp::object gifts = twin.attr(kGifts);
        if (bp::len(gifts) > 0) gifts.attr("pop")(0);
        return true;
    } catch (const bp::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        return false;
    }
}

bool Player::resetDungeon(Engine::Int32 id) { return PythonEngine::resetDungeon(this, id); }

Engine::Int32 Player::getDungeonStarNum(Engine::Int32 dungeonID) {
    return PythonEngine::getDungeonStar(this, dungeonID);
}
