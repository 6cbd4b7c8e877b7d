// The operation-log functions of MMain: "dbLog" and the wrappers that fix the log type and
// the layout of the four parameters for one kind of script event.
#include <string>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Script/PyMainModule.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildSet.h"

namespace bp = boost::python;

namespace {

using Engine::Int32;

// Sources of the reward and cost flows (param0).
constexpr Int32 kFromTask = 3;
// Each source number is written to param0, where it tells apart rows that share a log type.
constexpr Int32 kFromGift = 8;
constexpr Int32 kActivityGrant = 9;
constexpr Int32 kActivityCost = 11;
constexpr Int32 kOpenGift = 15;

// Completes a row with the player's account, name, level and VIP level as they are at this moment.
// The player must not be null; the callers resolve and test it first.
void writeEntry(Player* player, Int32 type, Int32 param0, Int32 param1, Int32 param2,
                Int32 param3, const std::string& description) {
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
          type, param0, param1, param2, param3, description.c_str(), "NULL");
}

// An amount granted or spent, with the player's total after it.
template <Int32 kType, Int32 kSource, Int32 (Player::*Total)() const>
void amountFlow(const bp::object& player, Int32 eventID, Int32 amount) {
    // The total is read when the row is written, so a script has to log after it has changed the
    // amount. For example, dbLogTaskAddMoney with event 205 and amount 500, for a player who now
    // has 1700, writes type 11 with the parameters 3, 500, 0, 1700 and the description "205".
    // Without a player no row is written.
    if (Player* target = PyMainModule::playerArgument(player)) {
        writeEntry(target, kType, kSource, amount, 0, (target->*Total)(), std::to_string(eventID));
    }
}

template <Int32 kType, Int32 kSource>
void itemFlow(const bp::object& player, Int32 eventID, Int32 itemType, Int32 itemID,
              Int32 itemNum) {
    // The item's type, id and number take up param1 to param3, so unlike amountFlow there is no
    // room for a total after the change.
    if (Player* target = PyMainModule::playerArgument(player)) {
        writeEntry(target, kType, kSource, itemType, itemID, itemNum, std::to_string(eventID));
    }
}

void dbLogUseGift(const bp::object& player, Int32 giftID) {
    if (Player* target = PyMainModule::playerArgument(player)) {
        // Has the same layout as itemFlow: item type 3, the gift as item id and a number of 1. The
        // gift id is repeated as the description, where the other flows put their event id. Type
        // 19 is shared with dbLogActivityUseItem, and the source in param0 separates the two.
        writeEntry(target, 19, kOpenGift, 3, giftID, 1, std::to_string(giftID));
    }
}

template <Int32 kType>
void taskProgress(const bp::object& player, Int32 taskID) {
    if (Player* target = PyMainModule::playerArgument(player)) {
        // There is no source in these rows: param0 holds the task id itself, so a reader of the
        // log must interpret it by the log type.
        writeEntry(target, kType, taskID, 0, 0, 0, "");
    }
}

template <Int32 kType>
void guildEvent(Player* player, Int32 param0, Int32 param1, Int32 param2, Int32 param3) {
    // The guild name is taken from the player when the row is written, so the event has to be
    // logged while the player still carries that name. The player must not be null.
    writeEntry(player, kType, param0, param1, param2, param3, player->getGuildName());
}

template <Int32 kType>
void guildEvent2(const bp::object& player, Int32 param0, Int32 param1) {
    // The three numbered variants differ only in how many parameters the script passes, since a
    // bound function takes a fixed number of arguments. The parameters that are not passed are
    // written as 0.
    if (Player* target = PyMainModule::playerArgument(player)) {
        guildEvent<kType>(target, param0, param1, 0, 0);
    }
}

template <Int32 kType>
void guildEvent3(const bp::object& player, Int32 param0, Int32 param1, Int32 param2) {
    if (Player* target = PyMainModule::playerArgument(player)) {
        guildEvent<kType>(target, param0, param1, param2, 0);
    }
}

template <Int32 kType>
void guildEvent4(const bp::object& player, Int32 param0, Int32 param1, Int32 param2,
                 Int32 param3) {
    if (Player* target = PyMainModule::playerArgument(player)) {
        guildEvent<kType>(target, param0, param1, param2, param3);
    }
}

// The guild level is not written; type 1 is an upgrade (71), anything else a donation (72).
void dbLogGuildScience(const bp::object& player, Int32 /*guildLevel*/, Int32 sciId, Int32 type,
                       Int32 sciLevel, Int32 consu, Int32 meri) {
    if (Player* target = PyMainModule::playerArgument(player)) {
        // The parameters are not written in the order of the arguments: the cost comes before the
        // level. A call with guild level 5, sciId 12, type 1, sciLevel 3, consu 200 and meri 40
        // writes type 71 with 12, 200, 3, 40.
        writeEntry(target, type == 1 ? 71 : 72, sciId, consu, sciLevel, meri,
                   target->getGuildName());
    }
}

// Nothing for a player outside every guild; the value is not written.
void dbLogActivityAddGuildExp(const bp::object& player, Int32 actId, Int32 /*value*/) {
    Player* target = PyMainModule::playerArgument(player);
    GuildSet* guilds = GuildSet::getInstance();
    // The guild is found through the name that the player carries, and the lookup runs only when
    // both the player and the guild set exist.
    Guild* guild = target != nullptr && guilds != nullptr
                       ? guilds->getGuildByName(target->getGuildName())
                       : nullptr;
    if (guild != nullptr) {
        // Level and member count are those of the guild at the time of the call, so it matters
        // whether the script logs before or after it changes the guild.
        writeEntry(target, 61, guild->getLevel(), guild->getAllMembersNum(), actId, 0,
                   guild->getName());
    }
}

}  // namespace

void PyMainModule::pyDBLog(const bp::object& player, Int32 logType, Int32 param0, Int32 param1,
                           Int32 param2, Int32 param3, const bp::object& paramDescription) {
    Player* target = playerArgument(player);
    std::string description;
    // The result is ignored on purpose: a None description leaves the string empty and the row is
    // still written.
    textArgument(paramDescription, description);
    // In contrast to the wrappers, which write nothing without a player, this function logs the
    // event under the account "[System]" with an empty name and both levels 0.
    if (target == nullptr) {
        dbLog("[System]", "", 0, 0, logType, param0, param1, param2, param3, description.c_str(),
              "NULL");
        return;
    }
    writeEntry(target, logType, param0, param1, param2, param3, description);
}

// Binds each script name to a template instance whose arguments fix the log type and the source.
// Grants of one kind share a type: money is 11 from a task, a gift or an activity, and param0 (3,
// 8 or 9) tells which.
void PyMainModule::registerLogFunctions() {
    using bp::def;
    def("dbLog", &PyMainModule::pyDBLog);
    // A getter used here must be a const member of Player that takes nothing and returns Int32,
    // because it is a template argument. The getter has to match the log type, as nothing else
    // ties the two together.
    def("dbLogTaskAddMoney", &amountFlow<11, kFromTask, &Player::getMoney>);
    def("dbLogTaskAddGoldMoney", &amountFlow<12, kFromTask, &Player::getGoldMoney>);
    def("dbLogTaskAddItem", &itemFlow<14, kFromTask>);
    def("dbLogTaskAddVitality", &amountFlow<15, kFromTask, &Player::getVitality>);
    def("dbLogTaskAddExperience", &amountFlow<16, kFromTask, &Player::getExperience>);
    def("dbLogTaskAddEnergy", &amountFlow<30, kFromTask, &Player::getEnergy>);
    def("dbLogTaskAddSpar", &amountFlow<31, kFromTask, &Player::getSpar>);
    def("dbLogGiftAddMoney", &amountFlow<11, kFromGift, &Player::getMoney>);
    def("dbLogGiftAddGoldMoney", &amountFlow<12, kFromGift, &Player::getGoldMoney>);
    def("dbLogGiftAddItem", &itemFlow<14, kFromGift>);
    def("dbLogGiftAddEnergy", &amountFlow<30, kFromGift, &Player::getEnergy>);
    def("dbLogGiftAddSpar", &amountFlow<31, kFromGift, &Player::getSpar>);
    def("dbLogUseGift", &dbLogUseGift);
    def("dbLogActivityAddMoney", &amountFlow<11, kActivityGrant, &Player::getMoney>);
    def("dbLogActivityAddGoldMoney", &amountFlow<12, kActivityGrant, &Player::getGoldMoney>);
    // The gold-money total, not the purchased total, follows a purchased grant.
    def("dbLogActivityAddPurchasedGoldMoney",
        &amountFlow<13, kActivityGrant, &Player::getGoldMoney>);
    def("dbLogActivityAddItem", &itemFlow<14, kActivityGrant>);
    def("dbLogActivityAddVitality", &amountFlow<15, kActivityGrant, &Player::getVitality>);
    def("dbLogActivityAddExperience", &amountFlow<16, kActivityGrant, &Player::getExperience>);
    def("dbLogActivityAddEnergy", &amountFlow<30, kActivityGrant, &Player::getEnergy>);
    def("dbLogActivityAddSpar", &amountFlow<31, kActivityGrant, &Player::getSpar>);
    def("dbLogActivityAddVigor", &amountFlow<54, kActivityGrant, &Player::getVigor>);
    // Costs have types of their own, such as 17 for money against 11 for a grant. The amount is
    // written as the script passes it, so the type and not the sign marks the row as a cost.
    def("dbLogActivityUseMoney", &amountFlow<17, kActivityCost, &Player::getMoney>);
    def("dbLogActivityUseGoldMoney", &amountFlow<18, kActivityCost, &Player::getGoldMoney>);
    def("dbLogActivityUseItem", &itemFlow<19, kActivityCost>);
    def("dbLogActivityUseVitality", &amountFlow<20, kActivityCost, &Player::getVitality>);
    def("dbLogActivityUseEnergy", &amountFlow<32, kActivityCost, &Player::getEnergy>);
    def("dbLogActivityUseSpar", &amountFlow<33, kActivityCost, &Player::getSpar>);
    def("dbLogActivityUseVigor", &amountFlow<56, kActivityCost, &Player::getVigor>);
    def("dbLogTaskAccepted", &taskProgress<25>);
    def("dbLogTaskCompleted", &taskProgress<26>);
    // The number in the variant's name has to match the count of parameters that the scripts pass
    // after the player, otherwise Boost.Python refuses the call.
    def("dbLogGuildBuddha", &guildEvent3<65>);
    def("dbLogGuildMiZang", &guildEvent2<66>);
    def("dbLogGuildMiZangFight", &guildEvent4<67>);
    def("dbLogGuildArena", &guildEvent4<68>);
    def("dbLogGuildAcution", &guildEvent4<69>);
    def("dbLogGuildBattle", &guildEvent4<70>);
    def("dbLogGuildScience", &dbLogGuildScience);
    def("dbLogActivityAddGuildExp", &dbLogActivityAddGuildExp);
}
