// The item messages of a playing client that work on caskets, recipes and stones: casket
// upgrade and advance through an item, the loot atlas, combining, and socketing, taking out
// and upgrading the stones of the current role. Main thread, inside the frame.

#include <algorithm>
#include <boost/python.hpp>
#include <cstring>
#include <map>
#include <vector>

#include "Dependencies/Include/PyProxy.h"
#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Items/ItemRecords.h"
#include "Projects/Worldhost/Items/ItemUse.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/ClientScriptErrors.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Upgrades after the first one of an automatic request.
const Engine::Int32 kMoreAutoUpgrades = 50;
// Operation-log type of a socketed stone.
const Engine::Int32 kLogEquipStone = 50;
// Stone slots of a casket.
const Engine::Int32 kStoneSlots = 4;
// The most atlas values one message carries.
const Engine::Int32 kMaxAtlasValues = static_cast<Engine::Int32>(
    (static_cast<size_t>(Engine::Net::Server::kMaxPackData) - sizeof(S2CAtlasLoot)) /
    sizeof(Engine::Int32));

using ClientMessages::boundPlayer;
using ClientMessages::readRequest;
using ItemUse::poolItem;

Role* roleOf(Player* player) {
    RoleSet* roles = RoleSet::getInstance();
    return roles != nullptr ? roles->getRole(player->getCurRole()) : nullptr;
}

bool validSlot(Engine::Int32 position, Engine::Int32 order) {
    return position >= 0 && position < Role::EP_Count && order >= 0 && order < kStoneSlots;
}

bool changedCasket(Error result) {
    return result == Err_Ok || result == Err_Double || result == Err_NoFee;
}

void raiseItemEvent(Engine::Int32 message, Player* player, const boost::python::object& value) {
    if (PythonEngine::isRunning()) PythonEngine::invoke(message, player->getPyObject(), value);
}

}  // namespace

bool Worldhost::processProtocol_UpgradeItem(GameClient* client, const char* data, int length) {
    return changeCasket(client, data, length, false);
}

bool Worldhost::processProtocol_AdvanceItem(GameClient* client, const char* data, int length) {
    return changeCasket(client, data, length, true);
}

static_assert(sizeof(C2SUpgradeItem) == sizeof(C2SAdvanceItem), "one casket request layout");
static_assert(sizeof(S2CUpgradeItem) == sizeof(S2CAdvanceItem), "one casket reply layout");

bool Worldhost::changeCasket(GameClient* client, const char* data, int length, bool advance) {
    C2SUpgradeItem request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    Role* role = player != nullptr ? roleOf(player) : nullptr;
    if (role == nullptr) return false;
    S2CUpgradeItem reply{};
    reply.mProtocol = advance ? S2C_AdvanceItem : S2C_UpgradeItem;
    reply.mRoleIndex = role->getIndex();
    reply.mResult = Err_Unknown;
    reply.mPos = -1;
    reply.mLevel = -1;
    const Engine::Int32 before = role->getBattlePoint(false);
    Engine::Int32 after = before;

    Item* item = poolItem(request.mItemIndex);
    const bool counts = item != nullptr &&
                        std::strcmp(item->getPlayerUUID(), player->getUUID()) == 0 &&
                        (advance || item->getStatus() == Item::S_InRole);
    RoleStrengthen* tables = RoleStrengthen::getInstance();
    Error result = Err_Unknown;
    if (counts && tables != nullptr) {
        const Engine::Int32 position = item->getPosition();
        result = advance ? tables->advance(player, role, position)
                         : tables->upgrade(player, role, position);
        if (result == Err_Ok && request.mAuto != 0) {
            for (Engine::Int32 more = 0; more < kMoreAutoUpgrades; ++more) {
                const Error again = advance ? tables->advance(player, role, position)
                                            : tables->upgrade(player, role, position);
                if (again != Err_Ok) break;
            }
        }
        if (changedCasket(result)) {
            const Role::CasketMap& caskets = role->getCasketInfo();
            auto casket = caskets.find(static_cast<Role::EquipmentPosition>(position));
            if (casket != caskets.end()) {
                reply.mPos = static_cast<Engine::Int8>(position);
                reply.mLevel = static_cast<Engine::Int8>(advance ? casket->second.mQuality
                                                                 : casket->second.mLevel);
            }
            after = role->getBattlePoint(true);
            player->UpdateOneRoleSharedAttr(role);
        }
        reply.mResult = static_cast<Engine::Int8>(result);
    }
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    if (counts && changedCasket(result)) {
        refreshRoleBattlePoint(player, role, before, after);
        notifySharedAttr(player);
    }
    return true;
}

bool Worldhost::processProtocol_AtlasLoot(GameClient* client, const char* data, int length) {
    C2SAtlasLoot request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    if (player == nullptr) return false;
    boost::python::list atlas;
    if (PythonEngine::isRunning()) atlas = PythonEngine::getAtlasLoot(request.mItemID);
    std::vector<char> buffer(sizeof(S2CAtlasLoot));
    S2CAtlasLoot reply{};
    reply.mProtocol = S2C_AtlasLoot;
    reply.mItemID = request.mItemID;
    try {
        const boost::python::ssize_t count = boost::python::len(atlas);
        for (boost::python::ssize_t i = 0; i < count && reply.mNum < kMaxAtlasValues; ++i) {
            // A value that cannot be read keeps its four zero bytes, uncounted.
            const size_t at = buffer.size();
            buffer.resize(at + sizeof(Engine::Int32), 0);
            const Engine::Int32 value = boost::python::extract<Engine::Int32>(atlas[i]);
            std::memcpy(buffer.data() + at, &value, sizeof(value));
            ++reply.mNum;
        }
        if (count > kMaxAtlasValues)
            mLogger.error("Atlas of item %d cut to %d values.", request.mItemID, kMaxAtlasValues);
    } catch (const boost::python::error_already_set&) {
        const int line = __LINE__;
        reportClientScriptError(
            allowClientLog(clientScriptErrorKind(__FILE__, line).c_str(), client->getClientID()),
            __FILE__, line);
    }
    std::memcpy(buffer.data(), &reply, sizeof(reply));
    (void)sendToConnection(client->getClientID(), buffer.data(),
                           static_cast<Engine::Int32>(buffer.size()));
    return true;
}

Error Worldhost::combineAllStones(Player* player) {
    ItemCombine* recipes = ItemCombine::getInstance();
    // Quality -> stone stacks in slot order.
    std::map<Engine::Int32, std::vector<Engine::Int32>> stones;
    for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot) {
        Item* item = poolItem(player->getItem(slot));
        if (item != nullptr && item->getItemType() == Item::IMT_Stone)
            stones[item->getQuality()].push_back(item->getIndex());
    }
    Error last = Err_Unknown;
    bool made = false;
    for (auto quality = stones.rbegin(); quality != stones.rend() && recipes != nullptr;
         ++quality) {
        for (Engine::Int32 index : quality->second) {
            // Each pass consumes units of the stack; the stack count bounds the passes.
            for (Engine::Int32 pass = 0; pass < Player::MaxBagSize * 1000; ++pass) {
                Item* stack = player->hasItem(index) ? poolItem(index) : nullptr;
                if (stack == nullptr) {
                    last = Err_NotExist;
                    break;
                }
                Engine::Int32 out = -1;
                last = recipes->combine(player, stack, out);
                if (last != Err_Ok) break;
                made = true;
                raiseItemEvent(MSG_PLAYER_COMBINE_ITEM, player, boost::python::object(out));
            }
        }
    }
    return made ? Err_Ok : last;
}

bool Worldhost::processProtocol_CombineItem(GameClient* client, const char* data, int length) {
    C2SCombineItem request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    if (player == nullptr) return false;
    S2CCombineItem reply{};
    reply.mProtocol = S2C_CombineItem;
    reply.mAuto = request.mAuto;
    reply.mCombineID = -1;
    if (request.mAuto == 0) {
        Item* stack = player->hasItem(request.mIndex) ? poolItem(request.mIndex) : nullptr;
        ItemCombine* recipes = ItemCombine::getInstance();
        if (stack == nullptr || recipes == nullptr) return false;
        Engine::Int32 out = -1;
        const Error result = recipes->combine(player, stack, out);
        reply.mResult = static_cast<Engine::Int8>(result);
        Item* made = result == Err_Ok ? poolItem(out) : nullptr;
        if (made != nullptr) reply.mCombineID = made->getID();
        (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
        if (result == Err_Ok)
            raiseItemEvent(MSG_PLAYER_COMBINE_ITEM, player, boost::python::object(out));
        return true;
    }
    const Error result = combineAllStones(player);
    reply.mResult = static_cast<Engine::Int8>(result);
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    if (result == Err_Ok) sendPlayerBag(player);
    return true;
}

bool Worldhost::processProtocol_GetCombineItemInfo(GameClient*, const char*, int) { return true; }

bool Worldhost::processProtocol_EquipStone(GameClient* client, const char* data, int length) {
    C2SEquipStone request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    if (player == nullptr) return false;
    Role* role = roleOf(player);
    std::vector<char> buffer(kItemReplyBufferSize);
    S2CEquipStone reply{};
    reply.mProtocol = S2C_EquipStone;
    reply.mResult = Err_Unknown;
    reply.mRoleIndex = role != nullptr ? role->getIndex() : player->getCurRole();
    reply.mPos = request.mPos;
    reply.mOrder = request.mOrder;
    Engine::Int32 size = static_cast<Engine::Int32>(sizeof(reply));
    Item* stone = player->hasItem(request.mIndex) ? poolItem(request.mIndex) : nullptr;
    Engine::Int32 before = 0;
    Engine::Int32 after = 0;
    if (role != nullptr && player->hasRole(role->getIndex()) && stone != nullptr &&
        validSlot(request.mPos, request.mOrder)) {
        before = role->getBattlePoint(false);
        const Engine::Int32 rest = stone->getNum() - 1;
        stone->setNum(1);
        const Error result = role->setStone(stone, request.mPos, request.mOrder);
        reply.mResult = static_cast<Engine::Int8>(result);
        if (result == Err_Ok) {
            buildItemInfo(stone, stone->getPosition(), buffer.data(), size);
            after = role->getBattlePoint(true);
            if (rest > 0) {
                ItemSet* items = ItemSet::getInstance();
                Item* left =
                    poolItem(items->createItem(stone->getItemType(), stone->getID(), nullptr));
                if (left == nullptr) {
                    mLogger.error("Create item [%d:%d] failed!", stone->getItemType(),
                                  stone->getID());
                } else {
                    // A fresh stack of the kind: its own roll, not a copy of the socketed stone.
                    left->setNum(rest);
                    const Engine::Int32 leftIndex = left->getIndex();
                    Engine::Int32 out = -1;
                    if (!player->addItem(leftIndex, &out, true)) {
                        mLogger.error("Add item [%d:%d] to player %s failed!", stone->getItemType(),
                                      stone->getID(),
                                      Engine::StringUtils::logText(player->getAccount()).c_str());
                        items->removeItem(leftIndex);
                    } else if (out == leftIndex) {
                        notifyAddItem(player->getClientID(), 0, left, leftIndex);
                    }
                }
            }
            dbLog(player->getAccount(), player->getName(), player->getLevel(),
                  player->getVipLevel(), kLogEquipStone, stone->getID(), request.mPos,
                  request.mOrder, 0, "", "NULL");
            raiseItemEvent(MSG_PLAYER_STONE_USE, player, stone->getPyObject());
        } else {
            stone->changeNum(rest);
        }
    }
    std::memcpy(buffer.data(), &reply, sizeof(reply));
    (void)sendToConnection(client->getClientID(), buffer.data(), size);
    if (reply.mResult == Err_Ok) refreshRoleBattlePoint(player, role, before, after);
    return true;
}

bool Worldhost::processProtocol_UnequipStone(GameClient* client, const char* data, int length) {
    C2SUnequipStone request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    if (player == nullptr) return false;
    Role* role = roleOf(player);
    S2CUnequipStone reply{};
    reply.mProtocol = S2C_UnequipStone;
    reply.mResult = Err_Unknown;
    reply.mRoleIndex = role != nullptr ? role->getIndex() : player->getCurRole();
    reply.mPos = request.mPos;
    reply.mOrder = request.mOrder;
    Engine::Int32 before = 0;
    Engine::Int32 after = 0;
    if (role != nullptr && player->hasRole(role->getIndex()) &&
        validSlot(request.mPos, request.mOrder) &&
        role->getStone(request.mPos, request.mOrder) != nullptr) {
        before = role->getBattlePoint(false);
        reply.mResult = Err_Failed;
        if (role->removeStone(request.mPos, request.mOrder)) {
            reply.mResult = Err_Ok;
            after = role->getBattlePoint(true);
        }
    }
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    if (reply.mResult == Err_Ok) refreshRoleBattlePoint(player, role, before, after);
    return true;
}

bool Worldhost::processProtocol_CombineStone(GameClient* client, const char* data, int length) {
    C2SCombineStone request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    Role* role = player != nullptr ? roleOf(player) : nullptr;
    if (role == nullptr) return false;
    std::vector<char> buffer(kItemReplyBufferSize);
    S2CCombineStone reply{};
    reply.mProtocol = S2C_CombineStone;
    reply.mResult = Err_Unknown;
    reply.mRoleIndex = role->getIndex();
    reply.mPos = request.mPos;
    reply.mOrder = request.mOrder;
    Engine::Int32 size = static_cast<Engine::Int32>(sizeof(reply));
    Item* stone = validSlot(request.mPos, request.mOrder)
                      ? role->getStone(request.mPos, request.mOrder)
                      : nullptr;
    ItemCombine* recipes = ItemCombine::getInstance();
    ItemCombine::CombineInfo recipe;
    Engine::Int32 before = 0;
    Engine::Int32 after = 0;
    if (stone != nullptr && recipes != nullptr && recipes->getCombineInfo(stone, recipe)) {
        before = role->getBattlePoint(false);
        after = before;
        const Engine::Int32 type = stone->getItemType();
        const Engine::Int32 need = recipe.mNum - 1;
        Error result = Err_Ok;
        if (recipe.mNum < 1) {
            result = Err_Cannot;
        } else if (need > player->getItemNum(type, stone->getID())) {
            result = recipes->deepCombine(player, stone->getID(), need);
        }
        if (result == Err_Ok) {
            const Engine::Int32 resultID =
                recipe.mCombineItemIDs.empty()
                    ? -1
                    : recipe.mCombineItemIDs[static_cast<size_t>(ItemUse::drawIndex(
                          static_cast<Engine::Int32>(recipe.mCombineItemIDs.size())))];
            ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
            const bool known =
                resultID != -1 && catalogue != nullptr &&
                catalogue->getTemplate(static_cast<Item::ItemType>(ItemCombine::typeOfID(resultID)),
                                       resultID) != nullptr;
            // The bag must hold a stack of the stone, and the need, before anything is spent.
            if (!known || player->getItemByType(type, stone->getID()) == -1 ||
                player->getItemNum(type, stone->getID()) < need) {
                result = Err_Failed;
            } else {
                if (need > 0) (void)player->removeItemAndDestroy(type, stone->getID(), need);
                (void)ItemUse::retemplate(stone, ItemCombine::typeOfID(resultID), resultID);
                stone->saveToDB();
                buildItemInfo(stone, stone->getPosition(), buffer.data(), size);
                after = role->getBattlePoint(true);
            }
        }
        reply.mResult = static_cast<Engine::Int8>(result);
    }
    std::memcpy(buffer.data(), &reply, sizeof(reply));
    (void)sendToConnection(client->getClientID(), buffer.data(), size);
    if (reply.mResult == Err_Ok) refreshRoleBattlePoint(player, role, before, after);
    return true;
}
