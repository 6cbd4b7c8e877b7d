/*
 * Drives the character model from C++ and checks what the Python side receives. The fixture starts
 * the sample world, adds one blank player and empties the event record, so a test sees just what
 * its own calls caused. Results are read back in two ways: events() turns the recorded events into
 * C++ pairs, while eval() looks into script objects directly. Since the record is cumulative and
 * ordered, tests compare both its size and its positions.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <string>

#include "Projects/Worldhost/Character/RoleStrengthen.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "support/ScriptFixture.h"

namespace bp = boost::python;

// The character model's calls into the scripts: events, buff requests and the attribute
// names of MMain.
class CharacterScriptTest : public ScriptFixture {
protected:
    void SetUp() override {
        startSample();
        Engine::Int32 index = mPlayers->addBlankPlayer(1, "uuid-1", "account-1", "Alice");
        mPlayer = mPlayers->getPlayer(index);
        ASSERT_NE(mPlayer, nullptr);
        // Runs last, so that events raised while the player was being created don't shift the
        // indexes the tests rely on.
        run("import engine\nengine.Instance.clear()");
    }

    // The ids and second values of the recorded events.
    std::vector<std::pair<int, bp::object>> events() {
        std::vector<std::pair<int, bp::object>> found;
        bp::list recorded = recordedEvents();
        for (bp::ssize_t i = 0; i < bp::len(recorded); ++i) {
            bp::object event = recorded[i];
            // Element 1 of the event is skipped. The extraction throws if the id is not an
            // integer, which fails the test instead of yielding a bogus id.
            found.emplace_back(bp::extract<int>(event[0])(), event[2]);
        }
        return found;
    }

    Player* mPlayer = nullptr;
};

TEST_F(CharacterScriptTest, AttributeNamesReachTheScripts) {
    run("import MMain");
    EXPECT_EQ(bp::extract<int>(eval("MMain.convertMagicAttribute('Defense')"))(), 2);
    EXPECT_EQ(bp::extract<int>(eval("MMain.convertMagicAttribute('AddHitPer')"))(), 27);
    // The British spelling is an unknown name here and gives -1; the lookup doesn't fall back to
    // the attribute 2 of 'Defense'.
    EXPECT_EQ(bp::extract<int>(eval("MMain.convertMagicAttribute('Defence')"))(), -1);
}

TEST_F(CharacterScriptTest, ValueEventsCarryTheDelta) {
    mPlayer->addMoney(25);
    mPlayer->addGoldMoney(10);
    // Of the four changes two leave an event: +25 money does, +10 gold does not, +5 money is
    // silent because of loading, and -4 gold is reported.
    mPlayer->setLoading(true);
    mPlayer->addMoney(5);
    mPlayer->addGoldMoney(-4);
    mPlayer->setLoading(false);
    const auto found = events();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].first, MSG_PLAYER_MONEY_CHANGED);
    EXPECT_TRUE(found[0].second == bp::object(25));
    // A spend reaches the scripts also while loading; a gain never.
    EXPECT_EQ(found[1].first, MSG_PLAYER_GOLDMONEY_CHANGED);
    EXPECT_TRUE(found[1].second == bp::make_tuple(-4, int(GMCW_GoldMoneyUse), toPyText("use")));
}

TEST_F(CharacterScriptTest, AnEmptyScienceMapAsksTheScriptsOnce) {
    Engine::Int32 roleIndex = mRoles->addRole(1001, nullptr);
    Role* role = mRoles->getRole(roleIndex);
    ASSERT_NE(role, nullptr);
    ASSERT_TRUE(mPlayer->addRole(roleIndex));
    role->calculateSciBuffAttr();
    role->calculateTitleBuffAttr();
    // Binds the script singletons to names that the eval() expressions below can use.
    bind("science", PythonEngine::getSingleton(PythonEngine::SS_GuildScience));
    bind("titles", PythonEngine::getSingleton(PythonEngine::SS_TitleSys));
    EXPECT_EQ(bp::extract<int>(eval("len(science.asked)"))(), 1);
    EXPECT_EQ(bp::extract<std::string>(eval("science.asked[0].getName()"))(), "Alice");
    EXPECT_EQ(bp::extract<int>(eval("len(titles.asked)"))(), 1);
    // With an entry in the map the next calculation has no reason to ask, so the count stays at 1
    // and the stored 4 is used.
    mPlayer->setScienceBuff(Role::MA_Life, 4);
    role->calculateSciBuffAttr();
    EXPECT_EQ(bp::extract<int>(eval("len(science.asked)"))(), 1);
    EXPECT_EQ(role->getSciLife(), 4);
    EXPECT_EQ(role->getTitlePPH(Role::MA_Life), 100);
}

TEST_F(CharacterScriptTest, TrainingAndCasketEventsNameThePlayerAndTheChange) {
    ScratchDir dir;
    // The one upgrade row is level 1, costing 10 money with the material column left empty, so the
    // 100 money set below suffices.
    dir.write("roleCasketUpgrade.txt", "level\tmoney\tmaterial\n1\t10\t\n");
    dir.write("roleCasketAdvance.txt", "h\n");
    dir.write("roleCasketInvoke.txt", "h\n");
    dir.write("roleTrainExtra.txt", "h\n");
    dir.write("role1Train.txt", "h\n1\t1\t100\n1\t2\t100\n");
    dir.write("role2Train.txt", "h\n");
    dir.write("role3Train.txt", "h\n");
    RoleStrengthen strengthen;
    ASSERT_TRUE(strengthen.loadConfig((dir.path() + "/").c_str()));
    Engine::Int32 roleIndex = mRoles->addRole(1001, nullptr);
    Role* role = mRoles->getRole(roleIndex);
    ASSERT_TRUE(mPlayer->addRole(roleIndex));
    role->setJob(Role::J_Monk);
    role->initTrainInfo();
    role->initCasketInfo();
    mPlayer->setLevel(10);
    mPlayer->setMoney(100);
    mPlayer->setBagLocked(0, false);
    addItemKind(Item::IMT_Consumable, 4101);
    Item* item = mItems->getItem(mItems->createItem(Item::IMT_Consumable, 4101, nullptr));
    item->setItemSubType(Item::IST_RoleTrain1);
    item->setMaxNum(99);
    item->setNum(2);
    item->setSpar(100);
    ASSERT_TRUE(mPlayer->addItemByBagIndex(item->getIndex(), 0));
    // The setup above changes the player too; clearing here leaves the events of the two calls
    // below.
    run("engine.Instance.clear()");

    ASSERT_EQ(strengthen.strengthen(mPlayer, role, item, Role::RTA_Life), Err_Ok);
    ASSERT_EQ(strengthen.upgrade(mPlayer, role, Role::EP_Weapon), Err_Ok);
    const auto found = events();
    // Training gives one event and the upgrade two, the payment coming before the upgrade itself.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].first, MSG_PLAYER_TRAIN_ROLE);
    EXPECT_TRUE(found[0].second == role->getPyObject());
    EXPECT_EQ(found[1].first, MSG_PLAYER_MONEY_CHANGED);
    EXPECT_EQ(found[2].first, MSG_PLAYER_ITEM_UPGRADE);
    EXPECT_TRUE(found[2].second == bp::object(2));
}
