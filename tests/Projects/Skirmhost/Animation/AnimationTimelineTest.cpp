/*
 * Checks how text files of animation events turn into timed event lists, and how a controller
 * plays those lists back. Each fixture test writes a small file, loads it into the animator, then
 * either asks for the expanded timeline or registers skills on the controller and moves time on by
 * hand. Callbacks land in the recorder as one string of letters, so a whole playback is compared
 * at once. The order matters: load, register a skill with its animation and repeat count, begin
 * it, then update. The last test loads the sample settings instead of written text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Projects/Skirmhost/Animation/CAnimator.h"
#include "Projects/Skirmhost/Animation/CAnimatorController.h"
#include "Projects/Skirmhost/Animation/IAnimatorControllerCallback.h"
#include "support/ScratchDir.h"

namespace {

const float kFrame = 0.02f;  // seconds

// Only time and type are compared; the loop and state columns of a file show up through the times
// they produce.
struct Expected {
    float t;
    eAnimEvtType type;
};

void expectTimeline(const std::vector<AnimationEvent>& got, const std::vector<Expected>& want) {
    // The loop below indexes both lists by want's size, so unequal sizes must leave here first.
    // ASSERT returns from this helper only.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        // Later times are sums of floats, such as 0.2 + 0.6 + 0.4, hence the tolerance instead of
        // equality.
        EXPECT_NEAR(got[i].t, want[i].t, 1e-5f);
        EXPECT_EQ(got[i].evtType, want[i].type);
    }
}

// Records the callbacks as letters: B begin, S cast start, C cast end, T trigger end, E end;
// each can run an action on the controller.
class Recorder : public IAnimatorControllerCallback {
public:
    void OnSkillBegin(const CAnimatorController*) override { record('B'); }
    void OnSkillEnd(const CAnimatorController*) override { record('E'); }
    void OnSkillCastStart(const CAnimatorController*) override { record('S'); }
    void OnSkillCastEnd(const CAnimatorController*) override { record('C'); }
    void OnSkillTriggerEnd(const CAnimatorController*) override { record('T'); }

    // Grows until a test clears it, so one string can span several updates and skills.
    std::string mCalls;
    std::function<void(char)> mOnCall;

private:
    void record(char c) {
        mCalls += c;
        // Runs inside the controller's own callback and after the letter is stored, so any calls
        // the action sets off are recorded behind the letter that caused them.
        if (mOnCall) mOnCall(c);
    }
};

class AnimationTimelineTest : public ::testing::Test {
protected:
    // Loads an animation file of the given entries (after the title and count).
    void load(const std::string& entries, int count) {
        // The file opens with a title and the number of animations that follow, so count must
        // match the entries given or Init fails.
        const std::string path =
            mDir.write("BPlayer.txt", "Title\n" + std::to_string(count) + "\n" + entries);
        ASSERT_TRUE(mAnimator.Init(path.c_str()));
        mController.Init(&mRecorder, &mAnimator);
    }
    // The checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
    // actual receives the number of cast ends placed.
    std::vector<AnimationEvent> timeline(int animId, int repeat, int& actual) {
        std::vector<AnimationEvent> evts;
        EXPECT_TRUE(mAnimator.GetAllEvents(animId, repeat, evts, actual));
        return evts;
    }
    // Runs 20 ms frames until the controller stops or `frames` ran; the calls made in each
    // frame, by frame number from 1.
    std::vector<std::string> play(int frames) {
        // Slot 0 stays empty so that the index equals the frame number.
        std::vector<std::string> byFrame(1);
        for (int f = 1; f <= frames && mController.getCurrSkill() != 0; ++f) {
            // Clearing before each update also drops letters recorded before the first frame, so
            // what a slot holds came from that one update.
            mRecorder.mCalls.clear();
            mController.Update(kFrame);
            byFrame.push_back(mRecorder.mCalls);
        }
        return byFrame;
    }
    // The first frame whose letters contain calls as a run, or -1. "TE" therefore matches only
    // when both came in the same frame, one right after the other.
    static int frameOf(const std::vector<std::string>& byFrame, const std::string& calls) {
        for (size_t f = 0; f < byFrame.size(); ++f) {
            if (byFrame[f].find(calls) != std::string::npos) return static_cast<int>(f);
        }
        return -1;
    }

    ScratchDir mDir;
    CAnimator mAnimator;
    Recorder mRecorder;
    // Holds on to the recorder and the animator it was given in load(). Members are destroyed in
    // reverse order, so being last it goes before both of them.
    CAnimatorController mController;
};

TEST_F(AnimationTimelineTest, OneStateOncePlaysEveryEvent) {
    load("7 3\ncs 0.2 0 0.2 1\nce 0.5 0 0.5 1\nte 0.9 0 0.9 1\n", 1);
    int actual = 0;
    expectTimeline(
        timeline(7, 1, actual),
        {{0.2f, eAE_SkillCastStart}, {0.5f, eAE_SkillCastEnd}, {0.9f, eAE_SkillTriggerEnd}});
    EXPECT_EQ(actual, 1);

    mController.RegisterSkillInfo(1110001, 7, 1);
    ASSERT_TRUE(mController.BeginSkill(1110001));
    // 100 frames are 2 s, well past the last event at 0.9 s; the limit only keeps a skill that
    // never ends from looping forever.
    const std::vector<std::string> byFrame = play(100);
    EXPECT_EQ(mController.getCurrSkill(), 0);
    // The begin callback comes from the first update, not from BeginSkill, whose letters play()
    // would have cleared.
    EXPECT_EQ(byFrame[1], "B");
    // Float seconds: ten 0.02 steps sum to just under 0.2, so a point may come one frame late.
    const int castStart = frameOf(byFrame, "S");
    // 0.2 s at 0.02 s a frame is frame 10; likewise 0.5 s is frame 25 and 0.9 s is frame 45.
    EXPECT_TRUE(castStart == 10 || castStart == 11) << castStart;
    const int castEnd = frameOf(byFrame, "C");
    EXPECT_TRUE(castEnd == 25 || castEnd == 26) << castEnd;
    const int end = frameOf(byFrame, "TE");  // the end follows the trigger end in one frame
    EXPECT_TRUE(end == 45 || end == 46) << end;
    // play() stops once no skill is current, so the last frame it recorded must be the one that
    // ended the skill.
    EXPECT_EQ(static_cast<int>(byFrame.size()) - 1, end);
}

TEST_F(AnimationTimelineTest, ExpansionCases) {
    // An entry opens with its animation id and event count. Each event then gives its type, its
    // time within its state, a 1 where the loop goes back to, the time used on later passes, and
    // its state number.
    load(
        "1 2\ncs 0.3 0 0.3 1\nce 0.4 0 0.4 2\n"                  // two states
        "2 3\ncs 0.1 0 0.0 1\nce 0.4 1 0.2 1\nte 0.6 0 0.4 1\n"  // loop from the cast end
        "3 1\nce 0.5 0 0.5 1\n"                                  // one cast end, no loop
        "4 3\nce 0.2 0 0.2 1\ncs 0.3 1 0.1 1\nte 0.5 0 0.3 1\n"  // loop without a cast end
        "5 0\n"
        "6 4\ncs 0.1 0 0.1 1\nce 0.3 0 0.3 1\nte 0.4 0 0.4 1\ncs 0.6 1 0.2 1\n",  // done before
        6);
    // a is the time of the looping cast start in animation 4. b and c are the length of animation
    // 2's first pass and of each later pass, 0.6 and 0.4.
    const float a = 0.3f, b = 0.6f, c = 0.4f;
    struct Case {
        const char* name;
        int anim;
        int repeat;
        std::vector<Expected> events;
        int actual;
    } const cases[] = {
        {"a new state starts after the previous state's length",
         1,
         1,
         {{0.3f, eAE_SkillCastStart}, {0.7f, eAE_SkillCastEnd}},
         1},
        {"loop replays: offset by timePt on the first wrap, timePtInLoop later",
         2,
         3,
         {{0.1f, eAE_SkillCastStart},
          {0.4f, eAE_SkillCastEnd},
          {b, eAE_SkillTriggerEnd},
          {0.2f + b, eAE_SkillCastEnd},
          {c + b, eAE_SkillTriggerEnd},
          {0.2f + b + c, eAE_SkillCastEnd}},
         3},
        {"the loop stops at the last cast end asked for",
         2,
         1,
         {{0.1f, eAE_SkillCastStart}, {0.4f, eAE_SkillCastEnd}},
         1},
        {"no loop places fewer", 3, 3, {{0.5f, eAE_SkillCastEnd}}, 1},
        {"a loop without a cast end ends after one pass",
         4,
         5,
         {{0.2f, eAE_SkillCastEnd}, {a, eAE_SkillCastStart}, {0.5f, eAE_SkillTriggerEnd}},
         1},
        {"no events", 5, 2, {}, 2},
        {"count complete before the looping part",
         6,
         1,
         {{0.1f, eAE_SkillCastStart}, {0.3f, eAE_SkillCastEnd}, {0.4f, eAE_SkillTriggerEnd}},
         1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Starts at a value no case expects, so a call that left it untouched would fail.
        int actual = -1;
        // Animation 2 with three repeats: the first pass gives 0.1, 0.4 and 0.6. The loop goes
        // back to the cast end and adds 0.6 to the loop times 0.2 and 0.4, giving 0.8 and 1.0. The
        // next pass adds another 0.4, so the third cast end falls at 1.2 and the list stops there.
        expectTimeline(timeline(test.anim, test.repeat, actual), test.events);
        EXPECT_EQ(actual, test.actual);
    }
    std::vector<AnimationEvent> evts;
    int actual = -1;
    EXPECT_FALSE(mAnimator.GetAllEvents(99, 1, evts, actual));
    // An unknown animation still reports the count asked for, which is why registering one below
    // gives no warning.
    EXPECT_EQ(actual, 1);
    // A repeat count must be at least 1, even for an animation that exists.
    EXPECT_FALSE(mAnimator.GetAllEvents(2, 0, evts, actual));
    EXPECT_FALSE(mAnimator.GetAllEvents(2, -1, evts, actual));
    EXPECT_TRUE(evts.empty());
}

TEST_F(AnimationTimelineTest, RegisteringFewerCastEndsWarnsWithTheCountPlaced) {
    load(
        "3 1\nce 0.5 0 0.5 1\n"
        "4 3\nce 0.2 0 0.2 1\ncs 0.3 1 0.1 1\nte 0.5 0 0.3 1\n",
        2);
    struct Case {
        int skill;
        int anim;
        int repeat;
        const char* warning;
        int stored;
    } const cases[] = {
        {1210001, 3, 3,
         "Warning: 1210001 don't have enough animation callback 3 auto decreased to 1\n", 1},
        {1210002, 4, 5,
         "Warning: 1210002 don't have enough animation callback 5 auto decreased to 1\n", 1},
        {1210003, 3, 1, "", 1},
        {1210004, 99, 2, "", 2},  // unknown animation: no events, nothing placed short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        testing::internal::CaptureStderr();
        mController.RegisterSkillInfo(c.skill, c.anim, c.repeat);
        // The whole of stderr is compared, so the cases with an empty warning also prove that
        // nothing was printed.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
        ASSERT_NE(mController.getSkillInfo(c.skill), nullptr);
        // The stored repeat is the lowered one: skill 1210001 asks for 3, its animation places 1,
        // and 1 is kept.
        EXPECT_EQ(mController.getSkillInfo(c.skill)->animRepeat, c.stored);
    }
    // An unknown animation registers with no events: that skill cannot begin.
    EXPECT_FALSE(mController.BeginSkill(1210004));
    // 42 was never registered, so it is refused too, and neither refusal makes a callback.
    EXPECT_FALSE(mController.BeginSkill(42));
    EXPECT_EQ(mRecorder.mCalls, "");
}

TEST_F(AnimationTimelineTest, UpdateEdges) {
    load(
        "1 3\ncs 0.2 0 0.2 1\nce 0.5 0 0.5 1\nte 0.9 0 0.9 1\n"
        "2 1\nce 0.1 0 0.1 1\n"
        "3 3\ncs 0 0 0 1\nce 0.1 0 0.1 1\nte 0.2 0 0.2 1\n",
        3);
    mController.RegisterSkillInfo(1, 1, 1);
    mController.RegisterSkillInfo(2, 2, 1);
    mController.RegisterSkillInfo(3, 3, 1);

    // Several points in one frame, in timeline order, then the end.
    ASSERT_TRUE(mController.BeginSkill(1));
    // One step of 1.0 s passes 0.2, 0.5 and 0.9 together.
    mController.Update(1.0f);
    EXPECT_EQ(mRecorder.mCalls, "BSCTE");
    EXPECT_EQ(mController.getCurrSkill(), 0);
    mController.Update(1.0f);  // idle: nothing
    EXPECT_EQ(mRecorder.mCalls, "BSCTE");

    // A one-event timeline ends on its first update, before the event is due.
    mRecorder.mCalls.clear();
    ASSERT_TRUE(mController.BeginSkill(2));
    mController.Update(kFrame);
    EXPECT_EQ(mRecorder.mCalls, "BE");

    // An event at time 0 is never performed.
    mRecorder.mCalls.clear();
    ASSERT_TRUE(mController.BeginSkill(3));
    mController.Update(1.0f);
    EXPECT_EQ(mRecorder.mCalls, "BCTE");

    // Stopping gives a cast end only while playing; a new skill stops the one played.
    mRecorder.mCalls.clear();
    mController.StopSkill();
    EXPECT_EQ(mRecorder.mCalls, "");
    ASSERT_TRUE(mController.BeginSkill(1));
    mController.Update(0.3f);
    float toNext = 0.0f;
    EXPECT_TRUE(mController.GetTimeToNextEvtType(eAE_SkillTriggerEnd, toNext));
    // 0.3 s have been played and the trigger end is due at 0.9, which leaves 0.6.
    EXPECT_NEAR(toNext, 0.6f, 1e-5f);
    // No event has this type, so there is no time to give.
    EXPECT_FALSE(mController.GetTimeToNextEvtType(eAE_Max, toNext));
    ASSERT_TRUE(mController.BeginSkill(3));
    // The last letter is the cast end from stopping skill 1. Skill 3 has no B yet because it has
    // had no update.
    EXPECT_EQ(mRecorder.mCalls, "BSC");
    EXPECT_EQ(mController.getCurrSkill(), 3);
    mController.StopSkill();
    // Skill 3 was stopped before its first update, so it adds a cast end without ever having
    // begun.
    EXPECT_EQ(mRecorder.mCalls, "BSCC");
    EXPECT_EQ(mController.getCurrSkill(), 0);
    EXPECT_FALSE(mController.GetTimeToNextEvtType(eAE_SkillCastEnd, toNext));
}

TEST_F(AnimationTimelineTest, ReRegisteringThePlayedSkillPlaysItsNewTimeline) {
    load(
        "1 3\ncs 0.2 0 0.2 1\nce 0.5 0 0.5 1\nte 0.9 0 0.9 1\n"
        "3 3\ncs 0 0 0 1\nce 0.1 0 0.1 1\nte 0.2 0 0.2 1\n",
        2);
    // A second hero of the class, with the same timeline, plays on unchanged.
    Recorder otherRecorder;
    CAnimatorController other;
    other.Init(&otherRecorder, &mAnimator);
    mController.RegisterSkillInfo(1, 1, 1);
    other.RegisterSkillInfo(1, 1, 1);
    ASSERT_TRUE(mController.BeginSkill(1));
    ASSERT_TRUE(other.BeginSkill(1));
    mController.Update(0.05f);
    other.Update(0.05f);

    // Changes the timeline under a running skill; only this controller's registration is touched.
    mController.RegisterSkillInfo(1, 3, 1);
    mController.Update(0.1f);
    other.Update(0.1f);
    // 0.05 + 0.1 s is 0.15 s: past the cast end at 0.1 in animation 3, but short of the cast start
    // at 0.2 in animation 1, so the other controller stays at B.
    EXPECT_EQ(mRecorder.mCalls, "BC");  // the new timeline's cast end at 0.1
    EXPECT_EQ(otherRecorder.mCalls, "B");
    mController.Update(0.1f);
    other.Update(0.1f);
    // At 0.25 s animation 3 is past its trigger end at 0.2 and finishes, while animation 1 has
    // just passed its cast start.
    EXPECT_EQ(mRecorder.mCalls, "BCTE");
    EXPECT_EQ(otherRecorder.mCalls, "BS");
    EXPECT_EQ(mController.getCurrSkill(), 0);
    EXPECT_EQ(other.getCurrSkill(), 1);
}

TEST_F(AnimationTimelineTest, ACallbackThatStopsOrRestartsEndsTheScan) {
    load("1 3\ncs 0.2 0 0.2 1\nce 0.5 0 0.5 1\nte 0.9 0 0.9 1\n", 1);
    mController.RegisterSkillInfo(1, 1, 1);
    mController.RegisterSkillInfo(2, 1, 1);

    mRecorder.mOnCall = [this](char c) {
        if (c == 'S') mController.StopSkill();
    };
    ASSERT_TRUE(mController.BeginSkill(1));
    // This step would reach all three events. The stop at the first must keep the remaining two,
    // and the end, from being called.
    mController.Update(1.0f);
    EXPECT_EQ(mRecorder.mCalls, "BSC");  // the stop's cast end, nothing after it
    EXPECT_EQ(mController.getCurrSkill(), 0);

    // Restarting from the end callback keeps the new skill playing from its start.
    mRecorder.mCalls.clear();
    bool restarted = false;
    mRecorder.mOnCall = [this, &restarted](char c) {
        // Restart once only; otherwise the end of skill 2 would begin it again and the controller
        // would never come to rest.
        if (c == 'E' && !restarted) {
            restarted = true;
            EXPECT_TRUE(mController.BeginSkill(2));
        }
    };
    ASSERT_TRUE(mController.BeginSkill(1));
    mController.Update(1.0f);
    // The final C comes from BeginSkill: during the end callback skill 1 still counts as played,
    // so starting skill 2 stops it first.
    EXPECT_EQ(mRecorder.mCalls, "BSCTEC");
    EXPECT_EQ(mController.getCurrSkill(), 2);
    mController.Update(1.0f);
    EXPECT_EQ(mRecorder.mCalls, "BSCTECBSCTE");
    EXPECT_EQ(mController.getCurrSkill(), 0);
}

TEST_F(AnimationTimelineTest, RefusedFiles) {
    struct Case {
        const char* name;
        const char* text;
        const char* error;
        std::vector<int> kept;  // animations usable afterwards
    } const cases[] = {
        {"repeated id keeps the first",
         "T 3\n1 1 ce 0.5 0 0.5 1\n1 1 cs 0.1 0 0.1 1\n2 1 ce 1 0 1 1\n",
         "Failed to insert, maybe id dumplicate??\n",
         {1}},
        {"unknown word: the next token starts the next entry",
         "T 2\n1 2 xx\n2 1 ce 0.5 0 0.5 1\n",
         " Invalid event type \n",
         {2}},
        {"case matters", "T 1\n1 1 CE 0.5 0 0.5 1\n", " Invalid event type \n", {}},
        {"short file", "T 2\n1 1 ce 0.5 0 0.5 1\n2 1 ce 0.5\n", "", {1}},
        {"fewer entries than announced", "T 3\n1 1 ce 0.5 0 0.5 1\n", "", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = mDir.write("bad.txt", c.text);
        CAnimator animator;
        testing::internal::CaptureStderr();
        // Init fails as a whole, yet the animations in kept stay loaded and usable. Tokens are
        // split at any white space, so title and count may share a line.
        EXPECT_FALSE(animator.Init(path.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        for (int anim : c.kept) {
            std::vector<AnimationEvent> evts;
            int actual = 0;
            EXPECT_TRUE(animator.GetAllEvents(anim, 1, evts, actual));
            EXPECT_EQ(evts.size(), 1u);
        }
    }
    CAnimator animator;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(animator.Init(mDir.file("none.txt").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "File " + mDir.file("none.txt") + " not found\n");
    EXPECT_EQ(CAnimator::GetEvtType("cs"), eAE_SkillCastStart);
    EXPECT_EQ(CAnimator::GetEvtType("ce"), eAE_SkillCastEnd);
    EXPECT_EQ(CAnimator::GetEvtType("te"), eAE_SkillTriggerEnd);
    // The word must match exactly; a trailing blank already makes it unknown, which is reported as
    // eAE_Max.
    EXPECT_EQ(CAnimator::GetEvtType("ce "), eAE_Max);
    animator.Release();
    EXPECT_FALSE(animator.hasAnimation(1));
}

TEST(AnimationSampleTest, EveryClassFileLoadsWithALoopingAnimation) {
    const char* source = getenv("GS_SOURCE_DIR");
    // Must hold before the path is built, since a std::string cannot be made from a null pointer.
    ASSERT_NE(source, nullptr);
    for (int actorClass = 1; actorClass <= 3; ++actorClass) {
        SCOPED_TRACE(actorClass);
        const std::string path = std::string(source) +
                                 "/sample/Skirmhost/settings/Battle/BPlayer_" +
                                 std::to_string(actorClass) + ".txt";
        CAnimator animator;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(animator.Init(path.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // The combo animation loops: three hits place three cast ends.
        std::vector<AnimationEvent> evts;
        int actual = 0;
        // Animation ids are the class times 100 plus a number, so class 2 uses 201 for the combo
        // and 202 to 205 for the rest.
        ASSERT_TRUE(animator.GetAllEvents(actorClass * 100 + 1, 3, evts, actual));
        EXPECT_EQ(actual, 3);
        // Strictly rising times show that each loop pass was shifted behind the one before it.
        for (size_t i = 1; i < evts.size(); ++i) EXPECT_GT(evts[i].t, evts[i - 1].t);
        for (int anim = 2; anim <= 5; ++anim) {
            // Cleared so that the check for events below speaks of this animation alone.
            evts.clear();
            EXPECT_TRUE(animator.GetAllEvents(actorClass * 100 + anim, 1, evts, actual));
            EXPECT_EQ(actual, 1);
            EXPECT_FALSE(evts.empty());
        }
    }
}

}  // namespace
