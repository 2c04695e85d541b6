#pragma once
// An officer team as the manager, the order handlers and the officers' command
// states see it: its members by seat, the record of the team action it carries
// out, and every team entry they call. The team behaviour derives from it and
// installs its factory; without one a team only keeps its members, and the
// entries do nothing (or give their defaults).
#include <cstdint>
#include <memory>

#include "game/entity/EntityHandle.h"
#include "game/entity/GridPoint.h"

class AIOfficer;
class AICharacter;
class GameEntity;
class PathPointArray;
struct PathPoint;

inline constexpr int kTeamRed = 0;
inline constexpr int kTeamBlue = 1;
inline constexpr int kTeamElement = 2;
inline constexpr int kTeamOrange = 3;
inline constexpr int kTeamGreen = 4;
inline constexpr int kTeamElement2 = 5;
inline constexpr int kTeamCount = 6;
inline constexpr int kTeamSeats = 4;

// The team actions by number; the numbers are what the officers and the
// status entity test, so they never change.
enum TeamAction : int32_t {
    kActNone = 0,
    kActMoveToClear = 1,
    kActClear = 2,
    kActClearing = 3,
    kActFollow = 4,
    kActMove = 5,
    kActMoveToOpen = 6,
    kActMoveToCover = 7,
    kActOpen = 8,
    kActOpening = 9,
    kActOpenToClear = 10,
    kActOpeningToClear = 11,
    kActCoverExits = 12,
    kActLooking = 13,
    kActBanging = 14,
    kActInPosition = 15,
    kActMoveToPosition = 16,
    kActPieing = 17,
    kActMovingToPie = 18,
    kActMovingToBang = 19,
    kActDeployBang = 20,
    kActDeployGas = 21,
    kActDeployC2 = 22,
    kActDeployChem = 23,
    kActDeploySlug = 24,
    kActRestrain = 25,
    kActDisable = 26,
    kActSecureWeapons = 27,
    kActMirroring = 28,
    kActMovingToMirror = 29,
};

// The actions of a clearing order, from the move to the door to the last point of the room.
constexpr bool IsClearingAction(int32_t action) {
    switch (action) {
    case kActMoveToClear: case kActClear: case kActClearing: case kActOpenToClear: case kActOpeningToClear:
    case kActBanging: case kActPieing: case kActMovingToPie: case kActMovingToBang: return true;
    default: return false;
    }
}

// A member's place at a door or in a formation, its rank in the clearing
// order and the side it leans to (-2..2).
struct MemberPlace {
    GridPoint place;
    uint8_t rank = 0;
    int8_t lean = 0;
};

// One entry of the order in which the members enter a room.
struct TeamClearEntry {
    int8_t slot = -1;
    int32_t score = 9999999;
    int32_t travel = 0;
    uint8_t clearing = 0;
};

class AITeam {
public:
    explicit AITeam(int32_t number) : number_(number) {}
    virtual ~AITeam() = default;
    AITeam(const AITeam&) = delete;
    AITeam& operator=(const AITeam&) = delete;

    // Appends the officer (at most four; the place is not used); the first
    // member's position becomes the team point while it is unset.
    virtual void AddMember(AIOfficer* officer, int32_t place);
    // Every seat of the old officer goes to the new one, who then waits with
    // this team; the members stop. Used when a side's leadership moves.
    virtual void ReplaceMember(AIOfficer* oldOfficer, AIOfficer* newOfficer, float now);
    // One update: the team behaviour's action work; the plain team only refreshes its point.
    virtual void Update(float now) {
        (void)now;
        RefreshPoint();
    }

    int32_t Number() const { return number_; }
    AIOfficer* Member(int32_t seat) const { return seat >= 0 && seat < kTeamSeats ? members_[seat] : nullptr; }
    int32_t MemberCount() const;
    // The seat of the officer (by its brain), -1 when not a member.
    int32_t SeatOf(const AICharacter* officer) const;
    const GridPoint& GetPosition() const { return point; }
    // After each update: the position of the first member that is present and
    // free or complying (unset without one).
    void RefreshPoint();
    // Side index 0 for teams 0..2, 1 for 3..5.
    int32_t SideIndex() const { return number_ > kTeamElement ? 1 : 0; }

    // ---- Team action ----
    // Sets the hold-off time; a new action re-affirms the members' command
    // states with this team and is logged.
    virtual void SetTeamAction(int32_t newAction, float time) { nextUpdateTime = time, action = newAction; }
    virtual void AfterUpdate() {}
    virtual void LogActionChange() {}
    // Every order handler calls it before it starts a team action.
    virtual void ResetForNewOrder() {}
    // Action 12 and the status "None".
    virtual void FallBackToCoverExits() {}
    // The status "None"; an item action gives way to action 12.
    virtual void FinishItemAction() {}

    // ---- Stacking at a door ----
    virtual void BeginStack(uint16_t cell, const GridPoint& at, float time, uint8_t announce) {
        (void)cell, (void)at, (void)time, (void)announce;
    }
    virtual void BeginTryDoor(uint16_t cell, const GridPoint& at, float time) { (void)cell, (void)at, (void)time; }
    // True while members were sent to their places; false when all were in place.
    virtual bool PlaceAtDoor(uint16_t cell, const GridPoint& at, float time) {
        (void)cell, (void)at, (void)time;
        return false;
    }
    virtual bool AllInPlace() { return false; }
    // A member arrived at its place: once all are, the stack is reported.
    virtual void ReportStackReady() {}

    // ---- Doors, rooms and items ----
    virtual void BeginClearRoom(uint16_t cell, const GridPoint& at, float time, uint8_t withBang, uint8_t withGas) {
        (void)cell, (void)at, (void)time, (void)withBang, (void)withGas;
    }
    virtual void BeginSidedClear(uint16_t cell, const GridPoint& at, float time, uint8_t withBang, uint8_t withGas,
                                 int8_t side) {
        (void)cell, (void)at, (void)time, (void)withBang, (void)withGas, (void)side;
    }
    virtual void StartClearing(float time) { (void)time; }
    virtual void UpdateClearing(float time) { (void)time; }
    virtual void BeginBang(uint16_t cell, const GridPoint& at, float time) { (void)cell, (void)at, (void)time; }
    virtual void BeginPie(uint16_t cell, const GridPoint& at, float time) { (void)cell, (void)at, (void)time; }
    virtual bool IsPieDone() { return false; }
    virtual void BeginMirror(uint16_t cell, const GridPoint& at, float time) { (void)cell, (void)at, (void)time; }
    virtual void BeginCleared(float time) { (void)time; }
    virtual void SecureWeapons(uint16_t cell, float time) { (void)cell, (void)time; }
    // True when an item user was found.
    virtual bool ChooseItemUsers(const GridPoint& from, const GridPoint& to, int8_t sideHint, uint32_t itemKind) {
        (void)from, (void)to, (void)sideHint, (void)itemKind;
        return false;
    }
    virtual void OpenDoor(float time) { (void)time; }
    virtual void UpdateOpening(float time) { (void)time; }
    virtual void BeginDeployBang(const GridPoint& at, float time) { (void)at, (void)time; }
    virtual void BeginDeployGas(const GridPoint& at, float time) { (void)at, (void)time; }
    virtual void BeginDeployChem(const GridPoint& at, float time) { (void)at, (void)time; }
    virtual void BeginDeployC2(GameEntity* door, float time) { (void)door, (void)time; }
    virtual void BeginDeploySlug(GameEntity* door, float time) { (void)door, (void)time; }
    virtual void BeginRestrain(AICharacter* target, float time) { (void)target, (void)time; }
    virtual void BeginDisable(GameEntity* target, const GridPoint& at, float time) {
        (void)target, (void)at, (void)time;
    }
    // An officer's answer to an item role: mode 1 cannot, 0 takes over; role 0 banger, 1 item user.
    virtual void OnMemberItemEvent(AIOfficer* officer, uint8_t mode, uint8_t role) {
        (void)officer, (void)mode, (void)role;
    }
    // True when a clearing point was given.
    virtual bool ChooseClearPoint(const GridPoint& from, GridPoint& roomPoint, AIOfficer* officer, PathPoint& out) {
        (void)from, (void)roomPoint, (void)officer, (void)out;
        return false;
    }
    virtual void CheckRoomCleared(const GridPoint& at, AICharacter* officer) { (void)at, (void)officer; }

    // ---- Fall in, follow, move and cover ----
    virtual void BeginMove(const GridPoint& at, float time) { (void)at, (void)time; }
    virtual void BeginFallIn(float time, uint8_t keepHeading, uint8_t reply) {
        (void)time, (void)keepHeading, (void)reply;
    }
    virtual void UpdateFollow(float time) { (void)time; }
    virtual void BeginMoveToCover(const GridPoint& at, AICharacter* threat, float time) {
        (void)at, (void)threat, (void)time;
    }
    virtual void OnShooterEngaged(AICharacter* shooter, uint8_t engage, uint8_t force) {
        (void)shooter, (void)engage, (void)force;
    }
    virtual void OnOfficerDown(AICharacter* shooter, AICharacter* downed) { (void)shooter, (void)downed; }
    virtual void PickPointForMember(AIOfficer* officer, PathPointArray& points, GridPoint& out) {
        (void)officer, (void)points, (void)out;
    }
    virtual void SwapMemberPlaces(AIOfficer* a, AIOfficer* b, float time) { (void)a, (void)b, (void)time; }

    // ---- Questions about the members and the target ----
    // The order's door or trigger, resolved on the server and kind-checked; null otherwise.
    GameEntity* GetTargetDoor() const;
    GameEntity* GetTargetTrigger() const;
    // Some free member carries the item kind (kind 8: some free member at all).
    virtual bool AnyMemberHasItem(uint32_t itemKind);
    virtual bool AnyMemberKnows(int32_t characterKind, uint8_t now) {
        (void)characterKind, (void)now;
        return false;
    }
    virtual AICharacter* FindNearestKnown(int32_t characterKind) {
        (void)characterKind;
        return nullptr;
    }
    virtual bool IsEntryOutdoors() { return false; }
    // The member's place, or the team point for an officer who is not a member.
    GridPoint& MemberPlaceOf(const AICharacter* officer);
    void SetMemberPlaceOf(const GridPoint& place, const AICharacter* officer);
    // A free, AI-driven member other than this officer is clearing.
    bool AnotherMemberClearing(const AICharacter* officer) const;

    // ---- Record ----
    GridPoint point;
    int32_t action = kActNone;
    int8_t searchSide = 0;
    float lastUpdateTime = 0.0f;
    float nextUpdateTime = 0.0f;
    GridPoint targetPoint;
    uint16_t targetCell = 0xFFFF;
    GridPoint entryPoint;
    uint16_t entryCell = 0xFFFF;
    GridPoint coverPoint;
    AICharacter* targetBrain = nullptr;
    uint8_t entryAligned = 0;
    int8_t itemUser = -1;
    int8_t banger = -1;
    MemberPlace memberPlaces[kTeamSeats];
    TeamClearEntry clearOrder[kTeamSeats];
    uint8_t settled = 0;
    uint8_t announceReady = 1;
    EntityHandle targetEntity;
    uint8_t bang = 0;
    uint8_t gas = 0;
    float bangTime = 0.0f;
    float fallInTime = 0.0f;
    uint8_t remindArmed = 1;
    float stallTime = 0.0f;
    GridPoint leaderGoal;
    uint8_t leaderHeading = 8;
    GridPoint leaderPoint;
    uint8_t regroup = 0;

    // ---- Door opening and item roles ----
    // True when the entry may go on: no bang or gas wanted, or the banger's item is ready.
    // With mayThrow an AI banger not yet throwing is made to throw.
    virtual bool PrepareThrow(uint8_t mayThrow) {
        (void)mayThrow;
        return true;
    }

private:
    int32_t number_;
    AIOfficer* members_[kTeamSeats] = {};
};

using AITeamFactory = std::unique_ptr<AITeam> (*)(int32_t number);
// Null restores the plain team.
void SetAITeamFactory(AITeamFactory factory);
std::unique_ptr<AITeam> MakeAITeam(int32_t number);

// The team entries by number, as the command states and handlers reach them:
// null (and so nothing) for a number outside 0..5 or while no manager runs.
AITeam* FindAITeam(int32_t number);
// The member place entry: without the team, the side leader's position.
GridPoint& TeamMemberPlace(int32_t number, const AICharacter* officer);
// The shooter-engaged entry; a character outside the six teams uses Red when
// its current role is below 5, else Blue.
void TeamShooterEngaged(int32_t number, AICharacter* shooter, AICharacter* officer);
// Cancel opening: falls back to covering the exits while the team opens (8 or 9).
void TeamCancelOpening(int32_t number);
