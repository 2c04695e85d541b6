#pragma once
// The officer team's behaviour: the team actions and their updates, the stall
// watch, and planning a stack at a door. The workers of the door, room, item
// and formation actions are split over files named after what they do.
#include "ai/core/AITeam.h"
#include "ai/core/OfficerClearing.h"

class OfficerTeam : public AITeam {
public:
    explicit OfficerTeam(int32_t number) : AITeam(number) {}

    // The name of a team action as the action log prints it; "Unknown %d" for
    // numbers without a name. Always terminated within size.
    static void FormatActionName(int32_t action, char* out, size_t size);

    // ---- Team action ----
    void Update(float now) override;
    void SetTeamAction(int32_t newAction, float time) override;
    void AfterUpdate() override;
    void LogActionChange() override;
    void ResetForNewOrder() override;
    void FallBackToCoverExits() override;
    void FinishItemAction() override;

    // ---- Stacking at a door ----
    void BeginStack(uint16_t cell, const GridPoint& at, float time, uint8_t announce) override;
    void BeginTryDoor(uint16_t cell, const GridPoint& at, float time) override;
    bool PlaceAtDoor(uint16_t cell, const GridPoint& at, float time) override;
    bool AllInPlace() override;
    void ReportStackReady() override;
    void PlanEntry(uint16_t cell, const GridPoint& at);
    void PlanStackPositions(const GridPoint& entry, const GridPoint& target);
    void RankMembers(const GridPoint& at, float time);
    void ScoreMembers(const GridPoint& target, const GridPoint& from);
    void SortClearOrder(uint8_t primary, uint8_t secondary);
    // Candidates near another team's officers (their destinations, else positions) are taken.
    void MarkPointsNearOtherTeams(PathPointArray& points);

    // ---- Doors, rooms and items ----
    void BeginClearRoom(uint16_t cell, const GridPoint& at, float time, uint8_t withBang, uint8_t withGas) override;
    void BeginSidedClear(uint16_t cell, const GridPoint& at, float time, uint8_t withBang, uint8_t withGas,
                         int8_t side) override;
    void StartClearing(float time) override;
    void BeginBang(uint16_t cell, const GridPoint& at, float time) override;
    void BeginPie(uint16_t cell, const GridPoint& at, float time) override;
    void BeginMirror(uint16_t cell, const GridPoint& at, float time) override;
    void BeginCleared(float time) override;
    void SecureWeapons(uint16_t cell, float time) override;
    void OpenDoor(float time) override;
    void UpdateOpening(float time) override;
    void BeginDeployBang(const GridPoint& at, float time) override;
    void BeginDeployGas(const GridPoint& at, float time) override;
    void BeginDeployChem(const GridPoint& at, float time) override;
    void BeginDeployC2(GameEntity* door, float time) override;
    void BeginDeploySlug(GameEntity* door, float time) override;
    void BeginRestrain(AICharacter* target, float time) override;
    void BeginDisable(GameEntity* target, const GridPoint& at, float time) override;

    // ---- Door opening and item roles ----
    bool ChooseItemUsers(const GridPoint& from, const GridPoint& to, int8_t sideHint, uint32_t itemKind) override;
    // A one-member team holds both roles; else the nearest members from the entry point.
    void ChooseDoorOpener(GameEntity* door, uint32_t itemKind);
    bool PrepareThrow(uint8_t mayThrow) override;
    void OnMemberItemEvent(AIOfficer* officer, uint8_t mode, uint8_t role) override;
    // The current action from its start, so that other members are chosen.
    void RestartAction(float now);
    // 6 with a bang, 5 with gas, else 0.
    uint32_t EntryItemKind() const;
    // The channel of the members' acknowledgements: 3, 4, 5, 8, 9, 10 by team.
    int32_t SpeechChannel() const;
    void Acknowledge(int32_t slot, const char* key, float time);

    // ---- Room entry and clearing ----
    void UpdateClearing(float time) override;
    bool IsPieDone() override;
    bool ChooseClearPoint(const GridPoint& from, GridPoint& roomPoint, AIOfficer* officer, PathPoint& out) override;
    void CheckRoomCleared(const GridPoint& at, AICharacter* officer) override;
    // Members whose clearing point is done give it up.
    void ReleaseFinishedClearPoints();

    // ---- Fall in, follow, move and cover ----
    void BeginMove(const GridPoint& at, float time) override;
    void BeginFallIn(float time, uint8_t keepHeading, uint8_t reply) override;
    void UpdateFollow(float time) override;
    void BeginMoveToCover(const GridPoint& at, AICharacter* threat, float time) override;
    // Formation places and the answers to a shooter and a downed officer.
    void PlanFollowPositions(const GridPoint& goal, const GridPoint& leaderAt);
    void OnShooterEngaged(AICharacter* shooter, uint8_t engage, uint8_t force) override;
    void HuntShooter(const GridPoint& at, AICharacter* shooter, float time);
    void OnOfficerDown(AICharacter* shooter, AICharacter* downed) override;
    // Deals the points (their second points) to the nearest members in turn; the officer's share.
    void PickPointForMember(AIOfficer* officer, PathPointArray& points, GridPoint& out) override;
    void SwapMemberPlaces(AIOfficer* a, AIOfficer* b, float time) override;

    // ---- Questions about the members ----
    bool AnyMemberKnows(int32_t characterKind, uint8_t now) override;
    AICharacter* FindNearestKnown(int32_t characterKind) override;
    bool IsEntryOutdoors() override;

private:
    // The item user acknowledges and starts a breach, a charge or the toolkit afresh; false without
    // one who is AI-driven.
    bool StartDoorTask(int32_t task, GameEntity* door, float time, const char* line);
    // The clear orders: a refusal when the item is missing, else the entry.
    void BeginEntry(uint16_t cell, const GridPoint& at, float time, uint8_t withBang, uint8_t withGas, int8_t side,
                    bool sided);
    // The side the room's points mostly lie on, seen along the entry line.
    int8_t RoomSide() const;
    // The per-update work of the waits.
    void UpdateBanging(float now);
    void HoldStack(float now);
    void PublishRestrain();
    void UpdateMirroring(float now);
};

// Installs the officer team's factory (done at start by a static object; tests call it again after resetting).
void InstallOfficerTeams();
