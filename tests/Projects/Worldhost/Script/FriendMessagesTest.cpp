/*
 * Sends friend messages as a connected client and checks both the reply bytes and the state left
 * in the FriendManager singleton. SetUp loads the limit tables, gives the manager a settable clock
 * and binds Alice to the client. Helpers then build each request, pass over attribute notices and
 * return the result byte. Other players have no connection, so their side is set up by calling the
 * manager directly. Script events gather in engine.events, which a test empties when it wants to
 * count from a known point.
 */
#include <gtest/gtest.h>

#include <boost/python.hpp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Worldhost.h"
#include "support/PlayingWorld.h"

namespace bp = boost::python;

namespace {

// The trailing slash matters because callers append paths such as "vip/viplevel.txt" directly.
// Without GS_SOURCE_DIR the path starts at ".", so the tests must then run from the source root.
std::string sampleSettings() {
    const char* source = std::getenv("GS_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/sample/Worldhost/settings/";
}

// Names travel as 64 bytes padded with zeros: "Bob" becomes three letters and 61 zero bytes. A
// name must fit in 64 bytes, since replace would lengthen the field for a longer one.
std::string nameField(const std::string& name) {
    std::string field(64, '\0');
    field.replace(0, name.size(), name);
    return field;
}

// Copying instead of casting allows a record to start at an unaligned offset. If the reply ends
// before the record does, the result stays all zeros, so a short reply fails a comparison and is
// not read past its end.
template <typename T>
T recordAt(const std::string& bytes, std::size_t at) {
    T record;
    std::memset(&record, 0, sizeof(record));
    if (at + sizeof(T) <= bytes.size()) std::memcpy(&record, bytes.data() + at, sizeof(T));
    return record;
}

// Alice (level 10, VIP 0: two friends at most) is on line; Bob, Carol and Dave are in memory
// without a connection. Every player has his friend card.
class FriendMessagesTest : public PlayingWorld {
protected:
    void SetUp() override {
        PlayingWorld::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be
        // looked for here before the world is used.
        if (HasFatalFailure()) return;
        VipManager* vip = VipManager::getInstance();
        ASSERT_TRUE(vip->loadVipLevelConfig((sampleSettings() + "vip/viplevel.txt").c_str()));
        ASSERT_TRUE(vip->loadBuyNumConfig((sampleSettings() + "vip/buynum.txt").c_str()));
        // The tests below count on a limit of two from the sample table; if the table changes,
        // this stops them at the start.
        ASSERT_EQ(2, mApp->maxFriendNum(0));
        mFriends = FriendManager::getInstance();
        // The manager asks for the time on each use, so assigning mNow is enough to date the next
        // request.
        mFriends->setClock([this] { return mNow; });
        mAlice = player("Alice", 10);
        mBob = player("Bob", 12);
        mCarol = player("Carol", 15);
        mDave = player("Dave", 4);
        bindClient(mAlice);
        bind("engine", PythonEngine::getSingleton(PythonEngine::SS_Engine));
        // Starts the list empty after the players are set up, so that counts cover only what a
        // test does itself.
        run("engine.events = []");
    }

    Player* player(const char* name, Engine::Int32 level) {
        Player* added = addPlayer(name);
        added->setLevel(level);
        // The update is what gives a player his friend card, and it runs after setLevel so that
        // the level is already in place. A player made with addPlayer alone has no card.
        mFriends->handlePlayerUpdated(added);
        return added;
    }
    // The answer to a message, past the attribute notices.
    std::string send(Engine::UInt8 id, const std::string& body) {
        const std::string message = std::string(1, static_cast<char>(id)) + body;
        EXPECT_TRUE(mProbe->handle(mSlot, message.data(), static_cast<int>(message.size())));
        // Passes over at most 16 notices. An empty receive ends the loop at once, so a missing
        // answer comes back as an empty string.
        for (int skipped = 0; skipped < 16; ++skipped) {
            std::string answer = mEnd->receive();
            if (answer.empty() || static_cast<Engine::UInt8>(answer[0]) != S2C_NotifyModified)
                return answer;
        }
        return std::string();
    }
    // The reply is 66 bytes: id, result and the 64-byte name echoed back. The result is read as
    // signed so that -1 does not turn into 255, and -100 stands for a reply too short to hold one.
    Engine::Int32 addFriend(const std::string& name) {
        const std::string reply = send(C2S_AddFriend, nameField(name));
        EXPECT_EQ(66u, reply.size());
        EXPECT_EQ(nameField(name), reply.substr(2));
        return reply.size() > 1 ? static_cast<Engine::Int8>(reply[1]) : -100;
    }
    // This reply has the agree byte between result and name, which makes 67 bytes, and the byte
    // must repeat the choice that was sent.
    Engine::Int32 agree(bool yes, const std::string& name) {
        const std::string reply = send(C2S_AgreeFriend, std::string(1, yes ? 1 : 0) + nameField(name));
        EXPECT_EQ(67u, reply.size());
        EXPECT_EQ(yes ? 1 : 0, reply.size() > 2 ? reply[2] : -1);
        return reply.size() > 1 ? static_cast<Engine::Int8>(reply[1]) : -100;
    }
    // Counts the events whose first element is 148 since the list was last emptied.
    int addFriendEvents() {
        return bp::extract<int>(eval("len([e for e in engine.events if e[0] == 148])"));
    }

    Engine::Int32 mNow = 5000;
    FriendManager* mFriends = nullptr;
    Player* mAlice = nullptr;
    Player* mBob = nullptr;
    Player* mCarol = nullptr;
    Player* mDave = nullptr;
};

TEST_F(FriendMessagesTest, RequestsAnswerInCheckOrderAndRaiseTheEventOnceWhenAccepted) {
    // Empty name: 12 without a name in the reply.
    const std::string empty = send(C2S_AddFriend, std::string(64, '\0'));
    ASSERT_EQ(66u, empty.size());
    EXPECT_EQ(Err_NotExist, empty[1]);
    EXPECT_EQ(12, addFriend("Nobody") == Err_NotExist ? 12 : 0);
    EXPECT_EQ(Err_Cannot, addFriend("Alice"));
    // None of the refused requests above may have raised an event.
    EXPECT_EQ(0, addFriendEvents());
    EXPECT_EQ(Err_Ok, addFriend("Bob"));
    EXPECT_EQ(1, addFriendEvents());
    // A second request keeps the first time.
    mNow = 6000;
    EXPECT_EQ(Err_Ok, addFriend("Bob"));
    ASSERT_NE(nullptr, mFriends->getAllMessage("Bob"));
    EXPECT_EQ(5000, mFriends->getAllMessage("Bob")->at("Alice"));
    // The repeated request raises an event of its own although the stored time stays at 5000.
    EXPECT_EQ(2, addFriendEvents());

    // addFriendOnly writes one direction, so a mutual friendship takes two calls. It raises no
    // event, as the unchanged count of 2 further down shows.
    mFriends->addFriendOnly("Alice", "Carol");
    mFriends->addFriendOnly("Carol", "Alice");
    EXPECT_EQ(Err_HaveThis, addFriend("Carol"));
    // At the maximum (2 at VIP 0) the count check comes first, even for oneself.
    mFriends->addFriendOnly("Alice", "Dave");
    EXPECT_EQ(Err_Max, addFriend("Bob"));
    EXPECT_EQ(Err_Max, addFriend("Alice"));
    EXPECT_EQ(2, addFriendEvents());
    // A target at his own maximum: 5 as well.
    mFriends->removeFriend("Alice", "Dave");
    // With Dave removed Alice has one friend of two, so the Err_Max below can only come from Bob's
    // side, filled by two names that need no player.
    mFriends->addFriendOnly("Bob", "x1");
    mFriends->addFriendOnly("Bob", "x2");
    EXPECT_EQ(Err_Max, addFriend("Bob"));

    // Malformed or unbound: dropped.
    const std::string shortRequest = std::string(1, C2S_AddFriend) + "Bob";
    // Four bytes arrive where 65 are needed. The probe is called directly because send() expects
    // the message to be handled.
    EXPECT_FALSE(mProbe->handle(mSlot, shortRequest.data(), static_cast<int>(shortRequest.size())));
    mSlot->setPlayerIndex(-1);
    const std::string unbound = std::string(1, C2S_GetFriendList);
    EXPECT_FALSE(mProbe->handle(mSlot, unbound.data(), 1));
    EXPECT_EQ("", mEnd->receive(200));
}

TEST_F(FriendMessagesTest, AnswersMakeFriendsBothWaysOrDropTheRequest) {
    // Crossed requests: accepting Bob's removes both.
    ASSERT_EQ(Err_Ok, mFriends->addFriend(0, "Bob", "Alice"));
    // Bob has no client, so his request went straight to the manager, while Alice's own goes
    // through the connection.
    ASSERT_EQ(Err_Ok, addFriend("Bob"));
    // Alice's request above raised an event, so the list is emptied to count the acceptance alone.
    run("engine.events = []");
    EXPECT_EQ(Err_Ok, agree(true, "Bob"));
    EXPECT_EQ(1, addFriendEvents());
    EXPECT_TRUE(mFriends->isFriend("Alice", "Bob"));
    EXPECT_TRUE(mFriends->isFriend("Bob", "Alice"));
    EXPECT_EQ(1, mFriends->getFriendNum("Bob"));
    EXPECT_FALSE(mFriends->haveMessage("Alice"));
    EXPECT_FALSE(mFriends->haveMessage("Bob"));
    // Answered already, or never asked: -1 and no event.
    EXPECT_EQ(Err_Unknown, agree(true, "Bob"));
    EXPECT_EQ(Err_Unknown, agree(false, "Carol"));
    EXPECT_EQ(1, addFriendEvents());

    // Refusing.
    ASSERT_EQ(Err_Ok, mFriends->addFriend(0, "Carol", "Alice"));
    EXPECT_EQ(Err_Ok, agree(false, "Carol"));
    EXPECT_FALSE(mFriends->isFriend("Alice", "Carol"));
    EXPECT_FALSE(mFriends->haveMessage("Alice"));

    // Accepting at the maximum drops the request.
    mFriends->addFriendOnly("Alice", "Zed");
    // Alice already has Bob and Zed, yet this direct call stores the request; the limit is met
    // only when she answers.
    ASSERT_EQ(Err_Ok, mFriends->addFriend(0, "Dave", "Alice"));
    EXPECT_EQ(Err_Max, agree(true, "Dave"));
    EXPECT_FALSE(mFriends->isInMessage("Dave", "Alice"));
    EXPECT_FALSE(mFriends->isFriend("Alice", "Dave"));

    // Removing: one-sided and unknown.
    mFriends->addFriendOnly("Alice", "Carol");
    // addFriendOnly takes Carol as a third friend past the limit of two. The first removal answers
    // 1, the repeated one 0.
    std::string reply = send(C2S_RemoveFriend, nameField("Carol"));
    EXPECT_EQ(std::string(1, S2C_RemoveFriend) + '\1' + nameField("Carol"), reply);
    EXPECT_FALSE(mFriends->isFriend("Alice", "Carol"));
    reply = send(C2S_RemoveFriend, nameField("Carol"));
    // The zero is appended as a char; a string literal "\0" would add nothing and leave the
    // expected reply one byte short.
    EXPECT_EQ(std::string(1, S2C_RemoveFriend) + '\0' + nameField("Carol"), reply);
    reply = send(C2S_RemoveFriend, nameField("Bob"));
    EXPECT_EQ('\1', reply[1]);
    // Removing Bob on Alice's side also ends the friendship on his.
    EXPECT_FALSE(mFriends->isFriend("Bob", "Alice"));
}

TEST_F(FriendMessagesTest, ListShowsCardedFriendsCappedRequestsAndNearbyPlayersOnLine) {
    mAlice->setVipLevel(1);  // three friends at most
    mFriends->addFriendOnly("Alice", "Bob");
    mFriends->addFriendOnly("Alice", "Ghost");  // no card: left out
    // Requests: Carol and Dave asked Alice; Eve (no card) too.
    Player* eve = addPlayer("Eve");
    // Eve is made without player(), so no card exists for her.
    eve->setLevel(11);
    ASSERT_EQ(Err_Ok, mFriends->addFriend(0, "Carol", "Alice"));
    mNow = 7000;
    ASSERT_EQ(Err_Ok, mFriends->addFriend(0, "Dave", "Alice"));
    ASSERT_EQ(Err_Ok, mFriends->addFriend(0, "Eve", "Alice"));
    // On line: Alice (10), Bob (12, a friend), Carol (15), Dave (4: out of range), Eve (11,
    // asked by Alice below), Finn (5) and Gus (16: out of range).
    Player* finn = player("Finn", 5);
    Player* gus = player("Gus", 16);
    for (Player* online : {mAlice, mBob, mCarol, mDave, eve, finn, gus}) mFriends->addOnline(online);
    // Alice's own request to Eve keeps Eve out of the recommendations. Carol's request to Alice
    // does not keep Carol out.
    mFriends->addMessage("Alice", "Eve");
    bind("friendgive", PythonEngine::getSingleton(PythonEngine::SS_Friendgive));
    run("friendgive.answers['getFriendGiveData'] = ['Bob', 7]");

    const std::string reply = send(C2S_GetFriendList, "");
    const auto header = recordAt<S2CGetFriendList>(reply, 0);
    // The unary plus makes a temporary, so the macros do not bind a reference to a possibly
    // unaligned field, and a byte prints as a number. Ghost is not counted as a friend, and Bob is
    // not counted as on line although he is in the index.
    EXPECT_EQ(3, +header.mMaxFriendNum);
    EXPECT_EQ(1, +header.mFriendNum);
    EXPECT_EQ(0, +header.mOnlineFriendNum);
    EXPECT_EQ(2, +header.mRequestNum);
    EXPECT_EQ(2, +header.mRecommendNum);
    // The order is header, friends, requests, recommendations. The three PlayerFriendInfo records
    // are one friend and two recommendations, with the requests between them.
    ASSERT_EQ(sizeof(header) + 3 * sizeof(PlayerFriendInfo) + 2 * sizeof(FriendRequest),
              reply.size());
    const auto bob = recordAt<PlayerFriendInfo>(reply, sizeof(header));
    EXPECT_STREQ("Bob", bob.mName);
    EXPECT_EQ(mBob->getIndex(), +bob.mIndex);
    EXPECT_EQ(12, +bob.mLevel);
    EXPECT_EQ(1, +bob.isSendVevilality);
    std::vector<std::string> requesters;
    for (int i = 0; i < 2; ++i) {
        const auto request = recordAt<FriendRequest>(
            reply, sizeof(header) + sizeof(PlayerFriendInfo) + i * sizeof(FriendRequest));
        requesters.push_back(request.mName);
        // Each request keeps the clock value of its own moment: Carol's 5000 from before the clock
        // moved, Dave's 7000 from after.
        EXPECT_EQ(request.mName == std::string("Carol") ? 5000 : 7000, +request.mTime);
    }
    EXPECT_EQ((std::vector<std::string>{"Carol", "Dave"}), requesters);
    const std::size_t recommendsAt =
        sizeof(header) + sizeof(PlayerFriendInfo) + 2 * sizeof(FriendRequest);
    // Highest level first: Carol (15), then Finn (5).
    EXPECT_STREQ("Carol", recordAt<PlayerFriendInfo>(reply, recommendsAt).mName);
    EXPECT_STREQ("Finn",
                 recordAt<PlayerFriendInfo>(reply, recommendsAt + sizeof(PlayerFriendInfo)).mName);
}

TEST_F(FriendMessagesTest, TheOnLineIndexFollowsEachLevelGained) {
    mFriends->addOnline(mBob);
    // Adding the same player twice must still leave one entry.
    mFriends->addOnline(mBob);
    mBob->setLevel(13);
    mFriends->updateOnline(mBob);
    mBob->setLevel(14);
    mFriends->updateOnline(mBob);
    const FriendManager::Onlines& onlines = mFriends->getOnline();
    // The index maps a level to the names at that level. Bob went from 12 through 13 to 14, so a
    // size of 1 shows that the emptied levels were taken out as well.
    ASSERT_EQ(1u, onlines.size());
    EXPECT_EQ(14, onlines.begin()->first);
    EXPECT_EQ(mBob->getIndex(), onlines.begin()->second.at("Bob"));
    mFriends->removeOnline(mBob);
    EXPECT_TRUE(mFriends->getOnline().empty());
}

}  // namespace
