/*
 * Builds the in-memory fixture that character tests share: pools of items, roles and players,
 * tables written to a scratch folder, and a list of captured log records. The factory methods
 * create an object in its pool, look it up by the index returned, then fill in its fields; the
 * pools keep the objects and tests hold plain pointers. Expectation failures here are non-fatal,
 * so factories also return null when the pool gives no object.
 */
#include "CharacterWorld.h"

#include <memory>

#include "Projects/Worldhost/Items/ItemTemplate.h"

CharacterWorld::CharacterWorld() {
    // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor,
    // hence EXPECT. A pool that fails to start is reported, but the test still runs.
    EXPECT_TRUE(mItems.initItems(kPoolSize));
    EXPECT_TRUE(mRoles.initRoles(kPoolSize));
    EXPECT_TRUE(mPlayers.initPlayers(kPoolSize));
    // The lambda captures this, so it must not outlive the fixture.
    setDbLogObserver([this](const DbLogRecord& record) { mLogs.push_back(record); });
}

// Removing the observer here keeps a later log entry from being pushed into a destroyed mLogs.
CharacterWorld::~CharacterWorld() { setDbLogObserver(nullptr); }

std::string CharacterWorld::writeTable(const std::string& name, const std::string& header,
                                       const std::vector<std::string>& rows) {
    // With no rows the result is a table of just its header line.
    std::string text = header + "\n";
    for (const std::string& row : rows) text += row + "\n";
    return mDir.write(name, text);
}

Player* CharacterWorld::makePlayer(const std::string& name, Engine::Int32 level,
                                   Engine::Int32 unlockedSlots) {
    // The counter keeps uuids distinct even when two players share a name; their account names
    // would then be equal.
    const std::string uuid = "player-uuid-" + std::to_string(mNextPlayer++);
    const std::string account = "account-" + name;
    Player* player =
        mPlayers.getPlayer(mPlayers.addBlankPlayer(1, uuid.c_str(), account.c_str(), name.c_str()));
    EXPECT_NE(nullptr, player);
    if (player == nullptr) return nullptr;
    player->setLevel(level);
    for (Engine::Int32 slot = 0; slot < unlockedSlots; ++slot) player->setBagLocked(slot, false);
    return player;
}

Role* CharacterWorld::makeRole(Player* player, Engine::Int32 job, Engine::Int32 level) {
    // The template id joins job and level: job 2 at level 15 gives 2015, the same scheme
    // OnlineWorld::writeRoleTemplates uses for its rows.
    Role* role = mRoles.getRole(mRoles.addRole(job * 1000 + level, nullptr));
    EXPECT_NE(nullptr, role);
    if (role == nullptr) return nullptr;
    role->setJob(static_cast<Role::Job>(job));
    role->setLevel(level);
    role->initSkillInfo();
    role->initTrainInfo();
    role->initTalentInfo();
    role->initCasketInfo();
    if (player != nullptr) {
        EXPECT_TRUE(player->addRole(role->getIndex()));
        // Each further role made for the same player takes over as the current one.
        player->setCurRole(role->getIndex());
    }
    return role;
}

Role* CharacterWorld::bareRole(Engine::Int32 templateID) {
    const std::string uuid = "role-uuid-" + std::to_string(mNextRole++);
    Role* role = mRoles.getRole(mRoles.addRole(templateID, uuid.c_str()));
    EXPECT_NE(nullptr, role);
    return role;
}

Item* CharacterWorld::makeItem(Item::ItemType type, Item::ItemSubType subType, Engine::Int32 id,
                               Engine::Int32 num, Engine::UInt16 maxNum) {
    // A kind the test did not add itself takes this item's sub type and stack size.
    if (mCatalogue.getTemplate(type, id) == nullptr) {
        // The template is registered once per type and id. A second call with another maxNum
        // changes only the new item: after 99 and then 10, the template still says 99.
        auto kind = std::make_unique<ItemTemplate>();
        kind->setItemSubType(subType);
        kind->setMaxNum(maxNum);
        mCatalogue.addTemplate(type, id, std::move(kind));
    }
    Item* item = mItems.getItem(mItems.createItem(type, id, nullptr));
    EXPECT_NE(nullptr, item);
    if (item == nullptr) return nullptr;
    item->setItemSubType(subType);
    item->setMaxNum(maxNum);
    item->setNum(num);
    return item;
}

Item* CharacterWorld::giveItem(Player* player, Item::ItemType type, Item::ItemSubType subType,
                               Engine::Int32 id, Engine::Int32 num, Engine::UInt16 maxNum) {
    Item* item = makeItem(type, subType, id, num, maxNum);
    if (item == nullptr) return nullptr;
    // A fresh stack of its own: never merged into another one by the test set-up.
    for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot) {
        // A slot index of -1 means empty. If no unlocked slot is empty the method returns null,
        // and the item stays in mItems without an owner.
        if (!player->isBagLocked(slot) && player->getItem(slot) == -1) {
            EXPECT_TRUE(player->addItemByBagIndex(item->getIndex(), slot));
            return item;
        }
    }
    return nullptr;
}

void CharacterWorld::addTemplate(Item::ItemType type, Engine::Int32 id, Engine::UInt16 maxNum) {
    // Calling this before makeItem for the same type and id makes this entry the one that stays in
    // the catalogue. It sets no sub type.
    auto entry = std::make_unique<ItemTemplate>();
    entry->setMaxNum(maxNum);
    mCatalogue.addTemplate(type, id, std::move(entry));
}

std::vector<DbLogRecord> CharacterWorld::logsOf(Engine::Int32 type) const {
    // The records are copied, so the result does not change when more entries are logged.
    std::vector<DbLogRecord> found;
    for (const DbLogRecord& record : mLogs) {
        if (record.mType == type) found.push_back(record);
    }
    return found;
}

void CharacterWorld::loadStrengthen(const StrengthenTables& tables) {
    writeTable("strengthen/roleCasketUpgrade.txt", "level\tmoney\tmaterial", tables.mUpgrade);
    writeTable("strengthen/roleCasketAdvance.txt", "job\tpos\tquality\tlevel\tcos\tmoney\tmaterial",
               tables.mAdvance);
    writeTable("strengthen/roleCasketInvoke.txt", "pos\tslot\tlevel", tables.mInvoke);
    writeTable("strengthen/roleTrainExtra.txt", "level\texp\tl\ta\td\tc\tac\th\tdo",
               tables.mTrainExtra);
    writeTable("strengthen/role1Train.txt", "job\tlevel\texp\tl\ta\td\tc\tac\th\tdo",
               tables.mTrain);
    writeTable("strengthen/role2Train.txt", "job\tlevel\texp\tl\ta\td\tc\tac\th\tdo", {});
    writeTable("strengthen/role3Train.txt", "job\tlevel\texp\tl\ta\td\tc\tac\th\tdo", {});
    // Only the folder is passed, so the file names above must be the ones loadConfig opens. A
    // failed assertion leaves this method alone; the calling test carries on unless it checks for
    // fatal failures.
    ASSERT_TRUE(mStrengthen.loadConfig((mDir.path() + "/strengthen/").c_str()));
}
