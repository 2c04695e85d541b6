#pragma once
// The server's one AI manager: a brain for every officer, suspect, hostage and
// civilian of the mission, the six officer teams, the status entity and the
// side leaders. All AI work runs in time slices inside its update so that the
// frame rate survives a building full of characters.
#include <cstdint>
#include <memory>

#include "ai/core/AICharacter.h"
#include "ai/core/AITeam.h"
#include "ai/core/TeamOrderHandlers.h"
#include "game/entity/AIServices.h"
#include "game/entity/EntityClass.h"
#include "game/entity/GameEntity.h"

class AISender;
class Char;
class SpawnUsage;
class PathPointArray;
class EntityMessage;
class GameEntity;

inline constexpr int kMaxOfficers = 10;
inline constexpr int kMaxSuspects = 50;
inline constexpr int kMaxCivilians = 50;

class AI_Entity : public GameEntity, public AIManagerService, public TeamOrderHandlerService {
public:
    AI_Entity();
    ~AI_Entity() override;
    ENTITY_CLASS_OPERATIONS(sClass)

    void Update(float seconds) override { UpdateAI(seconds); }
    // A due delayed message goes to the brain waiting for it.
    void OnEntityMessage(const EntityMessage& message) override { OnDelayedMessage(message); }
    // The text commands of the manager.
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override;

    void UpdateAI(float seconds);
    // A due message for a brain's pending wait; true when one took it.
    bool OnDelayedMessage(const EntityMessage& message);
    AICharacter* FindAICharacter(const GameEntity* character) const;
    // False when the cell map failed to load: nothing is bound and nothing runs.
    bool IsLive() const { return live_; }

    // The passes of one cycle and their parts.
    void UpdateSides();
    void UpdateOfficerSight();
    void UpdateOtherSight();
    void ThinkTeamsAndOfficers();
    void ThinkSuspectsAndCivilians();
    void UpdateLeaderAmmo(int32_t side);
    void UpdateLeaderView(int32_t side, AIOfficer& leader);
    bool CanLeaderContinue(AIOfficer& leader) const;
    bool ChooseNewLeader(int32_t side, bool any);

    // Construction steps.
    void BindOfficers();
    void PlaceTeamsAtStart();
    void BindSuspects();
    void BindCivilians();
    void ChooseSideLeaders();
    void AllocateVisionTables();

    // AIManagerService.
    void OnShotFired(GameEntity* shooter, const void* shotData, int32_t valueA, int32_t valueB,
                     int32_t flag) override;
    void OnExplosion(GameEntity* const* characters, int32_t count, const GVector& position) override;
    void OnDeathmatchScore(GameEntity& character) override;
    void OnCharacterWounded(GameEntity& character, const GVector& point, int32_t gunEntry,
                            int32_t ammoEntry) override;
    void OnDoorBreached(GameEntity& door) override;
    void OnDoorBreachedBy(GameEntity& door, GameEntity* character) override;
    void OnDoorClosed(const GVector& point) override;
    void OnGasCloud(const GVector& point) override;
    void RestrainCharacter(GameEntity& character) override;
    bool HasBrain(GameEntity& character) override;
    bool CanSee(GameEntity& viewer, GameEntity& other, bool now) override;
    bool TeamFlag(int32_t team) override;
    void ApplyTimeBudgets() override;

    // Manager queries.
    // The side leaders (side index 0 or 1; a side without a leader answers
    // officer 0), through the running manager.
    static AIOfficer* GetLeader(int32_t side);
    // An unset point while no manager runs.
    static GridPoint& GetLeaderPosition(int32_t side);
    static GridPoint& GetLeaderGoalPoint(int32_t side);
    static uint16_t GetLeaderCell(int32_t side);
    // 8 (none) without a bound leader.
    static void GetLeaderHeadingDir(uint8_t& out, int32_t side);
    // Places to keep clear for path planning, the left-out brain excepted.
    void CollectBlockingPoints(PathPointArray& list, const AICharacter* leftOut);
    void CollectOccupiedPoints(PathPointArray& list, const AICharacter* leftOut);
    void CollectOfficerPoints(PathPointArray& list);
    bool IsSeenByOfficer(const AICharacter& target, uint8_t now);
    void RevealShooterToOfficers(const AICharacter& victim, AICharacter& shooter);
    void ReleaseOfficerClaims(int8_t keepIndex, uint8_t officer);
    AICharacter* FindHiderNear(GridPoint& p);
    AIOfficer* FindNearestAvailableOfficer(GridPoint& p);
    AIOfficer* FindOfficerByCurrentRole(uint32_t role);
    bool ElementSeesAny(int32_t side, int32_t kind, uint8_t now);
    AICharacter* ElementFindNearest(int32_t side, int32_t kind);

    // Order handlers: installed while a live manager exists. A refused order
    // (a handle of the wrong kind, a missing cell, door or target, a team
    // outside 0-5) gives one console line and has no effect.
    void MarkSideCompromised(int32_t side) override;
    void OrderClearRoom(int32_t team, const TeamOrder& order, int32_t bang, int32_t gas, float delay) override;
    void OrderSearchLeft(int32_t team, const TeamOrder& order, float delay) override;
    void OrderSearchRight(int32_t team, const TeamOrder& order, float delay) override;
    void OrderCover(int32_t team, const TeamOrder& order, float delay) override;
    void OrderFallIn(int32_t team, float delay) override;
    void OrderDeployChem(int32_t team, const TeamOrder& order, float delay) override;
    void OrderDeployC2(int32_t team, const TeamOrder& order, float delay) override;
    void OrderDeployBang(int32_t team, const TeamOrder& order, float delay) override;
    void OrderDeployGas(int32_t team, const TeamOrder& order, float delay) override;
    void OrderDeploySlug(int32_t team, const TeamOrder& order, float delay) override;
    void OrderDisable(int32_t team, const TeamOrder& order, float delay) override;
    void OrderRestrain(int32_t team, const TeamOrder& order, float delay) override;
    void OrderStack(int32_t team, const TeamOrder& order, float delay) override;
    void OrderTryDoor(int32_t team, const TeamOrder& order, float delay) override;
    void OrderMirror(int32_t team, const TeamOrder& order, float delay) override;
    void OrderStackClear(int32_t team, const TeamOrder& order, int32_t gas, float delay) override;
    void OrderCleared(int32_t team, const TeamOrder& order, GameEntity* sender) override;
    void ReportCompliance(const TeamOrder& order, GameEntity* sender) override;
    void ReportDown(const TeamOrder& order, GameEntity* sender) override;
    void OrderEvacuate(const TeamOrder& order, GameEntity* sender) override;
    void ReportNeutralized(const TeamOrder& order, GameEntity* sender) override;
    void ReportContact(const TeamOrder& order) override;
    void OfficerInPosition(GameEntity* sender) override;
    void OfficerAbortOrder(GameEntity* sender) override;
    void OfficerCompleteOrder(GameEntity* sender) override;
    void OfficerAnswer(GameEntity* sender, int32_t refused, int32_t doorKind) override;
    // Keeps the element and its pairs consistent after an order for the team.
    void IssueTeamCommand(int32_t team);
    // The other pair carries on what the element was doing.
    void TransferTeamAction(int32_t from, int32_t to);
    // Suspects and civilians that know the shouting officer (wide: also those
    // seen lately or hiding in a bed, within CoverDistance) are disturbed.
    void DisturbByOfficer(AICharacter& officer, bool wide);
    // Every two seconds: each team's action and its members' positions and places, for the debug log.
    void NoteTeams();

    // Mover calls.

    // ---- Record ----
    AISender* status = nullptr;
    uint8_t sideDynamic[2] = {0, 0};
    float lastDynamicEvent[2] = {-9999.9f, -9999.9f};
    uint8_t leaderAmmo[2] = {1, 1};
    std::unique_ptr<AITeam> teams[kTeamCount];
    AIOfficer officers[kMaxOfficers];
    uint8_t officerCount = 0;
    AICivilian civilians[kMaxCivilians];
    int8_t civilianCount = 0;
    AISuspect suspects[kMaxSuspects];
    uint8_t suspectCount = 0;
    float now = 0.0f;
    uint8_t splitState[2] = {kTeamElement, kTeamElement2};
    uint8_t sideLeader1 = 0;
    int8_t sideLeader2 = -1;
    uint16_t misconduct[kMaxOfficers] = {};
    AIOfficer* rogueOfficer = nullptr;
    uint16_t othersCount[2] = {0, 0};
    uint8_t enabled = 1;
    uint8_t statistics = 0;
    uint8_t showShots = 0;

    // ---- World events and noise ----
    // The reports of the entity code, under their own names; the forwards of
    // the service above call these.
    void OnShotFired(Char* shooter, Char* victim, int32_t ammo, int32_t gun, int16_t healthBefore);
    void OnShotImpact(Char* shooter, const GVector& impact, int32_t ammo, int32_t gun);
    void OnShotImpact(GameEntity* shooter, const GVector& point, int32_t ammoType, int32_t gun) override;
    // A door opened by force: shot open by the opener (blown 0) or blown by a charge (no opener, blown 1).
    void OnDoorBreached(GameEntity& door, Char* opener, uint8_t blown);
    void OnDoorBlown(GameEntity& door);
    void OnGasBurst(const GVector& point);
    void OnRestrained(Char& character);
    // A searched hiding place: the hider near the point comes out.
    void RevealHiderAt(const GVector& point);
    // Everything the AI hears. Kind is the source's brain kind (1 civilian,
    // 2 suspect, 3 officer); other kinds make no sound.
    void PropagateNoise(const GridPoint& point, AICharacter* source, int8_t kind, int16_t strength, uint8_t byOfficer,
                        uint8_t gunfire);
    struct NoiseRecord {
        GridPoint point; // its distSq holds the last listener's squared distance
        uint8_t goodCamp = 1;
    };
    // How loud the noise is where the listener stands; 0 when not heard.
    int16_t HearingLevel(NoiseRecord& noise, AICharacter* source, AICharacter* listener, int16_t strength);
    // The player officer whose shooting of his own side made him the hunted one, or none.
    void FindRogueOfficer();
    // Noise of a shot from its ammunition and gun rows; 100 when either is missing.
    static int16_t ShotNoise(int32_t ammo, int32_t gun);
    float lastShotOfficerLine = 0.0f;

    // ---- Deathmatch scoring and respawn ----
    // The hit that took the victim (an officer or a suspect brain's Char) down: the victim's death.
    void ScoreShot(Char& victim, int8_t victimKind, int16_t healthBefore);
    // Every placed, active brain's place, officers first, then suspects and civilians.
    void CollectSpawnUsage(SpawnUsage& usage);
    // The brain back in play where few others stand (after its Char's waiting time was scored).
    void RespawnCharacter(Char& character);

    static inline EntityClass<0> sClass{"AI_Entity", 10000, "GameEntity"};

private:
    bool live_ = false;
    bool ownsCellMap_ = false;
    float nextTeamNote_ = 0.0f;
};

// The running manager, null when no AI runs.
AI_Entity* TheAIManager();

// The slices' shared state outside the object: the budgets in milliseconds,
// the frame-parity flags and the four cursors. The cycle starts with a sight
// frame, and its first decision frame is the officers'.
struct AISliceState {
    uint32_t officerBudget = 20;
    uint32_t othersBudget = 20;
    bool sightFrame = true;
    bool officerFrame = true;
    uint16_t officerSightCursor = 0;
    uint16_t otherSightCursor = 0;
    uint16_t officerThinkCursor = 0;
    uint16_t otherThinkCursor = 0;
};
AISliceState& TheAISlices();
