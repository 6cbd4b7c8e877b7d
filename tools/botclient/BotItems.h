#pragma once

#include <map>
#include <string>
#include <vector>

#include "Engine/Types.h"

// An item as the server described it to a bot (an item record and its attributes).
struct BotItem {
    struct Attribute {
        Engine::Int32 mType = 0;
        Engine::Int32 mBase = 0;
        Engine::Int32 mAdd = 0;
        Engine::Int32 mPercent = 0;
    };
    Engine::Int32 mIndex = -1;  // pool index
    Engine::Int32 mType = 0;
    Engine::Int32 mID = 0;
    Engine::Int32 mQuality = 0;
    Engine::Int32 mSpar = 0;
    Engine::Int32 mSuitID = 0;
    Engine::Int32 mSpecialID = 0;
    Engine::Int32 mAvailableTime = 0;
    Engine::Int32 mNum = 0;
    Engine::Int32 mPosition = 0;  // bag slot, equipment position or casket slot
    std::vector<Attribute> mAttributes;
};

// A role of the player information message with what it wears.
struct BotRole {
    Engine::Int32 mIndex = -1;
    Engine::Int32 mID = 0;
    Engine::Int32 mJob = 0;
    Engine::Int32 mLevel = 0;
    std::vector<BotItem> mEquipment;  // positions are equipment positions
    std::vector<BotItem> mStones;     // positions are casket slots (position x 4 + order)
};

// What a bot learnt about its items and the values the server notified.
struct BotItems {
    Engine::Int32 mBagSize = -1;  // unlocked bag slots of the last listing; -1: none yet
    Engine::Int32 mBagListings = 0;
    std::map<Engine::Int32, BotItem> mBag;  // by pool index
    // Worn items by role index, then equipment position.
    std::map<Engine::Int32, std::map<Engine::Int32, BotItem>> mWorn;
    // Answers to item and gold-money requests (18-22, 24-27, 29-31, 115, 116), whole, in
    // order.
    std::vector<std::string> mReplies;
    // The last absolute value of each notified attribute (message 41), by attribute type.
    std::map<Engine::Int32, Engine::Int32> mAttributes;

    // The bag item in a slot, or nullptr.
    const BotItem* inBag(Engine::Int32 slot) const;
    // The units of a kind in the bag, over every stack.
    Engine::Int32 bagCount(Engine::Int32 type, Engine::Int32 id) const;
    // The answers with an id, in order.
    std::vector<std::string> repliesOf(Engine::UInt8 id) const;
};

namespace BotItemMessages {

// The length of an item, bag or gold-money message at the head of rest bytes: rest when it
// announces more than is there, 0 for other ids.
Engine::Int32 length(const char* message, Engine::Int32 rest);
// Reads an item record and its attributes at offset (advanced past them); false when the
// bytes end first.
bool readItem(const char* data, Engine::Int32 length, Engine::Int32& offset, BotItem& item);
// Reads count role records at offset (advanced past them); false when the bytes end first.
bool readRoles(const char* data, Engine::Int32 length, Engine::Int32& offset, Engine::Int32 count,
               std::vector<BotRole>& roles);
// What one whole message teaches: the bag, the pushes, the answers and notices. Other ids
// change nothing.
void apply(BotItems& items, const char* message, Engine::Int32 length);
// The worn items of the roles of a player information message replace what was known.
void applyRoles(BotItems& items, const std::vector<BotRole>& roles);

}  // namespace BotItemMessages
