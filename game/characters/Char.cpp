// The character's fields, construction, spawn keys and collision overrides,
// and the twelve body-type classes.
#include "game/characters/Char.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <typeinfo>

#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/characters/CharItem.h"
#include "game/data/AnimDataTable.h"
#include "game/data/ArmorDataTable.h"
#include "game/data/ConfigLookup.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/SkinDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameError.h"
#include "game/entity/Trace.h"

// Each name and number pair here appears again in the registrations below, and each class again in
// IsBodyTypeChar. A new body type needs an entry in all three places.
VESK_BODY_TYPE(VSK, 5001)
VESK_BODY_TYPE(BG1, 5002)
VESK_BODY_TYPE(BG2, 5003)
VESK_BODY_TYPE(BG3, 5004)
VESK_BODY_TYPE(MH1, 5005)
VESK_BODY_TYPE(MH2, 5006)
VESK_BODY_TYPE(BF1, 5007)
VESK_BODY_TYPE(KID, 5008)
VESK_BODY_TYPE(PRH, 5009)
VESK_BODY_TYPE(TAC, 5010)
VESK_BODY_TYPE(FH1, 5011)
VESK_BODY_TYPE(FH2, 5012)

namespace {

// These objects are constructed during static initialization, which is what registers the classes.
// Char itself is registered under 5000, next to the twelve body types.
PluginRegistration<GameEntity, Char> gChar(kPluginEntity, "Char", 5000);
PluginRegistration<GameEntity, VSK> gVSK(kPluginEntity, "VSK", 5001);
PluginRegistration<GameEntity, BG1> gBG1(kPluginEntity, "BG1", 5002);
PluginRegistration<GameEntity, BG2> gBG2(kPluginEntity, "BG2", 5003);
PluginRegistration<GameEntity, BG3> gBG3(kPluginEntity, "BG3", 5004);
PluginRegistration<GameEntity, MH1> gMH1(kPluginEntity, "MH1", 5005);
PluginRegistration<GameEntity, MH2> gMH2(kPluginEntity, "MH2", 5006);
PluginRegistration<GameEntity, BF1> gBF1(kPluginEntity, "BF1", 5007);
PluginRegistration<GameEntity, KID> gKID(kPluginEntity, "KID", 5008);
PluginRegistration<GameEntity, PRH> gPRH(kPluginEntity, "PRH", 5009);
PluginRegistration<GameEntity, TAC> gTAC(kPluginEntity, "TAC", 5010);
PluginRegistration<GameEntity, FH1> gFH1(kPluginEntity, "FH1", 5011);
PluginRegistration<GameEntity, FH2> gFH2(kPluginEntity, "FH2", 5012);

constexpr float kQuarterTurn = 1.57079632679f;
// The same direction as any other field sent to clients. What limits these fields to one client is
// the mask that SetOwnerClient sets on them.
constexpr uint8_t kModeOwner = kModeServerToClient;
// Only the starting direction of the control fields; SetControlFieldMode registers them again with
// another mode when asked.
constexpr uint8_t kModeControl = kModeClientToServer;

} // namespace

// The class test is what makes the static_cast valid. A null entity or one of another kind gives
// null, so callers can pass any entity and test the result.
Char* AsChar(GameEntity* entity) {
    return entity && entity->IsKindOfId(kCharClassId) ? static_cast<Char*>(entity) : nullptr;
}

// Compares the entity's exact dynamic class, unlike AsChar, which asks for the kind. A plain Char
// is therefore not a body type, nor is a class derived from one of the twelve.
bool IsBodyTypeChar(const GameEntity& entity) {
    static const std::type_info* const kBodyTypes[] = {&typeid(VSK), &typeid(BG1), &typeid(BG2), &typeid(BG3),
                                                       &typeid(MH1), &typeid(MH2), &typeid(BF1), &typeid(KID),
                                                       &typeid(PRH), &typeid(TAC), &typeid(FH1), &typeid(FH2)};
    const std::type_info* type = &typeid(entity);
    return std::find(std::begin(kBodyTypes), std::end(kBodyTypes), type) != std::end(kBodyTypes);
}

// Builds the member objects but registers no fields and sets none of the starting values; the
// constructor that takes a body name does both.
Char::Char() : bodyName_("") {
    std::snprintf(moveFamily_, sizeof moveFamily_, "%s_Move", bodyName_);
    BuildMembers();
}

// The body name comes first because the move family and the inventory are made from it: a body
// named TAC gets the family "TAC_Move". Field registration precedes the second registration of
// mPos and the starting values.
Char::Char(const char* bodyName) : bodyName_(bodyName ? bodyName : "") {
    std::snprintf(moveFamily_, sizeof moveFamily_, "%s_Move", bodyName_);
    RegisterCharFields();
    // The position reaches clients only through mCharPos.
    mPos.Register(kModeListed, 0);
    BuildMembers();
    mActions.value = kActStop;
    mNextItem.value = 0;
    // GetBounds compares the view offset's y with this value to tell whether the character is
    // crouched.
    mCrouchOffset.value = -12.0f;
    mEyeHeight.value = 24.0f;
    mControllingID.value = kNoClientSlot;
    mClientRequestID.value = 255;
    mHealth.value = 100;
    mSkill.value = 100;
    mMaxSkill.value = 100;
    mCharBoundRadius.value = 12.0f;
    mComplianceLevel.value = 1;
    // Puts the last threat in the past from the start: at game time 0 it already lies 12 back.
    mLastThreatTime.value = -12.0f;
    mAutoCrouchFlags.value = 1;
    mSpeedMult.value = 1.0f;
    // Difficulties 0, 1 and 2 each read their own key; any other value leaves the delay as it was.
    switch (TheMissionQueries().GetDifficulty()) {
    case 0: sSuspectFireDelay = GetConfigFloat("SuspectFireDelay_Easy", 2.0f); break;
    case 1: sSuspectFireDelay = GetConfigFloat("SuspectFireDelay_Med", 1.0f); break;
    case 2: sSuspectFireDelay = GetConfigFloat("SuspectFireDelay_Hard", 0.5f); break;
    default: break;
    }
    respawnDelay = static_cast<float>(GetConfigInt("DeathmatchTimeToRespawn", 5));
    invincibleTime = static_cast<float>(GetConfigInt("DeathmatchTimeInvincible", 3));
}

// Takes the members down explicitly, the state machine first and the body last, while the
// character's own fields still exist. Inventory, movement and body go in the reverse of the order
// BuildMembers made them.
Char::~Char() {
    machine_.reset();
    inventory_.reset();
    moveTo_.reset();
    body_.reset();
}

// Each object is given a reference to this character, so none of them may outlive it. The
// inventory also takes the body name, which must be set before this call.
void Char::BuildMembers() {
    body_ = std::make_unique<CharBody>(*this);
    moveTo_ = std::make_unique<CharMoveTo>(*this);
    inventory_ = std::make_unique<CharInventory>(*this, bodyName_);
}

// Each row gives the field, its name, its network mode and a last argument of 1 for reliable
// sending or 0 for not, the same pair SetControlFieldMode passes to Register. Rows with
// kModeListed name no direction of sending.
void Char::RegisterCharFields() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&Char::mCharPos>(*this, "mCharPos", kModeServerToClient, 0);
        f.Add<&Char::mRespawnPos>(*this, "mRespawnPos", kModeServerToClient, 1);
        f.Add<&Char::mLastValidPos>(*this, "mLastValidPos", kModeListed, 0);
        f.Add<&Char::mLastPosTime>(*this, "mLastPosTime", kModeListed, 0);
        f.Add<&Char::mAimPitch>(*this, "mAimPitch", kModeServerToClient, 0);
        f.Add<&Char::mNextAimPitch>(*this, "mNextAimPitch", kModeListed, 0);
        f.Add<&Char::mAimHeading>(*this, "mAimHeading", kModeListed, 0);
        // Of the three aim headings only this one is sent to clients; mAimHeading and
        // mNextAimHeading are merely listed.
        f.Add<&Char::mServerAimHeading>(*this, "mServerAimHeading", kModeServerToClient, 0);
        f.Add<&Char::mNextAimHeading>(*this, "mNextAimHeading", kModeListed, 0);
        f.Add<&Char::mAimPoint>(*this, "mAimPoint", kModeListed, 0);
        f.Add<&Char::mCharHeading>(*this, "mCharHeading", kModeServerToClient, 0);
        f.Add<&Char::mNextCharHeading>(*this, "mNextCharHeading", kModeListed, 0);
        f.Add<&Char::mCharPitch>(*this, "mCharPitch", kModeServerToClient, 1);
        f.Add<&Char::mInertialMove>(*this, "mInertialMove", kModeListed, 0);
        f.Add<&Char::mCharBank>(*this, "mCharBank", kModeServerToClient, 1);
        f.Add<&Char::mPitch>(*this, "mPitch", kModeListed, 1);
        f.Add<&Char::mBank>(*this, "mBank", kModeListed, 1);
        f.Add<&Char::mActions>(*this, "mActions", kModeListed, 0);
        // Clients receive this field and not mActions, so a change to mActions alone does not
        // reach them.
        f.Add<&Char::mSentActions>(*this, "mSentActions", kModeServerToClient, 0);
        // The kModeControl rows are exactly the nine fields that SetControlFieldMode switches. A
        // control field added here must be added to its array too, or it keeps its first
        // direction.
        f.Add<&Char::mUseStrength>(*this, "mUseStrength", kModeControl, 0);
        f.Add<&Char::mUseTarget>(*this, "mUseTarget", kModeControl, 0);
        f.Add<&Char::mPrimaryItem>(*this, "mPrimaryItem", kModeServerToClient, 1);
        f.Add<&Char::mSecondaryItem>(*this, "mSecondaryItem", kModeServerToClient, 1);
        f.Add<&Char::mNextItem>(*this, "mNextItem", kModeControl, 1);
        f.Add<&Char::mCmdNotify>(*this, "mCmdNotify", kModeListed, 0);
        f.Add<&Char::mCrouchOffset>(*this, "mCrouchOffset", kModeListed, 0);
        f.Add<&Char::mTurnToHeading>(*this, "mTurnToHeading", kModeListed, 0);
        f.Add<&Char::mEyeHeight>(*this, "mEyeHeight", kModeServerToClient, 1);
        f.Add<&Char::mViewOffset>(*this, "mViewOffset", kModeServerToClient, 0);
        f.Add<&Char::mClientViewOffset>(*this, "mClientViewOffset", kModeListed, 0);
        f.Add<&Char::mIsClientControlled>(*this, "mIsClientControlled", kModeServerToClient, 1);
        f.Add<&Char::mControllingID>(*this, "mControllingID", kModeServerToClient, 1);
        // Registered as client to server directly, not as a control field, so SetControlFieldMode
        // leaves its direction alone. mKillMeNow is treated the same way.
        f.Add<&Char::mClientRequestID>(*this, "mClientRequestID", kModeClientToServer, 1);
        f.Add<&Char::mRespawned>(*this, "mRespawned", kModeServerToClient, 1);
        f.Add<&Char::mHealth>(*this, "mHealth", kModeServerToClient, 1);
        // The kModeOwner rows are the five fields SetOwnerClient masks. Another one added here
        // needs its SetMask call there to be limited to the owner.
        f.Add<&Char::mSkill>(*this, "mSkill", kModeOwner, 0);
        f.Add<&Char::mMaxSkill>(*this, "mMaxSkill", kModeListed, 1);
        f.Add<&Char::mRace>(*this, "mRace", kModeServerToClient, 1);
        f.Add<&Char::mCharName>(*this, "mCharName", kModeServerToClient, 1);
        f.Add<&Char::mCharID>(*this, "mCharID", kModeServerToClient, 1);
        f.Add<&Char::mCharRole>(*this, "mCharRole", kModeServerToClient, 1);
        f.Add<&Char::mCurCharRole>(*this, "mCurCharRole", kModeServerToClient, 1);
        f.Add<&Char::mCharType>(*this, "mCharType", kModeServerToClient, 1);
        f.Add<&Char::mCharBoundRadius>(*this, "mCharBoundRadius", kModeServerToClient, 1);
        f.Add<&Char::mDeadTime>(*this, "mDeadTime", kModeServerToClient, 1);
        f.Add<&Char::mRebornTime>(*this, "mRebornTime", kModeServerToClient, 1);
        f.Add<&Char::mScore>(*this, "mScore", kModeServerToClient, 1);
        f.Add<&Char::mTimesDied>(*this, "mTimesDied", kModeServerToClient, 1);
        f.Add<&Char::mGoodKills>(*this, "mGoodKills", kModeServerToClient, 1);
        f.Add<&Char::mBadKills>(*this, "mBadKills", kModeServerToClient, 1);
        f.Add<&Char::mEvacs>(*this, "mEvacs", kModeServerToClient, 1);
        f.Add<&Char::mAICmd>(*this, "mAICmd", kModeControl, 1);
        f.Add<&Char::mAICmdEntity>(*this, "mAICmdEntity", kModeControl, 1);
        f.Add<&Char::mAICmdDoor>(*this, "mAICmdDoor", kModeControl, 1);
        f.Add<&Char::mAICmdPoint>(*this, "mAICmdPoint", kModeControl, 1);
        f.Add<&Char::mAICmdTeam>(*this, "mAICmdTeam", kModeControl, 1);
        f.Add<&Char::mShadow>(*this, "mShadow", kModeListed, 1);
        f.Add<&Char::mFlashbangLevel>(*this, "mFlashbangLevel", kModeOwner, 0);
        f.Add<&Char::mCSGasLevel>(*this, "mCSGasLevel", kModeOwner, 0);
        f.Add<&Char::mImmuneToCSGas>(*this, "mImmuneToCSGas", kModeServerToClient, 1);
        f.Add<&Char::mAIStress>(*this, "mAIStress", kModeListed, 1);
        f.Add<&Char::mAIMarksmanship>(*this, "mAIMarksmanship", kModeListed, 1);
        f.Add<&Char::mAIAggression>(*this, "mAIAggression", kModeListed, 1);
        f.Add<&Char::mAIExperience>(*this, "mAIExperience", kModeListed, 1);
        f.Add<&Char::mAIFriendly>(*this, "mAIFriendly", kModeServerToClient, 1);
        f.Add<&Char::mAILeadership>(*this, "mAILeadership", kModeListed, 1);
        f.Add<&Char::mTutorialMsg>(*this, "mTutorialMsg", kModeOwner, 0);
        f.Add<&Char::mHideLocation>(*this, "mHideLocation", kModeListed, 1);
        f.Add<&Char::mAimType>(*this, "mAimType", kModeServerToClient, 1);
        f.Add<&Char::mState>(*this, "mState", kModeServerToClient, 1);
        f.Add<&Char::mComplianceLevel>(*this, "mComplianceLevel", kModeServerToClient, 0);
        f.Add<&Char::mComplianceTime>(*this, "mComplianceTime", kModeListed, 1);
        f.Add<&Char::mStartMode>(*this, "mStartMode", kModeListed, 1);
        f.Add<&Char::mLastThreatTime>(*this, "mLastThreatTime", kModeListed, 1);
        f.Add<&Char::mCanShootTime>(*this, "mCanShootTime", kModeListed, 1);
        f.Add<&Char::mAttacker>(*this, "mAttacker", kModeOwner, 0);
        f.Add<&Char::mDownedDir>(*this, "mDownedDir", kModeListed, 0);
        f.Add<&Char::mDownedFidgetTime>(*this, "mDownedFidgetTime", kModeListed, 0);
        f.Add<&Char::mAutoCrouchCheckTime>(*this, "mAutoCrouchCheckTime", kModeListed, 0);
        f.Add<&Char::mAutoCrouchFlags>(*this, "mAutoCrouchFlags", kModeListed, 0);
        f.Add<&Char::mWoundedTime>(*this, "mWoundedTime", kModeServerToClient, 1);
        f.Add<&Char::mMarkedToEvac>(*this, "mMarkedToEvac", kModeServerToClient, 1);
        f.Add<&Char::mMarkedNeutralized>(*this, "mMarkedNeutralized", kModeServerToClient, 1);
        f.Add<&Char::mMarkedDown>(*this, "mMarkedDown", kModeServerToClient, 1);
        f.Add<&Char::mPlayersVisible>(*this, "mPlayersVisible", kModeServerToClient, 0);
        f.Add<&Char::mSecured>(*this, "mSecured", kModeListed, 0);
        f.Add<&Char::mCamoName>(*this, "mCamoName", kModeServerToClient, 1);
        f.Add<&Char::mArmorClass>(*this, "mArmorClass", kModeServerToClient, 1);
        f.Add<&Char::mKillMeNow>(*this, "mKillMeNow", kModeClientToServer, 1);
        f.Add<&Char::mSpeedMult>(*this, "mSpeedMult", kModeServerToClient, 1);
        f.Add<&Char::mModem>(*this, "mModem", kModeControl, 1);
    });
}

// Limits the owner's private fields, and the items held at the time of the call, to one client.
// Items added afterwards are not covered by this loop.
void Char::SetOwnerClient(int32_t slot) {
    // One bit per slot: slot 3 gives mask 8. The clamp to 0..24 keeps the shift within the width
    // of the integer. From slot 16 up the bit falls outside the 16-bit mask, which is then 0.
    const uint16_t mask = static_cast<uint16_t>(1u << std::min<int32_t>(std::max<int32_t>(slot, 0), 24));
    SetMask(mSkill, mask);
    SetMask(mFlashbangLevel, mask);
    SetMask(mCSGasLevel, mask);
    SetMask(mTutorialMsg, mask);
    SetMask(mAttacker, mask);
    for (int32_t i = 0; i < inventory_->Count(); ++i)
        inventory_->GetItem(i)->SetOwnerClient(slot);
}

// Registers the control fields again with the given mode and keeps each one's reliability, then
// passes the mode on to the items held now.
void Char::SetControlFieldMode(uint8_t mode) {
    NetVar* fields[] = {&mUseStrength, &mUseTarget, &mNextItem, &mAICmd, &mAICmdEntity,
                        &mAICmdDoor,   &mAICmdPoint, &mAICmdTeam, &mModem};
    for (NetVar* v : fields)
        v->Register(mode, v->IsReliable() ? 1 : 0);
    for (int32_t i = 0; i < inventory_->Count(); ++i)
        inventory_->GetItem(i)->SetControlMode(mode);
}

// Sets the character up from its spawn keys, and the order counts: base keys, then fields, then
// state machine and body, and last the first actions and events, which depend on all of these.
void Char::Init(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    // The base class reads its keys first, because the lines below start from mAngle, mPos and the
    // skin indexes.
    actor::ParseSpawnKeys(solidHandle, sceneArgument, params);
    // Turns the spawn angle into a heading measured from a quarter turn the other way: 0 becomes
    // pi/2 and pi/2 becomes 0. It is computed before the loop because mAngle is itself overwritten
    // there.
    const float heading = kQuarterTurn - mAngle.value;
    for (NetVarFloat16* v : {&mCharHeading, &mNextCharHeading, &mAimHeading, &mServerAimHeading, &mNextAimHeading,
                             &mAngle}) {
        v->value = heading;
        v->NoticeChange();
    }
    // One flag serves all the optional keys, so it has to be tested before the next lookup that
    // takes it.
    int found = 0;
    mCharID.value = static_cast<uint8_t>(params.GetInt("Position"));
    // Positions 0 to 9 are used as the role directly, and higher ones are moved up by ten: 9 stays
    // 9, while 12 becomes 22.
    mCharRole.value = static_cast<uint8_t>(mCharID.value <= 9 ? mCharID.value : mCharID.value + 10);
    const int32_t role = params.GetInt("CharRole", &found);
    // The key replaces the role only for positions 0 to 9, since higher ones already have a role
    // of 20 or more here. A value of -1 counts as not given.
    if (found && role != -1 && mCharRole.value < 10) mCharRole.value = static_cast<uint8_t>(role);
    mCurCharRole.value = mCharRole.value;
    mCharType.value = static_cast<uint8_t>(params.GetInt("Type"));
    mRace.value = static_cast<uint8_t>(params.GetInt("Race"));
    mAIStress.value = static_cast<uint8_t>(params.GetInt("stress"));
    mAIMarksmanship.value = static_cast<uint8_t>(params.GetInt("marksmanship"));
    mAIAggression.value = static_cast<uint8_t>(params.GetInt("aggression"));
    mAIExperience.value = static_cast<uint8_t>(params.GetInt("experience"));
    mAIFriendly.value = static_cast<uint8_t>(params.GetInt("friendly"));
    mAILeadership.value = static_cast<uint8_t>(params.GetInt("leadership"));
    const int32_t health = params.GetInt("health", &found);
    mHealth.value = static_cast<uint16_t>(health);
    // A missing key or a value above 100 means full health: 150 becomes 100 and 60 stays. An
    // explicit 0 is kept and leads to the "killed" event below.
    if (!found || static_cast<int16_t>(health) > 100) mHealth.value = 100;
    inventory_->ResetItems();
    const float eye = params.GetFloat("EyeHeight", &found);
    mEyeHeight.value = found ? eye : 24.0f;
    // The clients place the character by these alone.
    for (NetVarVectorInt* v : {&mCharPos, &mRespawnPos, &mLastValidPos}) {
        v->value = mPos.value;
        v->NoticeChange();
    }
    // The received and extrapolated positions start at the spawn point as well, so they agree with
    // the fields just set.
    receivedPos = extrapolatedPos = mPos.value;
    mCharName.value.Assign(GetName());
    if (mCharName.value.IsEmpty()) EntityDebugPrint("Character is not named!");
    // An operator reading the notes can tell which entity a client's message names.
    EntityDebugPrint("Server: character '%s' is entity %d serial %u class %d", GetName(),
                     Record() ? static_cast<int>(Record()->listIndex) : -1, static_cast<unsigned>(GetSerial()),
                     static_cast<int>(GetClassId()));
    const float radius = params.GetFloat("CharRadius", &found);
    // A radius within 0.001 of zero counts as missing: 0.0005 gives 12, while 15 is kept.
    mCharBoundRadius.value = found && std::fabs(radius) > 0.001f ? radius : 12.0f;
    // Stays null when slot 0 has no skin, so later uses must test it. It is looked up before the
    // gas immunity below, which falls back on it.
    skinEntry = mSkinIndex[0].value != kNoSkin ? GetSkinDataByIndex(mSkinIndex[0].value) : nullptr;
    mCamoName.value.Assign(params.GetString("camo"));
    if (!mCamoName.value.IsEmpty())
        for (int32_t i = 0; i < kActorSkins; ++i)
            mSkins[i].ApplyCamo(mCamoName.value.Text());
    const int32_t immune = params.GetInt("ImmuneToCSGas", &found);
    // A given key wins, even when it is 0. Without one the body skin's row decides, and with no
    // row the character is not immune.
    mImmuneToCSGas.value = found ? static_cast<uint8_t>(immune) : (skinEntry && skinEntry->gasImmune ? 1 : 0);
    mArmorClass.value.Assign(params.GetString("ArmorClass"));
    // The body name serves as the armor class when none is given. This has to be settled before
    // the armor row is looked up by that name.
    if (mArmorClass.value.IsEmpty()) mArmorClass.value.Assign(bodyName_);
    armorEntry = GetArmorData(mArmorClass.value.Text());
    const float speed = params.GetFloat("SpeedMult", &found);
    mSpeedMult.value = found ? speed : 1.0f;
    // Bound before the health test further down, which may already send the character an event.
    BindStateMachine();
    body_->Load();
    {
        char fileName[128];
        std::snprintf(fileName, sizeof fileName, "%s_data.dat", bodyName_);
        CheckDataFile(fileName);
    }
    // The position doubles as the owner's client slot, so a character at position 3 sends its
    // private fields with mask 8.
    SetOwnerClient(mCharID.value);
    mActions.value = kActStop;
    ProcessActions(false);
    // Health 0 starts the character killed and 1 to 15 starts it downed; from 16 up it starts on
    // its feet. In a deathmatch either of the first two is also evacuated at once.
    if (mHealth.value <= 15) {
        DispatchCharEvent(mHealth.value == 0 ? "killed" : "downed");
        if (TheMissionQueries().IsDeathmatchGame()) Evacuate(nullptr);
    } else if ((StrEqualNoCase(GetClassName(), "Kid") || IsKindOf("Kid")) && TheMissionQueries().IsDeathmatchGame()) {
        Evacuate(nullptr);
    }
    // The random part gives characters spawned together different times for their first check, up
    // to 0.2 apart, instead of all checking in the same tick.
    mAutoCrouchCheckTime.value = TheEntityApp().GameTime() + RandomFloat(0.0f, 0.2f);
    mAutoCrouchFlags.value = 1;
}

// The entity's own messages go first, and a nonzero return means taken. Any other code is read as
// an event number of the state machine, and the message's data is not passed on with it.
int32_t Char::HandleMessage(uint32_t code, const void* data, uint32_t length) {
    if (const int32_t taken = GameEntity::HandleMessage(code, data, length)) return taken;
    // Returns 0 for messages that arrive before Init has bound the machine, and for codes past its
    // last event. The unsigned comparison covers the whole range of codes.
    if (!machine_ || code >= static_cast<uint32_t>(machine_->Table().EventCount())) return 0;
    return DispatchCharEvent(static_cast<int32_t>(code), nullptr);
}

// The radius depends on who asks: another character meets mCharBoundRadius, everything else meets
// mBoundRadius. The two can be changed separately.
float Char::GetBoundRadius(GameEntity& other) {
    return other.IsKindOfId(kCharClassId) ? mCharBoundRadius.value : mBoundRadius.value;
}

// Lowers only the top for a crouched or bowed character; the bottom stays. With height 36 the top
// goes from 36 to 27 above the position.
GBounds Char::GetBounds() const {
    const GVector& p = mPos.value;
    const float r = mCharBoundRadius.value, h = mBoundBoxHeight.value;
    float top = h;
    // An exact comparison, so the box stays at full height while the view is still moving down and
    // shrinks only once it reaches the crouch offset.
    const bool crouched = mViewOffset.value.y == mCrouchOffset.value;
    // The box stays tall for the first 3 after compliance began: with a compliance time of 10 it
    // is lowered only once the game time has passed 13.
    const bool bowed = (mState.value == kCharComplying || mState.value == kCharSecured) &&
                       mComplianceTime.value + 3.0f < TheEntityApp().GameTime();
    if (crouched || bowed) top = 0.75f * h;
    return {{p.x - r, p.y - h, p.z - r}, {p.x + r, p.y + top, p.z + r}};
}

int Char::TestWorldCylinder(float& distanceSquared, GVector& contact) {
    // On a step surface the bottom of the box is raised by 4, so 36 below becomes 32 and low edges
    // are not met as walls. The flag comes from the last ground trace, so it describes the latest
    // placement.
    const float below = mBoundHeightB.value - (standsOnStepSurface ? 4.0f : 0.0f);
    return TheWorldCollision().BoxTest(mPos.value, mBoundRadius.value, below, mBoundHeightA.value, kTraceContentMask,
                                       distanceSquared, contact);
}

namespace {

// In these modes a trace also tests characters whose mCollideActors is off. RayTest and
// SegmentTestBoundSphere both ask here, so a new mode needs adding only once.
bool ReachesDownedCharacters(uintptr_t mode) {
    return mode == 1 || mode == 3 || mode == 4;
}

} // namespace

// An invisible character is never hit. One with collision off is tested only in the modes above,
// and the mode arrives in the last argument, which the base test ignores.
void Char::RayTest(const GVector& start, const GVector& end, uint32_t flags, TraceResult& result,
                   uintptr_t argument) {
    if (!mVisible.value) return;
    if (!mCollideActors.value && !ReachesDownedCharacters(argument)) return;
    // The base test refuses an actor with collision off, so the field is switched on for the call
    // and then put back. It is written without a change notice, because nothing has really changed
    // for the clients.
    const uint8_t old = mCollideActors.value;
    mCollideActors.value = 1;
    actor::RayTest(start, end, flags, result, argument);
    mCollideActors.value = old;
}

// Applies the same conditions as RayTest. If they differed, a trace that tries the sphere first
// could drop a character that RayTest would accept.
int Char::SegmentTestBoundSphere(const GVector& start, const GVector& end, uint32_t flags, uintptr_t argument,
                                 float& entry, float& exit) {
    if (!mVisible.value) return 0;
    if (!mCollideActors.value && !ReachesDownedCharacters(argument)) return 0;
    const uint8_t old = mCollideActors.value;
    mCollideActors.value = 1;
    const int hit = actor::SegmentTestBoundSphere(start, end, flags, argument, entry, exit);
    mCollideActors.value = old;
    return hit;
}

// While one item is being put away and another is chosen, the chosen one already counts as held.
// In every other state, or with no next item, it is the current one.
int32_t Char::GetHeldItemIndex() const {
    if (inventory_->mState.value == kInvPuttingAway && inventory_->mNextItem.value != kNoNextItem)
        return inventory_->mNextItem.value;
    return inventory_->mCurrentItem.value;
}

bool Char::PlayItemAnim(const char* name, bool, float duration) {
    // A negative index means the body has no animation of that name, and it must be ruled out
    // before GetAnim's result is dereferenced. The unnamed bool has no effect on the playback.
    const int32_t index = body_->FindAnim(name);
    if (index < 0) return false;
    return body_->PlayEntry(*body_->GetAnim(index), index, nullptr, duration) != 0;
}
