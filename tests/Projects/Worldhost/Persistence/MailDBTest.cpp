#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "Projects/Worldhost/Persistence/MailDB.h"
#include "Projects/Worldhost/Social/MailSystem.h"
#include "support/PrivateGameDatabase.h"

namespace {

class MailDBTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mDatabase.create()) {
            if (mDatabase.skipped()) GTEST_SKIP() << mDatabase.error();
            FAIL() << mDatabase.error();
        }
        for (const char* sql :
             {"call savePlayerData('p1', 1, 1, 'acc1', 'Abc', '', 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, "
              "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', 'x')",
              "call savePlayerData('p2', 1, 1, 'acc2', 'Bob', '', 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, "
              "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', 'x')"}) {
            ASSERT_TRUE(mDatabase.execute(sql));
        }
        const auto& server = mDatabase.server();
        ASSERT_TRUE(mDB.startup(1, 4, server.host.c_str(), server.user.c_str(),
                                server.password.c_str(), mDatabase.name().c_str(), server.port));
    }

    void TearDown() override { mDB.shutdown(); }

    static MailSystem::Mail mailTo(const char* uuid, const char* name, const char* head,
                                   Engine::UInt32 validTime = 0) {
        MailSystem::Mail mail;
        mail.mCreateTime = 1000;
        mail.mValidTime = validTime;
        mail.mSenderName = "GM";
        mail.mRecverUUID = uuid;
        mail.mRecverName = name;
        mail.mHead = head;
        mail.mBody = "body";
        mail.mResources = "1,100;";
        mail.mItems = "1,2,3;";
        return mail;
    }

    // Waits until the mail table holds `count` rows; bounded.
    bool waitForMailRows(Engine::Int64 count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (mDatabase.number("SELECT COUNT(*) FROM Mail") != count) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Loads the receiver's list and waits for it; bounded.
    MailSystem::MailInfo load(const std::string& uuid) {
        EXPECT_TRUE(mMail.loadMail(uuid));
        MailSystem::MailInfo info;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!mMail.hasMailInfo(info) && std::chrono::steady_clock::now() < until) {
            mDB.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(info.mIsOk);
        EXPECT_FALSE(mMail.isLoading());
        return info;
    }

    // Asks for the receiver's new-mail count and waits for the answer; bounded.
    Engine::Int32 check(const std::string& uuid) {
        mMail.setNewMailNum(uuid, -1);
        mMail.checkMail(uuid);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (mMail.getNewMailNum(uuid) == -1 && std::chrono::steady_clock::now() < until) {
            mDB.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return mMail.getNewMailNum(uuid);
    }

    // The mail of the list with the head; the mails were stored on several workers, so their
    // ids do not follow the order they were sent in.
    static const MailSystem::Mail* find(const MailSystem::MailInfo& info, const char* head) {
        for (const MailSystem::Mail& mail : info.mMails) {
            if (mail.mHead == head) return &mail;
        }
        return nullptr;
    }

    PrivateGameDatabase mDatabase;
    MailDB mDB;
    MailSystem mMail;
};

// A mail to one receiver, a mail to all and a mail stored by name only: each receiver sees
// his own mails and the mail to all, with read and deleted marks of his own.
TEST_F(MailDBTest, OneAndAllWithMarksOfEachReceiver) {
    mMail.addMail(mailTo("p1", "Abc", "own"));
    mMail.addMail(mailTo("", "", "all"));
    mMail.addMail(mailTo("", "Bob", "by name"));
    ASSERT_TRUE(waitForMailRows(3));
    EXPECT_EQ(2, check("p1"));
    EXPECT_EQ(2, check("p2"));

    MailSystem::MailInfo first = load("p1");
    EXPECT_EQ("p1", first.mPlayerUUID);
    ASSERT_EQ(2u, first.mMails.size());
    EXPECT_LT(first.mMails[0].mUUID, first.mMails[1].mUUID);
    const MailSystem::Mail* own = find(first, "own");
    const MailSystem::Mail* all = find(first, "all");
    ASSERT_TRUE(own && all);
    EXPECT_EQ(1u, own->mRead);
    EXPECT_EQ(1000u, own->mCreateTime);
    EXPECT_EQ("GM", own->mSenderName);
    EXPECT_EQ("Abc", own->mRecverName);
    EXPECT_EQ("1,100;", own->mResources);
    EXPECT_EQ("1,2,3;", own->mItems);
    EXPECT_EQ(1u, all->mRead);
    EXPECT_EQ("p1", all->mRecverUUID);

    const Engine::UInt32 ownID = own->mUUID;
    const Engine::UInt32 allID = all->mUUID;
    EXPECT_TRUE(mMail.readMail(allID, "p1"));
    EXPECT_TRUE(mMail.deleteMail(ownID, "p1"));
    EXPECT_FALSE(mMail.deleteMail(ownID, "p1"));
    EXPECT_FALSE(mMail.readMail(allID, "p2"));  // not in his cache yet

    MailSystem::MailInfo again = load("p1");
    ASSERT_EQ(1u, again.mMails.size());
    EXPECT_EQ(allID, again.mMails[0].mUUID);
    EXPECT_EQ(0u, again.mMails[0].mRead);
    EXPECT_EQ(0, check("p1"));

    MailSystem::MailInfo other = load("p2");
    ASSERT_EQ(2u, other.mMails.size());
    const MailSystem::Mail* allForOther = find(other, "all");
    const MailSystem::Mail* byName = find(other, "by name");
    ASSERT_TRUE(allForOther && byName);
    EXPECT_EQ(allID, allForOther->mUUID);
    EXPECT_EQ(1u, allForOther->mRead);
    EXPECT_EQ("p2", byName->mRecverUUID);
    EXPECT_EQ("Bob", byName->mRecverName);

    // Deleting the mail to all for one receiver leaves it with the others.
    EXPECT_TRUE(mMail.deleteMail(allID, "p2"));
    EXPECT_EQ(1u, load("p2").mMails.size());
    EXPECT_EQ(1u, load("p1").mMails.size());
}

// A receiver without mail, or unknown, is still answered by name with an empty list and a
// count of 0.
TEST_F(MailDBTest, EmptyAnswersNameTheReceiver) {
    for (const char* uuid : {"p1", "nobody"}) {
        SCOPED_TRACE(uuid);
        MailSystem::MailInfo info = load(uuid);
        EXPECT_EQ(uuid, info.mPlayerUUID);
        EXPECT_TRUE(info.mMails.empty());
        EXPECT_EQ(0, check(uuid));
    }
}

// A valid time of 0 never ends; a passed one hides the mail, and the clean-up removes it.
TEST_F(MailDBTest, PassedValidTimesHideAndAreCleared) {
    const Engine::UInt32 past = static_cast<Engine::UInt32>(std::time(nullptr)) - 60;
    const Engine::UInt32 future = past + 3600;
    mMail.addMail(mailTo("p1", "Abc", "forever", 0));
    mMail.addMail(mailTo("p1", "Abc", "passed", past));
    mMail.addMail(mailTo("p1", "Abc", "later", future));
    mMail.addMail(mailTo("", "", "all passed", past));
    ASSERT_TRUE(waitForMailRows(4));
    MailSystem::MailInfo info = load("p1");
    ASSERT_EQ(2u, info.mMails.size());
    EXPECT_EQ("forever", info.mMails[0].mHead);
    EXPECT_EQ("later", info.mMails[1].mHead);
    EXPECT_EQ(2, check("p1"));
    mMail.clearMail();
    ASSERT_TRUE(waitForMailRows(2));
    EXPECT_EQ(2u, load("p1").mMails.size());
}

// With several workers a receiver's requests still run in the order made: a mail read and
// then listed again never shows as new.
TEST_F(MailDBTest, AReadMailNeverListsAsNew) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        mMail.addMail(mailTo("p1", "Abc", "gift"));
        MailSystem::MailInfo info;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            info = load("p1");
        } while (info.mMails.size() < static_cast<size_t>(round + 1) &&
                 std::chrono::steady_clock::now() < until);
        ASSERT_EQ(static_cast<size_t>(round + 1), info.mMails.size());
        const MailSystem::Mail& newest = info.mMails.back();
        ASSERT_EQ(1u, newest.mRead);
        ASSERT_TRUE(mMail.readMail(newest.mUUID, "p1"));
        for (const MailSystem::Mail& mail : load("p1").mMails) EXPECT_EQ(0u, mail.mRead);
    }
}

}  // namespace
