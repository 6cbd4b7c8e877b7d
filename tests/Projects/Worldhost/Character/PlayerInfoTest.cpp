/*
 * Checks the replies to requests for player, role and guild member records. A request is built as
 * bytes and dispatched for the bound requester, and the reply is compared with an expected string
 * put together from the same player's getters. Role and pet records inside a reply come from the
 * builders themselves, so the tests fix which records are sent and in what order, not their inner
 * layout. Requests that cannot be answered must stay silent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Projects/Worldhost/Character/RoleInfo.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/support/PetTemplates.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "support/OnlineWorld.h"

namespace {

// The record builders get no buffer size and cannot stop at its end, so the buffer must exceed the
// largest record.
const size_t kRecordBufferSize = 1024 * 1024;

// The name field is 64 bytes in a well-formed request; other sizes make the message too short or
// too long for its kind.
std::string request(Engine::UInt32 id, const std::string& name, size_t nameSize = 64) {
    return Bytes().u8(id).text(name, nameSize).str();
}

std::string roleRequest(Engine::Int32 roleIndex) {
    return Bytes().u8(C2S_GetRoleInfo).i32(roleIndex).str();
}

// 66 bytes in all: the kind, the activity and the 64-byte name.
std::string findRequest(Engine::Int32 activity, const std::string& name) {
    return Bytes()
        .u8(C2S_FindPlayerInfo)
        .u8(static_cast<Engine::UInt32>(activity))
        .text(name, 64)
        .str();
}

// A requester ("Asker", bound to the test's connection) and a player in memory ("Golden",
// level 2, two roles) whose records the requests ask for.
class PlayerInfo : public OnlineWorld {
protected:
    void SetUp() override {
        OnlineWorld::SetUp();
        ASSERT_TRUE(mPets.initPets(kPoolSize));
        addPetTemplate(mPetTemplates, 1001, 500);
        // Rows for levels 1 and 2 only, so that a player at level 5 has no requirement to report.
        ASSERT_TRUE(Player::loadLevelUpInfo(
            writeTable("levelup.txt", "Level\tExp", {"1\t100", "2\t200"}).c_str()));
        mAsker = makePlayer("Asker", 1);
        makeRole(mAsker, 1, 1);
        bindPlayer(mAsker);

        mGolden = makePlayer("Golden", 2);
        mGolden->setGuildName("Knights");
        mGolden->setIcon(7);
        mGolden->setVitality(120);
        mGolden->setExperience(45);
        mGolden->setMoney(1000);
        mGolden->setGoldMoney(50);
        mGolden->setGoldMoneyPurchased(60);
        mGolden->setEnergy(200);
        mGolden->setSpar(9);
        mGolden->setSceneID(1001);
        mGolden->setBattleID(4);
        mGolden->setVigor(33);
        // Types 0 and 16 are the two ends of the purchase list, so a list cut short or shifted
        // would not match.
        mGolden->setBuyNum(0, 3);
        mGolden->setBuyNum(16, 2);
        // The role of job 2 is made first on purpose: the records must come in template order, job
        // 1 before job 2, and not in the order of creation.
        mSecond = makeRole(mGolden, 2, 2);
        mFirst = makeRole(mGolden, 1, 2);
    }
    void TearDown() override {
        Player::clearLevelUpInfo();
        OnlineWorld::TearDown();
    }

    // The 324 bytes of player values shared by the full and the view record.
    std::string values(Player* player) {
        return Bytes()
            .text(player->getUUID(), 64)
            .text(player->getAccount(), 64)
            .text(player->getName(), 64)
            .text(player->getGuildName(), 64)
            .i32(player->getIndex())
            .i32(player->getIcon())
            .i32(player->getVitality())
            .i32(player->getExperience())
            .i32(Player::getLevelUpExperience(player->getLevel()))
            .i32(player->getLevel())
            .i32(player->getVipLevel())
            .i32(player->getMoney())
            .i32(player->getGoldMoney())
            .i32(player->getGoldMoneyPurchased())
            .i32(player->getEnergy())
            .i32(player->getSpar())
            .i32(player->getSceneID())
            .i32(player->getBattleID())
            .i32(player->getBattlePoint(false))
            .i32(0)  // no title without the scripts
            .i32(player->getVigor())
            .str();
    }
    std::string roleRecord(Player* player, Role* role) {
        std::vector<char> buffer(kRecordBufferSize, 0);
        Engine::Int32 offset = 0;
        // The builder moves offset forward as it writes, so starting at 0 leaves the record's
        // length in it.
        buildRoleInfo(player, role, buffer.data(), offset, false);
        return std::string(buffer.data(), static_cast<size_t>(offset));
    }
    std::string petRecord(Player* player, Pet* pet) {
        std::vector<char> buffer(kRecordBufferSize, 0);
        Engine::Int32 offset = 0;
        buildPetInfo(player, pet, buffer.data(), offset);
        return std::string(buffer.data(), static_cast<size_t>(offset));
    }
    // Golden's roles in template order.
    std::string roles() { return roleRecord(mGolden, mFirst) + roleRecord(mGolden, mSecond); }
    std::string buyPairs(Player* player) {
        Bytes pairs;
        // All 17 types are written, also those with a count of 0.
        for (Engine::Int32 type = 0; type < 17; ++type)
            pairs.i32(type).i32(player->getBuyNum(type));
        return pairs.str();
    }
    Pet* givePet(Player* player) {
        Pet* pet = mPets.getPet(mPets.addPet(1001, nullptr));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a pet.
        EXPECT_NE(nullptr, pet);
        EXPECT_TRUE(player->addPet(pet->getIndex()));
        return pet;
    }

    PetTemplateSet mPetTemplates;
    PetSet mPets;
    Player* mAsker = nullptr;
    Player* mGolden = nullptr;
    Role* mFirst = nullptr;
    Role* mSecond = nullptr;
};

TEST_F(PlayerInfo, FullRecordOfAPlayerInMemory) {
    dispatch(request(C2S_GetPlayerInfo, "Golden"));
    // The kind, the 324 bytes of values, then one byte each for the number of roles, the number of
    // pets and the purchase count: 1 + 324 + 3 = 328.
    const std::string header = Bytes().u8(36).raw(values(mGolden)).u8(2).u8(0).u8(0).str();
    ASSERT_EQ(328u, header.size());
    // Without pets the purchase pairs follow the roles directly; mBuyNum stays 0.
    EXPECT_EQ(header + roles() + buyPairs(mGolden), receive());

    Pet* pet = givePet(mGolden);
    dispatch(request(C2S_GetPlayerInfo, "Golden"));
    const std::string withPet = Bytes().u8(36).raw(values(mGolden)).u8(2).u8(1).u8(0).str();
    // The pet's record goes between the roles and the purchase pairs, and the pet count becomes 1.
    EXPECT_EQ(withPet + roles() + petRecord(mGolden, pet) + buyPairs(mGolden), receive());
}

TEST_F(PlayerInfo, ViewRecordLeavesThePetsOut) {
    givePet(mGolden);
    mGolden->setLevel(5);
    dispatch(request(C2S_ViewPlayerInfo, "Golden"));
    // One byte shorter than the full record, as there is no pet count. Golden owns a pet here, so
    // its absence is a choice of this reply and not an empty list.
    const std::string header = Bytes().u8(40).raw(values(mGolden)).u8(2).u8(0).str();
    ASSERT_EQ(327u, header.size());
    const std::string reply = receive();
    EXPECT_EQ(header + roles() + buyPairs(mGolden), reply);
    // 273 is 1 + 256 + 4 * 4: past the kind, the four texts and the first four numbers stands the
    // level's requirement.
    EXPECT_EQ(Bytes().i32(-1).str(), reply.substr(273, 4)) << "no table row for level 5";
}

TEST_F(PlayerInfo, RoleRecordOfAnyOwnRole) {
    makeRole(mAsker, 2, 1);  // now current
    // Job 1 at level 1 is the role made in SetUp. It is no longer the current one, so the reply
    // must follow the index asked for.
    const Engine::Int32 first = mAsker->getRoleByID(1001);
    dispatch(roleRequest(first));
    EXPECT_EQ(Bytes().u8(37).str() + roleRecord(mAsker, mRoles.getRole(first)), receive());
}

TEST_F(PlayerInfo, FindByNameAnswersThePlayersBaseRecord) {
    // 63 characters are the longest name that leaves room for the terminating zero in the 64-byte
    // field.
    const std::string longName(63, 'n');
    Player* target = makePlayer(longName, 4);
    target->setIcon(3);
    Role* role = makeRole(target, 3, 4);
    Pet* pet = givePet(target);
    // Both activities look the player up by name and differ in the reply only by the activity byte
    // they echo.
    for (Engine::Int32 activity : {9, 50}) {
        SCOPED_TRACE(activity);
        dispatch(findRequest(activity, longName));
        const std::string expected = Bytes()
                                         .u8(147)
                                         .u8(static_cast<Engine::UInt32>(activity))
                                         .i32(target->getIndex())
                                         .text(longName, 64)
                                         .i32(3)
                                         .i32(4)
                                         .i32(role->getIndex())
                                         .i32(1)
                                         .i32(1)
                                         .str();
        EXPECT_EQ(expected + roleRecord(target, role) + petRecord(target, pet), receive());
    }
}

TEST_F(PlayerInfo, RequestsThatCannotBeAnsweredGetNoReply) {
    const std::string longName(63, 'n');
    // This player makes the 64-character case telling: a server that cut the unterminated name to
    // 63 characters would find this player and reply.
    makePlayer(longName, 1);
    struct Case {
        const char* mName;
        std::string mMessage;
    };
    // The sizes are tried on both sides of the right one. Golden carries the guild name "Knights",
    // but this test adds no such guild, so that find has nothing to look in.
    const Case cases[] = {
        {"player info, one byte short", request(C2S_GetPlayerInfo, "Golden", 63)},
        {"player info, one byte long", request(C2S_GetPlayerInfo, "Golden", 65)},
        {"player info, nobody of that name", request(C2S_GetPlayerInfo, "Nobody")},
        {"player info, the name runs to the field's end",
         request(C2S_GetPlayerInfo, longName + "x")},
        {"view, one byte long", request(C2S_ViewPlayerInfo, "Golden", 65)},
        {"view, nobody of that name", request(C2S_ViewPlayerInfo, "Nobody")},
        {"role of another player", roleRequest(mFirst->getIndex())},
        {"role index outside the pool", roleRequest(-1)},
        {"role, one byte long", roleRequest(mAsker->getCurRole()) + std::string(1, '\0')},
        {"find, activity 7", findRequest(7, "Golden")},
        {"find, unknown name", findRequest(9, "Nobody")},
        {"find, no such guild", findRequest(44, "Knights")},
        {"find, one byte short", findRequest(9, "Golden").substr(0, 65)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        dispatch(c.mMessage);
        EXPECT_EQ("", receive(kQuietMs));
    }

    // Without a bound player the requests about one's own roles and the finds go unanswered.
    mGameClient.setPlayerIndex(-1);
    dispatch(roleRequest(mAsker->getCurRole()));
    dispatch(findRequest(9, "Golden"));
    EXPECT_EQ("", receive(kQuietMs));
}

TEST_F(PlayerInfo, FindInAGuildNamesAnotherMemberInMemory) {
    GuildSet* guilds = GuildSet::getInstance();
    ASSERT_NE(nullptr, guilds);
    ASSERT_TRUE(guilds->initData(2));
    Guild* guild = guilds->getGuild(guilds->addGuild("Knights"));
    ASSERT_NE(nullptr, guild);
    // The unique_ptr frees the member if the guild refuses it and lets go once it is accepted,
    // since the guild then holds it. A failed ASSERT leaves only the lambda, not the test.
    auto join = [guild](const char* name) {
        auto member = std::make_unique<GuildMember>();
        member->setName(name);
        ASSERT_TRUE(guild->addMember(member.get()));
        member.release();
    };
    // The requester and a member who is not in memory: nobody to name.
    join("Asker");
    join("Ghost");
    dispatch(findRequest(44, "Knights"));
    EXPECT_EQ("", receive(kQuietMs));

    join("Golden");
    makePlayer("Third", 3);
    join("Third");
    const std::set<std::string> others = {"Golden", "Third"};
    std::set<std::string> named;
    // Each reply names one of the others; 40 draws all but surely name both.
    for (int draw = 0; draw < 40; ++draw) {
        SCOPED_TRACE(draw);
        dispatch(findRequest(44, "Knights"));
        const std::string reply = receive();
        // Two bytes of kind and activity and 88 of base record must be there before the name is
        // cut out, as substr throws when it starts past the end.
        ASSERT_GE(reply.size(), 2u + 88u);
        // 0x93 is the reply kind 147 and 0x2c the activity 44.
        EXPECT_EQ(std::string("\x93\x2c", 2), reply.substr(0, 2));
        // The name starts after the kind, the activity and the four-byte index. Going through
        // c_str drops the zeros that pad the field, which would otherwise spoil the comparison.
        const std::string name = reply.substr(6, 64).c_str();
        EXPECT_EQ(1u, others.count(name)) << name;
        named.insert(name);
    }
    EXPECT_EQ(others, named);
}

}  // namespace
