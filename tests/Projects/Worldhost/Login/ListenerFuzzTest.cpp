/*
 * Runs the world as a separate program and feeds it mutated client messages over real connections.
 * The fixture starts the services the world depends on, writes the configuration they supply,
 * starts the world and waits for its startup line. A generator works from a corpus of sample
 * messages, and a callback supplies the links: greeted() for the phase before login, playing() for
 * the phase after it. Both phases hit the same running world, so damage from the first can surface
 * in the second, in the final well-behaved client or at shutdown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/Worldhost.h"
#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "tools/fuzz/ClientFuzz.h"

// The real Worldhost program's game listener under a bounded fuzz (fixed seeds): bad frames
// from connections that have not logged in and from a playing client's connection. The
// program stays up, writes no sanitizer report, still serves a well-behaved client, and ends
// in order when told to.

namespace {

constexpr Engine::Int8 kAuthHM = 8;
constexpr Engine::Int32 kServerID = 3;
// Inputs of each phase; GS_FUZZ_INPUTS runs longer by hand.
constexpr long kInputsPerPhase = 3000;

// Copies the record as it lies in memory, so it suits flat records, not ones holding pointers or
// strings.
template <typename T>
std::string bytesOf(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

std::string loginMessage(const std::string& account) {
    // The login code is the account, a colon and the MD5 of the account joined with a fixed
    // suffix.
    const std::string code = account + ":" + Engine::StringUtils::calMD5(account + "|hmkey");
    const std::string description = "{\"DeviceId\":\"dev-" + account + "\"}";
    const C2SLogin header{C2S_Login,
                          kAuthHM,
                          GameClient::DT_Android,
                          kServerID,
                          static_cast<Engine::Int32>(code.size()),
                          static_cast<Engine::Int32>(description.size())};
    // Code and description follow the header with nothing between them; the two sizes in the
    // header say where one ends and the other begins.
    return bytesOf(header) + code + description;
}

std::string createMessage(const std::string& name) {
    C2SCreate request{};
    request.mProtocol = C2S_Create;
    // The record starts zeroed, so a short name is followed by zeros, and a long one is cut at the
    // field's size.
    std::memcpy(request.mName, name.data(), std::min(name.size(), sizeof(request.mName)));
    request.mIcon = 3;
    return bytesOf(request);
}

// A zeroed record of each client message, its id set: the fuzz mutates these.
template <typename T>
void addRecord(std::vector<std::string>& corpus, Engine::UInt8 id) {
    std::string record(sizeof(T), '\0');
    record[0] = static_cast<char>(id);
    corpus.push_back(record);
}

// The first three entries are complete messages: a login, a character creation and a ping, which
// is its id byte alone. The rest are zeroed records of the right length for their type. Both
// phases draw on this list, so a login can also arrive from a client already playing.
std::vector<std::string> corpus() {
    std::vector<std::string> out{loginMessage("fuzz"), createMessage("fuzz"),
                                 std::string(1, static_cast<char>(C2S_Ping))};
#define GS_RECORD(type, id) addRecord<type>(out, id)
    GS_RECORD(C2SReLogin, C2S_ReLogin);
    GS_RECORD(C2SGetTaskList, C2S_GetTaskList);
    GS_RECORD(C2SCompleteTask, C2S_CompleteTask);
    GS_RECORD(C2SGetAchievementList, C2S_GetAchievementList);
    GS_RECORD(C2SGetAchievementReward, C2S_GetAchievementReward);
    GS_RECORD(C2SGetGiftInfo, C2S_GetGiftInfo);
    GS_RECORD(C2SGetGoldMoneyUsage, C2S_GetGoldMoneyUsage);
    GS_RECORD(C2SUseGoldMoney, C2S_UseGoldMoney);
    GS_RECORD(C2SLotteryBase, C2S_LotteryBase);
    GS_RECORD(C2SLottery, C2S_Lottery);
    GS_RECORD(C2SGetPlayerInfo, C2S_GetPlayerInfo);
    GS_RECORD(C2SViewPlayerInfo, C2S_ViewPlayerInfo);
    GS_RECORD(C2SGetRoleInfo, C2S_GetRoleInfo);
    GS_RECORD(C2SGetPetInfo, C2S_GetPetInfo);
    GS_RECORD(C2SFindPlayerInfo, C2S_FindPlayerInfo);
    GS_RECORD(C2SUseRole, C2S_UseRole);
    GS_RECORD(C2SUpgradeSkill, C2S_UpgradeSkill);
    GS_RECORD(C2SAdvanceSkill, C2S_AdvanceSkill);
    GS_RECORD(C2SInvokeTalent, C2S_InvokeTalent);
    GS_RECORD(C2SEquipTalent, C2S_EquipTalent);
    GS_RECORD(C2SUnequipTalent, C2S_UnequipTalent);
    GS_RECORD(C2SUpgradeTalent, C2S_UpgradeTalent);
    GS_RECORD(C2SGetRoleTrainInfo, C2S_GetRoleTrainInfo);
    GS_RECORD(C2STrainRole, C2S_TrainRole);
    GS_RECORD(C2SIAPGetAllProducts, C2S_IAPGetAllProducts);
    GS_RECORD(C2SIAPGetOrderSerial, C2S_IAPGetOrderSerial);
    GS_RECORD(C2SGetBagData, C2S_GetBagData);
    GS_RECORD(C2SEquipItem, C2S_EquipItem);
    GS_RECORD(C2SUnequipItem, C2S_UnequipItem);
    GS_RECORD(C2SUseItem, C2S_UseItem);
    GS_RECORD(C2SDropItem, C2S_DropItem);
    GS_RECORD(C2SSellItem, C2S_SellItem);
    GS_RECORD(C2SUpgradeItem, C2S_UpgradeItem);
    GS_RECORD(C2SAdvanceItem, C2S_AdvanceItem);
    GS_RECORD(C2SAtlasLoot, C2S_AtlasLoot);
    GS_RECORD(C2SCombineItem, C2S_CombineItem);
    GS_RECORD(C2SEquipStone, C2S_EquipStone);
    GS_RECORD(C2SEnterScene, C2S_EnterScene);
    GS_RECORD(C2SLeaveScene, C2S_LeaveScene);
    GS_RECORD(C2SMoveTo, C2S_MoveTo);
    GS_RECORD(C2SInvokePet, C2S_InvokePet);
    GS_RECORD(C2SEquipPet, C2S_EquipPet);
    GS_RECORD(C2SPetTalentActivate, C2S_PetTalentActivate);
    GS_RECORD(C2SGetDungeonList, C2S_GetDungeonList);
    GS_RECORD(C2SGetBossDungeonList, C2S_GetBossDungeonList);
    GS_RECORD(C2SGetBattleReward, C2S_GetBattleReward);
    GS_RECORD(C2SFinishScene, C2S_FinishScene);
    GS_RECORD(C2SRaidsScene, C2S_RaidsScene);
    GS_RECORD(C2SAttackArenaPlayer, C2S_AttackArenaPlayer);
    GS_RECORD(C2SWalkingSteps, C2S_WalkingSteps);
#undef GS_RECORD
    return out;
}

class ListenerFuzzTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramProcess("Worldhost").isBuilt() || !ProgramProcess("Gatehost").isBuilt())
            GTEST_SKIP() << "the programs are not built";
        if (!WorldPeers::hasDatabase()) GTEST_SKIP() << "the tests' MariaDB is not named";
        // The peers go first, since the world's configuration comes from them; both files must be
        // in place before the program starts.
        ASSERT_TRUE(mPeers.start());
        mWorldDir.write("tlog.xml", kTlogXml);
        mWorldDir.write("wh.config", mPeers.config());
        mWorld.reset(new WorldhostProcess(mWorldDir));
        ASSERT_TRUE(mWorld->start({}));
        ASSERT_TRUE(mWorld->waitForOutput("Worldhost startup ok")) << mWorld->output();
    }

    void TearDown() override {
        // TearDown() still runs after SetUp() has skipped or failed, and then there may be no
        // program to stop.
        if (!mWorld) return;
        mWorld->signal(31);
        // Exit code 0 is part of the test: a world that crashed under the fuzz, or while ending,
        // fails here even if the test body passed.
        EXPECT_EQ(0, mWorld->waitExit()) << mWorld->output();
    }

    // A link that the world has greeted; null otherwise.
    std::unique_ptr<ClientFuzz::RawLink> greeted() {
        std::unique_ptr<ClientFuzz::RawLink> link(new ClientFuzz::RawLink);
        if (!link->connect(static_cast<std::uint16_t>(mPeers.servicePort()))) return nullptr;
        // An accepted connection does not prove that the world has taken it up; the ping it sends
        // does.
        if (link->waitFor(S2C_Ping, 5000).empty()) return nullptr;
        return link;
    }

    // A link of the account playing (created on its first login); null otherwise.
    std::unique_ptr<ClientFuzz::RawLink> playing(const std::string& account) {
        std::unique_ptr<ClientFuzz::RawLink> link = greeted();
        if (!link || !link->write(ClientFuzz::frame(loginMessage(account)))) return nullptr;
        const std::string answer = link->waitFor(S2C_Login, 10000);
        // The size is checked before the bytes are read. Byte 1 must be 1 for a login that went
        // through, and byte 2 is 1 when the account already has a character. Otherwise the link
        // counts as playing once the create request is answered with 1 in byte 1.
        if (answer.size() < sizeof(S2CLogin) || answer[1] != 1) return nullptr;
        if (answer[2] == 1) return link;
        if (!link->write(ClientFuzz::frame(createMessage(account)))) return nullptr;
        const std::string created = link->waitFor(S2C_Create, 10000);
        if (created.size() < 2 || created[1] != 1) return nullptr;
        return link;
    }

    static void report(const char* phase, const ClientFuzz::Counts& counts) {
        std::printf("%s: %ld inputs on %ld links (%ld closed by the server)\n", phase,
                    counts.inputs, counts.links, counts.serverCloses);
    }

    WorldPeers mPeers;
    ScratchDir mWorldDir;
    std::unique_ptr<WorldhostProcess> mWorld;
};

TEST_F(ListenerFuzzTest, BadFramesBeforeAndAfterLoginLeaveTheWorldServing) {
    // The counts below are compared with this result and not with the constant, since the number
    // can be changed from outside.
    const long inputs = ClientFuzz::inputsToRun(kInputsPerPhase);
    ClientFuzz::Generator before(20261214u, corpus(), Worldhost::kProtocolCount);
    const ClientFuzz::Counts fresh = ClientFuzz::run(
        before, inputs, ClientFuzz::deadlineFor(inputs), [this] { return greeted(); });
    report("before login", fresh);
    EXPECT_EQ(inputs, fresh.inputs) << mWorld->output();

    ClientFuzz::Generator after(20261215u, corpus(), Worldhost::kProtocolCount);
    // Links of this phase share the account fuzz: its first login creates the character, and later
    // ones find it and skip the creation.
    const ClientFuzz::Counts played = ClientFuzz::run(
        after, inputs, ClientFuzz::deadlineFor(inputs), [this] { return playing("fuzz"); });
    report("after login", played);
    EXPECT_EQ(inputs, played.inputs) << mWorld->output();

    // A well-behaved client still logs in, creates its character and is answered.
    std::unique_ptr<ClientFuzz::RawLink> good = playing("calm");
    // A separate account keeps this check apart from whatever the fuzz did to the character of the
    // fuzz account.
    ASSERT_NE(nullptr, good) << mWorld->output();
    ASSERT_TRUE(good->write(ClientFuzz::frame(std::string(1, static_cast<char>(C2S_GetBagData)))));
    EXPECT_FALSE(good->waitFor(S2C_GetBagData, 10000).empty()) << mWorld->output();

    const std::string output = mWorld->output();
    // Undefined-behaviour reports can be printed while the program runs on, so a world that still
    // answers is not proof enough; its output is searched as well.
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_EQ(std::string::npos, output.find(report)) << report;
}

}  // namespace
