/*
 * Plays a game client over one link, either step by step or through a seeded walk-and-cast loop.
 * Requests go out as raw records, and nothing is learnt from sending them: poll() receives
 * messages, decodes each one, and hands it to apply(), which updates identity, position and
 * participants. The waits all run through waitUntil(), which keeps polling while it tests a
 * condition. The expected order is connect, login, load, then startPlay followed by repeated act()
 * calls. act() does not read the link, so its caller must also poll to keep positions and foes
 * current.
 */
#include "BattleBot.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "Projects/Skirmhost/ProtocolData.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Longest single wait on the socket inside a bounded wait, so that done() is asked often.
constexpr int kWaitSliceMs = 20;
constexpr float kTwoPi = 6.28318530718f;

}  // namespace

BattleBot::BattleBot(std::string uuid, Engine::UInt32 seed)
    : mUUID(std::move(uuid)), mRandom(seed) {}

bool BattleBot::connect(int port, int timeoutMs, const std::string& address) {
    const auto end = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    // Each attempt gets just the time that is left, so retries share one deadline. A timeoutMs of
    // zero or less returns false without trying.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now());
        if (left.count() <= 0) return false;
        if (mLink.connect(address, port, static_cast<int>(left.count()))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // listener not up yet
    }
}

bool BattleBot::login(int timeoutMs) {
    // The mark is taken before sending, so an answer kept from an earlier login cannot satisfy
    // this wait.
    const size_t since = mark();
    if (!sendLogin()) return false;
    const std::optional<bot::Login> answer = waitFor<bot::Login>(timeoutMs, {}, since);
    // The first login answer after the mark decides; one that is ok but carries a negative index
    // still counts as refused.
    return answer && answer->ok && answer->playerIndex >= 0;
}

bool BattleBot::load(int timeoutMs) {
    const size_t since = mark();
    if (!sendLoaded()) return false;
    return waitFor<bot::GameStart>(timeoutMs, {}, since).has_value();
}

bool BattleBot::sendLogin() {
    // The record carries the uuid's byte count, and the uuid follows it directly without a
    // terminator.
    C2SLogin login{C2S_Login, static_cast<Engine::Int32>(mUUID.size())};
    std::string message(reinterpret_cast<const char*>(&login), sizeof(login));
    message += mUUID;
    return sendRaw(message);
}

bool BattleBot::sendLoaded() {
    const C2SGameLoaded loaded{C2S_GameLoaded};
    return send(&loaded, sizeof(loaded));
}

bool BattleBot::moveTo(bot::Point target) {
    // The start point is the last position the server reported. Sending a walk does not change
    // mPosition; apply() does that when a server event arrives.
    const C2SMoveTo move{C2S_MoveTo, mPosition.x, mPosition.y, target.x, target.y};
    return send(&move, sizeof(move));
}

bool BattleBot::stopMove() {
    const C2SStopMove stop{C2S_StopMove, mPosition.x, mPosition.y};
    return send(&stop, sizeof(stop));
}

bool BattleBot::switchActor(Engine::Int32 actorClass) {
    const C2SSwitchActor sw{C2S_SwitchActor, actorClass};
    return send(&sw, sizeof(sw));
}

bool BattleBot::castSkill(Engine::Int32 skillID, bot::Point direction) {
    const C2SCastSkill cast{C2S_CastSkill, skillID,     mPosition.x,
                            mPosition.y,   direction.x, direction.y};
    return send(&cast, sizeof(cast));
}

bool BattleBot::sendRaw(const std::string& message) {
    return mLink.send(message.data(), static_cast<int>(message.size()));
}

bool BattleBot::send(const void* record, size_t length) {
    return mLink.send(static_cast<const char*>(record), static_cast<int>(length));
}

int BattleBot::poll() {
    mIncoming.clear();
    mLink.receive(mIncoming);
    for (const std::string& message : mIncoming) {
        // The order matters: the type index and apply() need the event intact, and push_back moves
        // it away. Past the kept limit an event is still counted and applied, but waitFor() and
        // all() cannot find it.
        bot::Event event = bot::decode(message);
        ++mCounts[event.index()];
        apply(event);
        if (mEvents.size() < mKeptLimit) mEvents.push_back(std::move(event));
    }
    return static_cast<int>(mIncoming.size());
}

int BattleBot::pollFor(int timeoutMs) {
    mLink.waitReadable(timeoutMs);
    return poll();
}

bool BattleBot::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    // Polling before the first test lets data that has already arrived count, even with a zero
    // time-out.
    poll();
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now());
        // A closed link ends the wait early, since nothing more can arrive; done() is asked once
        // more for what the last poll brought.
        if (left.count() <= 0 || !mLink.isOpen()) return done();
        // With 50 ms left this waits at most 20 ms, and with 7 ms left at most 7 ms.
        pollFor(static_cast<int>(std::min<long>(left.count(), kWaitSliceMs)));
    }
    return true;
}

Engine::UInt64 BattleBot::eventCount() const {
    Engine::UInt64 total = 0;
    for (Engine::UInt64 c : mCounts) total += c;
    return total;
}

void BattleBot::apply(const bot::Event& event) {
    if (const auto* login = std::get_if<bot::Login>(&event)) {
        // A refused login leaves the index and camp as they were.
        if (login->ok) {
            mPlayerIndex = login->playerIndex;
            mCampID = login->campID;
        }
    } else if (const auto* init = std::get_if<bot::GameInit>(&event)) {
        mMapID = init->mapID;
    } else if (std::holds_alternative<bot::GameStart>(event)) {
        mStarted = true;
    } else if (std::holds_alternative<bot::GameOver>(event)) {
        // This does not stop the play loop; act() goes on until stopPlay() or until the link
        // closes.
        mStarted = false;
    } else if (const auto* create = std::get_if<bot::CreatePlayer>(&event)) {
        // A repeated announcement of the same index overwrites the entry instead of adding a
        // second one.
        Participant& p = mParticipants[create->playerIndex];
        p.campID = create->desc.mCampID;
        p.actorClass = create->desc.mCurActorClass;
        p.position = create->at;
        p.desc = create->desc;
        if (create->playerIndex == mPlayerIndex) {
            mPosition = create->at;
            mActorClass = p.actorClass;
        }
    } else if (const auto* move = std::get_if<bot::MoveTo>(&event)) {
        auto it = mParticipants.find(move->playerIndex);
        // The stored position is where the walk starts, not its target, so it stays there until a
        // later event moves it. Using find() keeps a move by an unannounced index from creating an
        // empty participant.
        if (it != mParticipants.end()) it->second.position = move->from;
        if (move->playerIndex == mPlayerIndex) mPosition = move->from;
    } else if (const auto* stop = std::get_if<bot::StopMove>(&event)) {
        auto it = mParticipants.find(stop->playerIndex);
        if (it != mParticipants.end()) it->second.position = stop->at;
        if (stop->playerIndex == mPlayerIndex) mPosition = stop->at;
    } else if (const auto* sw = std::get_if<bot::SwitchActor>(&event)) {
        auto it = mParticipants.find(sw->playerIndex);
        if (it != mParticipants.end()) it->second.actorClass = sw->actorClass;
        if (sw->playerIndex == mPlayerIndex) mActorClass = sw->actorClass;
    } else if (const auto* removed = std::get_if<bot::RemovePlayer>(&event)) {
        // Unlike a quit, this leaves mPlayerIndex alone even when the index is the bot's own.
        mParticipants.erase(removed->playerIndex);
    } else if (const auto* quit = std::get_if<bot::PlayerQuit>(&event)) {
        mParticipants.erase(quit->playerIndex);
        // From here loggedIn() is false until a login or revive event sets an index again.
        if (quit->playerIndex == mPlayerIndex) mPlayerIndex = -1;
    } else if (const auto* revive = std::get_if<bot::PlayerRevive>(&event)) {
        // The revived participant has a new index; its announcement follows.
        mPlayerIndex = revive->playerIndex;
    }
}

void BattleBot::startPlay(Engine::UInt64 nowMs, const PlayOptions& options) {
    mPlay = options;
    mPlaying = true;
    // A period of zero would make the modulo below divide by zero.
    if (mPlay.walkPeriodMs < 1) mPlay.walkPeriodMs = 1;
    if (mPlay.castPeriodMs < 1) mPlay.castPeriodMs = 1;
    // Spread the bots over the period instead of firing them all in one frame.
    mNextWalkAt = nowMs + mRandom() % mPlay.walkPeriodMs;
    // For example, nowMs 5000, a period of 1000 and a draw of 2345 give a first cast at 5345. The
    // walk is drawn before the cast, so swapping the two lines would change the schedule a seed
    // produces.
    mNextCastAt = nowMs + mRandom() % mPlay.castPeriodMs;
}

// Meaningful once startPlay() has run; before that both times are 0.
Engine::UInt64 BattleBot::nextActionAt() const { return std::min(mNextWalkAt, mNextCastAt); }

std::vector<Engine::Int32> BattleBot::castableSkills() const {
    // An explicit list wins and is not checked against the current hero.
    if (!mPlay.skills.empty()) return mPlay.skills;
    std::vector<Engine::Int32> skills;
    auto self = mParticipants.find(mPlayerIndex);
    // Until the bot's own index has been announced, no skills are known and act() sends no cast.
    if (self == mParticipants.end()) return skills;
    for (const BattleGame::RoleDesc& role : self->second.desc.mRoles) {
        if (role.mClass != mActorClass) continue;
        for (const BattleGame::RoleSkillDesc& skill : role.mSkills) skills.push_back(skill.mID);
    }
    return skills;
}

bot::Point BattleBot::randomDirection() {
    // A uniform angle gives a vector of length 1 with no favoured direction; angle 0 gives (1, 0).
    std::uniform_real_distribution<float> angle(0.0f, kTwoPi);
    const float a = angle(mRandom);
    return {std::cos(a), std::sin(a)};
}

bool BattleBot::act(Engine::UInt64 nowMs) {
    if (!mPlaying || !mLink.isOpen()) return mLink.isOpen();
    bool ok = true;
    if (nowMs >= mNextWalkAt) {
        std::uniform_real_distribution<float> coordinate(-mPlay.walkRange, mPlay.walkRange);
        const bot::Point target{coordinate(mRandom), coordinate(mRandom)};
        // The send stands before "&& ok" so that it runs whatever ok holds; the cast below relies
        // on this to go out after a failed walk.
        ok = moveTo(target) && ok;
        ++mWalksSent;
        mNextWalkAt += mPlay.walkPeriodMs;
        // With a period of 200 and a walk due at 1000, acting at 1050 sets the next to 1200 and
        // keeps the rhythm. Acting at 1300 finds 1200 already past and sets 1500, so missed walks
        // are dropped rather than sent in a burst.
        if (mNextWalkAt <= nowMs) mNextWalkAt = nowMs + mPlay.walkPeriodMs;  // fell behind
    }
    if (nowMs >= mNextCastAt) {
        const std::vector<Engine::Int32> skills = castableSkills();
        if (!skills.empty()) {
            // Aim at a foe the bot knows of, else anywhere.
            std::vector<bot::Point> foes;
            for (const auto& entry : mParticipants) {
                if (entry.second.campID != mCampID) foes.push_back(entry.second.position);
            }
            bot::Point direction = randomDirection();
            if (!foes.empty()) {
                const bot::Point foe = foes[mRandom() % foes.size()];
                const float dx = foe.x - mPosition.x;
                const float dy = foe.y - mPosition.y;
                const float length = std::sqrt(dx * dx + dy * dy);
                // Scales the offset to length 1: (3, 4) has length 5 and becomes (0.6, 0.8). A foe
                // at practically the same spot gives no usable direction and would divide by about
                // zero, so the random one stays.
                if (length > 1e-3f) direction = {dx / length, dy / length};
            }
            ok = castSkill(skills[mRandom() % skills.size()], direction) && ok;
            ++mCastsSent;
        }
        // The time advances even when there was no skill to cast; otherwise nextActionAt() would
        // stay in the past.
        mNextCastAt += mPlay.castPeriodMs;
        if (mNextCastAt <= nowMs) mNextCastAt = nowMs + mPlay.castPeriodMs;
    }
    return ok;
}
