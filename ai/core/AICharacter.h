#pragma once
// The brains: the mind of one AI character, a plain object held in the
// manager's fixed arrays and bound to one Char at mission start. It keeps what
// the character knows and intends; behaviour lives in the virtual slots below,
// whose order every AI part shares. The record fields keep their order too.
#include <cstddef>
#include <cstdint>

#include "ai/core/AILineOfFire.h"
#include "ai/core/AIMeter.h"
#include "ai/core/AIMover.h"
#include "ai/core/AITimer.h"
#include "ai/core/AIVision.h"
#include "ai/core/ItemAction.h"
#include "ai/nav/PathPoint.h"
#include "engine/math/GVector.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/GridPoint.h"

class Char;
class GameEntity;
class NavDoor;
class PathPointArray;

// Brain kinds (the argument of the perception queries).
inline constexpr int8_t kBrainCivilian = 1; // hostage or civilian
inline constexpr int8_t kBrainSuspect = 2;
inline constexpr int8_t kBrainOfficer = 3;
inline constexpr uint16_t kNoCell = 65535;
inline constexpr uint8_t kNoOfficer = 255;
inline constexpr uint8_t kNoTeam = 255;
inline constexpr int kStateNameSize = 50;

class AICharacter;
// Sees every move order a brain gives, before it is planned (a benchmark replays them); null: none.
using MoveOrderObserver = void (*)(AICharacter& who, const GridPoint& destination, float time, const GridPoint& look,
                                   const GridPoint& via1, const GridPoint& via2, uint8_t crouch, uint8_t hurry,
                                   const PathPointArray& avoid);
void SetMoveOrderObserver(MoveOrderObserver observer);

class AICharacter {
public:
    AICharacter();
    virtual ~AICharacter() = default;
    AICharacter(const AICharacter&) = delete;
    AICharacter& operator=(const AICharacter&) = delete;

    // ---- Virtual slots, in their fixed order ----
    virtual void Reset();                                       // 0
    virtual void Init(Char* character, int8_t kind, int8_t index); // 1
    virtual bool HasWeapon() { return false; }                  // 2
    virtual int32_t GetMarksmanship() { return 0; }             // 3
    virtual AICharacter* GetActionTarget() { return nullptr; }  // 4
    virtual bool Aim();                                         // 5
    virtual void ResetItemAction() {}                           // 6
    virtual bool IsFiring() { return false; }                   // 7
    virtual bool HasLink() { return false; }                    // 8
    virtual bool HasSuspectLink() { return false; }             // 9
    virtual AICharacter* GetLink() { return nullptr; }          // 10
    virtual AICharacter* GetSuspectLink() { return nullptr; }   // 11
    virtual void SetLink(AICharacter* other) { (void)other; }   // 12
    virtual GridPoint* GetTargetPoint() = 0;                    // 13
    virtual void SetTargetPoint(const GridPoint& p) { (void)p; } // 14
    virtual bool ReservedQuery() { return false; }              // 15, never overridden
    virtual bool IsReadying() { return true; }                  // 16
    virtual bool IsBlocked() { return false; }                  // 17
    virtual bool IsWeaponReady() { return false; }              // 18
    virtual void GetShotPoints(GVector& firingPoint, GVector& aimPoint) { (void)firingPoint, (void)aimPoint; } // 19
    virtual bool UsesLeaderAmmo() { return false; }             // 20
    virtual void CountItemAction() {}                           // 21
    virtual bool Shoot(uint8_t blind) { (void)blind; return false; } // 22
    virtual bool IsEngaged() { return false; }                  // 23
    virtual int32_t GetTeam() { return -1; }                    // 24
    // Speech key and up to five further arguments; the base passes the time on.
    virtual bool Say(const char* key, float now, int32_t a2 = 0, int32_t a3 = 0, int32_t a4 = 0,
                     int32_t a5 = 0); // 25
    virtual bool IsLightOn() { return false; }                  // 26
    virtual bool IsInState1() { return false; }                 // 27
    virtual bool IsMovingState() { return false; }              // 28
    virtual bool IsInState2Or3() { return false; }              // 29
    virtual bool IsClearing() { return false; }                 // 30
    virtual bool IsInState6() { return false; }                 // 31
    virtual bool IsThrowing() { return false; }                 // 32
    virtual bool IsOpeningDoor() { return false; }              // 33
    virtual void ShowAimLines(int32_t arg) { (void)arg; }       // 34
    virtual void Think(float now) { (void)now; }                // 35
    virtual void BindToChar(int8_t index, Char* character);     // 36
    // ---- end of the slots ----

    // The bound Char is present and complying.
    bool IsComplying() const;
    // The bound Char is present, and its condition.
    bool IsPresent() const;
    int32_t Condition() const;
    // Present and standing free, complying or hiding.
    bool IsActive() const;
    // The position is set.
    bool IsPlaced() const { return position.IsSet(); }

    // Disturbance and evacuation. The count climbs by one per disturbance up
    // to 7; a time of 0 leaves the claim and the time alone. Officer 255 is none.
    int8_t NoteDisturbance(float now, uint8_t officer);
    // One count less per quiet WarningDropDelay while nobody sees the character.
    void CalmDown(float now);
    // The player ordered the character out: a secured or downed one is marked
    // for evacuation, any other gets an officer's answer.
    void OnEvacuateOrder(float now);
    // Removes a marked character once its wait is over and nobody has seen it lately; never a dead one.
    void CheckEvacuation(float now);
    // Deathmatch: an officer nearer than the captor takes a secured character over.
    void CheckDeathmatchCapture();
    // The character's own noise (speech, steps, shouts) from where it stands.
    void PropagateNoise(int16_t strength, float now);
    // The first step of every behaviour: an AI-driven, placed character whose
    // path search is under way resumes it (standing, complying or hiding) and
    // does nothing else this turn.
    bool ResumeSearch();
    // Bounded copies into the debugging texts.
    void SetStateName(const char* text);
    void SetMoveStatus(const char* text);

    // Timers, speech, meters and movement.
    // The answer to a line awaited by the speech timer; codes 1000-1004 say the door and release replies.
    void OnSpeechDone(float time, uint32_t code);
    // Gas, flash, stress, the aiming skill and the compliance level, once per body tick.
    void UpdateMeters(float time);
    // The move order: false (status "No Path") when no path can be planned.
    bool MoveTo(const GridPoint& destination, float time, const GridPoint& look, const GridPoint& via1,
                const GridPoint& via2, uint8_t crouch, uint8_t hurry, const PathPointArray& avoid);
    // Immediate: told to stand where it is; else a "No Move" order to its own position.
    void StopMove(float time, bool immediate);
    // A Char that no player drives.
    bool IsAIDriven() const;
    // The body tick: position, cell, trail, footsteps, meters, and the path following.
    void UpdateMovement(float time, uint8_t crouch);
    // Every 0.2 s while moving: doors on the path, characters in the way, being stuck.
    bool ContinueMove(float time);
    // A door on the way that is not open (its handle); with path only, only toward the path's waypoint.
    bool FindDoorAhead(EntityHandle& out, bool pathOnly);
    NavDoor* FindDoorAheadOnPath(bool pathOnly);
    // Keeps out of an opening door's swing and a player's way.
    bool AvoidObstacles(float time);
    // An empty hook: stepping aside is not done.
    bool StepAside(const GridPoint& leave, const GridPoint& to, float time);
    // Holds still until then (nothing when that is now, or near a passage unless forced).
    void Delay(float until, bool force);
    void GetStepPoint(GridPoint& out) const;
    AICharacter* FindBlockingCharacter(int32_t radius);
    bool IsBlocking(AICharacter& other, const GridPoint& stepPoint, int32_t radius);
    // Asked of the blocking brain: whether it walks away from the blocked one's position.
    bool IsMovingAway(const GridPoint& blockedPosition);
    // A detour keeping the blocker's step point clear by the radius; the old path back on failure.
    bool MoveAround(const GridPoint& blockerStep, int32_t radius, float time);
    // An answer of the Char to a message the brain awaits; false when it is none of them.
    bool OnMessageDone(uint32_t serial, uint32_t code, float time);

    // Sight, lines of fire and queries.
    // Range, field of view and darkness, then the trace to the target's body.
    bool CheckLineOfSight(AICharacter& target);
    // toward, when not -1, is DirStep::Toward(position, target.position), which the caller already had.
    bool CanSeeCharacter(AICharacter& target, GridPoint& aimPoint, const LineModes& modes, int8_t toward = -1);
    bool CanSeePoint(const GridPoint& p, const LineModes& modes);
    // On success the mover leans to the side that opened the line.
    bool CheckLineOfFire(AICharacter& target, GridPoint& aimPoint, const LineModes& modes);
    bool CheckLineOfFireToPoint(const GridPoint& p, const LineModes& modes, bool* hitCharacter = nullptr);
    // The line ends of this brain: its eyes (leaning toward a point) and its body.
    LineEnd EyeEnd(const GridPoint& toward) const;
    LineEnd BodyEnd() const;
    // Known (or in-view) officers plus suspects; the nearest known officer, else suspect.
    int32_t CountThreats(bool now) const;
    AICharacter* FindNearestThreat() const;
    // Whether officers are known to be about; sets seesOfficer.
    bool CheckOfficerContact();
    // Hearing memory: the loudest recent sound and its decay.
    uint8_t NoteSound(const GridPoint& point, float t, int16_t heard, uint16_t source, uint8_t byOfficer,
                      uint8_t gunfire);
    bool HearsLouder(float t, int16_t strength);
    int32_t DecaySound(float t);
    int32_t SoundLevel(float t) const;
    // Set by the officer behaviours: officers keep this one out of their tables.
    uint8_t hiddenFromSight = 0;

    // Doors and reactions.
    // Opens a shut door in the way (its state 1, 5 or 6): true when it opens;
    // an officer only rattles a locked one. The move waits for the swing.
    bool OpenDoor(const EntityHandle& door, float now);
    // Posts the Char's use of the door and waits for its answer.
    void UseDoor(const EntityHandle& door, float now);
    // Shuts the door in use behind the character while it is within reach.
    void CloseDoorBehind(float time);
    // Stress from the distance of the cause (squared grid units) and courage.
    static int32_t ReactionFactor(uint32_t distSq);
    void OnFlashbang(float time);
    void OnShotBy(uint32_t distSq, float time);
    // A near miss.
    void OnShotAt(uint32_t distSq, float time);
    // Acts at most once every 2 s.
    void OnAimedAt(uint32_t distSq, float time);
    void OnYelledAt(uint32_t distSq, float time);

    // ---- Record ----
    Char* character = nullptr;
    int8_t kind = -1;
    int8_t index = -1;
    uint8_t initDone = 0;
    GridPoint position;
    // The character's world position last turned into position's grid coordinates, and
    // those coordinates: a character standing still is not converted again each tick.
    GVector positionSource{};
    GridPoint positionSourceGrid;
    bool positionSourceKnown = false;
    // WorldToGrid of the character's world position into out's coordinates, through that cache.
    void GridPositionOf(const GVector& world, GridPoint& out);
    GridPoint lastMovedPosition;
    GridPoint trailPosition;
    GridPoint previousTrailPosition;
    float stationaryCheckTime = 0.0f;
    uint16_t cell = kNoCell;
    uint16_t previousCell = kNoCell;
    GridPoint cellChangePoint;
    AIMover mover;
    AITimer waitTimer;
    EntityHandle waitEntity;
    AISpeechTimer speechTimer;
    uint8_t moveFlags[4] = {1, 1, 0, 0};
    GridPoint pendingDestination;
    float delayOffset = 0.0f;
    uint8_t standing = 0;
    AIVision vision;
    uint8_t heardSound = 0;
    uint8_t newSound = 0;
    GridPoint soundPoint;
    int16_t soundStrength = 0;
    uint16_t soundValue = 0;
    float soundTime = 0.0f;
    uint8_t gunfireHeard = 0;
    uint8_t soundByOfficer = 0;
    uint8_t shooterKnown = 0;
    AICharacter* shooter = nullptr;
    float shooterTime = 0.0f;
    uint8_t disturbed = 0;
    uint8_t claimingOfficer = kNoOfficer;
    int8_t disturbanceCount = 0;
    float disturbanceTime = 0.0f;
    float evacuationDeadline = 0.0f;
    uint8_t evacuationPending = 0;
    AIMeter flash;
    float flashTime = 0.0f;
    AIMeter gas;
    float gasTime = 0.0f;
    AIMeter stress;
    float stressTime = 0.0f;
    AIMeter courage;
    float nextThinkTime = 0.0f;
    AIMeter aggression;
    AIMeter experience;
    uint8_t alerted = 0;
    uint8_t seesOfficer = 0;
    uint8_t hidesInBed = 0;
    uint8_t compliedSaid = 0;
    uint8_t contactReported = 0;
    uint8_t reported = 0;
    uint8_t unusedFlag = 0;
    char stateName[kStateNameSize] = {};
    char moveStatus[kStateNameSize] = {};
    // The last noise the character made.
    int16_t lastNoiseStrength = 0;
    float lastNoiseTime = 0.0f;

    // ---- Item actions and engagement ----
    // The bound character is present and free or complying / hiding.
    bool IsFreeOrComplying() const;
    bool IsHiding() const;
    // In a room whose mAtmosphere is 1 only a reckless, green character acts.
    bool PassesRoomCheck(const GVector& worldPoint) const;
    // The first thing on the line to the point is a door in state 1, 5 or 6.
    bool FindClosedDoorToward(EntityHandle& outDoor, const GridPoint& point);

    // Not of the record: this brain's eye point as a looker and chest point as a target, kept for the
    // manager's sight frame.
    EyePointMemo sightEye, sightChest;
};

class AICombatant : public AICharacter {
public:
    AICombatant();

    void Reset() override;
    void Init(Char* character, int8_t kind, int8_t index) override;
    bool HasWeapon() override { return hasWeapon != 0; }
    int32_t GetMarksmanship() override;
    AICharacter* GetActionTarget() override { return actionTarget; }
    bool Aim() override { return CancelItemAction(); }
    bool CancelItemAction();
    void ResetItemAction() override;
    bool IsFiring() override { return itemUse.kind == ItemKind::FireBurst; }
    GridPoint* GetTargetPoint() override { return &itemUse.point; }
    void SetTargetPoint(const GridPoint& p) override;
    bool IsReadying() override { return readying != 0; }
    bool IsBlocked() override { return blocked != 0; }
    bool IsWeaponReady() override;
    void GetShotPoints(GVector& firingPoint, GVector& aimPoint) override;
    bool UsesLeaderAmmo() override;
    void CountItemAction() override { ++itemActionTally; }
    bool Shoot(uint8_t blind) override;
    bool IsEngaged() override { return engaged != 0; }
    bool IsMovingState() override;
    bool IsThrowing() override { return itemActionState >= 8 && itemActionState <= 10; }
    void ShowAimLines(int32_t arg) override;

    // A due timer message: true when it was this brain's fire timer (taken); the item
    // timer drives the action step and answers false; others go to the move handling.
    bool OnTimerMessage(const class EntityMessage& message, float now);

    ItemAction itemUse;
    int32_t itemActionState = 0;
    AICharacter* actionTarget = nullptr;
    GridPoint actionPoint;
    GridPoint enemyPoint;
    AIMeter marksmanship;
    uint8_t hasWeapon = 0;
    uint16_t itemActionTally = 0;
    uint8_t useNow = 0;
    uint8_t unusedWeaponFlag = 0;
    uint8_t closeIn = 0;
    uint8_t engaged = 0;
    uint8_t engagedThisTurn = 0;
    uint8_t readying = 0;
    uint8_t blocked = 0;

    // ---- Item actions ----
    // Action states of itemActionState.
    enum : int32_t {
        kActionNone = 0,
        kActionEngage = 1,
        kActionCoverFight = 2,
        kActionTakeCover = 3,
        kActionWatch = 4,
        kActionApproach = 6,
        kActionC2 = 7,
        kActionChemlight = 8,
        kActionFlashbang = 9,
        kActionGas = 10,
        kActionBreach = 11,
        kActionOptiwand = 12,
        kActionToolkit = 13,
        kActionHandcuff = 14,
    };
    void SetActionState(int32_t state, AICharacter* target, const GridPoint& point, uint8_t useFlag);
    // The starters: each returns at once; the caller watches itemActionState (0 again
    // when done). Check set: the room check, and the item is used as soon as it is in hand.
    bool UseChemlight(const GridPoint& point, uint8_t useFlag);
    // False when refused by the room check or out of the item.
    bool UseFlashbang(const GridPoint& point, uint8_t check, int32_t strengthBonus);
    bool UseCSGas(const GridPoint& point, uint8_t check, int32_t strengthBonus);
    bool UseSemtex(GameEntity* door, uint8_t check);
    // Uses the C2 that UseSemtex brought to hand.
    bool ResumeSemtex();
    bool UseOptiwand(const GridPoint& point, uint8_t useFlag);
    bool UseToolkit(const EntityHandle& target, const GridPoint& point, uint8_t useFlag);
    // False when refused or without breaching ammunition.
    bool UseBreachingRound(GameEntity* door, uint8_t check);
    // Always true: approaches the target, then cuffs it.
    bool RestrainTarget(AICharacter* target, float now);
    // Drives the item action and the action state each think and each item timer.
    void ActionStep(float now, uint8_t timerFlag);

    // ---- Weapons and shooting ----
    // True when a burst was started; the first calls only make the character aim.
    bool AttackTarget(AICharacter* target, const GridPoint& point, float now);
    // Blind fire at a point; true when a burst was started.
    bool FireAtPoint(const GridPoint& point, float now);
    // Keeps the weapon usable: reload, switch ammunition or gun, fetch a gun.
    void CheckWeapon(uint8_t forced);
    // True when a loaded or reloadable gun is (being) taken in hand.
    bool SelectWeapon(uint8_t forced);
    void GetWeaponState(int32_t inventoryIndex, uint8_t& loaded, uint8_t& hasAmmo);
    // The reload that fits the reserve, then cover from the nearest threat.
    void Reload();
    bool IsLowOnAmmo();
    // The nearest present gun lying in the level, by the height-weighted distance.
    bool FindNearestGun(const GridPoint& from, GridPoint& outPoint, EntityHandle& outHandle, uint8_t primaryOnly,
                        uint8_t sameCellMode);

    // ---- Engagement, cover and approach ----
    void EngageTarget(AICharacter* target, const GridPoint& point, float now, uint8_t fire, uint8_t closeInFlag);
    // True when a burst was started.
    bool TakeCoverAndFight(const GridPoint& point, float now, AICharacter* target, uint8_t keepDistance,
                           uint8_t fire);
    // False when no cover could be found.
    bool SeekCover(const GridPoint& threat, float now, uint8_t force);
    // False when refused or the point is unset.
    bool WatchPoint(const GridPoint& point, float now, uint8_t aim);
    // Goes to the entity to use it (state 6); the use itself is the action step's.
    void ApproachTarget(const GridPoint& point, const EntityHandle& handle);
    // True when a move to the candidate was ordered (it must open a line to the target).
    bool MoveToFiringSpot(const GridPoint& candidate, float now);
    // The character's cube gives cover towards the point.
    bool IsCoveredFrom(const GridPoint& point);
    bool RunToRandomDoorPoint(GridPoint& out, float now, uint8_t hurry);
};

// The first present gun lying within range of the point, in actor-list order.
bool FindGunNear(const GridPoint& point, int32_t range, GridPoint& outPoint, EntityHandle& outHandle);
bool IsGunInCell(uint16_t cell);

// Command states, officer speech, moving and following.
// What an officer does for its team right now; the numbers are what the code tests.
namespace CmdState {
enum : int32_t {
    None = 0,
    Wait,
    MoveTo,
    Covering,
    Clear,
    InPosition,
    PrepareCover,
    OpeningDoor,
    MovingToOpen,
    MovingToPosition,
    MovingToCover, // 10
    Flashbang,
    PieStage1,
    MoveToCover,
    Following,
    PieStage2,
    PieStage3,
    BangRoom,
    Gas,
    C2,
    Chemlight, // 20
    ReadyToBlow,
    Handcuffing,
    Picking,
    Breach,
    Optiwand,
    Disable,
    Secure,
    WaitAndCover,
    FollowTo, // 29
};
} // namespace CmdState

// 0, 1, 5 and 28: on entering one the officer holds where it stands.
bool IsIdleCommandState(int32_t state);

class AIOfficer : public AICombatant {
public:
    AIOfficer();

    void Reset() override;
    int32_t GetTeam() override { return team == kNoTeam ? -1 : team; }
    bool IsLightOn() override { return lightOn != 0; }
    bool IsClearing() override { return commandState == 4; }
    bool IsOpeningDoor() override { return commandState == 7 || commandState == 8 || commandState == 17; }
    void Think(float now) override;
    void BindToChar(int8_t index, Char* character) override;

    // The officer's decision for this frame: the body tick, then the command state.
    void ChooseBehaviour(float now);

    // ---- Command states, officer speech, moving and following ----
    // The slot: a radio line on channel 2 with the mode word of the side; a2 set makes it a shout.
    bool Say(const char* key, float now, int32_t a2 = 0, int32_t a3 = 0, int32_t a4 = 0, int32_t a5 = 0) override;
    // False for a player's officer or while its last line (and 0.3 s) lasts. Mode null: "STEALTH"
    // or "DYNAMIC"; a shout is heard by the AI even when nothing plays; channel 2 is 7 on side 2.
    bool Say(float now, const char* key, uint8_t noise, const char* mode, AICharacter* target, int32_t channel);

    // Both compared and stored; an idle state holds the officer where it stands.
    void SetCommandState(int32_t state, uint8_t newTeam);
    // The dispatcher's own transitions: only the state changes, the team stays.
    void EnterCommandState(int32_t state);
    // The state's name, the three numbers from the target point; always terminated.
    void GetCommandStateName(char* out, size_t size);
    // The debug line of a state change goes to a print that does nothing, so nothing is formatted.
    void LogCommandState() {}
    // One turn of the command state; nothing before the team's hold-off time.
    void UpdateCommandState(float now);
    // A door of the point's cell to cover (state 6), else state 1.
    void HoldAndCover(const GridPoint& point, float now, uint8_t newTeam);
    // State 5 and back toward holdPoint (the next state-5 turn sends it to its member place).
    void ReturnToPosition(float now);
    // Trades stack places with an in-position officer standing in the way.
    void TrySwapPositions(float now);
    // The dispatcher's own entries of states 5, 9 and 7; true when the officer acted.
    bool KeepPlace(float now);
    bool ReachPlace(float now, bool idle);
    bool WaitForDoor(float now);
    // The move again to another destination, in the manner of the last one.
    bool ReissueMove(const GridPoint& destination, float now);
    // No path end point or an idle move timer.
    bool IsMoveIdle() const;
    // 0 for roles below 5, else 1.
    int32_t Side() const;

    // Moving into a stack place (9, or 5 on arrival within 8); false only when no move could be planned.
    bool MoveToStackPoint(GridPoint& place, float now, uint8_t newTeam, const GridPoint& face, const GridPoint& via2,
                          uint8_t crouch, uint8_t hurry, const PathPointArray& avoid);
    void MoveToCover(uint8_t newTeam, const GridPoint& point);
    // True when it moves to a cover spot (13); false when it covers from here (3) or the point is unset.
    bool RunPrepareCover(float now, uint8_t newTeam, const GridPoint& point, int32_t distance, uint8_t hidden);
    void RunCovering(float now);
    void FollowTo(const GridPoint& follow, const GridPoint& face, uint8_t newTeam);
    void RunFallIn(const GridPoint& follow, const GridPoint& face, float now, uint8_t newTeam, uint8_t hurry);
    void RunFollowing();

    // The door, device, clearing and restraint workers. Until they are built each holds the
    // officer where it stands.
    void RunClear(float now);
    void RunOpenDoor(float now);
    void RunFlashbang(const GridPoint& point, float now, uint8_t newTeam);
    void RunPieRoom(const GridPoint& room, const GridPoint& door, uint8_t side, float now, uint8_t newTeam);
    void RunBangRoom(const GridPoint& point, float now, uint8_t newTeam, uint8_t useGas);
    void RunGas(const GridPoint& point, float now, uint8_t newTeam);
    void RunC2(GameEntity* device, float now, uint8_t newTeam);
    void RunChemlight(const GridPoint& point, float now, uint8_t newTeam);
    void RunHandcuff(AICharacter* target, float now, uint8_t newTeam);
    void RunPickLock(GameEntity* door, float now, uint8_t newTeam);
    void RunBreach(GameEntity* door, float now, uint8_t newTeam);
    void RunOptiwand(const GridPoint& point, const GridPoint& door, float now, uint8_t newTeam, uint8_t nearStand);
    void RunDisable(GameEntity* device, const GridPoint& point, float now, uint8_t newTeam);
    void RunSecureWeapons(int32_t cubeCell, float now, uint8_t newTeam);

    uint8_t team = kNoTeam;
    int32_t commandState = 0;
    uint8_t lightOn = 0;
    float lightUntil = 0.0f;
    GridPoint holdPoint;
    AICharacter* huntTarget = nullptr;
    char roleName[kStateNameSize] = {};
    PathPoint clearPoint;
    GridPoint commandPoint;
    // Command fields.
    int32_t holdDistance = 0;
    GridPoint commandDoorPoint;
    GridPoint roomPoint;
    uint8_t pieSide = 0;
    uint8_t taskStarted = 0;
    EntityHandle taskEntity;
    uint8_t bangUsesGas = 0;
    uint8_t wandNear = 0;
    AICharacter* gasTarget = nullptr;
    uint8_t clearSideMask = 31;
    GridPoint clearTrailPoint;
    GridPoint followPoint;
    GridPoint followFacePoint;
    // Set by a turn that made progress (the team's stall watch reads it); 1 after a reset.
    uint8_t actedThisTurn = 1;
    uint8_t huntRequested = 0;
    uint8_t downAnnounced = 0;
    uint8_t itemRoleRefused = 0;

    // ---- Officer brain ----
    // stateName as the dispatcher writes it each turn: the name of the state and the numbers it shows.
    void WriteCommandStateName();
    bool IsIdleCommandState() const { return ::IsIdleCommandState(commandState); }
    static bool IsIdleCommandState(int32_t state) { return ::IsIdleCommandState(state); }
    // Shot at or hit by that brain: the side goes dynamic, the shooter is noted and told, the team hears of it.
    using AICharacter::OnShotBy;
    void OnShotBy(AICharacter* shooterBrain, float now);
    // 1 when the officer acted on the nearest hostile (or civilian) this turn.
    uint8_t HandleSuspect(float now);
    uint8_t HandleCivilian(float now);
    // The officer outside team games, and a side leader's own team orders.
    void RunFreeForAll(float now);
    void RunElementLeader(float now);
    // Goes after the rogue officer and turns the side against him.
    void HuntRogue(AIOfficer& rogue, float now);
    // On in dark rooms (and lit rooms that want it once the side is dynamic), for 5 s after.
    void UpdateWeaponLight(float now);

    uint8_t behaviourActive = 0;
    // The last name formatted for stateName and what it was formatted from.
    struct NamedState {
        bool formatted = false;
        int32_t state = 0;
        int32_t x = 0, y = 0, z = 0;
        bool operator==(const NamedState&) const = default;
    } namedState;
    char namedStateText[kStateNameSize] = {};
    uint16_t leaderTargetCell = kNoCell;
    uint16_t leaderFallInCell = kNoCell;
    uint16_t leaderReferenceCell = kNoCell;
    AICharacter* leaderCivilian = nullptr;
    AICharacter* leaderSuspect = nullptr;
    float leaderDecisionTime = 5.0f;
    EntityHandle leaderDisableTarget;
    EntityHandle leaderDoor;

    // ---- Door tasks, thrown devices and room clearing ----
    // State 8 toward the door; a door within reach is opened at once.
    void StartOpenDoor(const EntityHandle& door, float now, uint8_t newTeam);
    // Says the "MIRROR_" line for what the wand shows from the point; true when anybody was seen.
    bool ReportMirrorView(float now, const GridPoint& wandPoint);
    // The walk to a spot from which the point can be hit; true when the move was accepted.
    bool MoveToThrowPosition(const GridPoint& point, float now, uint8_t m1, uint8_t m2, uint8_t m3, uint8_t m4,
                             uint8_t strict);
    // Whether this officer can serve an order needing the item kind (4 C2, 5 gas, 6 flashbang,
    // 7 breaching round; 0-3 and 8 need nothing).
    bool HasItemKind(uint32_t itemKind);
    // State 4 toward the room point; side below 0 searches left, above 0 right.
    void StartClear(const GridPoint& room, float now, uint8_t newTeam, int8_t side);
    // Toward the current clearing point, else the team's next one, else hold and cover.
    void NextClearPoint(float now, uint8_t newTeam);
    // holdPoint := where to stand to see the clearing point; side of the approach line.
    void ChooseClearStandPoint(const PathPoint& clearing, uint8_t limit, int8_t& side);
    // A point far out at right angles to the approach from a to b, beyond c.
    void ChooseClearLookPoint(const GridPoint& a, const GridPoint& b, const GridPoint& c, GridPoint& out);
    // The shared worker of states 11, 17, 18 and 20 (the state names the throw).
    void RunThrow(int32_t throwState, const GridPoint& point, float now, uint8_t newTeam);
    // The mover follows a path (its states 1 to 3).
    bool IsFollowingPath() const;
    // The side's dynamic flag in team games, 1 outside them.
    uint8_t TaskHurry() const;
    bool IsAimSettledWithin(float radians) const;
    // The line of the code comes 1.0 s later through the speech timer's wait.
    void PostDelayedReport(uint32_t code, float now);
    bool IsTeamEntryOutdoors() const;
    // A door inside the room on the way to the clearing point: walk to it, open it, challenge
    // the one hiding behind it. True when that took the turn.
    bool ClearCupboardDoor(float now);
    GVector WorldPosition() const;
    // The compliance shout at the target, stronger each time; the hostage-release demand.
    void Challenge(AICharacter* target, float now);

    // ---- Restraining, securing, disabling and encounters ----
    // State 27 toward the first waypoint node of the cell (-1: cell 0) unless already securing.
    void StartSecureWeapons(int32_t cubeCell, float now, uint8_t newTeam);
    // The partner of this officer's pair hunts the target, when he is free and sees no threat now.
    void AskPartnerToHunt(AICharacter* target);
    // 0..400; sets huntTarget to the nearest civilian or hostage in view.
    int32_t CivilianHandlingWeight();
    // Whether the handler may close in on the character (and restrain it); -1 when another officer
    // has it claimed while the team moves to cover (the handler leaves it).
    int32_t CloseInFlag(AICharacter& other);
    // The free-for-all behaviour chosen last: 0 none, 1 taking cover, 2 wandering, 3 hunting, 4 handling a civilian.
    // A new brain starts at 0 (nothing chosen yet), and a reset keeps it.
    int32_t freeForAllBehaviour = 0;

    // ---- Element leader ----
    // The leader's last choice: 1 fall in, 2 search, 3 disable, 4 door entry, 5 civilian, 6 suspect.
    int32_t leaderMode = 0;
    // A radio line of the side leader (channel 2, or 7 on side 2); the speech timer is held until
    // it has ended. The seconds until then, 0 when nothing played.
    float SayElementLine(const char* group, const char* key, const char* mode, float now);
};

class AISuspect : public AICombatant {
public:
    AISuspect();

    void Reset() override;
    bool HasSuspectLink() override { return hostage != nullptr; }
    AICharacter* GetSuspectLink() override { return hostage; }
    bool IsInState1() override { return behaviourState == 1; }
    bool IsInState2Or3() override { return behaviourState == 2 || behaviourState == 3; }
    bool IsInState6() override { return behaviourState == 6; }
    void Think(float now) override;
    void BindToChar(int8_t index, Char* character) override;

    int32_t behaviourState = -1;
    float stateChangeTime = 0.0f;
    float stateHold = 4.0f;
    float lastChoiceTime = 0.0f;
    EntityHandle bombTarget;
    GridPoint runPoint;
    GridPoint movePoint;
    GridPoint focusPoint;
    GridPoint lastThreatPoint;
    AICharacter* hostage = nullptr;

    // ---- Suspect decisions and behaviour states ----
    // Suspect states: 0 comply, 1 flee, 2 hide, 3 idle, 4 wander, 5 attack,
    // 6 hunt, 7 shoot a hostage, 8 bomb, 9 take a hostage.
    static constexpr int kStateCount = 10;
    // A shot near or at this suspect: stress, hostility toward officers, and an immediate turn.
    void OnShot(AICharacter* shooterBrain, float now);
    // The hold count, the close call, the draw every 2 s (at once when alerted) and the worker.
    void ChooseState(float now);
    // The ten weights of the draw, hold bonus included; returns their sum.
    int32_t ComputeStateWeights(float now, int32_t (&weights)[kStateCount]);
    // The workers, one per state; each may switch behaviourState itself.
    void RunComply(float now, bool force);
    void RunFlee(float now, bool isNew);
    void RunHide(float now, bool isNew);
    void RunIdle(float now, bool isNew);
    void RunAttack(float now, bool forced);
    void RunHunt(float now, bool isNew);
    void RunShootHostage(float now);
    // Starts or goes on with blowing the bomb; null runs the attack worker.
    void RunBomb(float now, GameEntity* bomb);
    void RunTakeHostage(float now);
    // Uncomplies the Char; in a deathmatch one without a primary item is also let die.
    void Uncomply();
    // Drops the held item and forgets being armed.
    void DropWeapon();
    // Some character saw this suspect within NotSeenDelay.
    bool IsSeenLately(float now) const;
    // The current cell links to another (no cell: none).
    bool HasWayOut() const;
    // The last turn on which a move was under way.
    float lastMoveTime = 0.0f;
    // The state name last written to the debug log.
    char loggedName[kStateNameSize] = {};
};

class AICivilian : public AICharacter {
public:
    AICivilian();

    void Reset() override;
    bool HasLink() override { return captor != nullptr; }
    AICharacter* GetLink() override { return captor; }
    void SetLink(AICharacter* other) override;
    GridPoint* GetTargetPoint() override { return &targetPoint; }
    void SetTargetPoint(const GridPoint& p) override;
    bool IsInState1() override { return behaviourState == 1; }
    bool IsMovingState() override;
    bool IsInState2Or3() override { return behaviourState == 2 || behaviourState == 3; }
    bool IsInState6() override { return behaviourState == 6; }
    void BindToChar(int8_t index, Char* character) override;

    // The hostage and civilian behaviour entry, run by the manager's decision pass.
    void Behave(float now) { Update(now); }

    int32_t behaviourState = 3;
    GridPoint runPoint;
    GridPoint targetPoint;
    float stateChangeTime = 0.0f;
    float stateHold = 4.0f;
    float lastChoiceTime = 0.0f;
    uint8_t encounterSaid = 0;
    AICharacter* captor = nullptr;

    // ---- Hostage and civilian behaviour ----
    // States: 0 comply, 1 flee, 2 hide, 3 wait, 4 wander, 5 take cover, 6 seek the officers, 7 held hostage.
    static constexpr int kStateCount = 8;
    // The turn.
    void Update(float now);
    // A shot near or at this character.
    void OnShot(AICharacter* shooterBrain, float now);
    // The hold count, the close call, the draw every 2 s, the worker and the encounter line.
    void ChooseState(float now);
    // The eight weights of the draw, hold bonus included; returns their sum.
    int32_t ComputeStateWeights(float now, int32_t (&weights)[kStateCount]);
    void RunComply(float now, bool forced);
    void RunFlee(float now, bool isNew);
    void RunHide(float now, bool isNew, bool forced);
    void RunWait(float now, bool isNew);
    void RunWander(float now);
    void RunTakeCover(float now, bool isNew);
    void RunSeekOfficers(float now, bool isNew);
    void RunHeldHostage(float now);
    // Some character saw this one within NotSeenDelay.
    bool IsSeenLately(float now) const;
    bool HasWayOut() const;
    float lastMoveTime = 0.0f;
    char loggedName[kStateNameSize] = {};
};
