// A brain's life cycle: reset to unbound, bound to its Char, the disturbance
// count that warnings raise and quiet lowers, the evacuation the player
// orders, and the deathmatch capture of secured characters.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ai/core/AICharacter.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "game/app/GameServer.h"
#include "game/app/GameServices.h"
#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/data/ConfigLookup.h"
#include "game/data/Random.h"
#include "game/entity/EntityGames.h"

namespace {

constexpr int8_t kMaxDisturbance = 7;
constexpr int kHideLocationChars = 20;
constexpr int32_t kScoreMessage = 94;

void Unset(GridPoint& p) {
    p.Clear();
}

void CopyPoint(GridPoint& to, const GridPoint& from) {
    to.x = from.x, to.y = from.y, to.z = from.z;
}

bool HidesInBed(const Char& c) {
    const char* text = c.mHideLocation.value.Text();
    if (!text) return false;
    // The buffer is zeroed and one longer than the copy, because strncpy writes no terminator when
    // the text has 20 characters or more.
    char word[kHideLocationChars + 1] = {};
    std::strncpy(word, text, kHideLocationChars);
    return StrEqualNoCase(word, "BED");
}

// Answers kNoCell for an unset point or before a map exists, so Init can call it for a brain
// without a position.
uint16_t CellOf(const GridPoint& p) {
    if (!p.IsSet() || !gCubeCellMap) return kNoCell;
    GVector w;
    GridToWorld(p, w);
    return gCubeCellMap->FindCellForPoint(w.x, w.y, w.z);
}

// The score message to the player of a character: {0, its mCharID, 0} and a text key.
void SendScoreText(const Char& player, const char* key) {
    // The cast gives null when the running game is not a GameServer, and then no message goes out.
    auto* server = dynamic_cast<GameServer*>(TheServerGame());
    if (!server) return;
    uint8_t record[12] = {};
    const uint32_t id = player.mCharID.value;
    // The id fills bytes 4 to 7; the zeroed record supplies the two other fields. The key is sent
    // with its terminator, hence the + 1 on its length.
    std::memcpy(record + 4, &id, sizeof id);
    server->SendToClient(player.GetControllingID(), kScoreMessage, record, sizeof record, key,
                         static_cast<uint32_t>(std::strlen(key) + 1), 0);
}

int32_t Distance(const GridPoint& a, const GridPoint& b) {
    // The squares are taken in 64 bits, since a difference of 50,000 already squares to
    // 2,500,000,000, beyond int32_t. The root is cut to a whole number: offsets 3, 4 and 1 give 5.
    const int64_t dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz)));
}

} // namespace

// With character null, IsPresent answers false and Condition answers dead, so an unbound brain
// drops out of such tests. Courage and the said and reported flags are not touched here; Init sets
// them.
void AICharacter::Reset() {
    mover.Reset();
    speechTimer.Init();
    waitTimer.Init();
    waitEntity.Clear();
    character = nullptr;
    kind = index = -1;
    cell = previousCell = kNoCell;
    Unset(position), Unset(lastMovedPosition), Unset(trailPosition), Unset(previousTrailPosition);
    Unset(cellChangePoint), Unset(pendingDestination), Unset(soundPoint);
    SetStateName("Invalid");
    // Copies the text just stored, so it has to follow SetStateName.
    SetMoveStatus(stateName);
    stationaryCheckTime = 0.0f;
    moveFlags[0] = moveFlags[1] = 1;
    moveFlags[2] = moveFlags[3] = 0;
    standing = 0;
    heardSound = newSound = 0;
    soundStrength = 0;
    soundValue = 0;
    soundTime = 0.0f;
    soundByOfficer = 0;
    shooterKnown = 0;
    shooter = nullptr;
    shooterTime = 0.0f;
    disturbed = 0;
    claimingOfficer = kNoOfficer;
    disturbanceCount = 0;
    disturbanceTime = 0.0f;
    evacuationDeadline = 0.0f;
    evacuationPending = 0;
    flashTime = gasTime = stressTime = nextThinkTime = 0.0f;
    alerted = seesOfficer = hidesInBed = 0;
    flash.Set(0), gas.Set(0), stress.Set(0);
}

void AICharacter::Init(Char* c, int8_t k, int8_t i) {
    character = c;
    SetStateName("Initializing");
    SetMoveStatus(stateName);
    // The position must be known first: the trail points, the mover's goal and the cell below all
    // derive from it. Without a Char it keeps what it held, which after Reset is an unset point
    // and therefore kNoCell.
    if (c) WorldToGrid(c->mCharPos.value, position);
    CopyPoint(lastMovedPosition, position);
    CopyPoint(trailPosition, position);
    CopyPoint(previousTrailPosition, position);
    CopyPoint(mover.path.goal, position);
    cell = previousCell = CellOf(position);
    kind = k;
    index = i;
    initDone = 0;
    compliedSaid = contactReported = reported = unusedFlag = 0;
    hidesInBed = c && HidesInBed(*c) ? 1 : 0;
    // Stress up to 10 gives eight points a step plus a random part: stress 5 with a draw of 37
    // gives 40 + 5 = 45. Higher stress, or a suspect outside team game types, gets a flat 100 and
    // takes no random number.
    const int32_t stressValue = c ? c->mAIStress.value : 0;
    const bool suspectOutsideTeams = k == kBrainSuspect && !TheMissionQueries().IsTeamGameType();
    if (stressValue <= 10 && !suspectOutsideTeams)
        courage.Set(static_cast<int16_t>(stressValue * 8 + GameRand() % 16));
    else
        courage.Set(100);
}

int8_t AICharacter::NoteDisturbance(float now, uint8_t officer) {
    disturbed = 1;
    if (now > 0.0f) {
        // The first officer keeps the claim until CalmDown drops it; later ones refresh the time
        // without replacing him. The release call below still names the officer of this
        // disturbance, whoever holds the claim.
        if (claimingOfficer == kNoOfficer) claimingOfficer = officer;
        disturbanceTime = now;
        if (officer < kNoOfficer)
            if (AI_Entity* manager = TheAIManager()) manager->ReleaseOfficerClaims(index, officer);
    }
    if (disturbanceCount < kMaxDisturbance) ++disturbanceCount;
    return disturbanceCount;
}

void AICharacter::CalmDown(float now) {
    // Both delays must have run out: the one since anyone last saw the character and the one since
    // the last disturbance or drop.
    if (now <= vision.lastSeenByAnyone + gAITuning.NotSeenDelay) return;
    if (now <= disturbanceTime + gAITuning.WarningDropDelay) return;
    disturbed = 0;
    // Restarting the clock limits the fall to one step per delay. With a WarningDropDelay of 10
    // and a warning at 100, a count of 3 becomes 2 after 110, and 1 no sooner than 10 s after that
    // drop. The claim goes at the first drop, even while the count is above zero.
    disturbanceTime = now;
    claimingOfficer = kNoOfficer;
    if (disturbanceCount > 0) --disturbanceCount;
}

void AICharacter::OnEvacuateOrder(float now) {
    if (!character) return;
    const int32_t condition = character->mState.value;
    if (condition == kCharSecured || condition == kCharDowned) {
        // A repeated order is ignored, so it cannot push the deadline back.
        if (evacuationPending) return;
        evacuationPending = 1;
        // NoticeChange comes before the value is written, here as for mDeadTime in
        // CheckDeathmatchCapture; keep the pair in that order.
        character->mMarkedToEvac.NoticeChange();
        character->mMarkedToEvac.value = 1;
        evacuationDeadline = now + gAITuning.WaitForEvac;
        SendGameEvent(9, *character, nullptr);
        return;
    }
    AI_Entity* manager = TheAIManager();
    AIOfficer* answering = manager ? manager->FindNearestAvailableOfficer(position) : nullptr;
    if (!answering) return;
    const int32_t type = character->mCharType.value;
    const bool dead = condition == kCharDead;
    // The key follows type and death: a dead character of type 2 gives CIVI_NEUT_YES, a living one
    // CIVI_EVAC_NO. Types other than 2 and 3 are answered as hostages.
    const char* key = type == 3   ? (dead ? "SUSPECT_NEUT_YES" : "SUSPECT_EVAC_NO")
                      : type == 2 ? (dead ? "CIVI_NEUT_YES" : "CIVI_EVAC_NO")
                                  : (dead ? "HOST_NEUT_YES" : "HOST_EVAC_NO");
    answering->Say(key, now);
}

void AICharacter::CheckEvacuation(float now) {
    if (!evacuationPending || !character) return;
    // Being seen holds the removal back past the deadline: with a deadline of 100, a NotSeenDelay
    // of 5 and a last sighting at 98, it waits until after 103.
    if (now <= evacuationDeadline || now <= vision.lastSeenByAnyone + gAITuning.NotSeenDelay) return;
    if (character->mState.value == kCharDead) return;
    character->Evacuate(nullptr);
}

void AICharacter::CheckDeathmatchCapture() {
    MissionQueries& q = TheMissionQueries();
    AI_Entity* manager = TheAIManager();
    if (!manager || !character || !IsPresent() || Condition() != kCharSecured || !q.IsDeathmatchGame()) return;
    Char* captor = character->securer;
    if (!captor) return;
    AIOfficer* challenger = nullptr;
    int32_t best = 0;
    // Stays 0 when the captor is not among the placed, active officers. No distance is below 0, so
    // the range check further down then refuses the capture.
    int32_t captorDistance = 0;
    for (int i = 0; i < manager->officerCount; ++i) {
        AIOfficer& o = manager->officers[i];
        if (!o.IsPlaced() || !o.IsActive()) continue;
        const int32_t d = Distance(o.position, position);
        if (o.character == captor) {
            captorDistance = d;
        } else if (!challenger || d < best) {
            challenger = &o;
            best = d;
        }
    }
    if (!challenger || !challenger->character) return;
    // The challenger must be strictly nearer than the captor and strictly within range: at range
    // 60 with the captor at 40, a challenger at 39 takes over and one at 40 does not.
    if (best >= GetConfigInt("DeathmatchCaptureRange", 60) || best >= captorDistance) return;
    const bool teams = q.GetGameType() == 2;
    const bool friendly = challenger->character->mAIFriendly.value == 1;
    // In the team game an officer cannot take a character from his own side.
    if (teams && (captor->mAIFriendly.value == 1) == friendly) return;
    const bool suspect = character->mCharType.value == 3;
    SendScoreText(*captor, !suspect                ? "DeathmatchLostCivilian"
                           : teams && !friendly ? "DeathmatchFreedSuspect"
                                                : "DeathmatchLostSuspect");
    // From here on the challenger is the captor, so the next check asks for somebody nearer than
    // him. This also happens before a freed suspect respawns below.
    character->securer = challenger->character;
    character->mDeadTime.NoticeChange();
    character->mDeadTime.value = TheEntityApp().GameTime();
    // A suspect won by the side that is not friendly is set free where it stands, so the
    // challenger gets no gain message.
    if (teams && suspect && !friendly) {
        character->Respawn(character->mCharPos.value, character->GetCharHeading());
        return;
    }
    SendScoreText(*challenger->character, suspect ? "DeathmatchGainedSuspect" : "DeathmatchGainedCivilian");
}
