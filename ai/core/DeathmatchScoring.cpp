// Deathmatch scoring: the death of a character taken down by a hit, the kill
// or capture scored once its waiting time is over, the message to the player
// concerned; then the character back in play where few others stand.
#include "ai/core/DeathmatchScoring.h"

#include <cstring>
#include <string>

#include "ai/core/AI_Entity.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/NavWorld.h"
#include "engine/DebugPrint.h"
#include "game/app/GameServer.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/app/MissionQueries.h"
#include "game/app/ScenarioList.h"
#include "game/characters/Char.h"
#include "game/entity/CubeCellMapService.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"

namespace {

// Health at or below this counts as down. ScoreShot books a death when a hit crosses this line,
// and a last-man-standing captor has to be above it to be healed.
constexpr int32_t kDownedHealth = 15;
// Ids 0 to 9 belong to the roster. The same bound is applied to mCharRole in RespawnCharacter,
// where roles below it may have a team start cell.
constexpr int32_t kRosterIds = 10;
constexpr int kMessageFlags = 1;

// While this is empty, SendScore goes through the running server game instead.
ScoreMessageSink gSink;

// Splits the payload back into the fixed record and the text that follows it, which the server
// takes as separate blocks. The length check comes first because the subtraction below is unsigned
// and would wrap for a payload shorter than 12 bytes. Without a running server game the message is
// dropped.
void SendToServerGame(int32_t clientId, const uint8_t* payload, uint32_t length, int flags) {
    auto* server = dynamic_cast<GameServer*>(TheServerGame());
    if (!server || length < kScoreRecordSize) return;
    server->SendToClient(clientId, kScoreMessageType, payload, kScoreRecordSize, payload + kScoreRecordSize,
                         length - kScoreRecordSize, flags);
}

// Shifting bytes out one at a time gives little-endian order on any host. For example 300 (0x12C)
// is written as 2C 01 00 00, and -1 as four FF bytes.
void PutWord(uint8_t* at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The message goes to the client whose id is the receiver's; an AI character
// of the roster shares its id with a player, so only a client-controlled
// receiver gets one.
void SendScore(const Char& receiver, int32_t points, int32_t other, const std::string& key) {
    if (!receiver.IsClientControlled()) return;
    std::string payload(kScoreRecordSize, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(payload.data());
    PutWord(bytes, points);
    PutWord(bytes + 4, receiver.mCharID.value);
    PutWord(bytes + 8, other);
    payload += key;
    // The zero is pushed explicitly so that it counts in size(). With the key
    // "DeathmatchKilledFriend" the payload is 12 + 22 + 1 = 35 bytes.
    payload.push_back('\0');
    // The pointer is taken again here because appending the key may have moved the string's
    // buffer, which leaves the earlier one dangling.
    const auto* data = reinterpret_cast<const uint8_t*>(payload.data());
    const int32_t clientId = receiver.mCharID.value;
    if (gSink)
        gSink(clientId, data, static_cast<uint32_t>(payload.size()), kMessageFlags);
    else
        SendToServerGame(clientId, data, static_cast<uint32_t>(payload.size()), kMessageFlags);
}

// The counters are stored as unsigned 16-bit values but hold signed numbers, so the old value is
// read as signed before adding. A score of 3 with -5 added is stored as 65534 and reads back as
// -2. NoticeChange goes before the write, as it does for the other tracked fields changed here.
template <class Var> void Add(Var& var, int32_t amount) {
    var.NoticeChange();
    var.value = static_cast<uint16_t>(static_cast<int16_t>(var.value) + amount);
}

// Read as signed, so health that went below zero compares as less than kDownedHealth and not as a
// huge number.
int32_t Health(const Char& c) {
    return static_cast<int16_t>(c.mHealth.value);
}

// The three out values are required by the call but not used; a nonzero result alone means the
// match is decided.
bool MatchOver() {
    bool kills = false, time = false, one = false;
    return CurrentGameSetup().GetMatchResult(kills, time, one) != 0;
}

// The scenario list's values when the server has one, else those of config.dat.
void Scoring(int32_t (&out)[kDeathmatchScores]) {
    auto* server = dynamic_cast<GameServer*>(TheServerGame());
    const ScenarioList* list = server ? server->Host().GetScenarios() : nullptr;
    if (!list) return ReadConfigScoring(out);
    for (int i = 0; i < kDeathmatchScores; ++i)
        out[i] = list->Scoring()[i];
}

// Camps are split on mAIFriendly being 1 or not, so two characters with the differing values 0 and
// 2 still share a camp.
bool SameCamp(const Char& a, const Char& b) {
    return (a.mAIFriendly.value == 1) == (b.mAIFriendly.value == 1);
}

bool IsRosterOrPlayer(const Char& c) {
    return c.IsClientControlled() || c.mCharID.value < kRosterIds;
}

// The references are plain pointers: one whose character has gone since names nothing.
Char* Live(Char* c) {
    // Compares addresses while walking the actors and does not read through the pointer, so a
    // stale reference can be passed in. Use the result, not the original pointer.
    if (!c) return nullptr;
    EntityHandle cursor;
    while (GameEntity* e = cursor.NextActorOfClass("Char"))
        if (e == c) return c;
    return nullptr;
}

// In a last-man-standing game a marked key such as "DeathmatchKilledArmed" becomes
// "DeathmatchKilledArmedLMS"; in other modes it stays as it is.
std::string WithLms(std::string key, bool marked) {
    if (marked && IsLastManStandingGame()) key += "LMS";
    return key;
}

} // namespace

void SetScoreMessageSink(ScoreMessageSink sink) {
    gSink = std::move(sink);
}

// Books the victim's side of a takedown. The hit must cross the threshold: health going from 40 to
// 10 counts, while a later hit from 10 to -5 does not, so one takedown is one death. The killer's
// points are left to OnDeathmatchScore.
void AI_Entity::ScoreShot(Char& v, int8_t victimKind, int16_t healthBefore) {
    if (!IsDeathmatchGame() || !(Health(v) <= kDownedHealth && healthBefore > kDownedHealth) || MatchOver()) return;
    int32_t s[kDeathmatchScores];
    Scoring(s);
    if (victimKind == kBrainOfficer) {
        Char* a = Live(v.killer);
        if (!IsRosterOrPlayer(v) || !a) return;
        Add(v.mScore, s[kScoreDeath]);
        Add(v.mTimesDied, 1);
        // A killer who is neither a player nor on the roster has no name to show, so the message
        // carries -1 and the "Death" key instead of his id and the "NamedDeath" key.
        const bool byAI = !a->IsClientControlled() && a->mCharID.value >= kRosterIds;
        const std::string key = WithLms(std::string("DeathmatchPlayer") + (byAI ? "Death" : "NamedDeath"), true);
        SendScore(v, s[kScoreDeath], byAI ? -1 : a->mCharID.value, key);
    } else if (victimKind == kBrainSuspect) {
        // A suspect's death is counted without looking for a living killer, and no message is
        // sent. The count still matters to the lives limit in RespawnCharacter.
        Add(v.mScore, s[kScoreDeath]);
        Add(v.mTimesDied, 1);
    }
}

// Settles the other side of the takedown or capture, then tries to bring the character back. Once
// the match is over it returns before touching scores, references or the respawn.
void AI_Entity::OnDeathmatchScore(GameEntity& entity) {
    Char* v = AsChar(&entity);
    if (!v || MatchOver()) return;
    MissionQueries& q = TheMissionQueries();
    if (IsDeathmatchGame()) {
        int32_t s[kDeathmatchScores];
        Scoring(s);
        // A killer takes precedence: the securer is considered when no living killer is found, so
        // one event does not score both a kill and a capture.
        if (Char* k = Live(v->killer)) {
            int32_t points = s[kScoreEnemyKill];
            bool good = true;
            std::string key;
            int32_t third = -1;
            const AICharacter* brain = FindAICharacter(v);
            // The brain keeps the compliance it had when the hit took the Char down.
            const bool complied = v->mState.value == kCharComplying ||
                                  (brain && brain->kind == kBrainSuspect &&
                                   static_cast<const AISuspect*>(brain)->behaviourState == 0);
            const bool secured = v->mState.value == kCharSecured || v->mSecured.value != 0;
            // These character types are tested before camp or compliance, so killing one costs the
            // unarmed score whoever did it.
            if (v->mCharType.value == 2 || v->mCharType.value == 4) {
                points = s[kScoreUnarmedKill], good = false, key = WithLms("DeathmatchKilledUnarmed", true);
            } else if (!IsRosterOrPlayer(*v)) {
                // Camp is checked before surrender, so a same-camp victim who had complied still
                // counts as a friendly kill. For the other camp, compliance protects a victim who
                // is no active threat, while being secured protects him regardless.
                if (SameCamp(*v, *k))
                    points = s[kScoreFriendlyKill], good = false, key = "DeathmatchKilledFriend";
                else if (secured || (complied && !v->IsActiveThreat()))
                    points = s[kScoreUnarmedKill], good = false, key = WithLms("DeathmatchKilledUnarmed", true);
                else
                    key = WithLms("DeathmatchKilledArmed", true);
            } else if (IsTeamGameType() && SameCamp(*v, *k)) {
                // Camp matters between roster members or players in team games; in other modes
                // such a victim falls through to the named enemy kill.
                points = s[kScoreFriendlyKill], good = false, key = "DeathmatchKilledFriend";
            } else {
                // This is the one case that passes the victim's id to the killer's client; the
                // others leave it at -1.
                key = WithLms("DeathmatchKilledNamed", true);
                third = v->mCharID.value;
            }
            Add(k->mScore, points);
            Add(good ? k->mGoodKills : k->mBadKills, 1);
            SendScore(*k, points, third, key);
        } else if (Char* captor = Live(v->securer)) {
            const char* kind = v->mCharType.value == 3 ? "DeathmatchSuspectEvac" : "DeathmatchCivilianEvac";
            // Last man standing gives no points for a capture. A captor who is still up gets his
            // health set to 100 instead, and the message reports 0 points.
            if (!IsLastManStandingGame()) {
                Add(captor->mScore, s[kScoreCapture]);
                Add(captor->mEvacs, 1);
                SendScore(*captor, s[kScoreCapture], -1, kind);
            } else if (Health(*captor) > kDownedHealth) {
                captor->mHealth.NoticeChange();
                captor->mHealth.value = 100;
                Add(captor->mEvacs, 1);
                SendScore(*captor, 0, -1, std::string(kind) + "LMS");
            }
            // A limit of -1 means no limit on lives.
            const int32_t limit = q.GetLivesLimit();
            if (q.GetRespawnOption() == 0 || (limit != -1 && static_cast<int16_t>(v->mTimesDied.value) > limit))
                v->Evacuate();
        }
    }
    // Both references are cleared before the respawn, so the returning character does not carry
    // the old killer or captor into his next takedown.
    v->killer = nullptr;
    v->securer = nullptr;
    RespawnCharacter(*v);
}

// Gives the character a place, revives the body, then rebuilds the brain on it. It does nothing
// outside deathmatch or for a character without a brain.
void AI_Entity::RespawnCharacter(Char& v) {
    AICharacter* brain = FindAICharacter(&v);
    if (!brain || !IsDeathmatchGame()) return;
    MissionQueries& q = TheMissionQueries();
    const int32_t limit = q.GetLivesLimit();
    // Deaths are already counted by ScoreShot, so with a limit of 3 a character whose count has
    // reached 3 stays out.
    if (limit != -1 && static_cast<int16_t>(v.mTimesDied.value) >= limit) return;
    // Respawn option 1 brings everyone back; with other options roster members and players still
    // return.
    if (!(q.GetRespawnOption() == 1 || IsRosterOrPlayer(v))) return;

    SpawnUsage usage;
    CollectSpawnUsage(usage);
    // Copied before brain->Reset() because Init needs them afterwards to put the brain back in its
    // old slot.
    const int8_t kind = brain->kind, index = brain->index;
    GridPoint point;
    float facing = 0.0f;
    uint32_t cube = 0;
    uint16_t chosen = kNoCell;
    if (gCubeCellMap) {
        // A role below 10 may have a team start cell, which is preferred. The cell is checked
        // against cellCount before it is used as an index; otherwise a cell is picked by side,
        // beginning from the brain's present one.
        const uint16_t start = v.mCharRole.value < kRosterIds ? gCubeCellMap->GetTeamStartCell(v.mCharRole.value)
                                                               : kNoCell;
        if (start != kNoCell && start < gCubeCellMap->cellCount) {
            gCubeCellMap->GetCubeCell(start).PickSpawnPoint(2, usage, point, facing, cube);
            chosen = start;
        } else {
            uint16_t cell = brain->cell;
            gCubeCellMap->PickSpawnCell(v.mAIFriendly.value == 1 ? 1 : 0, 2, usage, point, facing, cell, cube,
                                        nullptr);
            chosen = cell;
        }
    }
    // Without a place the character keeps its own start.
    GVector at = v.GetRespawnPos();
    if (IsGridPointSet(point)) GridToWorld(point, at);
    v.Respawn(at, facing);
    // Looked up for the log line below and has no effect on the placement.
    const NavRoom* room = chosen != kNoCell && chosen < gCubeCellMap->cellCount
                              ? gCubeCellMap->GetCubeCell(chosen).Primary()
                              : nullptr;
    DebugPrint("AI respawned '%s' in cell %d (%s) at %d %d %d", v.GetName(), chosen == kNoCell ? -1 : chosen,
               room && room->Name() ? room->Name() : "none", static_cast<int>(at.x), static_cast<int>(at.y),
               static_cast<int>(at.z));
    v.mRebornTime.NoticeChange();
    v.mRebornTime.value = now;

    // The order matters: the body is already at its new place when Init binds the brain to it
    // again, and the old cell was read above before Reset.
    brain->Reset();
    brain->Init(&v, kind, index);
    // A returning player's officer starts with a clean misconduct count, and the rogue officer is
    // then looked for again with that count in place.
    if (!brain->character || brain->character->IsClientControlled()) {
        if (kind == kBrainOfficer && index >= 0 && index < kMaxOfficers) misconduct[index] = 0;
        FindRogueOfficer();
    }
    if (IsTeamGameType() && kind == kBrainOfficer) {
        // Roles from 5 up belong to the second element: role 6 follows leader position 1, role 2
        // follows leader position 0.
        const bool second = v.mCurCharRole.value >= 5;
        static_cast<AIOfficer*>(brain)->FollowTo(GetLeaderPosition(second ? 1 : 0), GridPoint{},
                                                 static_cast<uint8_t>(second ? kTeamElement2 : kTeamElement));
    }
}

// Tallies the characters in play by side, by player or AI, and by cell and cube, so the spawn pick
// can weigh who is already where.
void AI_Entity::CollectSpawnUsage(SpawnUsage& usage) {
    auto add = [&](AICharacter& b) {
        // Brains without a place, a character or activity are left out so they do not count as
        // occupying a cell.
        if (!b.IsPlaced() || !b.character || !b.IsActive()) return;
        uint16_t cell = kNoCell;
        int32_t cube = -1;
        if (gCubeCellMap) gCubeCellMap->LocatePoint(b.position, cell, cube);
        usage.Add(b.character->mAIFriendly.value == 1 ? 1 : 0, b.character->IsClientControlled() ? 1 : 0, cell,
                  static_cast<uint32_t>(cube));
    };
    for (int i = 0; i < officerCount; ++i)
        add(officers[i]);
    for (int i = 0; i < suspectCount; ++i)
        add(suspects[i]);
    for (int i = 0; i < civilianCount; ++i)
        add(civilians[i]);
}
