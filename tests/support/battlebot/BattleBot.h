#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "BotEvents.h"
#include "BotLink.h"
#include "Engine/Types.h"

namespace bot {

// How a bot plays on its own (BattleBot::startPlay).
struct PlayOptions {
    Engine::UInt64 walkPeriodMs = 200;   // 5 walks a second
    Engine::UInt64 castPeriodMs = 1000;  // 1 cast a second
    // Walk targets are drawn in the square [-walkRange, walkRange] on both axes.
    float walkRange = 12.0f;
    // Skills to cast; empty means the skills of the current hero in the bot's own
    // description (as the server announced it).
    std::vector<Engine::Int32> skills;
};

}  // namespace bot

// A scripted or self-playing game client of the battle server's player protocol. It connects
// with the uuid that a world server placed into a battle, logs in, loads, and decodes every
// message the server sends into a typed event (BotEvents.h), kept in arrival order for the
// caller to assert on. It can be driven step by step (move, stop, switch, cast) or run a seeded
// play loop: a walk every 200 ms and a cast every second. Every wait is bounded by the
// caller's time-out.
//
// Threads: one owner thread at a time (BotFleet drives many from one thread).
class BattleBot {
public:
    using PlayOptions = bot::PlayOptions;

    // What the bot knows of one participant of its battle.
    struct Participant {
        Engine::Int32 campID = -1;
        Engine::Int32 actorClass = 0;
        bot::Point position;
        BattleGame::PlayerDesc desc;
    };

    explicit BattleBot(std::string uuid, Engine::UInt32 seed = 1);

    const std::string& uuid() const { return mUUID; }

    // ---- Entering a battle (each waits at most timeoutMs) ----
    bool connect(int port, int timeoutMs = 5000, const std::string& address = "127.0.0.1");
    // Logs in and waits for the answer; true when the server bound this uuid to a participant.
    bool login(int timeoutMs = 5000);
    // Reports the client loaded and waits for the battle to start.
    bool load(int timeoutMs = 5000);

    // ---- Scripted requests; false when the link is closed ----
    bool sendLogin();
    bool sendLoaded();
    // Walks from the bot's known position to target.
    bool moveTo(bot::Point target);
    bool stopMove();
    bool switchActor(Engine::Int32 actorClass);
    bool castSkill(Engine::Int32 skillID, bot::Point direction);
    // Any bytes as one message (malformed requests in tests).
    bool sendRaw(const std::string& message);

    // ---- Reading ----
    // Decodes whatever has arrived; the number of new events. Never blocks.
    int poll();
    // Polls until the link has something to read or timeoutMs passed, then polls.
    int pollFor(int timeoutMs);
    // The first kept event of type T at position `since` or later that satisfies match,
    // polling for up to timeoutMs; empty when none came.
    template <typename T>
    std::optional<T> waitFor(int timeoutMs, const std::function<bool(const T&)>& match = {},
                             size_t since = 0);
    // Polls until done() holds or timeoutMs passed; the last value of done().
    bool waitUntil(const std::function<bool()>& done, int timeoutMs);

    // Kept events in arrival order (at most the kept-event limit; counts go on beyond it).
    const std::vector<bot::Event>& events() const { return mEvents; }
    size_t mark() const { return mEvents.size(); }
    // Every kept event of type T.
    template <typename T>
    std::vector<T> all() const;
    // How many events of type T arrived, kept or not.
    template <typename T>
    Engine::UInt64 count() const {
        return mCounts[indexOf<T>()];
    }
    Engine::UInt64 eventCount() const;
    void setKeptEventLimit(size_t limit) { mKeptLimit = limit; }
    void clearEvents() { mEvents.clear(); }

    // ---- What the bot has learnt ----
    bool isOpen() const { return mLink.isOpen(); }
    int fd() const { return mLink.fd(); }
    bool loggedIn() const { return mPlayerIndex >= 0; }
    bool started() const { return mStarted; }
    Engine::Int32 playerIndex() const { return mPlayerIndex; }
    Engine::Int32 campID() const { return mCampID; }
    Engine::Int32 mapID() const { return mMapID; }
    Engine::Int32 actorClass() const { return mActorClass; }
    bot::Point position() const { return mPosition; }
    // Participants announced and not removed, by player index.
    const std::map<Engine::Int32, Participant>& participants() const { return mParticipants; }

    // ---- Play loop ----
    // Starts playing at nowMs (milliseconds of any steady clock the caller keeps using); the
    // first walk and cast fall at a seeded point within their first period.
    void startPlay(Engine::UInt64 nowMs, const PlayOptions& options = PlayOptions());
    void stopPlay() { mPlaying = false; }
    bool playing() const { return mPlaying; }
    // Sends the walks and casts that fell due by nowMs; false when the link is closed.
    bool act(Engine::UInt64 nowMs);
    // When act has something to do next.
    Engine::UInt64 nextActionAt() const;
    // Requests sent by act: walks and casts.
    Engine::UInt64 walksSent() const { return mWalksSent; }
    Engine::UInt64 castsSent() const { return mCastsSent; }

private:
    template <typename T, size_t I = 0>
    static constexpr size_t indexOf() {
        static_assert(I < std::variant_size_v<bot::Event>, "not an event type");
        if constexpr (std::is_same_v<T, std::variant_alternative_t<I, bot::Event>>) {
            return I;
        } else {
            return indexOf<T, I + 1>();
        }
    }
    void apply(const bot::Event& event);
    bool send(const void* record, size_t length);
    bot::Point randomDirection();
    std::vector<Engine::Int32> castableSkills() const;

    // Set at construction
    const std::string mUUID;

    // Owner thread only
    BotLink mLink;
    std::mt19937 mRandom;
    std::vector<std::string> mIncoming;
    std::vector<bot::Event> mEvents;
    size_t mKeptLimit = static_cast<size_t>(-1);
    std::array<Engine::UInt64, std::variant_size_v<bot::Event>> mCounts{};

    Engine::Int32 mPlayerIndex = -1;
    Engine::Int32 mCampID = -1;
    Engine::Int32 mMapID = 0;
    Engine::Int32 mActorClass = 0;
    bool mStarted = false;
    bot::Point mPosition;
    std::map<Engine::Int32, Participant> mParticipants;

    bool mPlaying = false;
    PlayOptions mPlay;
    Engine::UInt64 mNextWalkAt = 0;
    Engine::UInt64 mNextCastAt = 0;
    Engine::UInt64 mWalksSent = 0;
    Engine::UInt64 mCastsSent = 0;
};

template <typename T>
std::optional<T> BattleBot::waitFor(int timeoutMs, const std::function<bool(const T&)>& match,
                                    size_t since) {
    std::optional<T> found;
    waitUntil(
        [&] {
            for (size_t i = since; i < mEvents.size(); ++i) {
                const T* e = std::get_if<T>(&mEvents[i]);
                if (e != nullptr && (!match || match(*e))) {
                    found = *e;
                    return true;
                }
            }
            since = mEvents.size();
            return false;
        },
        timeoutMs);
    return found;
}

template <typename T>
std::vector<T> BattleBot::all() const {
    std::vector<T> out;
    for (const bot::Event& e : mEvents) {
        if (const T* t = std::get_if<T>(&e)) out.push_back(*t);
    }
    return out;
}
