// The pet messages of a playing client, the pet block and talent list pushes, and the pet
// gift of the scripts. A message of the wrong length, without a bound player or naming a pet
// that is not the player's is dropped without a reply.

#include <cstring>
#include <vector>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/RoleInfo.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Login/GameClientSet.h"
#include "Projects/Worldhost/Pets/PetRecords.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Pets/PetStrengthen.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Room of every pet reply: a header and one pet block (at most 127 skills), a talent list or
// a refund list; what would pass it is left out.
const size_t kPetReplySize = 20480;

// Builds one message front to back in a buffer of fixed size. mLength counts the bytes that will
// be sent, and a part that does not fit leaves it unchanged, so what was appended before can still
// go out.
class Reply {
public:
    // The buffer gets its full size at once and does not grow, so its end is the limit that append
    // and appendPet check against.
    Reply() : mBuffer(kPetReplySize, 0) {}

    // Copies the raw bytes of the record, so Record has to be a plain packed structure without
    // pointers or owning members. False means that it did not fit and nothing was added.
    template <typename Record>
    bool append(const Record& record) {
        if (mLength + sizeof(Record) > mBuffer.size()) return false;
        std::memcpy(mBuffer.data() + mLength, &record, sizeof(Record));
        mLength += sizeof(Record);
        return true;
    }
    bool appendPet(Player* player, Pet* pet) {
        // buildPetInfo moves the offset forward as it writes. It works on a copy, and mLength
        // takes the new value on success alone, so a block that fails halfway is not sent.
        Engine::Int32 offset = static_cast<Engine::Int32>(mLength);
        if (!buildPetInfo(player, pet, mBuffer.data(), offset,
                          static_cast<Engine::Int32>(mBuffer.size())))
            return false;
        mLength = static_cast<size_t>(offset);
        return true;
    }
    // Overwrites a record written before (a header whose counts are known at the end).
    template <typename Record>
    void put(size_t at, const Record& record) {
        // Leaves mLength as it is: the record has to lie within the bytes already appended, as the
        // header at offset 0 does in costReturn and sendPetTalentsInfo.
        std::memcpy(mBuffer.data() + at, &record, sizeof(Record));
    }
    const char* data() const { return mBuffer.data(); }
    Engine::Int32 length() const { return static_cast<Engine::Int32>(mLength); }

private:
    std::vector<char> mBuffer;
    size_t mLength = 0;
};

// The player's pet at that pool index, or null.
Pet* ownedPet(Player* player, Engine::Int32 petIndex) {
    PetSet* pets = PetSet::getInstance();
    // The index comes straight from the client, and hasPet is what ties it to this player. Without
    // that test a client could act on the pet of somebody else by sending another pool index.
    if (player == nullptr || pets == nullptr || !player->hasPet(petIndex)) return nullptr;
    return pets->getPet(petIndex);
}

// A request naming one of the player's pets: false when it is to be dropped.
template <typename Request>
bool readPetRequest(GameClient* client, const char* data, int length, Request& request,
                    Player*& player, Pet*& pet) {
    // The length is checked before anything is read from the request. A null player needs no test
    // here because ownedPet turns it into a null pet, so true means that request, player and pet
    // are all usable.
    if (!ClientMessages::readRequest(data, length, request)) return false;
    player = ClientMessages::boundPlayer(client);
    pet = ownedPet(player, request.mPetIndex);
    return pet != nullptr;
}

// Fills the short header that the growth answers start with and that is the whole answer to a
// talent reset. Result codes travel as one signed byte.
S2CPetResult petResult(Engine::UInt8 id, Error result, Engine::Int32 petIndex) {
    S2CPetResult header{};
    header.mProtocol = id;
    header.mResult = static_cast<Engine::Int8>(result);
    header.mPetIndex = petIndex;
    return header;
}

// The refund answer: the header and one triple per (type, id) in ascending order, as many
// as fit.
Reply costReturn(Engine::UInt8 id, Error result, Engine::Int32 petIndex, Engine::Int32 money,
                 const PetStrengthen::MaterialMap& materials) {
    // The header goes in first with a count of 0 to hold its place, and is written again at the
    // end with the number of triples that fitted. Materials {1: {5: 2}, 3: {7: 1}} give the
    // triples (1, 5, 2) and (3, 7, 1) and a count of 2.
    Reply reply;
    S2CPetCostReturn header{};
    header.mProtocol = id;
    header.mResult = static_cast<Engine::Int8>(result);
    header.mPetIndex = petIndex;
    header.mMoneyReturn = money;
    (void)reply.append(header);
    for (const auto& byType : materials) {
        for (const auto& byID : byType.second) {
            const PetMaterialReturn triple{byType.first, byID.first, byID.second};
            // This leaves the inner loop alone. The triples of the following types have the same
            // size, so they fail as well and the count still matches the bytes written.
            if (!reply.append(triple)) break;
            ++header.mMaterialsReturnCount;
        }
    }
    reply.put(0, header);
    return reply;
}

}  // namespace

// Sends two messages, the pet block and then its talents. When the block does not fit, neither
// goes out.
void Worldhost::sendPetInfo(GameClient* client, Player* player, Pet* pet) {
    if (client == nullptr || pet == nullptr) return;
    Reply reply;
    const S2CGetPetInfo header{S2C_GetPetInfo};
    (void)reply.append(header);
    if (!reply.appendPet(player, pet)) return;
    (void)sendToConnection(client->getClientID(), reply.data(), reply.length());
    sendPetTalentsInfo(client, pet);
}

void Worldhost::sendPetTalentsInfo(GameClient* client, Pet* pet) {
    if (client == nullptr || pet == nullptr) return;
    const PetTalentTree& tree = pet->getTalentTree();
    Reply reply;
    S2CPetTalents header{};
    header.mProtocol = S2C_PetTalents;
    header.mPetIndex = pet->getIndex();
    header.mTalentPointLeft = tree.getTalentPointLeft();
    (void)reply.append(header);
    for (const auto& entry : tree.getTalents()) {
        const PetTalentPair pair{entry.first, entry.second};
        if (!reply.append(pair)) break;
        // Counted after a successful append, so the count in the header covers exactly the pairs
        // that follow it, even when the list is cut short.
        ++header.mTalentsCount;
    }
    reply.put(0, header);
    (void)sendToConnection(client->getClientID(), reply.data(), reply.length());
}

// The gift path: it creates the pet directly in PlayerSet, without going through
// mPetStrengthen.invoke as a client's request does. A player who already has a pet of this job
// gets nothing and no message.
void Worldhost::invokePet(Player* player, Engine::Int32 job) {
    PlayerSet* players = PlayerSet::getInstance();
    PetSet* pets = PetSet::getInstance();
    if (player == nullptr || players == nullptr || pets == nullptr || player->hasPetByJob(job))
        return;
    Pet* pet = pets->getPet(players->createPetToPlayer(player->getIndex(), job));
    if (pet == nullptr) return;
    if (GameClientSet* clients = GameClientSet::getInstance()) {
        // The lookup may yield no client; sendPetInfo ignores a null one, and the two notices
        // below are still raised.
        sendPetInfo(clients->getClientByClientID(player->getClientID()), player, pet);
    }
    // The first notice carries the job and the new pool index. The second carries the pet's own
    // battle points as the gain and the player's total next to it.
    notifyModified(player, MAT_InvokePet, job, pet->getIndex());
    notifyModified(player, MAT_BattlePoint, pet->getBattlePoint(false),
                   player->getBattlePoint(false));
}

// Answers once the request is readable and a player is bound, including when the pet is refused.
// False means that the message was dropped.
bool Worldhost::processProtocol_InvokePet(GameClient* client, const char* data, int length) {
    C2SInvokePet request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    Reply reply;
    // The result starts as Err_HaveThis and keeps that value when the player already owns a pet of
    // the job, as invoke is then not called.
    S2CInvokePet header{S2C_InvokePet, static_cast<Engine::Int8>(Err_HaveThis)};
    Engine::Int32 petIndex = -1;
    if (!player->hasPetByJob(request.mPetJob)) {
        header.mResult =
            static_cast<Engine::Int8>(mPetStrengthen.invoke(player, request.mPetJob, petIndex));
    }
    (void)reply.append(header);
    // The pet block follows the header on success alone; a refusal is the header by itself, so the
    // client has to look at the result before reading on.
    if (header.mResult == Err_Ok) {
        PetSet* pets = PetSet::getInstance();
        (void)reply.appendPet(player, pets != nullptr ? pets->getPet(petIndex) : nullptr);
    }
    (void)sendToConnection(client->getClientID(), reply.data(), reply.length());
    return true;
}

// Reports the signed change with the player's total: 1200 before and 1350 after give 150, 500
// before and 450 after give -50. Equal values raise no notice. The caller may pass the points of a
// pet or of the player, as long as both come from the same source.
void Worldhost::notifyPetBattlePoint(Player* player, Engine::Int32 before, Engine::Int32 after) {
    if (after == before) return;
    notifyModified(player, MAT_BattlePoint, after - before, player->getBattlePoint(false));
}

// Shared by equipping and unequipping. Unequipping picks the slot by mOrder alone, yet the request
// must still name a pet of the player to get past readPetRequest.
bool Worldhost::answerPetSlot(GameClient* client, const char* data, int length, bool equip) {
    C2SEquipPet request;
    Player* player = nullptr;
    Pet* pet = nullptr;
    if (!readPetRequest(client, data, length, request, player, pet)) return false;
    // Taken before the slot changes, with false so that nothing is recounted; the recount with
    // true comes after the change, and the difference is what gets reported.
    const Engine::Int32 before = player->getBattlePoint(false);
    const bool done = equip ? player->equipPet(request.mPetIndex, request.mOrder)
                            : player->unequipPet(request.mOrder);
    S2CEquipPet answer{};
    answer.mProtocol = equip ? S2C_EquipPet : S2C_UnequipPet;
    // Here 1 stands for success and 0 for refusal, unlike the other pet answers, which carry an
    // Error code.
    answer.mResult = done ? 1 : 0;
    answer.mPetIndex = request.mPetIndex;
    answer.mOrder = request.mOrder;
    (void)sendToConnection(client->getClientID(), &answer, sizeof(answer));
    // A refused equip changes nothing; an unequip recounts whatever its result.
    if (done || !equip) notifyPetBattlePoint(player, before, player->getBattlePoint(true));
    return true;
}

bool Worldhost::processProtocol_EquipPet(GameClient* client, const char* data, int length) {
    return answerPetSlot(client, data, length, true);
}

bool Worldhost::processProtocol_UnequipPet(GameClient* client, const char* data, int length) {
    return answerPetSlot(client, data, length, false);
}

// Shared by upgrade, advance and smelt. The id both picks the operation and goes back as the
// protocol byte of the answer.
bool Worldhost::answerPetGrowth(GameClient* client, const char* data, int length,
                                Engine::UInt8 id) {
    C2SPetRequest request;
    Player* player = nullptr;
    Pet* pet = nullptr;
    if (!readPetRequest(client, data, length, request, player, pet)) return false;
    const Engine::Int32 before = pet->getBattlePoint(false);
    // Stays in place for an id that matches none of the three operations, so such a call is
    // answered as a failure.
    Error result = Err_Unknown;
    if (id == S2C_UpgradePet) result = mPetStrengthen.upgrade(player, pet);
    if (id == S2C_AdvancePet) result = mPetStrengthen.advance(player, pet);
    if (id == S2C_PetSmelt) result = mPetStrengthen.smelt(player, pet);
    Reply reply;
    (void)reply.append(petResult(id, result, pet->getIndex()));
    Engine::Int32 after = before;
    if (result == Err_Ok) {
        // The recount comes before appendPet so that the block is built from a pet whose battle
        // points are already up to date.
        after = pet->getBattlePoint(true);
        (void)reply.appendPet(player, pet);
    }
    (void)sendToConnection(client->getClientID(), reply.data(), reply.length());
    // Raised after the answer, so the client learns the outcome of its request before the change
    // in points. The values compared are those of the pet, not of the player.
    if (result == Err_Ok) notifyPetBattlePoint(player, before, after);
    return true;
}

bool Worldhost::processProtocol_UpgradePet(GameClient* client, const char* data, int length) {
    return answerPetGrowth(client, data, length, S2C_UpgradePet);
}

bool Worldhost::processProtocol_AdvancePet(GameClient* client, const char* data, int length) {
    return answerPetGrowth(client, data, length, S2C_AdvancePet);
}

bool Worldhost::processProtocol_PetSmelt(GameClient* client, const char* data, int length) {
    return answerPetGrowth(client, data, length, S2C_PetSmelt);
}

bool Worldhost::processProtocol_PetTalentActivate(GameClient* client, const char* data,
                                                  int length) {
    C2SPetTalentActivate request;
    Player* player = nullptr;
    Pet* pet = nullptr;
    if (!readPetRequest(client, data, length, request, player, pet)) return false;
    const Engine::Int32 before = pet->getBattlePoint(false);
    const Error result = pet->getTalentTree().activateTalent(player, request.mTalentId);
    // A refused activation leaves the pet as it was, so the old value stands and no recount is
    // made.
    const Engine::Int32 after = result == Err_Ok ? pet->getBattlePoint(true) : before;
    S2CPetTalentActivate answer{};
    answer.mProtocol = S2C_PetTalentActivate;
    answer.mResult = static_cast<Engine::Int8>(result);
    answer.mPetIndex = request.mPetIndex;
    answer.mTalentId = request.mTalentId;
    (void)sendToConnection(client->getClientID(), &answer, sizeof(answer));
    if (result == Err_Ok) notifyPetBattlePoint(player, before, after);
    return true;
}

bool Worldhost::processProtocol_PetTalentsReset(GameClient* client, const char* data, int length) {
    C2SPetTalentsReset request;
    Player* player = nullptr;
    Pet* pet = nullptr;
    if (!readPetRequest(client, data, length, request, player, pet)) return false;
    const Engine::Int32 before = pet->getBattlePoint(false);
    // Takes the player along with the tree, as activateTalent does; the refund can be asked for
    // beforehand through processProtocol_PetTalentsResetCostReturn.
    const Error result = pet->getTalentTree().resetTalents(player);
    const Engine::Int32 after = result == Err_Ok ? pet->getBattlePoint(true) : before;
    const S2CPetTalentsReset answer = petResult(S2C_PetTalentsReset, result, request.mPetIndex);
    (void)sendToConnection(client->getClientID(), &answer, sizeof(answer));
    if (result == Err_Ok) notifyPetBattlePoint(player, before, after);
    return true;
}

// Tells the client what a talent reset would give back. Money and materials start empty and are
// filled by the talent tree; the answer goes out with the result code even when that is an error.
bool Worldhost::processProtocol_PetTalentsResetCostReturn(GameClient* client, const char* data,
                                                          int length) {
    C2SPetTalentsResetCostReturn request;
    Player* player = nullptr;
    Pet* pet = nullptr;
    if (!readPetRequest(client, data, length, request, player, pet)) return false;
    Engine::Int32 money = 0;
    PetTalentTree::MaterialMap materials;
    const Error result = pet->getTalentTree().getResetTalentsCostReturn(money, materials);
    const Reply reply =
        costReturn(S2C_PetTalentsResetCostReturn, result, pet->getIndex(), money, materials);
    (void)sendToConnection(client->getClientID(), reply.data(), reply.length());
    return true;
}

// The counterpart for smelting: the amounts come from mPetStrengthen instead of the talent tree,
// and costReturn lays out both answers alike.
bool Worldhost::processProtocol_PetSmeltReturn(GameClient* client, const char* data, int length) {
    C2SPetSmeltReturn request;
    Player* player = nullptr;
    Pet* pet = nullptr;
    if (!readPetRequest(client, data, length, request, player, pet)) return false;
    Engine::Int32 money = 0;
    PetStrengthen::MaterialMap materials;
    const Error result = mPetStrengthen.getSmeltReturn(player, pet, money, materials);
    const Reply reply = costReturn(S2C_PetSmeltReturn, result, pet->getIndex(), money, materials);
    (void)sendToConnection(client->getClientID(), reply.data(), reply.length());
    return true;
}
