#pragma once
// The entity of every person in a mission: officers, suspects, hostages and
// civilians. It adds to the actor the person's replicated state, a body
// built from the character data file, an inventory, a move-to controller
// and (on the server) the state machine through which every animation, item
// action and reaction runs. A mission spawns one of the twelve body-type
// classes, each a Char under its own class name, which names its data file.
#include <cstdint>
#include <memory>

#include "game/characters/Actor.h"
#include "game/characters/CharBody.h"
#include "game/characters/CharInventory.h"
#include "game/characters/EntityStateMachine.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/NetVarString.h"

struct ArmorData;
struct SkinData;

// mState conditions.
enum CharCondition : uint8_t {
    kCharStanding = 0,
    kCharComplying = 1,
    kCharSecured = 2,
    kCharDowned = 3,
    kCharDead = 4,
    kCharHiding = 5,
};

// Action bits of mActions.
// The class id of Char, from which every body type derives.
inline constexpr int32_t kCharClassId = 5000;
inline constexpr int32_t kActMoveBits = 0x3F;
inline constexpr int32_t kActStand = 0x1000;
inline constexpr int32_t kActCrouch = 0x2000;
inline constexpr int32_t kActStop = 0x4000;
inline constexpr int32_t kActAim = 0x8000;
inline constexpr int32_t kActItemUse = 0x20000;
inline constexpr int32_t kActGenericUse = 0x40000;
inline constexpr int32_t kActReload1 = 0x80000;
inline constexpr int32_t kActReload2 = 0x100000;
inline constexpr int32_t kActFlashlight = 0x200000;
inline constexpr int32_t kActLLean = 0x1000000;
inline constexpr int32_t kActRLean = 0x2000000;
inline constexpr int32_t kActNoLean = 0x4000000;
inline constexpr int32_t kActItemTrans = 0x8000000;
// The "faster" move bit's speed, and the host's fast-moves cheat on top of it.
inline constexpr float kFasterMoveScale = 1.5f;
inline constexpr uint32_t kCheatFastMoves = 64;
inline constexpr float kFastMovesCheatScale = 2.0f;

inline constexpr int32_t kCharFieldCount = 91;
inline constexpr int32_t kNoClientSlot = 10;
// The count of the tactical items an officer never runs out of.
inline constexpr int32_t kUnlimitedItemCount = 9999;

class Char : public actor {
public:
    // The plain class: members only, never spawned.
    Char();
    // A body type: its name is the class name and names the data file.
    explicit Char(const char* bodyName);
    ~Char() override;
    ENTITY_CLASS_OPERATIONS(sClass)

    void Init(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) override;
    void Update(float dt) override;
    int32_t HandleMessage(uint32_t code, const void* data, uint32_t length) override;
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;
    void ClientStart() override;
    void UpdateRenderObject(float dt) override;
    using actor::GetBoundRadius;
    float GetBoundRadius(GameEntity& other) override;
    GBounds GetBounds() const override;
    int TestWorldCylinder(float& distanceSquared, GVector& contact) override;
    void RayTest(const GVector& start, const GVector& end, uint32_t flags, TraceResult& result,
                 uintptr_t argument) override;
    int SegmentTestBoundSphere(const GVector& start, const GVector& end, uint32_t flags, uintptr_t argument,
                               float& entry, float& exit) override;

    // The character operations the games call.
    bool IsCharacter() const override { return true; }
    const char* GetCharName() const override { return mCharName.value.Text(); }
    int32_t GetRosterSlot() const override { return mCharID.value < 10 ? mCharID.value : -1; }
    int32_t GetControllingID() const override { return mControllingID.value; }
    bool IsClientControlled() const override { return mIsClientControlled.value != 0; }
    int16_t GetHealth() const override { return static_cast<int16_t>(mHealth.value); }
    int32_t GetCharRole() const override { return mCharRole.value; }
    int32_t GetCharType() const override { return mCharType.value; }
    int32_t GetCharID() const override { return mCharID.value; }
    int32_t GetCurCharRole() const override { return mCurCharRole.value; }
    bool IsAIFriendly() const override { return mAIFriendly.value == 1; }
    int32_t GetViewState() const override { return mState.value; }
    float GetCharHeading() const override { return mCharHeading.value; }
    void SetControlFieldMode(uint8_t mode) override;
    void Evacuate() override { Evacuate(nullptr); }

    void SetOwnerClient(int32_t slot);
    const char* BodyName() const { return bodyName_; }

    // State machine.
    EntityStateMachine* StateMachine() const { return machine_.get(); }
    // Dispatches the event by name; 1 when a handler ran.
    int DispatchCharEvent(const char* name);
    int DispatchCharEvent(int32_t event, const char* parameterOverride = nullptr);
    void UpdateConditionFromState();

    // Commands, actions and posters.
    void ProcessActions(bool dispatchMoves);
    void PostComplyEvent(const EntityMessage* notify);
    void PostUncomplyEvent(const EntityMessage* notify);
    void PostUnhideEvent(const EntityMessage* notify);
    void PostFlashbangedEvent(const EntityMessage* notify);
    void PostGassedEvent(const EntityMessage* notify);
    void PostItemReloadEvent(const EntityMessage* notify);
    void PostReloadEvent(const EntityMessage* notify);
    int32_t PostItemTransEvent(const char* itemName, const EntityMessage* notify);
    void PostItemUseEvent(uint8_t strength, const EntityHandle* target, const EntityMessage* notify, uint32_t argA,
                          uint32_t argB);
    void PostGenericUseEvent(uint8_t strength, const EntityHandle* target, const EntityMessage* notify);
    void PostItemDropEvent(const EntityMessage* notify);
    void HideIn(const char* location, const EntityMessage* notify);
    void Secure(const EntityMessage* notify, Char* securer);
    void Evacuate(const EntityMessage* notify);
    void RemoveFromWorld(const EntityMessage* notify);
    void SetAICommand(uint8_t command, const EntityHandle& entity, const EntityHandle& door, const GVector& point,
                      int32_t team, int32_t mode);
    void SetNextAimPitch(float pitch, float rate);
    void SetNextAimHeading(float heading, float rate);
    void AimAtPoint(const GVector& point);

    // Items.
    CharInventory& Inventory() const { return *inventory_; }
    CharBody& Body() const { return *body_; }
    CharMoveTo& MoveToController() const { return *moveTo_; }
    // The next item while the current one is put away, else the current one.
    int32_t GetHeldItemIndex() const;
    CharItem* GetItem(int32_t index) const { return inventory_->GetItem(index); }
    // Plays an item animation by name; false when it could not start.
    bool PlayItemAnim(const char* name, bool eventList, float duration);
    // The server's view point and the client's eye point.
    GVector GetViewPoint() const;
    GVector GetEyePoint() const;

    // Life on the server: the per-frame update's parts, the reaction to a
    // bullet, the firing gate, crouching under low ceilings, the fall, the
    // deathmatch respawn and life support.
    void MoveBy(const GVector& position) override;
    void Shot(const TraceResult& hit, ShotPath& shot) override;
    // 1 when the character may fire now; asked by a gun before each shot.
    int CanShoot();
    // A suspect that showed a raised gun less than 6 s ago.
    int IsActiveThreat() const;
    // Back to full health, standing, at the point (raised off a floor closer than 36), with a new loadout.
    void Respawn(const GVector& position, float heading);
    void AutoCrouchCheck();
    int NeedsCrouchAt(const GVector& point);
    // The body of "Downed" and "Killed": the animation is the fall's base name.
    void FallDown(const char* animName);

    // Loadout.
    void SetupLoadout();
    // Guns by gun-table index; a percentage of 0 skips that gun.
    void SelectWeapon(int32_t primary, int32_t primaryPercent, int32_t secondary, int32_t secondaryPercent,
                      int holstered);
    void TakeRosterLoadout();
    void EquipGun(int primary, int32_t gunIndex, int32_t firstLoad, int32_t secondLoad);
    void StowItem(int32_t index);
    void TakeOutPrimary();
    // What the games read and set of a character.
    void SetControllingID(int32_t id) override;
    void SetClientControlled(bool on) override;
    void SetAIMarksmanship(int32_t value) override;
    void SetHealth(int16_t health) override;
    uint16_t GetRespawnedCount() const override { return mRespawned.value; }
    GVector GetRespawnPos() const override { return mRespawnPos.value; }
    void SetRespawnPos(const GVector& p) override;
    void SetCharPos(const GVector& p) override;
    void SetLastValidPos(const GVector& p) override;
    void SetKillMeNow(uint8_t value) override;
    void SetModem(int32_t interval) override;
    void SetNextItemToPrimary() override { SetNextItem(mPrimaryItem.value); }
    int32_t GetShotTraceInterval() const override { return mModem.value; }
    // The parts of the update: the respawn request and the deathmatch report, the life-support drain.
    void UpdateDeathmatchTiming();
    void UpdateLifeSupport();
    void GrantRespawnRequest();
    void ReportDeathmatch();

    // The 49 handlers, in binding order.
    void HDoNothing(const char*) {}
    void HPlay(const char* p);
    void HPlayRandom(const char* p);
    void HLowerDone(const char*);
    void HUpperDone(const char*);
    void HDebug(const char* p);
    void HItemTrans(const char*);
    void HItemUse(const char*);
    void HItemOnTime(const char*) { inventory_->ItemOnTime(); }
    void HItemDone(const char*) { inventory_->ItemDone(); }
    void HItemCanceled(const char*) { inventory_->ItemCanceled(); }
    void HItemTrigger(const char*) { inventory_->ItemTrigger(); }
    void HItemTakeOutDone(const char*) { inventory_->TakeOutDone(); }
    void HItemTakeOutCanceled(const char*) { inventory_->TakeOutCanceled(); }
    void HItemPutAwayDone(const char*) { inventory_->PutAwayDone(); }
    void HItemPutAwayCanceled(const char*) { inventory_->PutAwayCanceled(); }
    void HItemLink(const char*) { inventory_->ItemLink(); }
    void HItemUnlink(const char*) { inventory_->ItemUnlink(); }
    void HItemReload(const char*) { inventory_->StartReload(); }
    void HItemReloadDone(const char*) { inventory_->ReloadDone(); }
    void HItemReloadCanceled(const char*) { inventory_->ReloadCanceled(); }
    void HItemReloadLink(const char*) { inventory_->ItemReloadLink(); }
    void HItemReloadUnlink(const char*) { inventory_->ItemReloadUnlink(); }
    void HItemDrop(const char*);
    void HSpawnInventoryEvidence(const char*);
    void HItemDropMag(const char*) { inventory_->ItemDropMag(); }
    void HGenericUse(const char*);
    void HGenericOnTime(const char*) { inventory_->GenericOnTime(); }
    void HGenericDone(const char*) { inventory_->GenericDone(); }
    void HGenericCanceled(const char*) { inventory_->GenericCanceled(); }
    void HGenericTrigger(const char*) { inventory_->GenericTrigger(); }
    void HStandToCrouch(const char* p);
    void HCrouchToStand(const char* p);
    void HExplicitCrouch(const char* p);
    void HTurn(const char* p);
    void HDowned(const char* p);
    void HKilled(const char* p);
    void HFlashlight(const char*) { inventory_->ToggleFlashlight(); }
    void HAim(const char* p);
    void HLLean(const char* p);
    void HRLean(const char* p);
    void HNoLean(const char* p);
    void HPlayMove(const char* p);
    void HPlayBase(const char* p);
    void HPlayDialog(const char*) {}
    void HPlayHide(const char*);
    void HPlayUnhide(const char*);
    void HPlayHideDie(const char*);
    void HUnhideDone(const char*);

    // The suspect fire delay every constructor sets from the difficulty.
    static float SuspectFireDelay() { return sSuspectFireDelay; }

    NetVarVectorInt mCharPos;
    NetVarVectorInt mRespawnPos;
    NetVarVectorInt mLastValidPos;
    NetVarFloat mLastPosTime;
    NetVarFloat16 mAimPitch;
    NetVarFloat16 mNextAimPitch;
    NetVarFloat16 mAimHeading;
    NetVarFloat16 mServerAimHeading;
    NetVarFloat16 mNextAimHeading;
    NetVarVectorInt mAimPoint;
    NetVarFloat16 mCharHeading;
    NetVarFloat16 mNextCharHeading;
    NetVarFloat16 mCharPitch;
    NetVarFloat16 mInertialMove;
    NetVarFloat16 mCharBank;
    NetVarFloat16 mPitch;
    NetVarFloat16 mBank;
    NetVarInt mActions;
    NetVarInt mSentActions;
    NetVarU8 mUseStrength;
    EntityHandle mUseTarget;
    NetVarU8 mPrimaryItem;
    NetVarU8 mSecondaryItem;
    NetVarU8 mNextItem;
    EntityMessage mCmdNotify;
    NetVarFloat mCrouchOffset;
    NetVarFloat mTurnToHeading;
    NetVarFloat mEyeHeight;
    NetVarVector mViewOffset;
    NetVarVector mClientViewOffset;
    NetVarU8 mIsClientControlled;
    NetVarU8 mControllingID;
    NetVarU8 mClientRequestID;
    NetVarU16 mRespawned;
    NetVarU16 mHealth;
    NetVarU8 mSkill;
    NetVarU8 mMaxSkill;
    NetVarU8 mRace;
    NetVarString mCharName;
    NetVarU8 mCharID;
    NetVarU8 mCharRole;
    NetVarU8 mCurCharRole;
    NetVarU8 mCharType;
    NetVarFloat mCharBoundRadius;
    NetVarFloat mDeadTime;
    NetVarFloat mRebornTime;
    NetVarU16 mScore;
    NetVarU16 mTimesDied;
    NetVarU16 mGoodKills;
    NetVarU16 mBadKills;
    NetVarU16 mEvacs;
    NetVarU8 mAICmd;
    EntityHandle mAICmdEntity;
    EntityHandle mAICmdDoor;
    NetVarVector mAICmdPoint;
    NetVarU8 mAICmdTeam;
    NetVarSprite mShadow;
    NetVarFloat mFlashbangLevel;
    NetVarFloat mCSGasLevel;
    NetVarU8 mImmuneToCSGas;
    NetVarU8 mAIStress;
    NetVarU8 mAIMarksmanship;
    NetVarU8 mAIAggression;
    NetVarU8 mAIExperience;
    NetVarU8 mAIFriendly;
    NetVarU8 mAILeadership;
    NetVarString mTutorialMsg;
    NetVarString mHideLocation;
    NetVarU8 mAimType;
    NetVarU8 mState;
    NetVarU8 mComplianceLevel;
    NetVarFloat mComplianceTime;
    NetVarU8 mStartMode;
    NetVarFloat mLastThreatTime;
    NetVarFloat mCanShootTime;
    EntityHandle mAttacker;
    NetVarU8 mDownedDir;
    NetVarFloat mDownedFidgetTime;
    NetVarFloat mAutoCrouchCheckTime;
    NetVarU8 mAutoCrouchFlags;
    NetVarFloat mWoundedTime;
    NetVarU8 mMarkedToEvac;
    NetVarU8 mMarkedNeutralized;
    NetVarU8 mMarkedDown;
    NetVarU16 mPlayersVisible;
    NetVarU8 mSecured;
    NetVarString mCamoName;
    NetVarString mArmorClass;
    NetVarU8 mKillMeNow;
    NetVarFloat mSpeedMult;
    NetVarInt mModem;

    // ---- Motion, aim, view, stance and player control ----
    // Turns current toward target: at once within 0.05 rad or for a player's
    // character on the server, else by at most a turn per second; each call
    // adds the asked turn to mInertialMove (at most 2).
    float TurnToward(float target, float current, float dt);
    // Radians; the pitch is held within 89 degrees; then the "aim" event.
    void AimAt(float heading, float pitch);
    // 1 when the state table ran a handler for "aim".
    int DispatchAimEvent();
    // Raises (1) or lowers the weapon; a suspect may fire factor x its delay later.
    void PostAimEvent(uint8_t aimType, float factor);
    void GetAim(float& heading, float& pitch) const;
    // The wanted body heading and its next value.
    void SetCharHeading(float heading) override;
    void SetAimHeading(float heading) override;
    // The client's prediction of a lean or a crouch on the local player's copy.
    void LeanLeft();
    void LeanRight();
    void StopLeaning();
    bool IsLeaning() const;
    bool IsLeaningLeft() const;
    bool IsLeaningRight() const;
    // 1 leaning right, 2 leaning left, 0 upright.
    int32_t GetLeanSide() const;
    void ApplyCrouchToView();
    void ClearViewHeight();
    GVector GetViewOffset() const override { return mViewOffset.value; }
    void SetClientViewOffset(const GVector& offset) override;

    // The local player's input: the wanted heading and aim, the action bits,
    // then message 89 to the server.
    void SendClientControl(uint32_t actions, float heading, float pitch);
    // The server's side of message 89 for the sender's own character.
    void ApplyClientUpdate(const GVector& position, uint32_t actions, float pitch, float heading, uint16_t nextItem,
                           uint8_t strength, uint16_t targetIndex, uint16_t targetMagic);
    // The raw record: checked (finite, known bits, a plausible move) before it is applied.
    void ApplyClientUpdate(const uint8_t* record) override;
    // The client's id written once into mClientRequestID.
    void SetClientRequestID(int32_t id) override;
    // Whether a client's mClientRequestID value may take effect on this character.
    bool AcceptsClientRequest(int32_t clientId, int32_t value) const;
    // Where a control message may put the character: toward the sent point by
    // what its fastest gait covers in the game time since the last message,
    // plus what is left of the slack. The slack is one budget, spent by moves
    // ahead of the gait and refilled by moves behind it, so that no rate of
    // messages moves the character faster than its gait, across or up and down.
    GVector AllowedControlTarget(const GVector& sent);
    float FastestMoveSpeed() const;
    // The fastest the action bits may move the character: the fastest move row
    // at the "faster" bit, with its speed factor and the host's cheat.
    float FastestGait() const;
    // The take-over request and the named use target, as a client writes them.
    bool IsClientRequestVariable(const NetVar& var) const override;
    void CheckClientWrite(int32_t clientId, NetVar& var) override;
    bool IsWithinUseReach(const GameEntity& target, float& distance) const override;
    // A generic use always (a door, a pick-up); an item's use when the held item acts on that target.
    bool UseActsAtReach(const GameEntity& target, uint32_t actions) const override;
    void GetUseTarget(int16_t& slot, uint16_t& magic) const override;
    // The reach of the HUD's use check from the view, and the lag a client may be behind by.
    static constexpr float kUseReach = 72.0f;
    static constexpr float kUseReachMargin = 24.0f;
    static constexpr float kControlSlack = 48.0f;
    // The action bits the character knows; the others are dropped from a client.
    static constexpr int32_t kActKnownBits = kActMoveBits | kActStand | kActCrouch | kActStop | kActAim |
                                             kActItemUse | kActGenericUse | kActReload1 | kActReload2 |
                                             kActFlashlight | kActLLean | kActRLean | kActNoLean | kActItemTrans;
    // The ceiling is too low to stand at the point.
    bool LowCeilingAt(const GVector& point);
    // The "moveto" command's walk to a path node, with the node's fields.
    void StartMoveToNode(GameEntity& node);

    int32_t GetUseProgress() const;
    int CheckUseTarget(float heading, float pitch, int* canUse, int* triggerFlag);
    int CheckUseTargetAtAim();
    void SetUseStrength(uint8_t strength);
    void SetNextItem(uint8_t index);
    int TakeTutorialMessage(char* buffer, size_t size);

    // Animation choice. Null or empty names start nothing.
    int PlayAnim(const char* name, int eventList, float duration);
    // The move row for the action bits under the base name and its velocity in
    // the character's own frame; -1 when the bits make no move.
    int32_t ChooseMoveAnim(int32_t actions, const char* baseName, GVector& velocity) const;

    // Client copies.
    bool IsLocalPlayerChar() const override;
    void SetLocalPlayerChar(bool local) override { localPlayer = local ? 1 : 0; }
    void ResetClientAfterRespawn();
    void ClientChase(float dt);
    void SetPartMask(uint32_t flags);
    void RaiseCompliance();
    int32_t GetRenderObjects(GRenderable** out, int32_t capacity) override;
    void PlaceSkins() override;
    // Name plate, camouflage, arms and visor, and the blood of a character placed hurt.
    void ApplyClientLooks();
    void PlaceStartingBlood();
    void SmoothClientView(float dt);

    // Members that are not fields.
    const ArmorData* armorEntry = nullptr;
    const SkinData* skinEntry = nullptr;
    uint32_t useArgs[2] = {0, 0};
    Char* clientCopy = nullptr;
    Char* securer = nullptr;
    Char* killer = nullptr;
    float lastHurtTime = 0.0f;
    float respawnDelay = 5.0f;
    float invincibleTime = 3.0f;
    uint8_t localPlayer = 0;
    GVector receivedPos{0, 0, 0};
    GVector extrapolatedPos{0, 0, 0};
    uint16_t lastSeenRespawned = 0;
    float lastSeenRebornTime = 0.0f;
    // The server's clock of the last accepted control message, for the move it allows, and what is
    // left of the slack beyond the gait, across and up or down.
    float lastControlTime = -1.0f;
    float flatSlack = kControlSlack;
    float riseSlack = kControlSlack;
    // The last request id a client's write left standing (255: none).
    uint8_t acceptedRequestID = 255;
    // A client's claim to move the body was refused since it fell.
    bool fallenMoveRefused = false;
    // The use target as the last control record left it, put back when an update names one out of reach.
    int16_t controlTargetSlot = 0;
    uint16_t controlTargetMagic = 0;
    // A player's character leaves its position in the debug notes a few times a second, not every frame.
    float lastPositionNote = -1.0f;
    bool PositionNoteDue(float now) {
        if (lastPositionNote >= 0.0f && now >= lastPositionNote && now - lastPositionNote < 0.25f) return false;
        lastPositionNote = now;
        return true;
    }
    // The state table's "aim" event, looked up once (-2: not yet).
    int32_t aimEvent = -2;
    // The events of the action bits, in the order ProcessActions sends them, found when the
    // state table is bound: an idle character sends "stop" twice every update.
    static constexpr int kActionEvents = 14;
    int32_t actionEvents[kActionEvents] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    void FindActionEvents();
    // FindEvent's answer (and its note for a missing name) without the lookup.
    int DispatchFoundEvent(int32_t event, const char* name);
    // The arm texture an officer's copy chose by its race.
    Str armsTexture;

    // Voice: lines go under the slot at the dialog player; a text line's sound through the face's queue.
    uint32_t GetSpeakerCode() const override { return mCharID.value; }
    void PlaySpeechLine(const char* soundName) override;

    static inline EntityClass<kCharFieldCount> sClass{"Char", kCharClassId, "actor"};

private:
    void RegisterCharFields();
    void BuildMembers();
    void BindStateMachine();
    // Fatal, naming the file, for what would otherwise stop the game only in play.
    void CheckDataFile(const char* fileName);
    int CommandWord(const char* const* words, int count);
    // Copies the record into mCmdNotify, dispatches, answers -1 when nothing ran.
    int PostAnswered(const char* event, const EntityMessage* notify);
    // The owner fields and the items go to this client only.
    template <class V> void SetMask(V& var, uint16_t mask) { var.SetClientMask(mask); }

    const char* bodyName_;
    // The body's move rows' base name, "<body>_Move".
    char moveFamily_[96];
    std::unique_ptr<CharBody> body_;
    std::unique_ptr<CharMoveTo> moveTo_;
    std::unique_ptr<CharInventory> inventory_;
    std::unique_ptr<EntityStateMachine> machine_;

    static inline float sSuspectFireDelay = 1.0f;
};

// The character of an entity; null for other entities.
Char* AsChar(GameEntity* entity);
// An entity of one of the body types below, none derived from them: its
// contacts are the character's own, with no class overriding them.
bool IsBodyTypeChar(const GameEntity& entity);
// A gun's two loads (magazines, or rounds for a shell gun); nothing for an item that is no gun.
void SetGunLoads(CharItem* item, int32_t first, int32_t second);

// The twelve body types: a Char under its own class name and id.
#define VESK_BODY_TYPE(NAME, ID)                                                                                       \
    class NAME : public Char {                                                                                         \
    public:                                                                                                            \
        NAME() : Char(#NAME) { sClass.SetUp(*this); }                                                                                      \
        ENTITY_CLASS_OPERATIONS(sClass)                                                                                \
        static inline EntityClass<1> sClass{#NAME, ID, "Char"};                                                        \
    };
