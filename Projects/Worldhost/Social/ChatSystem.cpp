/*
 * Carries chat lines from the players through a word filter to whoever polls hasChatContent().
 * addMessage() applies bans, assumed names and the per-player rate, and queueLine() puts the line
 * into mMessages or, when the frame's share is used up, into mWaiting, which startFrame() empties
 * in later frames. The run() loop takes lines from mMessages, masks them, splits off a private
 * receiver and fills mChatContents. mMutex guards the incoming queues, the name tables and the
 * filter pointer; mContentMutex guards the finished lines.
 */
#include "Projects/Worldhost/Social/ChatSystem.h"

#include <unistd.h>

#include <algorithm>

#include "Engine/ScopedLock.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/WorldOutbox.h"

namespace {

constexpr useconds_t kUsPerMs = 1000;
// A player's allowance counts thousandths of a line, so that a rate of lines a second refills
// it in whole units each ms.
constexpr Engine::Int64 kMilliLinesPerLine = 1000;

// Quotes never reach the other clients: each becomes a space.
void unquote(std::string& text) {
    // Working byte by byte is sound for UTF-8, since bytes below 0x80 do not occur inside a
    // multi-byte character. The length stays the same.
    for (char& byte : text)
        if (byte == '\'' || byte == '"') byte = ' ';
}

}  // namespace

ChatSystem* ChatSystem::mInstance = nullptr;

ChatSystem::ChatSystem() : mLogger("ChatSystem") { mInstance = this; }

ChatSystem::~ChatSystem() {
    // Comes first because run() works on the queues and locks that go away with this object.
    stop();
    clearFilterTable();
    if (mInstance == this) mInstance = nullptr;
}

ChatSystem* ChatSystem::getInstance() { return mInstance; }

void ChatSystem::addMessage(Player* player, signed char channel, const char* message) {
    if (player == nullptr) return;
    std::string text(message != nullptr ? message : "");
    if (text.size() > kMaxLineBytes) text.resize(kMaxLineBytes);
    unquote(text);
    std::string name = player->getName();
    // Two versions are kept: text for an echo to the sender, shown for everyone else.
    std::string shown = text;
    bool banned = false;
    {
        Engine::ScopedLock lock(mMutex);
        // Bans and assumed names are both looked up by the real name. The ban is tested before the
        // feedback channel, so a banned player's feedback is echoed, while other feedback ends
        // here without using any allowance.
        if (mForbiddens.count(name) != 0) {
            banned = true;
        } else if (channel == C_Feedback) {
            return;
        } else {
            auto fake = mFakeNames.find(name);
            if (fake != mFakeNames.end()) {
                name = fake->second.mName;
                // With colour "[ff0000]" the line "hi" becomes "[ff0000]hi[-]".
                shown = fake->second.mColor + text + "[-]";
            }
        }
    }
    // A banned sender sees his own line, nobody else does; so does a sender over his rate,
    // whose flood then costs the world one send a line rather than one to every listener.
    if (banned || !admitLine(*player)) {
        // Uses the real name and the uncoloured text, so an assumed name does not show in the
        // echo. A banned line does not reach admitLine() and costs no allowance.
        echoToSender(*player, channel, text);
        return;
    }
    queueLine({player->getClientID(), static_cast<Engine::Int8>(channel), std::move(shown),
               std::move(name)});
}

void ChatSystem::echoToSender(const Player& player, signed char channel, const std::string& text) {
    // The line goes straight to the outbox and skips run(), so maskText() is not applied to it
    // here. Without an outbox nothing is sent.
    if (WorldOutbox* world = WorldOutbox::getInstance()) {
        world->sendChat(player.getIndex(), player.getClientID(), 0, channel, player.getName(),
                        text.c_str());
    }
}

// Each player has an allowance that refills with time up to mBurst lines, and every admitted line
// costs 1000 units. The time is the one startFrame() last set, so all lines of a frame see the
// same clock.
bool ChatSystem::admitLine(const Player& player) {
    const Engine::Int32 index = player.getIndex();
    // A player without a pool index has no slot to account in and is admitted.
    if (index < 0) return true;
    if (static_cast<std::size_t>(index) >= mAllowances.size())
        mAllowances.resize(static_cast<std::size_t>(index) + 1);
    Allowance& allowance = mAllowances[static_cast<std::size_t>(index)];
    const Engine::Int64 full = static_cast<Engine::Int64>(mBurst) * kMilliLinesPerLine;
    // The slots belong to pool indices, which different players can use in turn. Another name, or
    // a slot not used before, starts with a full allowance and no dropped lines.
    if (allowance.mName != player.getName()) {
        allowance = Allowance{player.getName(), full, mNowMs, 0};
    } else if (mNowMs > allowance.mSinceMs) {
        // Refilled by linesPerSecond thousandths of a line a ms, without overflowing.
        const Engine::UInt64 elapsed = mNowMs - allowance.mSinceMs;
        const Engine::Int64 room = std::max<Engine::Int64>(0, full - allowance.mMilliLines);
        // The milliseconds until the allowance is full, rounded up. At 2 lines a second and a
        // burst of 5, an allowance of 1000 lacks 4000 and is full after 2000 ms; after 500 ms it
        // has gained 1000. Multiplying only below this bound keeps a long absence from
        // overflowing.
        const Engine::UInt64 toFull =
            static_cast<Engine::UInt64>((room + mLinesPerSecond - 1) / mLinesPerSecond);
        // The larger value is kept so that a burst lowered by setRate() does not take away units a
        // player already holds.
        allowance.mMilliLines =
            elapsed >= toFull
                ? std::max(full, allowance.mMilliLines)
                : allowance.mMilliLines + static_cast<Engine::Int64>(elapsed) * mLinesPerSecond;
    }
    // A clock that went back refills nothing until it passes the new start.
    allowance.mSinceMs = mNowMs;
    if (allowance.mMilliLines >= kMilliLinesPerLine) {
        allowance.mMilliLines -= kMilliLinesPerLine;
        if (allowance.mDropped > 0) {
            mLogger.log("Player %d keeps to the chat rate again: %llu lines went to him alone.",
                        index, static_cast<unsigned long long>(allowance.mDropped));
            allowance.mDropped = 0;
        }
        return true;
    }
    // Only the first line of a flood is logged; the total follows once a line is admitted again.
    if (allowance.mDropped++ == 0)
        mLogger.log("Player %d is over the chat rate: his lines go to him alone.", index);
    ++mDroppedLines;
    return false;
}

void ChatSystem::queueLine(Message&& message) {
    Engine::ScopedLock lock(mMutex);
    // The limit covers both queues together, so lines waiting for a later frame count as well.
    if (mMessages.size() + mWaiting.size() >= kMaxQueuedLines) {
        mLogger.error("Chat queue full: a line of connection %d dropped.", message.mClientID);
        return;
    }
    // Order holds: once a line waits for a later frame, every later line waits behind it.
    if (mWaiting.empty() && mHandedThisFrame < mLinesPerFrame) {
        mMessages.push_back(std::move(message));
        ++mHandedThisFrame;
        return;
    }
    mWaiting.push_back(std::move(message));
}

// Values below 1 leave the old setting in place. A rate of 0 would divide by zero in admitLine(),
// a burst of 0 would refill nobody to a whole line, and a frame share of 0 would keep mWaiting
// from emptying.
void ChatSystem::setRate(Engine::Int32 linesPerSecond, Engine::Int32 burst,
                         Engine::Int32 linesPerFrame) {
    if (linesPerSecond >= 1) mLinesPerSecond = linesPerSecond;
    if (burst >= 1) mBurst = burst;
    if (linesPerFrame >= 1) mLinesPerFrame = linesPerFrame;
}

void ChatSystem::startFrame(Engine::UInt64 nowMs) {
    mNowMs = nowMs;
    mHandedThisFrame = 0;
    // run() does not touch mWaiting, so the lock is taken only when there are lines to move.
    if (mWaiting.empty()) return;
    Engine::ScopedLock lock(mMutex);
    // Waiting lines use up the new frame's share first. With a share of 100 and 130 lines in one
    // frame, 30 wait; the next frame moves them and has room for 70 new ones.
    while (!mWaiting.empty() && mHandedThisFrame < mLinesPerFrame) {
        mMessages.push_back(std::move(mWaiting.front()));
        mWaiting.pop_front();
        ++mHandedThisFrame;
    }
}

bool ChatSystem::hasChatContent(ChatContent& content) {
    Engine::ScopedLock lock(mContentMutex);
    if (mChatContents.empty()) return false;
    content = std::move(mChatContents.front());
    mChatContents.pop_front();
    return true;
}

std::size_t ChatSystem::queuedLines() {
    Engine::ScopedLock lock(mMutex);
    return mMessages.size() + mWaiting.size();
}

void ChatSystem::run() {
    while (!isStop()) {
        Message message;
        std::shared_ptr<const FilterMap> root;
        bool taken = false;
        {
            Engine::ScopedLock lock(mMutex);
            if (!mMessages.empty()) {
                message = std::move(mMessages.front());
                mMessages.pop_front();
                // The shared pointer keeps this table alive while the line is masked outside the
                // lock, even if loadFilterTable() replaces it meanwhile.
                root = mSearchMap;
                taken = true;
            }
        }
        if (!taken) {
            usleep(kIdleMs * kUsPerMs);
            continue;
        }
        ChatContent content;
        content.mClientID = message.mClientID;
        content.mChannel = message.mChannel;
        content.mSenderName = std::move(message.mName);
        content.mMessage = maskText(root.get(), message.mMessage);
        // A malformed private line is dropped here without an answer to the sender.
        if (!readPrivateLine(content)) continue;
        Engine::ScopedLock lock(mContentMutex);
        mChatContents.push_back(std::move(content));
    }
}

// Feeds one byte and returns true when a character is complete. The caller keeps the state between
// calls and starts with leftCount 0. The result is the raw bytes packed together, not the code
// point: C3 then A9 gives 0xC3A9. Filter table and text both use this packing, so their keys
// match.
bool ChatSystem::checkUTF8(unsigned char inputChar, Engine::UInt32& outputChar,
                           Engine::Int32& leftCount, Engine::Int32& maxCount) {
    if (leftCount > 0) {
        outputChar = (outputChar << 8) | inputChar;
        return --leftCount == 0;
    }
    if (inputChar < 0x80) {
        outputChar = inputChar;
        maxCount = 1;
        return true;
    }
    if (inputChar >= 0xF8) return false;
    outputChar = inputChar;
    if (inputChar >= 0xC0 && inputChar <= 0xDF) {
        maxCount = 2;
        leftCount = 1;
    } else if (inputChar >= 0xF0) {
        maxCount = 4;
        leftCount = 3;
    } else {
        // 0xE0-0xEF, and a stray continuation byte read as a three-byte lead.
        maxCount = 3;
        leftCount = 2;
    }
    return false;
}

// Walks the text through the word tree and overwrites each match with one '*' per byte, so the
// length does not change and a two-byte character becomes two stars. A null root masks nothing.
std::string ChatSystem::maskText(const FilterMap* root, const std::string& text) {
    std::string out = text;
    const FilterMap* node = root;
    bool open = false;
    std::size_t start = 0;
    bool skipping = false;
    bool slashSeen = false;
    Engine::UInt32 code = 0;
    Engine::Int32 left = 0;
    Engine::Int32 count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!checkUTF8(static_cast<unsigned char>(text[i]), code, left, count)) continue;
        if (skipping) {
            if (code == ' ') skipping = false;
            continue;
        }
        if (code == '/') {
            // The first slash suspends masking up to the next space, which protects the name in
            // "/Bob hello". Later slashes are passed over without ending a match: with "bad" in
            // the table, "/x ba/d" becomes "/x ****".
            if (!slashSeen) skipping = slashSeen = true;
            continue;
        }
        if (root == nullptr) continue;
        const auto step = [&](const FilterMap* from) {
            auto child = from->mMap.find(code);
            if (child == from->mMap.end()) return false;
            node = child->second.get();
            if (!open) {
                open = true;
                // Index of the character's first byte: for a two-byte character that ends at 5,
                // start is 4.
                start = i + 1 - static_cast<std::size_t>(count);
            }
            // A node without children ends a word.
            if (node->mMap.empty()) {
                for (std::size_t at = start; at <= i; ++at) out[at] = '*';
                node = root;
                open = false;
            }
            return true;
        };
        // The character that broke a match may begin a new one, so it is tried again from the
        // root: "bbad" with the word "bad" becomes "b***".
        if (!step(node)) {
            open = false;
            node = root;
            (void)step(root);
        }
    }
    return out;
}

bool ChatSystem::readPrivateLine(ChatContent& content) {
    const std::string& text = content.mMessage;
    if (text.empty() || text[0] != '/') return true;
    for (std::size_t at = 1; at < text.size(); ++at) {
        if (text[at] == ' ') {
            const std::size_t nameLength = at - 1;
            // The name must have 1 to 63 bytes and something must follow the space, so "/Bob " is
            // refused.
            if (nameLength < 1 || nameLength > 63 || at + 1 >= text.size()) return false;
            content.mReceiverName = text.substr(1, nameLength);
            // text refers to mMessage itself, so the name has to be copied out before this
            // assignment. "/Bob hi" gives the receiver "Bob" and the message " hi", with its
            // leading space.
            content.mMessage = text.substr(at);
            return true;
        }
        // A 63-byte name has its space at position 64; any other byte there means the name is too
        // long.
        if (at > 63) return false;
    }
    return false;
}

bool ChatSystem::loadFilterTable(const char* filename) {
    Engine::TabFile table;
    if (filename == nullptr || !table.load(filename)) {
        mLogger.error("Load %s failed.", filename != nullptr ? filename : "");
        return false;
    }
    // The new tree grows outside the lock and replaces the old one in a single step, so run() does
    // not see a half-built table.
    auto root = std::make_shared<FilterMap>();
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const std::string word = table.getString(row, 0, "");
        FilterMap* node = root.get();
        Engine::UInt32 code = 0;
        Engine::Int32 left = 0;
        Engine::Int32 count = 0;
        for (const char byte : word) {
            if (!checkUTF8(static_cast<unsigned char>(byte), code, left, count)) continue;
            // Words with a common beginning share nodes: "bad" and "bat" part only at the third
            // character. An empty word adds nothing.
            std::unique_ptr<FilterMap>& child = node->mMap[code];
            if (!child) child = std::make_unique<FilterMap>();
            node = child.get();
        }
    }
    Engine::ScopedLock lock(mMutex);
    mSearchMap = std::move(root);
    return true;
}

void ChatSystem::clearFilterTable() {
    Engine::ScopedLock lock(mMutex);
    // A line already taken by run() is still masked with the old table, which it holds itself.
    mSearchMap.reset();
}

bool ChatSystem::isConfigReady(const char* filename) const {
    // Tests only that the file exists, not that it can be read or parsed.
    return filename != nullptr && access(filename, F_OK) == 0;
}

void ChatSystem::forbidChat(const char* name) {
    if (name == nullptr) return;
    Engine::ScopedLock lock(mMutex);
    // addMessage() tests only whether the name is present, so the value has no meaning. Lines
    // queued before the ban still go out.
    mForbiddens[name] = 1;
}

void ChatSystem::unforbidChat(const char* name) {
    if (name == nullptr) return;
    Engine::ScopedLock lock(mMutex);
    mForbiddens.erase(name);
}

void ChatSystem::fakeName(const char* name, char otherName, const char* colors) {
    if (name == nullptr) return;
    Engine::ScopedLock lock(mMutex);
    // Replaces an earlier entry for the same name. Null colours count as empty, and addMessage()
    // then still appends "[-]".
    mFakeNames[name] = {std::string(1, otherName), colors != nullptr ? colors : ""};
}

void ChatSystem::unfakeName(const char* name) {
    if (name == nullptr) return;
    Engine::ScopedLock lock(mMutex);
    // Lines already queued keep the assumed name, because addMessage() fills it in on arrival.
    mFakeNames.erase(name);
}
