// The new-mail count the mail database answers: a count above 0 tips a loaded receiver
// through the world's outbox; nobody else is tipped.

#include <gtest/gtest.h>

#include <string>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Social/MailSystem.h"
#include "Projects/Worldhost/support/RecordingWorldOutbox.h"

namespace {

TEST(MailTip, ACountAboveZeroTipsOnlyALoadedReceiver) {
    PlayerSet players;
    ASSERT_TRUE(players.initPlayers(4));
    Player* ann = players.getPlayer(players.addBlankPlayer(1, "u-Ann", "a-Ann", "Ann"));
    ASSERT_NE(nullptr, ann);
    MailSystem mails;
    RecordingWorldOutbox outbox;

    struct Case {
        const char* mUUID;
        Engine::Int32 mCount;
        bool mTipped;
    };
    const Case cases[] = {
        {"u-Ann", 0, false},
        {"u-Ann", -1, false},
        {"u-Bob", 3, false},  // not loaded
        {"u-Ann", 2, true},
    };
    for (const Case& c : cases) {
        outbox.mailTips.clear();
        mails.setNewMailNum(c.mUUID, c.mCount);
        EXPECT_EQ(c.mCount, mails.getNewMailNum(c.mUUID)) << c.mUUID << " " << c.mCount;
        if (c.mTipped) {
            ASSERT_EQ(1u, outbox.mailTips.size()) << c.mUUID << " " << c.mCount;
            EXPECT_EQ(ann, outbox.mailTips[0]);
        } else {
            EXPECT_TRUE(outbox.mailTips.empty()) << c.mUUID << " " << c.mCount;
        }
    }
}

}  // namespace
