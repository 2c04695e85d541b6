// What the world tells the AI: shots, impacts, doors forced open, blasts,
// gas, restraints and searched hiding places, and the noise all of them make.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ai/core/AILineOfFire.h"
#include "ai/core/AISender.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/NavWorld.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/app/MissionRecord.h"
#include "game/characters/Char.h"
#include "game/characters/RoomView.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/GunDataTable.h"

namespace {

// A shot whose gun or ammunition is unknown.
constexpr int16_t kDefaultShotNoise = 100;
// An officer's shot louder than this gives his side away.
constexpr int16_t kLoudOfficerShot = 60;
// Cheats under which a suspect only flinches.
constexpr uint32_t kCheatsLightHits = 1024 | 256;

// Roles fall in two blocks of five: 0 to 4 give side 0, 5 and up side 1. RadioWords pairs its
// roles by the same step of five, 2 with 7 and 3 with 8.
int32_t SideOfRole(const Char& c) {
    return c.mCurCharRole.value >= 5 ? 1 : 0;
}

// Tests placement and activity, not posture: a crouched or complying character still passes. Every
// listener loop in PropagateNoise is gated by it.
bool Standing(const AICharacter& b) {
    return b.IsPlaced() && b.IsActive();
}

bool GoodCamp(const Char& c) {
    return c.mAIFriendly.value == 1;
}

// Null when the table is absent or the index lies outside it, so a caller must test the row before
// reading it.
const AmmoData* AmmoRow(int32_t ammo) {
    const AmmoDataTable* table = GetAmmoTable();
    return table && ammo >= 0 && ammo < table->Count() ? table->GetEntry(ammo) : nullptr;
}

const GunData* GunRow(int32_t gun) {
    const GunDataTable* table = GetGunTable();
    return table && gun >= 0 && gun < table->Count() ? table->GetEntry(gun) : nullptr;
}

bool AmmoFirstFlag(int32_t ammo) {
    const AmmoData* row = AmmoRow(ammo);
    return row && row->lessLethal != 0;
}

// Caps the upper end only, which is enough for squared distances since they are never negative.
int64_t Clamp32(int64_t v) {
    return std::min<int64_t>(v, INT32_MAX);
}

// The room entity's noise floor of the cell, 0 without one.
int32_t CellNoiseFloor(uint16_t cell) {
    // The range test has to come before GetCubeCell, because a character's cell may be kNoCell.
    if (!gCubeCellMap || cell == kNoCell || cell >= gCubeCellMap->cellCount) return 0;
    NavRoom* room = gCubeCellMap->GetCubeCell(cell).Primary();
    const RoomView* view = room ? AsRoomView(room->Entity()) : nullptr;
    return view ? view->GetNoiseLevel() : 0;
}

void ShotCommand(Char& c) {
    const char* words[] = {"shot"};
    c.HandleCommand(words, 1, nullptr);
}

// Team and role words of an officer's radio, by his role.
void RadioWords(uint32_t role, const char*& team, const char*& who) {
    // Roles 0, 1, 5 and 6, like any value not listed, end up as RED_1.
    switch (role) {
    case 2:
    case 7: team = "RED_TEAM", who = "RED_2"; return;
    case 3:
    case 8: team = "BLUE_TEAM", who = "BLUE_1"; return;
    case 4:
    case 9: team = "BLUE_TEAM", who = "BLUE_2"; return;
    default: team = "RED_TEAM", who = "RED_1"; return;
    }
}

bool TeamWaitsAtDoor(const AITeam& team) {
    return team.action == kActInPosition || team.action == kActMoveToPosition;
}

// A team that is still waiting or walking to its place counts only for a blast. Gas starts just
// the teams already busy with the door.
bool TeamAboutToEnter(const AITeam& team, bool blast) {
    switch (team.action) {
    case kActOpen:
    case kActOpening:
    case kActOpenToClear:
    case kActOpeningToClear:
    case kActBanging:
    case kActPieing:
    case kActMovingToPie:
    case kActMovingToBang: return true;
    case kActInPosition:
    case kActMoveToPosition: return blast;
    default: return false;
    }
}

} // namespace

int16_t AI_Entity::ShotNoise(int32_t ammo, int32_t gun) {
    const AmmoData* round = AmmoRow(ammo);
    const GunData* weapon = GunRow(gun);
    if (!round || !weapon) return kDefaultShotNoise;
    const float n = std::trunc(static_cast<float>(round->noise) * weapon->loudnessFactor);
    // A factor from data may be anything; keep the noise within its word.
    if (!std::isfinite(n)) return kDefaultShotNoise;
    // The finite test must come first: NaN compares false with both bounds, so clamp would pass it
    // on, and converting it to an integer is undefined.
    return static_cast<int16_t>(std::clamp(n, -32768.0f, 32767.0f));
}

// The kind of the source picks the audience. Suspect and civilian noise goes to officers, and to
// good-camp suspects if the source is outside that camp; officer noise goes to suspects and
// civilians, never to other officers. Doors, blasts and gas have no source and pass kBrainOfficer
// to reach that second audience.
void AI_Entity::PropagateNoise(const GridPoint& point, AICharacter* source, int8_t sourceKind, int16_t strength,
                               uint8_t byOfficer, uint8_t gunfire) {
    // A sound from nowhere is heard nowhere.
    if (!IsGridPointSet(point)) return;
    NoiseRecord noise;
    if (source) {
        noise.goodCamp = source->character && GoodCamp(*source->character) ? 1 : 0;
        // In deathmatch a freshly reborn character is silent while invincible: reborn at 100 with
        // 5 seconds of it, he is first heard at 105.
        if (IsDeathmatchGame() && source->character &&
            source->character->mRebornTime.value + source->character->invincibleTime > now)
            return;
    }
    // A source already knows its cell; only a sourceless noise needs the map searched.
    const uint16_t cellOfPoint = source ? source->cell : gCubeCellMap ? gCubeCellMap->CellOfGridPoint(point) : kNoCell;
    EyePointAt(point, cellOfPoint, false, noise.point);
    if (!IsGridPointSet(noise.point)) noise.point = point;

    // True only when the sound was really noted: it arrived above zero and the listener had
    // nothing louder. Both the level heard and the raw strength are handed on.
    auto listen = [&](AICharacter& listener, uint8_t officerFlag) {
        // This call also rewrites the distance kept in noise.point, so the point passed to
        // NoteSound carries the distance to this very listener.
        const int16_t level = HearingLevel(noise, source, &listener, strength);
        if (level <= 0 || listener.HearsLouder(now, level)) return false;
        listener.NoteSound(noise.point, now, level, static_cast<uint16_t>(strength), officerFlag, gunfire);
        return true;
    };

    if (sourceKind == kBrainCivilian || sourceKind == kBrainSuspect) {
        // In the condition below listen stands first, so each standing officer gets the sound
        // whatever its strength; the comparison with the default only decides about the side.
        for (int i = 0; i < officerCount; ++i) {
            AIOfficer& o = officers[i];
            if (!Standing(o)) continue;
            // The loudness of an unknown gun: the officer takes it for gunfire and the side goes loud.
            if (listen(o, 0) && strength == kDefaultShotNoise && o.character) MarkSideCompromised(SideOfRole(*o.character));
        }
        if (noise.goodCamp == 0)
            for (int i = 0; i < suspectCount; ++i) {
                AISuspect& s = suspects[i];
                if (Standing(s) && s.character && GoodCamp(*s.character)) listen(s, 0);
            }
    } else if (sourceKind == kBrainOfficer) {
        for (int i = 0; i < suspectCount; ++i)
            if (Standing(suspects[i])) listen(suspects[i], byOfficer);
        for (int i = 0; i < civilianCount; ++i)
            if (Standing(civilians[i])) listen(civilians[i], byOfficer);
    }
}

// Halves the strength when the cells are not connected, halves it again when neither side sees the
// other, then subtracts the distance loss. Strength 100, unconnected and unseen, becomes 25; a
// distance of 200 at 20 units per step takes 10 and leaves 15, which a room floor of 20 drowns to
// 0.
int16_t AI_Entity::HearingLevel(NoiseRecord& noise, AICharacter* source, AICharacter* listener, int16_t strength) {
    if (!listener) return 0;
    if (listener->IsPlaced()) UpdateDistanceSq(noise.point, listener->position); // the grid (weighted) distance
    const int32_t d = TruncatedRoot(noise.point.distSq);
    // Sight in either direction will do. Without a source this is false, so the noise of doors,
    // blasts and gas is halved for every listener.
    const bool seen = source && (source->vision.CanSee(listener, true) || listener->vision.CanSee(source, true));
    int32_t level = strength;
    if (gCubeCellMap) {
        const bool connected = source ? gCubeCellMap->AreCellsConnected(source->cell, listener->cell)
                                      : gCubeCellMap->AreCellsConnectedAt(noise.point, listener->position);
        if (!connected) level /= 2;
    }
    if (!seen) level /= 2;
    // A decay of 0 from the tuning means sound carries without fading.
    if (gAITuning.UnitsPerSoundDecay != 0) level -= d / gAITuning.UnitsPerSoundDecay;
    // A floor equal to the level still lets the sound through. With a floor of 0 this also lifts a
    // negative level to 0.
    if (CellNoiseFloor(listener->cell) > level) level = 0;
    return static_cast<int16_t>(std::clamp(level, -32768, 32767));
}

// Handles a shot that struck a character, after the damage was taken: mHealth is already the new
// value and healthBefore the old one. The noise goes out first, then the victim reacts according
// to his kind.
void AI_Entity::OnShotFired(Char* shooterChar, Char* victimChar, int32_t ammo, int32_t gun, int16_t healthBefore) {
    // A clock that has gone back, say from 300 to 5, would otherwise block the officers' line
    // until 302.
    if (now < lastShotOfficerLine) lastShotOfficerLine = 0.0f;
    AICharacter* victim = FindAICharacter(victimChar);
    AICharacter* shooterBrain = FindAICharacter(shooterChar);
    if (!victim || !shooterBrain || !victim->character || !shooterBrain->character) return;
    Char& vc = *victim->character;
    Char& sc = *shooterBrain->character;
    const bool shooterIsOfficer = shooterBrain->kind == kBrainOfficer;
    const int16_t strength = ShotNoise(ammo, gun);
    PropagateNoise(shooterBrain->position, shooterBrain, shooterBrain->kind, strength, shooterIsOfficer ? 1 : 0, 1);
    if (shooterIsOfficer && strength > kLoudOfficerShot) MarkSideCompromised(SideOfRole(sc));

    const int32_t health = static_cast<int32_t>(vc.mHealth.value);
    const int32_t damage = healthBefore - health;
    const bool firstFlag = AmmoFirstFlag(ammo);
    const float experience = static_cast<float>(victim->experience.Get());

    if (victim->kind == kBrainOfficer) {
        AIOfficer& officer = static_cast<AIOfficer&>(*victim);
        // A further hit at the same moment finds shooterTime equal to now. The radio call, the
        // misconduct step and the leadership loss are then not repeated. Read it before OnShotBy
        // is told of this hit.
        const bool newHit = victim->shooterTime != now;
        if (victim->IsAIDriven() && newHit) {
            const char* teamWord = nullptr;
            const char* roleWord = nullptr;
            RadioWords(vc.mCharRole.value, teamWord, roleWord);
            PlayDialog(teamWord, "SHOT", roleWord, vc.mCharID.value, nullptr, 1, 1, GoodCamp(vc) ? 1 : 0);
            if (victim->speechTimer.IsOver(now)) {
                victim->speechTimer.SetUntil(now + 0.5f);
                victim->speechTimer.lineCounter = 10;
            }
        }
        const bool playerShooter = sc.mIsClientControlled.value != 0;
        // Only a player officer hitting his own camp is charged, and hitting the current rogue is
        // free of charge.
        if (playerShooter && shooterIsOfficer && GoodCamp(sc) == GoodCamp(vc) && victim != rogueOfficer) {
            uint16_t& count = misconduct[std::clamp<int>(shooterBrain->index, 0, kMaxOfficers - 1)];
            if (newHit) {
                ++count;
                SendGameEvent(kEventDumbOrder, sc, &vc);
                // Leadership stops falling at 30 or below, so the lowest value this step can leave
                // is 26, from 31.
                if (sc.mAILeadership.value > 30) {
                    sc.mAILeadership.value = static_cast<uint8_t>(sc.mAILeadership.value - 5);
                    sc.mAILeadership.NoticeChange();
                }
            }
            // Charged on repeated hits of the same moment too. A new hit that leaves 10 health
            // therefore adds 3 in all.
            if (health <= 15) count = static_cast<uint16_t>(count + 2);
            count = std::min<uint16_t>(count, 50);
            // Has to run after the count and leadership have changed and before the reply is
            // picked, since the reply asks whether the shooter is now the rogue.
            FindRogueOfficer();
            const char* reply = rogueOfficer == shooterBrain      ? "OFF_HIM"
                                : sc.mAILeadership.value < 50 ? "NO_RESPECT"
                                                              : "RESPECT";
            if (newHit && now - lastShotOfficerLine >= 2.0f && IsTeamGameType()) {
                if (!(rogueOfficer && rogueOfficer == shooterBrain))
                    if (AIOfficer* speaker = FindNearestAvailableOfficer(victim->position))
                        speaker->Say(now, "SHOT_OFFICER", 0, reply, nullptr, 2);
                // The two-second gap starts even if nobody was free to speak or the shooter is the
                // rogue.
                lastShotOfficerLine = now;
            }
        }
        // A player officer always takes the other branch, however bad the hit. There, experience
        // shortens the wounded time: 50 points bring 1.5 seconds down to 1.0.
        if ((health <= 40 || damage > 60) && victim->IsAIDriven()) {
            ShotCommand(vc);
            victim->nextThinkTime = now + 0.3f;
        } else {
            vc.mWoundedTime.value = now + 1.5f - experience * 0.01f;
            vc.mWoundedTime.NoticeChange();
        }
        ScoreShot(vc, kBrainOfficer, healthBefore);
        officer.OnShotBy(shooterBrain, now);
    } else if (victim->kind == kBrainSuspect) {
        // Both the loss and what remains count: from 100 to 65 is light, while from 70 to 35 is
        // the same 35 points but leaves too little health.
        const bool lightHit =
            damage <= 40 && !firstFlag && health > 40 && static_cast<int32_t>(vc.mState.value) != kCharComplying;
        if (IsCheatOn(kCheatsLightHits) || lightHit) {
            vc.mWoundedTime.value = now + 1.5f - experience * 0.01f;
            vc.mWoundedTime.NoticeChange();
            victim->nextThinkTime = now + 0.2f;
        } else {
            ShotCommand(vc);
            victim->nextThinkTime = now + 1.0f;
        }
        if (firstFlag) {
            victim->stress.AdjustMeter(10);
            victim->aggression.AdjustMeter(-10);
        }
        static_cast<AISuspect&>(*victim).OnShot(shooterBrain, now);
        ScoreShot(vc, kBrainSuspect, healthBefore);
    } else {
        // Twice the shift a suspect gets from the same ammunition.
        if (firstFlag) {
            victim->stress.AdjustMeter(20);
            victim->aggression.AdjustMeter(-20);
        }
        ShotCommand(vc);
        victim->nextThinkTime = now + 1.0f - experience * 0.01f;
        static_cast<AICivilian&>(*victim).OnShot(shooterBrain, now);
    }

    // For a shooter and victim of opposite camps both calls pass the same value: 1 when the victim
    // is in the good camp, 0 when the shooter is.
    if (IsTeamDeathmatchGame() && gCubeCellMap) {
        if (victim->cell != kNoCell) gCubeCellMap->GetCubeCell(victim->cell).ResetCleared(GoodCamp(vc) ? 1 : 0);
        if (shooterBrain->cell != kNoCell)
            gCubeCellMap->GetCubeCell(shooterBrain->cell).ResetCleared(GoodCamp(sc) ? 0 : 1);
    }
}

// The noise spreads from the shooter, not from the impact. The impact point serves to find which
// suspects the shot passed or landed near.
void AI_Entity::OnShotImpact(Char* shooterChar, const GVector& impact, int32_t ammo, int32_t gun) {
    AICharacter* shooterBrain = FindAICharacter(shooterChar);
    if (!shooterBrain || !shooterBrain->character) return;
    Char& sc = *shooterBrain->character;
    const bool shooterIsOfficer = shooterBrain->kind == kBrainOfficer;
    const int16_t strength = ShotNoise(ammo, gun);
    PropagateNoise(shooterBrain->position, shooterBrain, shooterBrain->kind, strength, shooterIsOfficer ? 1 : 0, 1);
    if (shooterIsOfficer && strength > kLoudOfficerShot) MarkSideCompromised(SideOfRole(sc));

    GridPoint hit;
    WorldToGrid(impact, hit);
    if (sc.mIsClientControlled.value && shooterBrain->IsPlaced()) {
        int8_t shotDir = kDirNone;
        DirStep::FromPoints(shotDir, shooterBrain->position, hit);
        for (int i = 0; i < suspectCount; ++i) {
            AISuspect& s = suspects[i];
            if (!Standing(s)) continue;
            int8_t dir = kDirNone;
            bool first = false, second = false;
            DirStep::FromPoints(dir, shooterBrain->position, s.position, &first, &second);
            // A neighbouring direction counts only with its matching flag from FromPoints. The
            // kDirNone test keeps a shot without direction from matching a suspect who has none
            // either.
            const bool inLine = shotDir != kDirNone && (dir == shotDir || (dir == RotatedDirCCW(shotDir, 1) && first) ||
                                                        (dir == RotatedDirCW(shotDir, 1) && second));
            const bool near = IsGridPointSet(hit) &&
                              PlainDistanceSq64(hit, s.position) < Squared64(gAITuning.MinThreatRange);
            // A suspect near the impact is warned even if the shooter can't see him; one merely in
            // line must be seen.
            if (!((inLine && shooterBrain->vision.CanSee(&s, false)) || near)) continue;
            // The shooter's own position is used as scratch space for the distance, so it holds a
            // new value after each suspect warned.
            shooterBrain->position.distSq =
                static_cast<uint32_t>(Clamp32(PlainDistanceSq64(shooterBrain->position, s.position)));
            s.OnShotAt(shooterBrain->position.distSq, now);
        }
    }
    if (!shooterIsOfficer)
        for (int i = 0; i < suspectCount; ++i) {
            AISuspect& s = suspects[i];
            // Suspects already disturbed are skipped, so a burst of shots notes the disturbance
            // once.
            if (Standing(s) && !s.disturbed && s.vision.CountSeen(kBrainOfficer, false) > 0)
                s.NoteDisturbance(now, kNoOfficer);
        }
}

// Sends at most one waiting team through the door, then makes the noise. Without an opener any
// team may go; role 0 or 5 can start only a team in its own range, and other roles start none,
// though the noise still spreads.
void AI_Entity::OnDoorBreached(GameEntity& door, Char* opener, uint8_t blown) {
    const int32_t role = opener ? static_cast<int32_t>(opener->mCurCharRole.value) : -1;
    if (opener) MarkSideCompromised(SideOfRole(*opener));
    if (!opener || role == 0 || role == 5) {
        const int first = role == 5 ? kTeamOrange : 0;
        const int last = role == 0 ? kTeamElement : role == 5 ? kTeamElement2 : kTeamCount - 1;
        for (int t = first; t <= last; ++t) {
            // A team slot may be empty, and a target cell of 0xFFFF means there is no room to
            // clear.
            AITeam* team = teams[t].get();
            if (!team || !TeamWaitsAtDoor(*team) || team->GetTargetDoor() != &door || team->targetCell == 0xFFFF)
                continue;
            team->BeginClearRoom(team->targetCell, team->targetPoint, now, 1, 0);
            break;
        }
    }
    GridPoint at;
    WorldToGrid(door.GetPos(), at);
    PropagateNoise(at, nullptr, kBrainOfficer, blown ? gAITuning.BlowOpenDoor : gAITuning.ShootOpenDoor, 0,
                   blown ? 0 : 1);
}

// With no opener, no side is marked as compromised.
void AI_Entity::OnDoorBlown(GameEntity& door) {
    OnDoorBreached(door, nullptr, 1);
}

namespace {

// A blast or a gas cloud: noise where it went off, and the first team about
// to enter that room goes in.
void StartTeamIntoBlastRoom(AI_Entity& manager, const GridPoint& at, bool blast) {
    if (!IsGridPointSet(at) || !gCubeCellMap) return;
    const uint16_t cell = gCubeCellMap->CellOfGridPoint(at);
    if (cell == kNoCell) return;
    for (int t = 0; t < kTeamCount; ++t) {
        AITeam* team = manager.teams[t].get();
        // The cell was checked against kNoCell above, so a team without a target can't match by
        // accident.
        if (!team || !TeamAboutToEnter(*team, blast) || team->targetCell != cell) continue;
        team->BeginClearRoom(team->targetCell, team->targetPoint, manager.now, 0, 0);
        return;
    }
}

// Stand points lie 18, half a cube, above the floor, and the point is raised by as much. An unset
// point is left alone so that callers still see it as unset.
GridPoint RaisedBlastPoint(const GVector& point) {
    GridPoint at;
    WorldToGrid(point, at);
    if (IsGridPointSet(at)) at.y += 18;
    return at;
}

} // namespace

void AI_Entity::OnExplosion(GameEntity* const* characters, int32_t count, const GVector& point) {
    const GridPoint at = RaisedBlastPoint(point);
    PropagateNoise(at, nullptr, kBrainOfficer, gAITuning.Flashbang, 0, 0);
    if (characters)
        for (int32_t i = 0; i < count; ++i)
            // Only a pointer the manager knows is followed: the list may name characters since gone.
            if (AICharacter* brain = FindAICharacter(characters[i])) brain->OnFlashbang(now);
    StartTeamIntoBlastRoom(*this, at, true);
}

// Unlike an explosion, gas touches no character here; it only makes noise and may start a team.
void AI_Entity::OnGasBurst(const GVector& point) {
    const GridPoint at = RaisedBlastPoint(point);
    PropagateNoise(at, nullptr, kBrainOfficer, gAITuning.Gas, 0, 0);
    StartTeamIntoBlastRoom(*this, at, false);
}

void AI_Entity::OnRestrained(Char& character) {
    if (AICharacter* brain = FindAICharacter(&character)) SaySpeech(*brain, now, "RESTRAIN", 0);
}

void AI_Entity::RevealHiderAt(const GVector& point) {
    GridPoint at;
    WorldToGrid(point, at);
    if (!IsGridPointSet(at)) return;
    if (AICharacter* hider = FindHiderNear(at); hider && hider->character) hider->character->PostUnhideEvent(nullptr);
}

// Works the rogue out afresh on each call, so an officer who no longer qualifies loses the mark.
// The loop doesn't stop at a match: if several qualify, the last one stands.
void AI_Entity::FindRogueOfficer() {
    rogueOfficer = nullptr;
    if (IsDeathmatchGame()) return;
    for (int i = 0; i < officerCount; ++i) {
        AIOfficer& o = officers[i];
        if (!o.character || !o.IsPresent()) continue;
        const int32_t condition = o.Condition();
        if (condition != kCharStanding) continue; // a complying officer is never the rogue
        const Char& c = *o.character;
        if (!c.mIsClientControlled.value) continue;
        // Both limits must be met, and the division drops the fraction: leadership 60 gives 4, so
        // 5 offences are needed, while 39 gives 3 and 4 are enough.
        if (misconduct[i] >= 4 && misconduct[i] > c.mAILeadership.value / 13) rogueOfficer = &o;
    }
}

// The character remembers his own noise even when there is no manager to spread it. It is passed
// on as not being gunfire.
void AICharacter::PropagateNoise(int16_t strength, float now) {
    lastNoiseStrength = strength;
    lastNoiseTime = now;
    if (AI_Entity* manager = TheAIManager())
        manager->PropagateNoise(position, this, kind, strength, kind == kBrainOfficer ? 1 : 0, 0);
}
