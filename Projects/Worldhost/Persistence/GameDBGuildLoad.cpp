// The start-up load of the guilds with their members, events and applications, and the guild
// rows a guild queues as its events and applications change.

#include <memory>
#include <string>

#include "Engine/Database/DBPacket.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Social/GuildManager.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Social/GuildSet.h"

namespace {

// Result sets of loadAllGuilds, in order: a guild comes before what belongs to it.
enum GuildLoadSet {
    // The step counter in onLoadAllGuilds starts here and goes up by one per result set, so the
    // values must stay consecutive and match the order of the sets in the answer.
    GLS_Guilds = 0,
    GLS_Members = 1,
    GLS_Events = 2,
    // The last set: the loop bound uses it, and the final else branch takes this step without
    // testing for it. A further set needs a higher value, a new bound and a branch of its own.
    GLS_Applications = 3,
};

}  // namespace

bool GameDB::loadAllGuilds() { return loadServerRows(ST_LoadAllGuilds, &onLoadAllGuilds); }

// The packet is read strictly forward: each set is a row count followed by its rows. Each branch
// therefore reads all columns of its row before it may skip the row with continue; a column left
// unread would shift every value after it.
void GameDB::onLoadAllGuilds(bool isOk, unsigned long, int, Engine::DB::DBPacket& packet) {
    GameDB* db = getInstance();
    GuildSet* guilds = GuildSet::getInstance();
    if (db == nullptr || guilds == nullptr) return;
    // The failure is recorded and the function goes on: the row count below becomes -1, the loop
    // does not run, and the loading flag is still cleared at the end.
    if (!isOk) db->failLoad("Loading guild data failed.");
    GuildManager* manager = GuildManager::getInstance();
    Engine::Int32 step = GLS_Guilds;
    // A count of 0 moves on to the next set, a negative one ends the load. After the applications
    // one more count is read, but step is 4 by then and the loop stops whatever that count is.
    for (Engine::Int32 rows = isOk ? readInt(packet) : -1; rows >= 0 && step <= GLS_Applications;
         rows = readInt(packet), ++step) {
        for (Engine::Int32 i = 0; i < rows; ++i) {
            readInt(packet);  // server id
            if (step == GLS_Guilds) {
                const std::string name = readText(packet);
                const std::string masterName = readText(packet);
                const Engine::Int32 level = readInt(packet);
                const Engine::Int32 experience = readInt(packet);
                const std::string announcement = readText(packet);
                const Engine::Int32 money = readInt(packet);
                const Engine::Int32 activeTime = readInt(packet);
                const Engine::Int32 battle = readInt(packet);
                const Engine::Int32 battleAuc = readInt(packet);
                const Blob state = readBlob(packet);
                const Engine::Int32 index = guilds->addGuild(name.c_str());
                Guild* guild = guilds->getGuild(index);
                // All columns of the row are read by now, so giving up on this guild leaves the
                // packet at the start of the next row.
                if (guild == nullptr) {
                    db->mLogger.error("No more memory for guild %s.",
                                      Engine::StringUtils::logText(name).c_str());
                    continue;
                }
                // A guild without a master has broken up: its row goes too.
                if (masterName.empty()) {
                    (void)guild->deleteFromDB();
                    // The delete is queued first, while the guild object still exists. Rows of the
                    // later sets that name a guild which is gone are dropped by the null checks
                    // there.
                    guilds->removeGuild(index);
                    continue;
                }
                guild->setMasterName(masterName.c_str());
                guild->setLevel(level);
                guild->setExperience(experience);
                guild->setAnnouncement(announcement.c_str());
                guild->setGuildMoney(money);
                guild->setGuildActiveTime(activeTime);
                guild->setBattle(battle);
                guild->setBattleAuc(battleAuc);
                // The result is ignored: a guild whose script state does not load keeps its plain
                // columns and stays in the set.
                if (state.mLength > 0) (void)guild->load(state.mData, state.mLength);
            } else if (step == GLS_Members) {
                const std::string name = readText(packet);
                const std::string guildName = readText(packet);
                // The ten integers lie in the order of the setters below, from the post in v[0] to
                // the reward time in v[9].
                Engine::Int32 v[10];
                for (Engine::Int32& value : v) value = readInt(packet);
                const Blob state = readBlob(packet);
                Guild* guild = guilds->getGuildByName(guildName.c_str());
                if (guild == nullptr) continue;
                // The pointer owns the member until a guild accepts it, so a refused member is
                // freed at the end of the row.
                std::unique_ptr<GuildMember> member(new GuildMember());
                member->setName(name.c_str());
                member->setGuildName(guildName.c_str());
                member->setPost(v[0]);
                member->setLevel(v[1]);
                member->setVipLevel(v[2]);
                member->setIcon(v[3]);
                member->setMeritorious(v[4]);
                member->setTotalMeritorious(v[5]);
                member->setJoinTime(v[6]);
                member->setLogoutTime(v[7]);
                member->setGotReward(v[8]);
                member->setGotRewardTime(v[9]);
                // The member's script state comes back like the guild's.
                if (state.mLength > 0) (void)member->load(state.mData, state.mLength);
                // An accepted member belongs to the guild from here on; without the release it
                // would be deleted while the guild still holds it.
                if (guild->addMember(member.get())) member.release();
            } else if (step == GLS_Events) {
                Guild::Event event;
                readText(packet, event.mUUID, sizeof(event.mUUID));
                const std::string guildName = readText(packet);
                readText(packet, event.mAccount, sizeof(event.mAccount));
                readText(packet, event.mName, sizeof(event.mName));
                // The narrow fields keep the low bits of their columns.
                event.mLevel = static_cast<Engine::Int16>(readInt(packet));
                // With 16 bits, a column value of 70000 would come out as 4464.
                event.mVipLevel = static_cast<Engine::Int16>(readInt(packet));
                event.mJob = readInt(packet);
                event.mType = readInt(packet);
                for (Engine::Int32& param : event.mParams) param = readInt(packet);
                readText(packet, event.mParamDescription, sizeof(event.mParamDescription));
                Guild* guild = guilds->getGuildByName(guildName.c_str());
                if (guild != nullptr) (void)guild->addEvent(event, false);
            } else {
                // Here the guild's name comes before the applicant's, the reverse of a member row.
                const std::string guildName = readText(packet);
                Guild::Application application;
                readText(packet, application.mName, sizeof(application.mName));
                application.mLevel = static_cast<Engine::Int16>(readInt(packet));
                // This column, the next two and the message have no field in the application; they
                // are read only to keep the packet in step.
                readInt(packet);  // VIP level
                readInt(packet);  // job
                readInt(packet);  // icon
                application.mApplyTime = readInt(packet);
                readText(packet);  // message
                Guild* guild = guilds->getGuildByName(guildName.c_str());
                if (guild == nullptr) continue;
                (void)guild->addApplication(application, false);
                // The manager gets the applicant's name paired with the guild's. Without a manager
                // only this step is dropped; the application has already been offered to the
                // guild.
                if (manager != nullptr) {
                    manager->addGuildApplication(application.mName, guildName.c_str());
                }
            }
        }
    }
    // This comes after failLoad on the failure path, so whoever sees the flag drop can already
    // find the reason in getLoadFailure.
    guilds->setLoading(false);
}
