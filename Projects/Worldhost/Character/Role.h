#pragma once

#include <map>
#include <string>

#include "Engine/Types.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/PoolObject.h"

class RoleProxy;
class RoleTemplate;

// A hero in the role pool, owned by a player or loose (held by the scripts alone). Its twin
// is an object of class "Role" of script module "role". Its eleven combat attributes add up
// from layers: base (from the template), training, equipment, stones and guild science, plus
// what the player's other roles share. Main thread only (or under the script lock).
class Role : public PoolObject<Role, RoleProxy> {
public:
    static constexpr char kScriptModule[] = "role";
    static constexpr char kScriptClass[] = "Role";
    static const Engine::Int32 kNameSize = 64;
    // Life, Attack, Defence, Critical, AntiCritical, Hit, Dodge, Strike, AntiStrike,
    // ShieldRecover, ShieldCD: the index order of every attribute array of the role.
    static const Engine::Int32 kAttributeCount = 11;
    static const Engine::Int32 kStoneSlots = 4;
    // A role holds at most this many skills; a fifth of a family already held is repaired.
    static const Engine::Int32 kMaxSkills = 4;

    // The basic attributes: the keys of buff maps, item attribute tables and shared cells.
    enum MagicAttribute : Engine::Int32 {
        MA_Unknown = -1,
        MA_Life = 0,
        MA_Attack,
        MA_Defence,
        MA_Critical,
        MA_AntiCritical,
        MA_Hit,
        MA_Dodge,
        MA_Count
    };
    // Indexes 7..10 of the attribute arrays (no training, science or shared value).
    enum ExtraAttribute : Engine::Int32 {
        EA_Strike = 7,
        EA_AntiStrike = 8,
        EA_ShieldRecover = 9,
        EA_ShieldCD = 10,
    };
    enum Job : Engine::Int32 {
        J_Unknown = 0,
        J_Monk = 1,
        J_Beauty = 2,
        J_Handsome = 3,
        J_Mage = 4,
        J_Priest = 5,
        J_Count = 6
    };
    // Job limits as a bit mask (bit job - 1); equipment compares plain job numbers instead.
    enum JobLimitation : Engine::Int32 {
        JL_Unknown = 0,
        JL_Monk = 1,
        JL_Beauty = 2,
        JL_Handsome = 4,
        JL_Mage = 8,
        JL_Priest = 16,
    };
    // The five training tracks.
    enum RoleTrainAttr : Engine::Int32 {
        RTA_Life = 0,
        RTA_Attack = 1,
        RTA_Defence = 2,
        RTA_Critical = 3,
        RTA_Dodge = 4,
        RTA_Count = 5
    };
    enum EquipmentPosition : Engine::Int32 {
        EP_Unknown = -1,
        EP_Weapon = 0,
        EP_Clothes,
        EP_Pants,
        EP_Shoe,
        EP_Cuff,
        EP_Belt,
        EP_Jewellery,
        EP_Wrap,
        EP_Count
    };
    enum TalentStatus : Engine::Int32 {
        TS_UnInvoke = -1,  // listed, not invoked
        TS_UnUse = 0,      // owned, not equipped
        TS_Use = 1,        // equipped
    };

    struct RoleTrainInfo {
        Engine::Int32 mLevel = 0;
        Engine::Int32 mExp = 0;
    };
    struct RoleStoneInfo {
        bool isValid = false;  // the slot is open
        Engine::Int32 mStoneIndex = -1;
    };
    struct RoleCasketInfo {
        EquipmentPosition mPos = EP_Unknown;
        Engine::Int32 mLevel = 0;
        Engine::Int32 mQuality = 0;
        RoleStoneInfo mStones[kStoneSlots];
    };

    typedef std::map<Engine::Int32, Engine::Int32> SkillMap;
    typedef std::map<Engine::Int32, TalentStatus> TalentMap;
    typedef std::map<EquipmentPosition, RoleCasketInfo> CasketMap;

    Role();
    ~Role() override;

    // Resets every field and releases the twin (the pool slot is then free).
    void clear();

    // Identity
    const char* getName() const { return mName; }
    void setName(const char* name);
    Job getJob() const { return mJob; }
    void setJob(Job job) { mJob = job; }
    Engine::Int32 getLevel() const { return mLevel; }
    void setLevel(Engine::Int32 level) { mLevel = level; }
    Engine::UInt32 getHash() const { return mHash; }
    void setHash(Engine::UInt32 hash) { mHash = hash; }
    // Set while the game database rebuilds the role: saves do nothing.
    bool isLoading() const { return mLoading; }
    void setLoading(bool loading) { mLoading = loading; }

    // Copies id, name, job, level and the eleven base values (null: nothing).
    void updateTemplate(const RoleTemplate* roleTemplate);

    // Layers by attribute index 0..10 (0 outside). Base values are kept in
    // 0..2,000,000,000; adders sum in 64 bits before the clamp.
    Engine::Int32 getAttribute(Engine::Int32 index) const;
    void setAttribute(Engine::Int32 index, Engine::Int32 value);
    void addAttribute(Engine::Int32 index, Engine::Int32 delta);
    // The training value: the job's training row at the track's level, its column for the
    // attribute (0 without track, table or row, and for indexes 7..10).
    Engine::Int32 getTrainValue(Engine::Int32 index) const;
    Engine::Int32 getTrainLv(Engine::Int32 index) const;
    Engine::Int32 getTrainExp(Engine::Int32 index) const;
    Engine::Int32 getItemValue(Engine::Int32 index) const;
    Engine::Int32 getStoneValue(Engine::Int32 index) const;
    Engine::Int32 getSciValue(Engine::Int32 index) const;
    // base + training + equipment + stones + science, saturated.
    Engine::Int32 getCalculated(Engine::Int32 index) const;
    // The cached calculated value (filled when 0) plus the shared value.
    Engine::Int32 getFinal(Engine::Int32 index);
    // What the player's roles of other jobs give this role.
    Engine::Int32 getShared(Engine::Int32 index) const;
    Engine::Int32 getFinalIgnoreShared(Engine::Int32 index);

#define ROLE_ATTRIBUTE_ACCESSORS(Name, index)                                  \
    Engine::Int32 get##Name() const { return getAttribute(index); }            \
    void set##Name(Engine::Int32 value) { setAttribute(index, value); }        \
    void add##Name(Engine::Int32 delta) { addAttribute(index, delta); }        \
    Engine::Int32 getTrain##Name() const { return getTrainValue(index); }      \
    Engine::Int32 getTrain##Name##Lv() const { return getTrainLv(index); }     \
    Engine::Int32 getTrain##Name##Exp() const { return getTrainExp(index); }   \
    Engine::Int32 getItem##Name() const { return getItemValue(index); }        \
    Engine::Int32 getStone##Name() const { return getStoneValue(index); }      \
    Engine::Int32 getSci##Name() const { return getSciValue(index); }          \
    Engine::Int32 getCalculated##Name() const { return getCalculated(index); } \
    Engine::Int32 getFinal##Name() { return getFinal(index); }                 \
    Engine::Int32 getShared##Name() const { return getShared(index); }         \
    Engine::Int32 getFinalIgnoreShared##Name() { return getFinalIgnoreShared(index); }
    ROLE_ATTRIBUTE_ACCESSORS(Life, MA_Life)
    ROLE_ATTRIBUTE_ACCESSORS(Attack, MA_Attack)
    ROLE_ATTRIBUTE_ACCESSORS(Defence, MA_Defence)
    ROLE_ATTRIBUTE_ACCESSORS(Critical, MA_Critical)
    ROLE_ATTRIBUTE_ACCESSORS(AntiCritical, MA_AntiCritical)
    ROLE_ATTRIBUTE_ACCESSORS(Hit, MA_Hit)
    ROLE_ATTRIBUTE_ACCESSORS(Dodge, MA_Dodge)
    ROLE_ATTRIBUTE_ACCESSORS(Strike, EA_Strike)
    ROLE_ATTRIBUTE_ACCESSORS(AntiStrike, EA_AntiStrike)
    ROLE_ATTRIBUTE_ACCESSORS(ShieldRecover, EA_ShieldRecover)
    ROLE_ATTRIBUTE_ACCESSORS(ShieldCD, EA_ShieldCD)
#undef ROLE_ATTRIBUTE_ACCESSORS

    // Training tracks. getTrainInfo creates a missing track as {1, 0}; both are false for a
    // track outside 0..4.
    [[nodiscard]] bool getTrainInfo(Engine::Int32 track, RoleTrainInfo& out);
    bool setTrainInfo(Engine::Int32 track, const RoleTrainInfo& info);
    bool hasTrainInfo(Engine::Int32 track) const { return mTrainInfo.count(track) != 0; }
    void initTrainInfo();
    const std::map<Engine::Int32, RoleTrainInfo>& getAllTrainInfo() const { return mTrainInfo; }

    // Layer passes, run by getBattlePoint.
    void calculateItemAttr();
    void calculateStoneAttr();
    void calculateSciBuffAttr();
    // The title layer: kept for the scripts, read by no value of the role.
    void calculateTitleBuffAttr();
    Engine::Int32 getTitle(Engine::Int32 index) const;
    Engine::Int32 getTitlePPH(Engine::Int32 index) const;
    // Cached sums: all skill levels; the last two digits of every invoked talent.
    Engine::Int32 getSkillLevelSum(bool force);
    Engine::Int32 getTalentLevelSum(bool force);

    // The cached battle point, recomputed (layers, caches, train-extra row, suits, weights,
    // skills, talents) when force is set or the cache is 0.
    Engine::Int32 getBattlePoint(bool force);

    // Equipment
    static EquipmentPosition getItemPosition(Item::ItemSubType subType);
    Item* getEquipment(Engine::Int32 position) const;
    Engine::Int32 getEquipmentIndex(Engine::Int32 position) const;
    // Puts an item of the owner's bag on; a worn item at that position goes to the bag.
    [[nodiscard]] Error setEquipment(Item* item);
    // Takes the item at a position off into the bag; false when it cannot.
    [[nodiscard]] bool removeEquipment(Engine::Int32 position);
    void notifyEquipItem(Item* item, Item::Status status);
    void notifyRemoveItem(Item* item);
    // Suit id -> pieces worn.
    const std::map<Engine::Int32, Engine::Int32>& getSuits() const { return mSuits; }

    // Caskets and stones
    const CasketMap& getCasketInfo() const { return mRoleCasketInfo; }
    // Null outside 0..7; creates a record of zeros when the position has none.
    RoleCasketInfo* getCasketInfoByPos(Engine::Int32 position);
    void setCasketInfo(const RoleCasketInfo& info);
    void invokeStone(Engine::Int32 position, Engine::Int32 slot);
    Item* getStone(Engine::Int32 position, Engine::Int32 slot) const;
    [[nodiscard]] Error setStone(Item* item, Engine::Int32 position, Engine::Int32 slot);
    [[nodiscard]] bool removeStone(Engine::Int32 position, Engine::Int32 slot);
    void initCasketInfo();

    // Skills (id -> level; family = id / 10)
    bool hasSkill(Engine::Int32 id) const { return mSkill.count(id) != 0; }
    Engine::Int32 getSkillLevel(Engine::Int32 id) const;
    const SkillMap& getAllSkill() const { return mSkill; }
    void delSkill(Engine::Int32 id) { mSkill.erase(id); }
    void addSkill(Engine::Int32 id, Engine::Int32 level);
    void initSkillInfo();

    // Talents (id -> status; family = id / 100)
    bool hasTalent(Engine::Int32 id) const { return mTalent.count(id) != 0; }
    TalentStatus getTalentStatus(Engine::Int32 id) const;
    const TalentMap& getAllTalent() const { return mTalent; }
    void addTalent(Engine::Int32 id, TalentStatus status) { mTalent[id] = status; }
    [[nodiscard]] Error equipTalent(Engine::Int32 id);
    void removeTalent(Engine::Int32 id);
    void updateTalent(Engine::Int32 oldID, Engine::Int32 newID);
    void initTalentInfo();
    // Talent slots of a role level.
    static Engine::Int32 getTalentSlots(Engine::Int32 level);

    // Database texts, in ascending key order ("" when empty).
    std::string getSkillStr() const;
    std::string getTalentStr() const;
    std::string getCasketStr() const;

    static JobLimitation convertToJobLimitation(Engine::Int32 job);
    static bool checkJobLimitation(Engine::Int32 job, Engine::Int32 mask);

    // Shared attributes: the role's level per condition type, and what others give.
    void UpdateSharedAttr();
    Engine::Int32 GetSharedAttrLevel(Engine::Int32 type) const;
    [[nodiscard]] bool calculateShareAttr(Engine::Int32 type, Engine::Int32& buffType,
                                          Engine::Int32& value);
    void SetOtherRoleSharedAttr(Job giver, Engine::Int32 attribute, Engine::Int32 value);

    // Queues the role row save unless loading.
    void saveToDB();

private:
    // Counts or uncounts one piece of a suit.
    void countSuit(Engine::Int32 suitID, Engine::Int32 delta);

    bool mLoading;
    Engine::UInt32 mHash;
    char mName[kNameSize];
    Job mJob;
    Engine::Int32 mLevel;
    Engine::Int32 mCal[kAttributeCount];    // 0: not computed
    Engine::Int32 mBase[kAttributeCount];   // 0 .. 2,000,000,000
    Engine::Int32 mItem[kAttributeCount];   // equipment layer (0..6 filled)
    Engine::Int32 mStone[kAttributeCount];  // stone layer (0..6 filled)
    Engine::Int32 mSci[MA_Count];
    Engine::Int32 mTitle[MA_Count];
    Engine::Int32 mTitlePPH[MA_Count];
    Engine::Int32 mEquipLevel;
    Engine::Int32 mSkillLevel;
    Engine::Int32 mTalentLevel;
    Engine::Int32 mBattlePoint;  // 0: not computed
    SkillMap mSkill;
    TalentMap mTalent;
    std::map<Engine::Int32, Engine::Int32> mSuits;
    std::map<Engine::Int32, RoleTrainInfo> mTrainInfo;
    std::map<Engine::Int32, Engine::Int32> mSharedAttributes;
    Engine::Int32 mOtherSharedAttributes[MA_Count][J_Count];  // [attribute][giver's job]
    Engine::Int32 mEquipments[EP_Count];                      // item pool index, -1 none
    CasketMap mRoleCasketInfo;
};
