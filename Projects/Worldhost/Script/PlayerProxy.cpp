/*
 * Exposes a player of the world to Python scripts, from counters and texts to roles, bag, gifts
 * and bans. Plain accessors are made from the templates at the top, and most other calls are free
 * functions that take the proxy as self. Role and item twins passed in become C++ pointers through
 * boundObject or boundProxy, while roles and items the player finds come back as indices that
 * roleTwin and itemTwin turn into twins. The calls that add a role or an item need a fixed order:
 * the player accepts the object first, and only then is step_2 called on it with its twin.
 */
#include "Projects/Worldhost/Script/PlayerProxy.h"

#include <map>
#include <string>
#include <vector>

#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Script/ItemProxy.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/RoleProxy.h"

namespace {

namespace bp = boost::python;

// The bound player's counters and plain fields, one template per shape.
template <Engine::Int32 (Player::*Get)() const, Engine::Int32 kUnbound = 0>
Engine::Int32 getValue(const PlayerProxy& self) {
    // The getter is a template argument, so each use gives an ordinary function that Boost.Python
    // can bind as a method. kUnbound is the answer without a player: 0 unless the module table
    // names another, as it does with -1 for getOldServerID.
    const Player* player = self.getBaseObj();
    return player != nullptr ? (player->*Get)() : kUnbound;
}

// Serves the add calls of the module table as well as the set calls, since both pass one number
// and use no result.
template <void (Player::*Set)(Engine::Int32)>
void setValue(PlayerProxy& self, Engine::Int32 value) {
    if (Player* player = self.getBaseObj()) (player->*Set)(value);
}

template <const char* (Player::*Get)() const>
bp::object getText(const PlayerProxy& self) {
    const Player* player = self.getBaseObj();
    return toPyText(player != nullptr ? (player->*Get)() : "");
}

// The argument is read before the player is tested, so textArgument runs even on an unbound proxy.
// A value it refuses changes nothing.
template <void (Player::*Set)(const char*)>
void setText(PlayerProxy& self, const bp::object& value) {
    Player* player = self.getBaseObj();
    std::string text;
    if (textArgument(value, text) && player != nullptr) (player->*Set)(text.c_str());
}

// Only Item is matched with ItemProxy, and any other T falls to RoleProxy, so a further kind of
// object needs its own case here. Null stands both for a value that is no such twin and for a twin
// that is unbound.
template <typename T>
T* boundObject(const bp::object& value) {
    using Proxy = typename std::conditional<std::is_same<T, Item>::value, ItemProxy,
                                            RoleProxy>::type;
    Proxy* proxy = Engine::boundProxy<Proxy>(value);
    return proxy != nullptr ? proxy->getBaseObj() : nullptr;
}

// Answers None when there is no pool or the pool holds nothing under the index. Callers can
// therefore pass on whatever index the player answered without testing it first.
bp::object itemTwin(Engine::Int32 index) {
    ItemSet* items = ItemSet::getInstance();
    Item* item = items != nullptr ? items->getItem(index) : nullptr;
    return item != nullptr ? item->getPyObject() : bp::object();
}

// Does for RoleSet what itemTwin does for ItemSet. getRoleList relies on the None to leave out
// roles that the pool no longer holds.
bp::object roleTwin(Engine::Int32 index) {
    RoleSet* roles = RoleSet::getInstance();
    Role* role = roles != nullptr ? roles->getRole(index) : nullptr;
    return role != nullptr ? role->getPyObject() : bp::object();
}

// Answers a plain number, as getCurRole does, while getRoleByID and getRoleByUUID answer twins.
Engine::Int32 getTopRole(const PlayerProxy& self) {
    Player* player = self.getBaseObj();
    return player != nullptr ? player->getTopRole() : 0;
}

// The twin only serves to find the role's index, which is what the player is asked about.
bool hasRole(const PlayerProxy& self, const bp::object& role) {
    Player* player = self.getBaseObj();
    Role* target = boundObject<Role>(role);
    return player != nullptr && target != nullptr && player->hasRole(target->getIndex());
}

bool hasRoleByID(const PlayerProxy& self, Engine::Int32 roleID) {
    Player* player = self.getBaseObj();
    return player != nullptr && player->hasRoleByID(roleID);
}

bool hasRoleByUUID(const PlayerProxy& self, const bp::object& uuid) {
    Player* player = self.getBaseObj();
    std::string text;
    return textArgument(uuid, text) && player != nullptr && player->hasRoleByUUID(text.c_str());
}

bp::object getRoleByID(const PlayerProxy& self, Engine::Int32 roleID) {
    Player* player = self.getBaseObj();
    return player != nullptr ? roleTwin(player->getRoleByID(roleID)) : bp::object();
}

// The player turns the UUID into an index and roleTwin turns that into the twin. None can thus
// mean a refused argument, an unbound player or a role that was not found.
bp::object getRoleByUUID(const PlayerProxy& self, const bp::object& uuid) {
    Player* player = self.getBaseObj();
    std::string text;
    if (!textArgument(uuid, text) || player == nullptr) return bp::object();
    return roleTwin(player->getRoleByUUID(text.c_str()));
}

bool hasItem(const PlayerProxy& self, const bp::object& item) {
    Player* player = self.getBaseObj();
    Item* target = boundObject<Item>(item);
    return player != nullptr && target != nullptr && player->hasItem(target->getIndex());
}

bool hasItemByType(const PlayerProxy& self, Engine::Int32 type, Engine::Int32 id) {
    Player* player = self.getBaseObj();
    return player != nullptr && player->hasItemByType(type, id);
}

bool hasItemByIDPrefix(const PlayerProxy& self, Engine::Int32 type, Engine::Int32 prefix) {
    Player* player = self.getBaseObj();
    return player != nullptr && player->hasItemByIDPrefix(type, prefix);
}

// The UUID must name an item of the pool before the player is asked.
bool pooledUUID(const bp::object& uuid, std::string& text) {
    // Fills text as a side effect. The content is meant to be used only after a true answer.
    ItemSet* items = ItemSet::getInstance();
    return textArgument(uuid, text) && items != nullptr &&
           items->getItemByUUID(text.c_str()) != nullptr;
}

bool hasItemByUUID(const PlayerProxy& self, const bp::object& uuid) {
    Player* player = self.getBaseObj();
    std::string text;
    // pooledUUID has to stay first: the conditions run from left to right, and it fills the text
    // that the last call passes on.
    return pooledUUID(uuid, text) && player != nullptr && player->hasItemByUUID(text.c_str());
}

// Unlike the other yes-or-no queries here, this one answers true when unbound. Without a player
// every slot counts as locked, so a script in search of a usable slot finds none.
bool isBagLocked(const PlayerProxy& self, Engine::Int32 slot) {
    Player* player = self.getBaseObj();
    return player == nullptr || player->isBagLocked(slot);
}

void setBagLocked(PlayerProxy& self, Engine::Int32 slot, bool locked) {
    if (Player* player = self.getBaseObj()) player->setBagLocked(slot, locked);
}

Engine::Int32 getBagFreeSpace(const PlayerProxy& self) {
    Player* player = self.getBaseObj();
    return player != nullptr ? player->getBagFreeSpace() : 0;
}

bool removeItemAndDestroy(PlayerProxy& self, Engine::Int32 type, Engine::Int32 id,
                          Engine::Int32 num) {
    Player* player = self.getBaseObj();
    return player != nullptr && player->removeItemAndDestroy(type, id, num);
}

bool removeItemOnly(PlayerProxy& self, const bp::object& item) {
    Player* player = self.getBaseObj();
    Item* target = boundObject<Item>(item);
    return player != nullptr && target != nullptr && player->removeItemOnly(target->getIndex());
}

// Same order as in hasItemByUUID: the UUID is checked against the pool first, and the player is
// asked to remove only an item that exists there.
bool removeItemOnlyByUUID(PlayerProxy& self, const bp::object& uuid) {
    Player* player = self.getBaseObj();
    std::string text;
    return pooledUUID(uuid, text) && player != nullptr &&
           player->removeItemOnlyByUUID(text.c_str());
}

// The player answers an index and not an item, so a slot whose index has no item in the pool comes
// out as None.
bp::object getItem(const PlayerProxy& self, Engine::Int32 slot) {
    Player* player = self.getBaseObj();
    return player != nullptr ? itemTwin(player->getItem(slot)) : bp::object();
}

bp::object getItemByType(const PlayerProxy& self, Engine::Int32 type, Engine::Int32 id) {
    Player* player = self.getBaseObj();
    return player != nullptr ? itemTwin(player->getItemByType(type, id)) : bp::object();
}

bp::object getItemByIDPrefix(const PlayerProxy& self, Engine::Int32 type, Engine::Int32 prefix) {
    Player* player = self.getBaseObj();
    return player != nullptr ? itemTwin(player->getItemByIDPrefix(type, prefix)) : bp::object();
}

Engine::Int32 getItemNum(const PlayerProxy& self, Engine::Int32 type, Engine::Int32 id) {
    Player* player = self.getBaseObj();
    return player != nullptr ? player->getItemNum(type, id) : 0;
}

bool moveItem(PlayerProxy& self, Engine::Int32 from, Engine::Int32 to) {
    Player* player = self.getBaseObj();
    return player != nullptr && player->moveItem(from, to);
}

void sortBag(PlayerProxy& self) {
    if (Player* player = self.getBaseObj()) player->sortBag();
}

// Asks about one kind of item without building a list. It needs a script name of its own because
// canAddToBag is bound to the form that takes a list of entries.
bool canAddSingleToBag(const PlayerProxy& self, Engine::Int32 type, Engine::Int32 id,
                       Engine::Int32 num) {
    Player* player = self.getBaseObj();
    return player != nullptr && player->canAddToBag(type, id, num);
}

bool addGift(PlayerProxy& self, Engine::Int32 giftID) {
    Player* player = self.getBaseObj();
    return player != nullptr && player->addGift(giftID);
}

// The unbound answer is -1 here, not the 0 that getBuyNum and getItemNum give.
Engine::Int32 getGift(PlayerProxy& self) {
    Player* player = self.getBaseObj();
    return player != nullptr ? player->getGift() : -1;
}

bool clearLastGift(PlayerProxy& self) {
    Player* player = self.getBaseObj();
    return player != nullptr && player->clearLastGift();
}

// Scripts cannot choose the argument, as the player is handed 0 on each call.
bool resetDungeon(PlayerProxy& self) {
    Player* player = self.getBaseObj();
    return player != nullptr && player->resetDungeon(0);
}

Engine::Int32 getBuyNum(const PlayerProxy& self, Engine::Int32 type) {
    Player* player = self.getBaseObj();
    return player != nullptr ? player->getBuyNum(type) : 0;
}

void setBuyNum(PlayerProxy& self, Engine::Int32 type, Engine::Int32 count) {
    if (Player* player = self.getBaseObj()) player->setBuyNum(type, count);
}

void addBuyNum(PlayerProxy& self, Engine::Int32 type, Engine::Int32 delta) {
    if (Player* player = self.getBaseObj()) player->addBuyNum(type, delta);
}

Engine::Int32 getBattlePoint(PlayerProxy& self) {
    Player* player = self.getBaseObj();
    return player != nullptr ? player->getBattlePoint(false) : 0;
}

void saveToDB(PlayerProxy& self) {
    if (Player* player = self.getBaseObj()) player->saveToDB();
}

// The explicit bp::object gives both branches of the conditional the same type. Unbound, the
// script gets None.
bp::object getPetBattleBuf(PlayerProxy& self) {
    Player* player = self.getBaseObj();
    return player != nullptr ? bp::object(player->getPetBattleBuf()) : bp::object();
}

}  // namespace

// MapProxy::playerIndexOf passes this -1 on as its mark for no player, so the two must change
// together.
Engine::Int32 PlayerProxy::getIndex() const {
    Player* player = getBaseObj();
    return player != nullptr ? player->getIndex() : -1;
}

boost::python::object PlayerProxy::getUUID() const {
    Player* player = getBaseObj();
    return toPyText(player != nullptr ? player->getUUID() : "");
}

boost::python::object PlayerProxy::getName() const {
    Player* player = getBaseObj();
    return toPyText(player != nullptr ? player->getName() : "");
}

void PlayerProxy::setName(const boost::python::object& name) {
    Player* player = getBaseObj();
    std::string text;
    if (textArgument(name, text) && player != nullptr) {
        player->setName(text.c_str());
    }
}

// False covers an unbound player, an argument that is no bound role twin, and a refusal by the
// player. The script cannot tell them apart.
bool PlayerProxy::addRole(const boost::python::object& role) {
    Player* player = getBaseObj();
    RoleProxy* roleProxy = Engine::boundProxy<RoleProxy>(role);
    if (player == nullptr || roleProxy == nullptr) {
        return false;
    }
    // boundProxy answers null for an unbound twin, so the role needs no second test before it is
    // used.
    Role* target = roleProxy->getBaseObj();
    if (!player->addRole(target->getIndex())) {
        return false;
    }
    // Reached only once the player has taken the role. After a refusal step_2 is not called.
    target->step_2(role);
    return true;
}

// Each path answers a pair, so scripts can unpack the result without a test: a success flag, then
// the twin of the item that holds the goods, or None on failure. ItemSet is checked before
// anything changes, because itemTwin needs it at the end to find the holder.
boost::python::tuple PlayerProxy::addItem(const boost::python::object& item) {
    Player* player = getBaseObj();
    Item* target = boundObject<Item>(item);
    if (player == nullptr || target == nullptr || ItemSet::getInstance() == nullptr) {
        return bp::make_tuple(false, bp::object());
    }
    // The player writes the index of the holding item here, which need not be the item passed in.
    // Say item 7 merges whole into stack 3 and the player reports 3: step_2 and saveToDB are
    // skipped, and the script gets True with the twin of item 3.
    Engine::Int32 holder = -1;
    if (!player->addItem(target->getIndex(), holder, false)) {
        return bp::make_tuple(false, bp::object());
    }
    // Merged whole into stacks, the item has left the pool and its twin is unbound.
    ItemProxy* proxy = Engine::boundProxy<ItemProxy>(item);
    // target was fetched before the add and may now point to an item that is gone, yet it is still
    // not null, so testing it would prove nothing. Only the fresh lookup of the twin shows whether
    // the item lives on, and target must not be touched before that.
    if (proxy != nullptr) {
        target->step_2(item);
        target->saveToDB();
    }
    return bp::make_tuple(true, itemTwin(holder));
}

// The add stands last in the condition, so it is tried only with both the player and the item
// bound. No holder is reported here, and the script gets a plain yes or no.
bool PlayerProxy::addItemByBagIndex(const boost::python::object& item, Engine::Int32 bagIndex) {
    Player* player = getBaseObj();
    Item* target = boundObject<Item>(item);
    if (player == nullptr || target == nullptr ||
        !player->addItemByBagIndex(target->getIndex(), bagIndex)) {
        return false;
    }
    target->step_2(item);
    return true;
}

// Takes a sequence of entries that each hold type, id and number, in that order. An unbound proxy
// answers false before the entries are looked at, so malformed ones go unnoticed then.
bool PlayerProxy::canAddToBag(const boost::python::object& entries) const {
    Player* player = getBaseObj();
    if (player == nullptr) {
        return false;
    }
    std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>> wanted;
    // A value without a length raises a Python error here, and so does a field below that is no
    // integer. Boost.Python carries the error back to the script, and nothing has changed by then,
    // as only the local table was being filled.
    const Engine::Int32 count = static_cast<Engine::Int32>(bp::len(entries));
    for (Engine::Int32 i = 0; i < count; ++i) {
        bp::object entry = entries[i];
        const Engine::Int32 type = bp::extract<Engine::Int32>(entry[0]);
        const Engine::Int32 id = bp::extract<Engine::Int32>(entry[1]);
        const Engine::Int32 num = bp::extract<Engine::Int32>(entry[2]);
        // A missing count starts at 0, so entries of the same type and id add up: (2, 15, 30) and
        // (2, 15, 80) make wanted[2][15] 110. The player has to see the sum, because 30 and 80
        // might each fit alone while both together do not.
        wanted[type][id] += num;
    }
    // An empty sequence reaches the player as an empty table, and the answer is left to the
    // player.
    return player->canAddToBag(wanted);
}

// None means that there is no player or no role pool, while an empty list means that no role was
// found. Scripts must therefore test for None before they loop, which MapProxy::getLinePlayers
// does not ask of them.
boost::python::object PlayerProxy::getRoleList() const {
    Player* player = getBaseObj();
    if (player == nullptr || RoleSet::getInstance() == nullptr) {
        return bp::object();
    }
    std::vector<Engine::Int32> indices;
    player->getRoleList(indices);
    bp::list twins;
    // Indices without a role in the pool are dropped, so the list can be shorter than the player's
    // own and holds no None. The order of the indices is kept.
    for (Engine::Int32 index : indices) {
        bp::object twin = roleTwin(index);
        if (!twin.is_none()) twins.append(twin);
    }
    // Only the reference to the Python list is passed on, and its elements are not copied.
    return std::move(twins);
}

BOOST_PYTHON_MODULE(MPlayer) {
    using namespace boost::python;
    // A line such as GS_PLAYER_COUNTER(Money, Money) binds getMoney, setMoney and addMoney. The
    // first argument forms the script's names and the second those of the Player methods, which is
    // how getBossPoint reaches getSingleBossPoint. Free functions and templates work as methods
    // here because their first parameter is the proxy. The quoted names are what scripts call, so
    // changing one breaks the scripts that use it.
    class_<PlayerProxy, boost::noncopyable>("PlayerProxy")
        // Identity, account and client.
        .def("isValid", &PlayerProxy::isValid)
        .def("getIndex", &PlayerProxy::getIndex)
        .def("getOldServerID", &getValue<&Player::getOldServerID, -1>)
        .def("getUUID", &PlayerProxy::getUUID)
        .def("getAccount", &getText<&Player::getAccount>)
        .def("setAccount", &setText<&Player::setAccount>)
        .def("getName", &PlayerProxy::getName)
        .def("setName", &PlayerProxy::setName)
        .def("getGuildName", &getText<&Player::getGuildName>)
        .def("setGuildName", &setText<&Player::setGuildName>)
        .def("getClientID", &getValue<&Player::getClientID>)
        .def("setClientID", &setValue<&Player::setClientID>)
        // Counters.
#define GS_PLAYER_COUNTER(Name, Op)                            \
    .def("get" #Name, &getValue<&Player::get##Op>)             \
        .def("set" #Name, &setValue<&Player::set##Op>)         \
        .def("add" #Name, &setValue<&Player::add##Op>)
        GS_PLAYER_COUNTER(Vitality, Vitality)
        GS_PLAYER_COUNTER(Vigor, Vigor)
        GS_PLAYER_COUNTER(Experience, Experience)
        GS_PLAYER_COUNTER(Level, Level)
        GS_PLAYER_COUNTER(VipLevel, VipLevel)
        GS_PLAYER_COUNTER(Money, Money)
        GS_PLAYER_COUNTER(GoldMoney, GoldMoney)
        GS_PLAYER_COUNTER(GoldMoneyPurchased, GoldMoneyPurchased)
        GS_PLAYER_COUNTER(Energy, Energy)
        GS_PLAYER_COUNTER(Spar, Spar)
        GS_PLAYER_COUNTER(CreateTime, CreateTime)
        GS_PLAYER_COUNTER(LoginTime, LoginTime)
        GS_PLAYER_COUNTER(LogoutTime, LogoutTime)
        GS_PLAYER_COUNTER(PlayedTime, PlayedTime)
        GS_PLAYER_COUNTER(ArenaPoint, ArenaPoint)
        GS_PLAYER_COUNTER(BossPoint, SingleBossPoint)
#undef GS_PLAYER_COUNTER
        // Scene and battle.
        .def("getSceneID", &getValue<&Player::getSceneID>)
        .def("setSceneID", &setValue<&Player::setSceneID>)
        .def("getSceneTime", &getValue<&Player::getSceneTime>)
        .def("setSceneTime", &setValue<&Player::setSceneTime>)
        .def("getBattleID", &getValue<&Player::getBattleID>)
        .def("setBattleID", &setValue<&Player::setBattleID>)
        // Roles.
        .def("hasRole", &hasRole)
        .def("hasRoleByID", &hasRoleByID)
        .def("hasRoleByUUID", &hasRoleByUUID)
        .def("getCurRole", &getValue<&Player::getCurRole>)
        .def("addRole", &PlayerProxy::addRole)
        .def("getTopRole", &getTopRole)
        .def("getRoleByID", &getRoleByID)
        .def("getRoleByUUID", &getRoleByUUID)
        .def("getRoleList", &PlayerProxy::getRoleList)
        // Bag and items.
        .def("hasItem", &hasItem)
        .def("hasItemByType", &hasItemByType)
        .def("hasItemByIDPrefix", &hasItemByIDPrefix)
        .def("hasItemByUUID", &hasItemByUUID)
        .def("isBagLocked", &isBagLocked)
        .def("setBagLocked", &setBagLocked)
        .def("getBagFreeSpace", &getBagFreeSpace)
        .def("addItem", &PlayerProxy::addItem)
        .def("addItemByBagIndex", &PlayerProxy::addItemByBagIndex)
        .def("removeItemAndDestroy", &removeItemAndDestroy)
        .def("removeItemOnly", &removeItemOnly)
        .def("removeItemOnlyByUUID", &removeItemOnlyByUUID)
        .def("getItem", &getItem)
        .def("getItemByType", &getItemByType)
        .def("getItemByIDPrefix", &getItemByIDPrefix)
        .def("getItemNum", &getItemNum)
        .def("moveItem", &moveItem)
        .def("sortBag", &sortBag)
        .def("canAddToBag", &PlayerProxy::canAddToBag)
        .def("canAddSingleToBag", &canAddSingleToBag)
        // Gifts, purchases, points, bans and the rest.
        .def("addGift", &addGift)
        .def("getGift", &getGift)
        .def("clearLastGift", &clearLastGift)
        .def("resetDungeon", &resetDungeon)
        .def("getBuyNum", &getBuyNum)
        .def("setBuyNum", &setBuyNum)
        .def("addBuyNum", &addBuyNum)
        .def("getBattlePoint", &getBattlePoint)
        .def("getForbiddenLogin", &getValue<&Player::getForbiddenLogin>)
        .def("setForbiddenLogin", &setValue<&Player::setForbiddenLogin>)
        .def("getForbiddenChat", &getValue<&Player::getForbiddenChat>)
        .def("setForbiddenChat", &setValue<&Player::setForbiddenChat>)
        .def("saveToDB", &saveToDB)
        .def("getPetBattleBuf", &getPetBattleBuf);
}
