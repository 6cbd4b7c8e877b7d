#pragma once

#include <map>

#include "Engine/Types.h"
#include "Projects/Worldhost/Pets/PetTalentTree.h"
#include "Projects/Worldhost/PoolObject.h"

class PetProxy;
class PetTemplate;
class PetStageTemplate;

// Generates the named accessors of one attribute in the four layers: base (Name), stage
// (TrainName), flat talent bonus (TalentName), percent talent bonus (TalentNamePercent), the
// base + stage sum (CalculatedName) and the final value (FinalName).
#define PET_ATTRIBUTE_ACCESSORS(Name, attribute)                                             \
    Engine::Int32 get##Name() const { return getAttribute(AL_Base, attribute); }             \
    void set##Name(Engine::Int32 value) { setAttribute(AL_Base, attribute, value); }         \
    void add##Name(Engine::Int32 delta) { addAttribute(AL_Base, attribute, delta); }         \
    Engine::Int32 getTrain##Name() const { return getAttribute(AL_Train, attribute); }       \
    void setTrain##Name(Engine::Int32 value) { setAttribute(AL_Train, attribute, value); }   \
    void addTrain##Name(Engine::Int32 delta) { addAttribute(AL_Train, attribute, delta); }   \
    Engine::Int32 getTalent##Name() const { return getAttribute(AL_Talent, attribute); }     \
    void setTalent##Name(Engine::Int32 value) { setAttribute(AL_Talent, attribute, value); } \
    void addTalent##Name(Engine::Int32 delta) { addAttribute(AL_Talent, attribute, delta); } \
    Engine::Int32 getTalent##Name##Percent() const {                                         \
        return getAttribute(AL_TalentPercent, attribute);                                    \
    }                                                                                        \
    void setTalent##Name##Percent(Engine::Int32 value) {                                     \
        setAttribute(AL_TalentPercent, attribute, value);                                    \
    }                                                                                        \
    void addTalent##Name##Percent(Engine::Int32 delta) {                                     \
        addAttribute(AL_TalentPercent, attribute, delta);                                    \
    }                                                                                        \
    Engine::Int32 getCalculated##Name() const { return getCalculated(attribute); }           \
    Engine::Int32 getFinal##Name() { return getFinal(attribute); }

// One pet in the pet pool, owned by a player. Its twin is an object of class "Pet" of script
// module "pet"; its id is the template id (job * 1000 + level). Its eleven attributes are
// built in layers: base values from the template, stage values (a percentage of the base
// values per stage), and flat and percent talent bonuses. Every stored attribute value is
// kept within 0 .. 2,000,000,000. Main thread only (or under the script lock).
class Pet : public PoolObject<Pet, PetProxy> {
public:
    static constexpr char kScriptModule[] = "pet";
    static constexpr char kScriptClass[] = "Pet";
    // Template id = job * kJobFactor + level.
    static constexpr Engine::Int32 kJobFactor = 1000;
    // The stage of a new pet.
    static constexpr Engine::Int32 kFirstStage = 1;
    static const Engine::Int32 kNameSize = 64;

    // The eleven attributes, in the order of the template columns and wire records.
    enum Attribute : Engine::Int32 {
        PA_Life = 0,
        PA_Attack,
        PA_Defence,
        PA_Critical,
        PA_AntiCritical,
        PA_Hit,
        PA_Dodge,
        PA_Strike,
        PA_AntiStrike,
        PA_ShieldRecover,
        PA_ShieldCD,
        PA_Count,
    };
    // The basic attributes (Life .. Dodge) have stage values and talent bonuses.
    static const Engine::Int32 kBasicAttributes = 7;
    // The ids of the basic attributes as talents name them.
    enum MagicAttribute : Engine::Int32 {
        MA_Unknown = -1,
        MA_Life = 0,
        MA_Attack = 1,
        MA_Defence = 2,
        MA_Critical = 3,
        MA_AntiCritical = 4,
        MA_Hit = 5,
        MA_Dodge = 6,
    };
    enum AttributeLayer : Engine::Int32 {
        AL_Base = 0,
        AL_Train,
        AL_Talent,
        AL_TalentPercent,
        AL_Count,
    };
    // skill id -> level
    typedef std::map<Engine::Int32, Engine::Int32> SkillMap;

    Pet();

    // Returns the pet to the free state and releases the twin; the stage is kept (every
    // creation sets it).
    void clear();

    const char* getName() const { return mName; }
    // Keeps at most 63 characters.
    void setName(const char* name);
    Engine::Int32 getJob() const { return mJob; }
    void setJob(Engine::Int32 job) { mJob = job; }
    Engine::Int32 getQuality() const { return mQuality; }
    void setQuality(Engine::Int32 quality) { mQuality = quality; }
    Engine::Int32 getLevel() const { return mLevel; }
    Engine::Int32 getStage() const { return mStage; }
    // Store the value, then apply the stage template of (job, stage) to the base values in
    // place when there is one.
    void setLevel(Engine::Int32 level);
    void setStage(Engine::Int32 stage);
    // The owning player's name hash (picks the database worker).
    Engine::UInt32 getHash() const { return mHash; }
    void setHash(Engine::UInt32 hash) { mHash = hash; }
    // Battle slot 1..4; 0 after leaving a slot, -1 before ever entering one.
    Engine::Int32 getOrder() const { return mOrder; }
    void setOrder(Engine::Int32 order) { mOrder = order; }
    const PetTalentTree& getTalentTree() const { return mTalentTree; }
    PetTalentTree& getTalentTree() { return mTalentTree; }
    // Set while the pet is rebuilt from the database: saves do nothing.
    bool isLoading() const { return mLoading; }
    void setLoading(bool loading) { mLoading = loading; }

    // One attribute of one layer; 0 for an attribute or layer outside the tables.
    Engine::Int32 getAttribute(AttributeLayer layer, Engine::Int32 attribute) const;
    // Stores the value kept within 0 .. 2,000,000,000.
    void setAttribute(AttributeLayer layer, Engine::Int32 attribute, Engine::Int32 value);
    void addAttribute(AttributeLayer layer, Engine::Int32 attribute, Engine::Int32 delta);
    // Base + stage value, computed on each call.
    Engine::Int32 getCalculated(Engine::Int32 attribute) const;
    // The cached base + stage value (refreshed when 0) with the talent percent and the flat
    // talent bonus: cached * (100 + percent) / 100 + flat, taken in 64 bits and kept within
    // 0 .. 2,000,000,000.
    Engine::Int32 getFinal(Engine::Int32 attribute);

    PET_ATTRIBUTE_ACCESSORS(Life, PA_Life)
    PET_ATTRIBUTE_ACCESSORS(Attack, PA_Attack)
    PET_ATTRIBUTE_ACCESSORS(Defence, PA_Defence)
    PET_ATTRIBUTE_ACCESSORS(Critical, PA_Critical)
    PET_ATTRIBUTE_ACCESSORS(AntiCritical, PA_AntiCritical)
    PET_ATTRIBUTE_ACCESSORS(Hit, PA_Hit)
    PET_ATTRIBUTE_ACCESSORS(Dodge, PA_Dodge)
    PET_ATTRIBUTE_ACCESSORS(Strike, PA_Strike)
    PET_ATTRIBUTE_ACCESSORS(AntiStrike, PA_AntiStrike)
    PET_ATTRIBUTE_ACCESSORS(ShieldRecover, PA_ShieldRecover)
    PET_ATTRIBUTE_ACCESSORS(ShieldCD, PA_ShieldCD)

    // The cached battle point, recomputed when force is set or the cache is 0: the final
    // Life, Attack and Defence weighted by job 1's weights (each term divided by 100 on its
    // own), every template skill of a known skill and a level other than -1 at level times
    // its weight, and the talents' battle point; kept within 0 .. 2,000,000,000. Each
    // computation refreshes the cached base + stage values first.
    Engine::Int32 getBattlePoint(bool force);

    bool hasSkill(Engine::Int32 skillID) const { return mSkill.count(skillID) != 0; }
    const SkillMap& getAllSkill() const { return mSkill; }
    // Every skill the pet has now: the template's, and the current stage's at level 1.
    void getAllSkill(SkillMap& out) const;
    const SkillMap& getSkillTalentAddition() const { return mSkillTalentAddition; }
    // Raises a template skill (id > 0) by talent levels, never below 0 in total; any other
    // skill is left alone.
    void AddTalentSkillLevel(Engine::Int32 skillID, Engine::Int32 levels);
    // Drops every talent bonus (flat, percent, skill levels); the battle point stays cached.
    void clearTalentAddition();

    // Takes id, name, job, quality, level, base values and skills from the template (null:
    // nothing). The caller re-applies the stage.
    void updateTemplate(const PetTemplate* petTemplate);
    // Stage value = base value * the stage's percentage / 100, for the basic attributes
    // (null: nothing).
    void updateStageTemplate(const PetStageTemplate* stageTemplate);

    // Queues the pet row save unless the pet is loading.
    void saveToDB();

private:
    void applyStage();
    void refreshCalculated();

    Engine::UInt32 mHash = 0;
    char mName[kNameSize] = {};
    Engine::Int32 mJob = -1;
    Engine::Int32 mQuality = 0;
    Engine::Int32 mLevel = 0;
    Engine::Int32 mStage = kFirstStage;
    Engine::Int32 mOrder = -1;
    bool mLoading = false;
    // Cached base + stage values; 0: not computed.
    Engine::Int32 mCalculated[PA_Count] = {};
    Engine::Int32 mAttributes[AL_Count][PA_Count] = {};
    // Cached battle point; 0: not computed.
    Engine::Int32 mBattlePoint = 0;
    SkillMap mSkill;
    SkillMap mSkillTalentAddition;
    PetTalentTree mTalentTree;
};

#undef PET_ATTRIBUTE_ACCESSORS
