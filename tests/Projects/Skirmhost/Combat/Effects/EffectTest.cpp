/*
 * Runs battle effects on two actors in a small duel and checks what they do to health, attributes,
 * flags and messages. SetUp loads the skill, object and effect tables before the duel starts, and
 * the tests then refer to effects by the ids of that table. An effect acts when it is applied, on
 * the per-second update, or through the event bus when its carrier attacks. Ended effects stay in
 * the actor's list, marked as removed, until a clean-up, so the tests clean up before they count.
 * Where chance is involved, scripted draws have to follow the exact order in which the code rolls.
 */
#include <gtest/gtest.h>

#include <string>

#include "Projects/Skirmhost/Combat/Effects/BattleEffectDOT.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffectHitApplyEfx.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObject.h"
#include "Projects/Skirmhost/ProtocolData.h"
#include "Projects/Skirmhost/support/CombatKit.h"
#include "Projects/Skirmhost/support/ScriptedRandom.h"

// Effects on actors: the meeting rules (refresh, override, promotion), ageing, world buffs, and
// the behaviour of every effect kind.

using combat::effectRow;
using combat::hero;
using combat::skillRow;

namespace {

std::string effectTable() {
    // The numbers after the parameter text are group, priority, next level, base id and the
    // same-source flag. So 20 to 22 share group 5 with priorities 2, 1 and 1, row 30 is followed
    // by 31 within base 30, and 23 differs from 24 by the flag alone.
    return effectRow(1, 1, "dmg=30,delta=2") + effectRow(2, 1, "dmg=30") +
           effectRow(3, 1, "speed=-30") + effectRow(4, 1, "speed=-30") +
           effectRow(5, 3, "id=1,mul=0.2,num=10,bonus=5") + effectRow(6, 3, "id=0,num=100") +
           effectRow(7, 13, "hp=50,percent=10") + effectRow(8, 13, "hp=50,percent=10,instant=1") +
           effectRow(9, 14, "effectid=1,duration=3,percent=0") + effectRow(10, 22, "cnt=1") +
           effectRow(11, 7, "") + effectRow(12, 6, "") +
           effectRow(13, 5, "disableAct=1,disableSkill=1,disableDamage=1,disableMove=0") +
           effectRow(14, 10, "effect=12,duration=2") + effectRow(15, 18, "percent=20") +
           effectRow(16, 20, "hp=30,percent=100") + effectRow(17, 12, "id=2,neg=1") +
           effectRow(20, 5, "", 5, 2) + effectRow(21, 5, "", 5, 1) + effectRow(22, 5, "", 5, 1) +
           effectRow(23, 5, "", 6, 1, 0, 0, 1) + effectRow(24, 5, "", 6, 1) +
           effectRow(30, 1, "dmg=1", 0, 0, 31, 30) + effectRow(31, 1, "dmg=2", 0, 0, 0, 30) +
           effectRow(40, 2, "dmg=1") + effectRow(41, 1, "dmg=20,,delta=3,junk") +
           effectRow(42, 1, "dmg=5,delta=0") + effectRow(50, 5, "", 0, 0, 51, 0) +
           effectRow(51, 5, "") + effectRow(52, 5, "") + effectRow(60, 17, "id=1,delta=2,cnt=2") +
           effectRow(61, 16, "id=1,hit=2,percent=100");
}

std::string effectSkills() {
    // Level 3 of skill 5001 matters to the attribute test, where the bonus of effect 5 is
    // multiplied by it.
    return skillRow({{"ID", "1110001"}, {"Class", "1"}, {"AnimID", "901"}, {"AnimRepeat", "1"}}) +
           skillRow({{"ID", "1210001"}, {"Class", "1"}, {"AnimID", "901"}, {"AnimRepeat", "1"}}) +
           skillRow({{"ID", "5001"},
                     {"Class", "1"},
                     {"Level", "3"},
                     {"DamageType", "1"},
                     {"Percent", "100"},
                     {"Extra", "10"}});
}

class EffectTest : public combat::CombatTest {
protected:
    void SetUp() override {
        loadTables(effectSkills(),
                   combat::objectRow({{"ID", "1"}, {"Duration", "10"}, {"Self", "1"}}),
                   effectTable());
        // Alice needs a hit value above 0, since an attacker without one misses before a number is
        // drawn. Bob has no dodge and no armor, so an ordinary hit of hers deals her plain damage
        // of 100.
        duel(hero(1, 1000,
                  {{BattleAttribute::T_Damage, 100},
                   {BattleAttribute::T_Hit, 10},
                   {BattleAttribute::T_Armor, 40}}),
             hero(2, 1000, {{BattleAttribute::T_Damage, 100}}));
        alice = actorOf("alice");
        bob = actorOf("bob");
    }

    // Returns true when the application put an effect on the actor. A false result covers both a
    // refresh and a refusal, so tests that care which one it was also read timeLeft.
    bool apply(Actor* on, int effectID, int seconds, int caster = 0, int skillID = 0) {
        return on->applyBattleEffect(mEffects.getEffect(effectID), BattleEffect::D_Temporary,
                                     seconds, skillID, 1, caster);
    }
    int timeLeft(Actor* on, int effectID) {
        for (const Actor::EffectInstance& i : on->getEffects()) {
            // A replaced effect can still be in the list, so removed entries are skipped. -1 means
            // that no live application was found.
            if (!i.mRemoved && i.mDesc.mEffect->getDesc().mID == effectID) return i.mDesc.mTimeLeft;
        }
        return -1;
    }
    int attr(Actor* on, int type) { return on->getAttrContainer().getAttr(type)->getValue(); }

    Actor* alice = nullptr;
    Actor* bob = nullptr;
};

TEST_F(EffectTest, SameEffectRefreshesOnlyWithALongerTime) {
    ASSERT_TRUE(apply(bob, 51, 3));
    EXPECT_FALSE(apply(bob, 51, 5));  // refreshed, nothing added
    EXPECT_EQ(5, timeLeft(bob, 51));
    EXPECT_FALSE(apply(bob, 51, 2));
    EXPECT_EQ(5, timeLeft(bob, 51));
    EXPECT_EQ(1u, bob->getEffects().size());
}

TEST_F(EffectTest, OverrideGroupByPriorityThenTime) {
    // Priority decides first and time only breaks a tie: effect 20 replaces 21 although it brings
    // 1 second against 3.
    struct Case {
        int first, firstTime, second, secondTime;
        bool applied;
        int left;  // the effect still live afterwards
    } cases[] = {
        {20, 3, 21, 9, false, 20},  // lower priority refused
        {21, 3, 20, 1, true, 20},   // higher priority replaces
        {21, 3, 22, 4, true, 22},   // equal priority, longer: replaces
        {21, 3, 22, 3, false, 21},  // equal priority, not longer: refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        bob->clearAllBattleEffects();
        ASSERT_TRUE(apply(bob, c.first, c.firstTime));
        EXPECT_EQ(c.applied, apply(bob, c.second, c.secondTime));
        // A replaced effect is still listed as removed at this point. Without the clean-up the
        // list could hold two entries and front() might be the old one.
        bob->deleteRemovedEffects();
        ASSERT_EQ(1u, bob->getEffects().size());
        EXPECT_EQ(c.left, bob->getEffects().front().mDesc.mEffect->getDesc().mID);
    }
    // Same source required by the newcomer: another caster's application does not meet it.
    bob->clearAllBattleEffects();
    ASSERT_TRUE(apply(bob, 24, 3, 0));
    // Group, priority and time are all equal, which the last case above refuses. Success therefore
    // shows that the two effects were not compared at all, because 23 came from caster 1 and 24
    // from caster 0.
    EXPECT_TRUE(apply(bob, 23, 3, 1));
    EXPECT_TRUE(bob->hasBattleEffect(24));
    EXPECT_EQ(2u, bob->getEffects().size());
}

TEST_F(EffectTest, PromotionReplacesALevelByTheNext) {
    // Effect 30 names 31 as its next level. The second application does not refresh the first but
    // swaps it for 31 and gives that the 6 seconds of the newcomer.
    ASSERT_TRUE(apply(bob, 30, 3));
    EXPECT_TRUE(apply(bob, 30, 6));  // promoted: level 2 with the new duration
    bob->deleteRemovedEffects();
    ASSERT_EQ(1u, bob->getEffects().size());
    EXPECT_EQ(31, bob->getEffects().front().mDesc.mEffect->getDesc().mID);
    EXPECT_EQ(6, timeLeft(bob, 31));
    // The top level has no next: level 1 meets it under the group rules (none) and coexists.
    EXPECT_TRUE(apply(bob, 30, 2));
    EXPECT_EQ(2u, bob->getEffects().size());
    // A live application of base 0 with a next level is promoted by any effect of base 0.
    alice->clearAllBattleEffects();
    ASSERT_TRUE(apply(alice, 50, 3));
    // Both rows have base 0, and two zeros count as the same base. Effect 52 therefore only
    // triggers the step from 50 to 51 and is not applied itself, although the call returns true.
    EXPECT_TRUE(apply(alice, 52, 3));
    EXPECT_TRUE(alice->hasBattleEffect(51));
    EXPECT_FALSE(alice->hasBattleEffect(52));
}

TEST_F(EffectTest, TemporaryApplicationGetsExactlyItsSecondsOfUpdates) {
    ASSERT_TRUE(apply(bob, 2, 3, 0));  // 30 per update
    for (int second = 1; second <= 3; ++second) {
        bob->updatePerSecond();
        EXPECT_EQ(1000 - 30 * second, bob->getCurHP());
    }
    // The third update still deals its 30 and then drops the effect in the same call, so a
    // duration of 3 means three hits, not two or four.
    EXPECT_TRUE(bob->getEffects().empty());
    bob->updatePerSecond();
    EXPECT_EQ(910, bob->getCurHP());
    // Removed within the second: still reported until the clean-up.
    ASSERT_TRUE(apply(bob, 51, 3));
    bob->removeBattleEffect(51);
    EXPECT_TRUE(bob->hasBattleEffect(51));
    bob->updateBattleEffects();
    EXPECT_FALSE(bob->hasBattleEffect(51));
}

TEST_F(EffectTest, DamageOverTimeHitsOnMultiplesOfDelta) {
    struct Case {
        // Five seconds hold two multiples of 2, and six seconds hold two multiples of 3. Row 41
        // also has an empty piece and a word without a value in its parameters, which must not
        // disturb the delta after them.
        int effect, seconds, hits;
    } cases[] = {{1, 5, 2}, {2, 5, 5}, {41, 6, 2}, {42, 3, 3}};  // 42: delta 0 read as 1
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        bob->setCurHP(1000);
        mOut.reset();
        ASSERT_TRUE(apply(bob, c.effect, c.seconds));
        // One update more than the duration, so that a hit after the end would be counted too.
        for (int i = 0; i < c.seconds + 1; ++i) bob->updatePerSecond();
        EXPECT_EQ(static_cast<size_t>(c.hits), mOut.messagesTo(11, S2C_NotifyDamage).size());
    }
}

TEST_F(EffectTest, SpeedChangeIsUndoneAtTheEnd) {
    ASSERT_TRUE(apply(bob, 3, 2));
    EXPECT_FLOAT_EQ(-0.3f, bob->getMoveSpeedFactor());
    ASSERT_TRUE(apply(bob, 4, 1));
    // Different ids add up instead of refreshing. Effect 4 ends on the first update and 3 on the
    // second, each taking back its own share; the sums are floats, hence the tolerance below.
    EXPECT_FLOAT_EQ(-0.6f, bob->getMoveSpeedFactor());
    bob->updatePerSecond();
    bob->updatePerSecond();
    EXPECT_NEAR(0.0f, bob->getMoveSpeedFactor(), 1e-6);
}

TEST_F(EffectTest, AttributeChangesAddTheirAmountAndTakeItAway) {
    // The amount is worked out from the base value and the level of the skill that applied it: 20
    // + 10 + 15 = 45, on top of 100.
    ASSERT_TRUE(apply(bob, 5, 1, 0, 5001));  // 100 * 0.2 + 10 + 5 * level 3
    EXPECT_EQ(145, attr(bob, BattleAttribute::T_Damage));
    bob->updatePerSecond();
    EXPECT_EQ(100, attr(bob, BattleAttribute::T_Damage));

    bob->setCurHP(500);
    ASSERT_TRUE(apply(bob, 6, 1));  // max HP + 100, healed by 100 as well
    EXPECT_EQ(1100, attr(bob, BattleAttribute::T_MaxHP));
    EXPECT_EQ(600, bob->getCurHP());

    ASSERT_TRUE(apply(alice, 17, 1));  // armor less its base value
    EXPECT_EQ(0, attr(alice, BattleAttribute::T_Armor));
    alice->updatePerSecond();
    EXPECT_EQ(40, attr(alice, BattleAttribute::T_Armor));
}

TEST_F(EffectTest, HealsPerSecondOrOnce) {
    bob->setCurHP(100);
    // A tick heals 50 plus 10 percent of the maximum of 1000, so 150. Effect 7 waits for the first
    // update, whereas effect 8 pays the same 150 once on application and nothing afterwards.
    ASSERT_TRUE(apply(bob, 7, 2));
    EXPECT_EQ(100, bob->getCurHP());
    bob->updatePerSecond();
    EXPECT_EQ(250, bob->getCurHP());
    bob->updatePerSecond();
    EXPECT_EQ(400, bob->getCurHP());
    ASSERT_TRUE(apply(bob, 8, 2));
    EXPECT_EQ(550, bob->getCurHP());
    bob->updatePerSecond();
    bob->updatePerSecond();
    EXPECT_EQ(550, bob->getCurHP());
}

TEST_F(EffectTest, ControlEffectsSwitchFlagsAndEndCasts) {
    ASSERT_EQ(Actor::CR_Ok, bob->castSkill(1210001, Vector2(1, 0)));
    bob->moveTo(Vector2(5, 5));
    ASSERT_TRUE(apply(bob, 11, 1));  // stun
    EXPECT_EQ(nullptr, bob->getCurCastingSkill());
    EXPECT_FALSE(bob->isActionFlagEnabled(Actor::AF_CanAct));
    bob->updatePerSecond();
    EXPECT_TRUE(bob->isActionFlagEnabled(Actor::AF_CanAct));

    // The stun is over, so bob can be sent walking again. The output is reset after that order,
    // which leaves the stop message of the hold as the one counted.
    mGame.playerMoveTo("bob", bob->getPosition(), Vector2(5, 5));
    mOut.reset();
    ASSERT_TRUE(apply(bob, 12, 1));  // hold: stopped where it stands, players told
    EXPECT_EQ(Actor::S_Idle, bob->getStatus());
    EXPECT_EQ(1u, mOut.messagesTo(10, S2C_StopMove).size());
    EXPECT_FALSE(bob->isActionFlagEnabled(Actor::AF_CanMove));

    ASSERT_TRUE(apply(alice, 13, 1));
    EXPECT_FALSE(alice->isActionFlagEnabled(Actor::AF_CanAct));
    EXPECT_FALSE(alice->isBattleStateEnabled(Actor::BSF_CanUseSkill));
    EXPECT_FALSE(alice->isBattleStateEnabled(Actor::BSF_CanTakeDmg));
    // disableMove=0 leaves walking alone while the other three switches are set, so the parameters
    // act independently of each other.
    EXPECT_TRUE(alice->isActionFlagEnabled(Actor::AF_CanMove));
    alice->updatePerSecond();
    EXPECT_TRUE(alice->isBattleStateEnabled(Actor::BSF_CanTakeDmg));
}

TEST_F(EffectTest, AttackRiderChancePassesPPlusOneTimesInAHundred) {
    ASSERT_TRUE(apply(alice, 9, 10));  // percent 0
    // The failing draw has to come first, because bob must not yet carry effect 1 when it is
    // checked. A draw passes when it is not above the percent, so with 0 just the draw 0 passes.
    for (int draw : {1, 0}) {
        SCOPED_TRACE(draw);
        ScriptedRandom draws{0, 9999, 5, draw};  // hit, not critical, percent 0, the chance
        EXPECT_EQ(100, mSkills.applyDamage(1110001, 1, alice->getIndex(), alice->getAttrContainer(),
                                           bob, 1.0f, 0));
        EXPECT_EQ(draw == 0, bob->hasBattleEffect(1));
    }
    // The applied debuff names the attacker and its common attack.
    EXPECT_EQ(1110001, bob->getEffects().back().mDesc.mSkillID);
    EXPECT_EQ(alice->getIndex(), bob->getEffects().back().mDesc.mCasterIndex);
}

TEST_F(EffectTest, DrainsHealTheAttackerOnCommonHits) {
    // Well below the maximum of 1000, so that no part of the healing is cut off.
    alice->setCurHP(500);
    ASSERT_TRUE(apply(alice, 15, 10));
    ASSERT_TRUE(apply(alice, 16, 10));
    ScriptedRandom draws{0, 9999, 5, 0};  // 100 damage; drain-attr chance
    mSkills.applyDamage(1110001, 1, alice->getIndex(), alice->getAttrContainer(), bob, 1.0f, 0);
    // 20 % in single precision is just below 0.2, so 100 drains 19; and 30.
    EXPECT_EQ(500 + 19 + 30, alice->getCurHP());
}

TEST_F(EffectTest, SkillDamageSpreadsTheCarriedEffect) {
    // Effect 14 is applied to nobody. Its table row alone reacts to damage dealt by a carrier of
    // 12, and bob's copy lasts the 2 seconds named in that row, not the 10 that alice has.
    ASSERT_TRUE(apply(alice, 12, 10));  // alice carries the effect that effect 14 spreads
    ScriptedRandom draws{9999, 5};
    EXPECT_LT(0, mSkills.applyDamage(5001, 1, alice->getIndex(), alice->getAttrContainer(), bob,
                                     1.0f, 0));
    EXPECT_TRUE(bob->hasBattleEffect(12));
    EXPECT_EQ(2, timeLeft(bob, 12));
}

TEST_F(EffectTest, AbsorbSetsItsCountAndGoesWhenItIsUsedUp) {
    ASSERT_TRUE(apply(bob, 10, 10));
    EXPECT_EQ(1, bob->getDamageAbsorbCount());
    EXPECT_FALSE(bob->isActionFlagEnabled(Actor::AF_CanKnockBack));
    // The absorbed hit costs no health and uses up the single charge. The effect itself goes on
    // the next update, long before its 10 seconds are over, and gives the knock-back flag back.
    bob->onHit(100, alice->getIndex(), 0, false);
    EXPECT_EQ(1000, bob->getCurHP());
    bob->updatePerSecond();
    EXPECT_FALSE(bob->hasBattleEffect(10));
    EXPECT_TRUE(bob->isActionFlagEnabled(Actor::AF_CanKnockBack));
}

TEST_F(EffectTest, WorldBuffsScaleHPDamageAndArmor) {
    alice->addBuff(1, 20, 2);
    EXPECT_EQ(1200, attr(alice, BattleAttribute::T_MaxHP));
    EXPECT_EQ(120, attr(alice, BattleAttribute::T_Damage));
    EXPECT_EQ(1000, alice->getCurHP());
    // A duration of 0 ends the buff with that id. Raising the maximum did not heal, so the current
    // health is 1000 before and after.
    alice->addBuff(1, 0, 0);
    EXPECT_EQ(1000, attr(alice, BattleAttribute::T_MaxHP));
    EXPECT_EQ(1000, alice->getCurHP());

    alice->addBuff(2, 10, 1);
    // Percentages of different buffs are added, not multiplied: 10 - 30 = -20 gives 800, where
    // multiplying would give 770. Current health is cut down to the lower maximum.
    alice->addBuff(3, -30, 3);
    EXPECT_EQ(800, attr(alice, BattleAttribute::T_MaxHP));
    EXPECT_EQ(800, alice->getCurHP());
    EXPECT_EQ(80, attr(alice, BattleAttribute::T_Damage));
    EXPECT_EQ(32, attr(alice, BattleAttribute::T_Armor));
    alice->updatePerSecond();  // the +10 % ends
    EXPECT_EQ(700, attr(alice, BattleAttribute::T_MaxHP));
    EXPECT_EQ(28, attr(alice, BattleAttribute::T_Armor));
    mGame.playerAddBuff("alice", 3, -30, 0);
    EXPECT_EQ(1000, attr(alice, BattleAttribute::T_MaxHP));
}

TEST_F(EffectTest, ObjectMakersSpawnOnTheirSecondsAndAttackSegments) {
    ASSERT_TRUE(apply(alice, 60, 4));  // two objects at 4 and at 2 seconds left
    {
        // Twelve numbers for four objects, three placement draws apiece.
        ScriptedRandom placement{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) alice->updatePerSecond();
    }
    EXPECT_EQ(4u, mGame.getSkillObjects().size());
    // A carrier's attack segments from the second on, by common attacks only.
    ASSERT_TRUE(apply(alice, 61, 10));
    ScriptedRandom draws{100, 0, 0, 0};  // the chance (100 passes), then the placement
    // The next three calls must not spawn: the first is segment 1 while the row asks for 2, the
    // second is not a common attack, and the third comes from bob, who does not carry the effect.
    mBus.onSkillAttackHit(alice, 1, 0, 0);
    mBus.onSkillAttackHit(alice, 2, 1, 0);
    mBus.onSkillAttackHit(bob, 2, 0, 0);
    EXPECT_EQ(4u, mGame.getSkillObjects().size());
    mBus.onSkillAttackHit(alice, 2, 0, 0);
    ASSERT_EQ(5u, mGame.getSkillObjects().size());
    EXPECT_EQ(0u, draws.left());
}

TEST_F(EffectTest, TableKeepsKnownKindsAndTheLaterRowOfARepeatedId) {
    EXPECT_EQ(nullptr, mEffects.getEffect(40));  // class 2 has no kind
    EXPECT_NE(nullptr, dynamic_cast<BattleEffectDOT*>(mEffects.getEffect(41)));
    // The handler count reveals listeners left behind by replaced effects, which the table itself
    // could not show.
    const size_t listeners = mBus.handlerCount();
    // Every attack rider listens, the two without a registration of their own included.
    EXPECT_EQ(6u, listeners);
    EXPECT_FALSE(mEffects.loadConfig(mDir.file("missing.txt")));
    EXPECT_NE(nullptr, mEffects.getEffect(41));  // the old table stays
    const std::string path =
        mDir.write("e.txt", std::string(combat::kEffectHeader) + effectRow(1, 18, "percent=5") +
                                effectRow(1, 10, "effect=2") + effectRow(2, 16, "id=3") +
                                effectRow(-1, 1, "") + "\t1\tno id\n");
    // Five rows leave two effects: the second row with id 1 wins over the first, and the rows with
    // id -1 or no id are skipped. Both survivors listen on the bus, hence two handlers.
    ASSERT_TRUE(mEffects.loadConfig(path));
    EXPECT_EQ(2u, mEffects.size());
    EXPECT_NE(nullptr, dynamic_cast<BattleEffectHitApplyEfx*>(mEffects.getEffect(1)));
    EXPECT_EQ(2u, mBus.handlerCount());  // the replaced row and the old table left the bus
}

}  // namespace
