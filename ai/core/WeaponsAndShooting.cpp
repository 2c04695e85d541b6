// How an armed brain decides to pull the trigger, runs its bursts, aims with
// its spread and keeps its weapon usable (reload, switch ammunition or gun,
// fetch one lying nearby), and the breaching round fired at a door.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/core/AICharacter.h"
#include "ai/core/AILineOfFire.h"
#include "ai/core/AITeam.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/CombatSupport.h"
#include "ai/core/ItemAction.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/NavWorld.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/math/ScreenVertex.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/DoorView.h"
#include "game/characters/GunItem.h"
#include "game/characters/WorldItemView.h"
#include "game/data/GunDataTable.h"
#include "game/data/Random.h"
#include "game/entity/EntityLookup.h"

using combat::CopyPoint;
using combat::GetLoadInfo;
using combat::LoadInfo;

namespace {

// Distances here are in grid units. kMaxNoHit caps the whole ignore list, the shooter included.
constexpr uint32_t kCheatHoldFire = 512;
constexpr int kMaxNoHit = 40;
constexpr uint8_t kShotStrength = 100;
constexpr uint8_t kBreachStrength = 5;
constexpr int32_t kSideStep = 6;
constexpr int32_t kLeanStep = 8;
constexpr int32_t kFarthestGun = 16013;

// Saturates instead of wrapping: a squared distance above 32 bits is stored as 0xFFFFFFFF, so a
// very far point cannot come out as a near one.
void CacheDistance(GridPoint& holder, int64_t d) {
    holder.distSq = static_cast<uint32_t>(std::min<int64_t>(d, 0xFFFFFFFFll));
}

// Character and Other are kept apart because Shoot refuses only on Character. A wall or a prop in
// the way does not hold the shot back.
enum class LineStop { Clear, Character, Other };

// The shot line from the eye to the point; the target character, when given, does not stop it.
LineStop ShotLine(const GridPoint& eye, Char* source, const GridPoint& to, Char* target) {
    GVector from, end;
    GridToWorld(eye, from);
    GridPoint stop;
    GridPoint::PointToward(to, eye, 2, stop);
    GridToWorld(stop, end);
    const uint32_t flags = (IsPaintballGame() ? kLineTraceExtraSolid : 0) | kLineTraceCharacters;
    const NavTraceResult hit = TheNavWorld().TraceIgnoring(from, end, source, flags);
    // A distance of 1e8 is read as "nothing hit". The comparison is exact, so it relies on the
    // trace handing back that very value.
    if (hit.distance == 1e8f) return LineStop::Clear;
    if (hit.hitEntity && target && hit.hitEntity == static_cast<GameEntity*>(target)) return LineStop::Clear;
    if (hit.hitEntity && hit.hitEntity->IsCharacter()) return LineStop::Character;
    return LineStop::Other;
}

bool IsOfficer(const AICharacter& b) { return b.kind == kBrainOfficer; }

// The fire flag of the gun in hand: the secondary ammunition is loaded.
bool SecondaryLoaded(const GunItem& gun) { return combat::LoadInUse(gun) == 1; }

// The running item use is cancelled first, so a burst begun with the old gun does not carry on
// with the new one. The aim event with 0 is the counterpart of the 1 that AttackTarget posts to
// raise the gun.
void SwitchTo(AICombatant& b, int32_t index) {
    b.itemUse.Cancel();
    if (!b.character) return;
    b.character->PostAimEvent(0, 1.0f);
    b.character->Inventory().TransitionTo(index);
}

} // namespace

// ---- shooting ----

bool AICombatant::Shoot(uint8_t blind) {
    // Decides whether the trigger may be pulled now and fires nothing itself; AttackTarget and
    // FireAtPoint call itemUse.Fire when it says yes. The aim must be close enough to the
    // direction of the target, and no wrong character may stand on the line.
    blocked = 0;
    if (!character || !position.IsSet()) return false;
    GVector own;
    GridToWorld(position, own);
    if (!PassesRoomCheck(own)) return false;
    const GridPoint& target = itemUse.point;
    if (!target.IsSet()) return false;
    GridPoint eye;
    EyePointAt(position, cell, mover.crouch != 0, eye);
    GVector eyeWorld, targetWorld;
    GridToWorld(eye, eyeWorld);
    GridToWorld(target, targetWorld);

    GVector dir{targetWorld.x - eyeWorld.x, targetWorld.y - eyeWorld.y, targetWorld.z - eyeWorld.z};
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // With the eye exactly on the target the direction stays zero, the dot product is 0 and the
    // angle comes out as a quarter turn, with no division by zero.
    if (len > 0.0f) dir = {dir.x / len, dir.y / len, dir.z / len};
    const float h = character->mAimHeading.value, p = character->mAimPitch.value;
    // The same heading and pitch convention as in ShowAimLines: a positive pitch looks down, hence
    // the minus on y.
    const GVector aim{std::sin(h) * std::cos(p), -std::sin(p), std::cos(h) * std::cos(p)};
    // Rounding can push the product of two unit vectors slightly past 1, where acos would give
    // NaN.
    const float dot = std::clamp(dir.x * aim.x + dir.y * aim.y + dir.z * aim.z, -1.0f, 1.0f);
    const float a = std::acos(dot);

    CacheDistance(position, PlainDistanceSq64(position, target));
    // Scales the aiming error by distance: 50 units or less give 0.1, 500 give 1 and 1500 or more
    // give 3. The same angle therefore counts thirty times as much far away as close by.
    const float f = std::clamp(static_cast<float>(TruncatedRoot64(position.distSq)) * 0.002f, 0.1f, 3.0f);
    const float e = f * a;
    // Stress widens the tolerance and marksmanship narrows it, so a good shot waits for a better
    // aim. With stress 20 and marksmanship 60 this is 60 * 0.0025 = 0.15; at 500 units the angle
    // must then be below 0.15 radians plus the Accuracy tuning.
    const float base = static_cast<float>(stress.Get() - marksmanship.Get() + 100) * 0.0025f;
    if (!(base + gAITuning.Accuracy > e)) {
        // A blind shot that misses the normal tolerance gets a second try with BlindAccuracy in
        // place of Accuracy.
        if (!blind) return false;
        if (base + gAITuning.BlindAccuracy <= e) return false;
    }

    // The target itself does not count as being in the way here, but another character does. This
    // path refuses without setting blocked.
    if (actionTarget && !blind) {
        const LineStop stop = ShotLine(eye, character, target, actionTarget->character);
        return stop != LineStop::Character;
    }
    const LineStop stop = ShotLine(eye, character, target, nullptr);
    // With no target to exempt, whoever is on the line stops the shot, and blocked tells the
    // caller that a character, not poor aim, was the reason.
    if (stop == LineStop::Character) {
        blocked = 1;
        return false;
    }
    return true;
}

// One turn of an attack, meant to be called again until it succeeds. It passes through gates in
// order: no other item action running, a target still worth attacking, a usable weapon, a raised
// gun, then Shoot. False with readying set means preparation is under way. True means Fire was
// called, though Fire can still cancel by its own rules for officers.
bool AICombatant::AttackTarget(AICharacter* target, const GridPoint& point, float now) {
    readying = 0;
    blocked = 0;
    // Compares by order, so the action states from kActionApproach upward must stay the ones that
    // keep the brain busy.
    if (itemActionState >= kActionApproach) {
        readying = 1;
        return false;
    }
    if (!target || !target->character || !target->IsFreeOrComplying()) {
        actionTarget = nullptr;
        itemActionState = kActionNone;
        return false;
    }
    // CheckWeapon may post a reload, change guns or walk off to fetch one, so the attack waits for
    // a later turn.
    if (!IsWeaponReady()) {
        CheckWeapon(0);
        readying = 1;
        return false;
    }
    actionTarget = target;
    CopyPoint(actionPoint, point);
    SetTargetPoint(actionPoint);
    if (!character) return false;
    // The gun is still down. Raising it ends this turn, with a factor of 1 up to and including the
    // short reaction range, 2 up to the medium one and 3 beyond. Height is left out of that
    // distance.
    if (character->mAimType.value == 0) {
        const int64_t d = HorizontalDistanceSq64(position, target->position);
        CacheDistance(target->position, d);
        const float factor = d <= Squared64(gAITuning.SuspectReactionRange_Short) ? 1.0f
                             : d <= Squared64(gAITuning.SuspectReactionRange_Med) ? 2.0f
                                                                                   : 3.0f;
        character->PostAimEvent(1, factor);
        engaged = 1;
        readying = 1;
        return false;
    }
    if (Shoot(0)) {
        itemUse.Fire(*this);
        engaged = 0;
        if (actionTarget) {
            // OnShotAt reads the distance from position.distSq, which Shoot last filled with the
            // distance to the aim point. It is refreshed here with the distance to the target's
            // own position.
            if (target->position.IsSet()) CacheDistance(position, PlainDistanceSq64(position, target->position));
            target->OnShotAt(position.distSq, now);
            // A shooter who is not an officer and not yet disturbed records the disturbance and
            // leaves, so the team of a targeted officer is not told on this shot.
            if (!IsOfficer(*this) && !disturbed) {
                NoteDisturbance(now, kNoOfficer);
                return true;
            }
            if (IsOfficer(*target)) TeamShooterEngaged(target->GetTeam(), this, target);
        }
        return true;
    }
    // No shot this turn: the gun stays trained on the point, and the target learns that it is
    // being aimed at. Without a set point there is nothing to hold on, so the use is cancelled.
    itemUse.kind = ItemKind::HoldTargetPoint;
    if (!itemUse.point.IsSet()) itemUse.Cancel();
    if (actionTarget) {
        const int64_t d = PlainDistanceSq64(position, target->position);
        target->OnAimedAt(static_cast<uint32_t>(std::min<int64_t>(d, 0xFFFFFFFFll)), now);
    }
    return false;
}

// AttackTarget's counterpart for a bare point. It runs the same gates but has no target to check,
// raises the gun with a fixed factor of 1 and asks Shoot for a blind shot.
bool AICombatant::FireAtPoint(const GridPoint& point, float now) {
    (void)now;
    readying = 0;
    blocked = 0;
    if (itemActionState >= kActionApproach) {
        readying = 1;
        return false;
    }
    if (!IsWeaponReady()) {
        CheckWeapon(0);
        readying = 1;
        return false;
    }
    // Must be cleared before Shoot and Fire: Shoot would still let the old target be hit or not by
    // its own rules, and Fire would name it as the victim.
    actionTarget = nullptr;
    CopyPoint(actionPoint, point);
    SetTargetPoint(actionPoint);
    if (!character) return false;
    if (character->mAimType.value == 0) {
        character->PostAimEvent(1, 1.0f);
        readying = 1;
        return false;
    }
    if (Shoot(1)) {
        itemUse.Fire(*this);
        return true;
    }
    itemUse.kind = ItemKind::HoldTargetPoint;
    if (!itemUse.point.IsSet()) itemUse.Cancel();
    return false;
}

namespace {

// Every character the shooter's rounds pass through: the shooter, its own
// side's people next to it and the bystanders it sees.
void BuildNoHitList(AICombatant& shooter, std::vector<GameEntity*>& out) {
    out.clear();
    out.push_back(shooter.character);
    AI_Entity* m = TheAIManager();
    if (!m || !shooter.character) return;
    auto add = [&](AICharacter& b) {
        // Once 40 entries are in, further ones are dropped silently. The shooter goes in first and
        // civilians last, so in a crowd it is civilians who lose their place.
        if (out.size() < kMaxNoHit) out.push_back(b.character);
    };
    const Char& c = *shooter.character;
    // Suspects are spared only when they share the shooter's cell and are still free or complying;
    // one standing in the next cell can be hit.
    if ((c.mCharType.value == 1 || c.mCharType.value == 3) && c.mAIFriendly.value != 1) {
        for (int i = 0; i < m->suspectCount; ++i) {
            AISuspect& s = m->suspects[i];
            if (&s == &shooter || !s.character || !s.IsFreeOrComplying()) continue;
            if (s.character->mAIFriendly.value == 1 || s.cell != shooter.cell) continue;
            add(s);
        }
    }
    // The rogue officer is left out on purpose of the test, so fellow officers' rounds do hit him.
    // Officers whose mAIFriendly differs from the shooter's are left out as well.
    if (IsOfficer(shooter) && IsTeamGameType()) {
        for (int i = 0; i < m->officerCount; ++i) {
            AIOfficer& o = m->officers[i];
            if (&o == &shooter || &o == m->rogueOfficer || !o.IsPresent()) continue;
            if (o.character->mAIFriendly.value != c.mAIFriendly.value) continue;
            add(o);
        }
    }
    // Applies to shooters of both sides. A civilian the shooter does not see is not on the list.
    for (int i = 0; i < m->civilianCount; ++i) {
        AICivilian& v = m->civilians[i];
        if (v.IsPresent() && shooter.vision.CanSee(&v, true)) add(v);
    }
}

// The points must reach the gun before the use event is posted, as they describe that one shot.
// Counting down roundsLeft is left to the caller.
void PostShot(AICombatant& brain, GunItem* gun, const GVector& firing, const GVector& aim) {
    Char& c = *brain.character;
    EntityHandle victim;
    if (brain.actionTarget && brain.actionTarget->character) victim.SetFromEntity(brain.actionTarget->character);
    if (gun) gun->SetExplicitShot(firing, aim);
    c.PostItemUseEvent(kShotStrength, brain.actionTarget ? &victim : nullptr, nullptr, 0, 0);
}

} // namespace

// Works in two stages, told apart by kind. The first call sets up a burst and tries its first
// round; later calls, with kind at FireBurst, send one more round each until roundsLeft runs out.
// fireTimer is posted anew with the gun's round interval on both paths.
void ItemAction::Fire(AICombatant& brain) {
    Char* c = brain.character;
    if (!c) {
        Cancel();
        return;
    }
    AICharacter* t = brain.actionTarget;
    // Runs on later calls too, so a target that surrenders in the middle of a burst is spared the
    // remaining rounds.
    if (IsOfficer(brain)) {
        // Officers hold fire on the surrendered, the secured and bystanders.
        if (t && (t->Condition() == kCharComplying || t->Condition() == kCharSecured || t->kind == kBrainCivilian)) {
            Cancel();
            return;
        }
        const AI_Entity* m = TheAIManager();
        // An officer in a team game does not open fire without a target, unless a rogue officer is
        // set or the cheat flag is on. FireAtPoint clears the target and so meets this rule.
        if (!t && IsTeamGameType() && !(m && m->rogueOfficer) && !IsCheatOn(kCheatHoldFire)) {
            Cancel();
            return;
        }
    }
    GunItem* gun = combat::CurrentGun(*c);
    GVector firing, aim;
    if (kind != ItemKind::FireBurst) {
        // The list is built once per burst and stays with the gun for the later rounds, so
        // somebody who steps in after the first round is not added.
        std::vector<GameEntity*> noHit;
        BuildNoHitList(brain, noHit);
        if (gun) gun->SetShotIgnoreList(noHit.data(), static_cast<int32_t>(noHit.size()));
        fireTimer = combat::PostTimer(gun ? combat::RoundInterval(gun) : 0.0f);
        // A burst of 3 becomes 4 against a firing target, while a single-shot gun stays at 1
        // because the extra round needs more than one to begin with.
        roundsLeft = static_cast<int16_t>(combat::BurstSize(gun));
        // An officer answers a firing target with one round more.
        if (IsOfficer(brain) && t && t->IsFiring() && roundsLeft > 1) ++roundsLeft;
        brain.GetShotPoints(firing, aim);
        // Published for the first round. The later rounds draw fresh points but leave mAimPoint
        // alone.
        c->mAimPoint.value = aim;
        c->mAimPoint.NoticeChange();
        kind = ItemKind::FireBurst;
        if (c->CanShoot()) {
            PostShot(brain, gun, firing, aim);
            --roundsLeft;
            return;
        }
        // No round has left yet, so roundsLeft is still whole, and kind already says FireBurst:
        // the next call goes on with the burst. Somebody already walking freely gets no extra
        // step.
        const AIMover& mover = brain.mover;
        if (mover.HasPath() && mover.timer.mode != AITimer::kHeld && mover.timer.mode != AITimer::kBlocked) return;
        // Not able to fire from here: a small step aside.
        GridPoint aside = brain.position;
        // Both axes move by 6 one way or the other, so the step is diagonal, to one of four
        // points.
        aside.x += GameRand() % 2 ? kSideStep : -kSideStep;
        aside.z += GameRand() % 2 ? kSideStep : -kSideStep;
        PathPointArray avoid(20);
        brain.MoveTo(aside, combat::Now(), point, GridPoint{}, GridPoint{}, 0, 0, avoid);
        return;
    }
    // Ends the burst one call after its last round. A burst of 3 fires once at the start and on
    // two further calls, and the call after those finds 0 and cancels.
    if (roundsLeft <= 0 || IsCheatOn(kCheatHoldFire) || !point.IsSet()) {
        Cancel();
        return;
    }
    fireTimer = combat::PostTimer(combat::RoundInterval(gun));
    // New points for each round, so the spread differs within a burst and the aim follows a moving
    // target.
    brain.GetShotPoints(firing, aim);
    PostShot(brain, gun, firing, aim);
    --roundsLeft;
}

// Gives the muzzle side and the aim side of one shot. The firing point is the eye, moved sideways
// when leaning; the aim point is the target with a random spread added. Both come out in world
// coordinates, and a second call gives a different aim point.
void AICombatant::GetShotPoints(GVector& firingPoint, GVector& aimPoint) {
    GridPoint from = position;
    if (mover.leanSide == 1 || mover.leanSide == 2) {
        // The lean goes square to the line of fire: the direction to the target is turned two
        // compass steps, counterclockwise for side 1 and clockwise for side 2, and the point is
        // moved 8 units that way.
        int8_t dir = kDirNone;
        DirStep::FromPoints(dir, position, itemUse.point);
        if (mover.leanSide == 1)
            RotateDirCCW(dir, 2);
        else
            RotateDirCW(dir, 2);
        from.StepLevel(dir, kLeanStep);
    }
    GridPoint eye;
    EyePointAt(from, cell, mover.crouch != 0, eye);
    GridToWorld(eye, firingPoint);
    // A target with any velocity is aimed at where it stands now, since the stored point may
    // already be behind it.
    Char* moving = actionTarget ? actionTarget->character : nullptr;
    if (moving && (moving->mPosVel.value.x != 0.0f || moving->mPosVel.value.y != 0.0f ||
                   moving->mPosVel.value.z != 0.0f))
        aimPoint = moving->GetPos();
    else
        GridToWorld(itemUse.point, aimPoint);
    // Kept as it is: the spread reaches further up than down.
    aimPoint.x += static_cast<float>(GameRand() % 11 - 5);
    // Remainders of 0 to 20 give -5 to 15 here, against -5 to 5 on x and z.
    aimPoint.y += static_cast<float>(GameRand() % 21 - 5);
    aimPoint.z += static_cast<float>(GameRand() % 11 - 5);
}

// ---- the weapon ----

bool AICombatant::IsWeaponReady() {
    if (!character) return false;
    GunItem* gun = combat::CurrentGun(*character);
    if (!gun) return false;
    // Ready means a full burst is loaded. With a burst of 3 and 2 rounds left, a brain below
    // MinReloadExperience still counts as ready, while a more experienced one does not and is sent
    // to reload by CheckWeapon. An empty gun is not ready for either.
    const int32_t loaded = gun->GetRoundsLoaded();
    if (loaded <= 0) return false;
    if (loaded >= combat::BurstSize(gun)) return true;
    // The inexperienced fire the magazine dry.
    return experience.Get() < gAITuning.MinReloadExperience;
}

// Both answers are measured in bursts. With a burst of 3, 2 rounds loaded and 2 in either reserve,
// hasAmmo is 0 although rounds remain. A loaded gun also has hasAmmo set, which SelectWeapon
// relies on.
void AICombatant::GetWeaponState(int32_t inventoryIndex, uint8_t& loaded, uint8_t& hasAmmo) {
    loaded = hasAmmo = 0;
    GunItem* gun = character ? combat::GunAt(*character, inventoryIndex) : nullptr;
    if (!gun) return;
    LoadInfo primary, secondary;
    GetLoadInfo(gun, 0, primary);
    GetLoadInfo(gun, 1, secondary);
    const int32_t burst = combat::BurstSize(gun);
    const int32_t rounds = gun->GetRoundsLoaded();
    loaded = rounds >= burst ? 1 : 0;
    hasAmmo = rounds < burst && secondary.reserve < burst && primary.reserve < burst ? 0 : 1;
}

void AICombatant::Reload() {
    if (!character) return;
    GunItem* gun = combat::CurrentGun(*character);
    LoadInfo primary, secondary;
    GetLoadInfo(gun, 0, primary);
    GetLoadInfo(gun, 1, secondary);
    const bool secondaryIn = gun && SecondaryLoaded(*gun);
    // The secondary reserve is used up first. PostItemReloadEvent refills the ammunition already
    // in the gun and PostReloadEvent changes to the other kind, so the choice depends on what is
    // loaded now. With both reserves empty neither is posted.
    if (secondary.reserve > 0) {
        if (secondaryIn)
            character->PostItemReloadEvent(nullptr);
        else
            character->PostReloadEvent(nullptr);
    } else if (primary.reserve > 0) {
        if (gun && !secondaryIn)
            character->PostItemReloadEvent(nullptr);
        else
            character->PostReloadEvent(nullptr);
    }
    // A brain standing still under threat looks for cover while it reloads; one with a path keeps
    // to it.
    if (CountThreats(false) > 0 && !mover.HasPath()) {
        AICharacter* threat = FindNearestThreat();
        if (threat) SeekCover(threat->position, combat::Now(), 1);
    }
}

// Having no gun counts as low. The third is an integer division: with 30 per load, 9 rounds are
// low and 10 are not.
bool AICombatant::IsLowOnAmmo() {
    GunItem* gun = character ? combat::CurrentGun(*character) : nullptr;
    if (!gun) return true;
    LoadInfo info;
    GetLoadInfo(gun, combat::LoadInUse(*gun), info);
    return gun->GetRoundsLoaded() < info.perLoad / 3;
}

// Picks between the two carried guns, starting from the working one: the gun in hand if it is one
// of the two, else the primary, else the secondary. True means something usable was found or set
// in motion; false tells CheckWeapon that nothing carried can help.
bool AICombatant::SelectWeapon(uint8_t forced) {
    if (!character) return false;
    Char& c = *character;
    const int32_t primary = c.mPrimaryItem.value, secondary = c.mSecondaryItem.value;
    uint8_t pLoaded = 0, pAmmo = 0, sLoaded = 0, sAmmo = 0;
    if (primary) GetWeaponState(primary, pLoaded, pAmmo);
    if (secondary) GetWeaponState(secondary, sLoaded, sAmmo);
    const int32_t held = c.GetHeldItemIndex();
    int32_t working;
    if (held != 0 && (held == primary || held == secondary))
        working = held;
    else if (primary)
        working = primary;
    else if (secondary)
        working = secondary;
    else {
        itemUse.Cancel();
        hasWeapon = 0;
        if (IsOfficer(*this)) Say("NO_AMMO", combat::Now(), 0);
        return false;
    }
    // The gun in hand is reloaded; another is just drawn, and its reload is left to a later check.
    auto reloadOrSwitch = [&](int32_t index) {
        if (held == index)
            Reload();
        else
            SwitchTo(*this, index);
        return true;
    };
    // Order of preference: this gun loaded, the other loaded, this one with a reserve, the other
    // with a reserve. A quick change thus comes before a reload.
    if (working == secondary && secondary != 0 && working != primary) {
        if (sLoaded) return reloadOrSwitch(secondary);
        if (primary && pLoaded) {
            SwitchTo(*this, primary);
            return true;
        }
        if (sAmmo) return reloadOrSwitch(secondary);
        if (primary && pAmmo) {
            SwitchTo(*this, primary);
            return true;
        }
    } else {
        if (pLoaded) return reloadOrSwitch(primary);
        // With forced set, a primary that still has a reserve is reloaded rather than dropped for
        // a loaded secondary. If the primary has nothing left, the secondary is still reached
        // below.
        if (secondary && sLoaded && !forced) {
            SwitchTo(*this, secondary);
            return true;
        }
        if (pAmmo) return reloadOrSwitch(primary);
        if (secondary && sAmmo) {
            SwitchTo(*this, secondary);
            return true;
        }
    }
    // No ammunition anywhere.
    if (kind == kBrainSuspect && IsDeathmatchGame()) {
        if (GunItem* gun = combat::CurrentGun(c)) {
            gun->SetAmmoPercent(100);
            Reload();
        }
        return true;
    }
    // For an officer this flag also makes CheckWeapon give up early from now on.
    hasWeapon = 0;
    itemUse.Cancel();
    return false;
}

// Upkeep of the gun, in two halves. A ready gun is topped up, changed for the primary or matched
// to the leader's ammunition; one that is not ready goes through SelectWeapon, and as a last
// resort a brain that is no officer walks to a gun lying nearby.
void AICombatant::CheckWeapon(uint8_t forced) {
    if (!character) return;
    Char& c = *character;
    GunItem* gun = combat::CurrentGun(c);
    // Already on the way to something; starting another approach would throw that walk away.
    const bool goingForUse = itemActionState == kActionApproach && mover.HasPath();
    if (IsWeaponReady()) {
        if (experience.Get() < gAITuning.MinReloadExperience) {
            // A suspect with a single-shot gun looks for a better one.
            if (IsOfficer(*this) || CountThreats(true) > 0 || !gun || combat::BurstSize(gun) != 1) return;
            GridPoint at;
            EntityHandle handle;
            // The limit is on the length of the path, four times MaxReachDistance, and is compared
            // in squares.
            if (FindNearestGun(position, at, handle, 1, 0) &&
                PathDistanceSq64(position, at) < Squared64(4 * gAITuning.MaxReachDistance) && !goingForUse)
                ApproachTarget(at, handle);
            return;
        }
        const int32_t primary = c.mPrimaryItem.value;
        // Judged by reserves alone: rounds still in the primary's magazine do not bring it back
        // into the hand.
        if (forced && primary && c.GetHeldItemIndex() != primary) {
            LoadInfo p0, p1;
            GunItem* pg = combat::GunAt(c, primary);
            GetLoadInfo(pg, 0, p0);
            GetLoadInfo(pg, 1, p1);
            if (p0.reserve > 0 || p1.reserve > 0) {
                SwitchTo(*this, primary);
                return;
            }
        }
        if (!gun) return;
        // l is the ammunition in the gun and o the other kind, 0 for primary and 1 for secondary.
        const int32_t l = combat::LoadInUse(*gun), o = 1 - l;
        LoadInfo L, O;
        GetLoadInfo(gun, l, L);
        GetLoadInfo(gun, o, O);
        if (L.loaded >= L.perLoad / 3) {
            if (!IsOfficer(*this) || !IsTeamGameType()) return;
            const AI_Entity* m = TheAIManager();
            if (!m) return;
            // The cast is sound because kind was tested just above; other brains have left by
            // then.
            const int side = static_cast<AIOfficer*>(this)->Side();
            // The flag set means the leader's gun has its secondary ammunition in.
            const bool leaderUsesO = (m->leaderAmmo[side] != 0) == (o == 1);
            // Changes over when the leader has the other kind loaded, enough of it is at hand and
            // both guns take matching ammunition. It happens on about one call in four, so the
            // change may come several checks later.
            if (leaderUsesO && O.reloadAmount > O.perLoad / 3 && UsesLeaderAmmo() && GameRand() % 4 == 0)
                c.PostReloadEvent(nullptr);
            return;
        }
        // A refill must bring more than a third of a load: with 30 per load, 10 rounds are not
        // enough and 11 are. Failing that, the other kind is tried by the same measure.
        if (L.reloadAmount > L.perLoad / 3)
            Reload();
        else if (O.reloadAmount > O.perLoad / 3)
            c.PostReloadEvent(nullptr);
        return;
    }
    if (IsOfficer(*this) && !hasWeapon) return;
    // Officers stop here even when nothing usable is left; they do not pick guns up from the
    // floor.
    if (SelectWeapon(forced) || IsOfficer(*this)) return;
    if (goingForUse) return;
    GridPoint at;
    EntityHandle handle;
    if (FindNearestGun(position, at, handle, 0, 0)) ApproachTarget(at, handle);
}

// Has two modes. With sameCellMode a visible gun in the cell of the starting point will do,
// whatever it is. Otherwise the gun must have rounds and match an item the character already has
// in its inventory. The outputs are cleared first, so they stay unset when it returns false.
bool AICombatant::FindNearestGun(const GridPoint& from, GridPoint& outPoint, EntityHandle& outHandle,
                                 uint8_t primaryOnly, uint8_t sameCellMode) {
    outPoint.Clear();
    outHandle.Clear();
    if (!from.IsSet()) return false;
    const uint16_t fromCell = sameCellMode ? combat::CellAt(from) : kNoCell;
    // The starting limit doubles as the search radius: guns 16013 units or more away by path are
    // not found.
    int64_t best = Squared64(kFarthestGun);
    bool found = false;
    EntityHandle cursor;
    // By the class id: the walk passes every actor, and a name compare per class level costs more.
    while (GameEntity* e = cursor.NextActorOfClassId(kWorldGunClassId)) {
        if (!e->IsCharVisible()) continue;
        GridPoint g;
        WorldToGrid(e->GetPos(), g);
        if (!g.IsSet()) continue;
        if (sameCellMode) {
            if (combat::CellAt(g) != fromCell) continue;
        } else {
            WorldGunView* view = AsWorldGunView(e);
            if (!view || !character) continue;
            if (character->Inventory().IndexOfItem(view->GetItemName()) <= 0) continue;
            if (view->GetRounds1() == 0 && view->GetRounds2() == 0) continue;
            // Skips the guns whose data has kind 0, as found through the character's own copy of
            // that item.
            if (primaryOnly) {
                GunItem* own = combat::GunAt(*character, character->Inventory().IndexOfItem(view->GetItemName()));
                if (own && own->Data() && own->Data()->kind == 0) continue;
            }
        }
        const int64_t d = PathDistanceSq64(from, g);
        const int64_t root = TruncatedRoot64(best);
        // The best distance is rounded down to a whole unit before comparing, so a later gun must
        // be clearly nearer. With a best of 120 the root is 10, and a gun at 110 does not replace
        // it while one at 99 does.
        if (d < root * root || (!found && d < best)) {
            best = d;
            found = true;
            CopyPoint(outPoint, g);
            outHandle.SetFromEntity(e);
        }
    }
    return found;
}

// Compares both loads of the two guns, not just what is in them now. A load of the character's own
// flagged as breaching or with the third flag rules a match out, and so does an unknown type. With
// no gun or no leader to compare, the answer is true.
bool AICombatant::UsesLeaderAmmo() {
    if (!character) return true;
    AI_Entity* m = TheAIManager();
    const int side = IsOfficer(*this) ? static_cast<AIOfficer*>(this)->Side() : 0;
    AIOfficer* leader = m ? AI_Entity::GetLeader(side) : nullptr;
    GunItem* own = combat::CurrentGun(*character);
    GunItem* theirs = leader && leader->character ? combat::CurrentGun(*leader->character) : nullptr;
    if (!own || !theirs) return true;
    for (int32_t load : {1, 0}) {
        LoadInfo a, b;
        GetLoadInfo(own, load, a);
        GetLoadInfo(theirs, load, b);
        bool af, ab, at, bf, bb, bt;
        if (!combat::AmmoFlags(a.type, af, ab, at)) return false;
        combat::AmmoFlags(b.type, bf, bb, bt);
        if (af != bf || ab || at) return false;
    }
    return true;
}

// ---- the breaching round ----

void ItemAction::FireBreachingRound(AICombatant& brain, const GridPoint& atPoint, const EntityHandle& door,
                                    uint8_t fire) {
    // Takes one step per call: draw the primary, then change to the breaching ammunition, then
    // fire. The first two return at once, so it must be called again once the gun has caught up.
    // With fire at 0 it stops at a gun that is ready.
    kind = ItemKind::BreachingRound;
    CopyPoint(point, atPoint);
    // The caller may pass this action's own target back in, which then must not be copied onto
    // itself.
    if (&door != &target) target.CopyFrom(door);
    Char* c = brain.character;
    if (!c) return;
    const int32_t primary = c->mPrimaryItem.value;
    if (c->GetHeldItemIndex() != primary) {
        c->Inventory().TransitionTo(primary);
        return;
    }
    GunItem* gun = combat::CurrentGun(*c);
    bool first, breaching, third;
    const int32_t type = gun ? gun->LoadInUse().ammo : -1;
    // The flag is read only if the type was recognised. Otherwise the other ammunition is asked
    // for, and the next call looks again.
    if (!combat::AmmoFlags(type, first, breaching, third) || !breaching) {
        c->PostReloadEvent(nullptr);
        return;
    }
    if (!fire) return;
    // A shorter list than for a normal burst: the shooter and the friendly officers it can see.
    std::vector<GameEntity*> noHit{c};
    if (AI_Entity* m = TheAIManager()) {
        for (int i = 0; i < m->officerCount && noHit.size() < kMaxNoHit; ++i) {
            AIOfficer& o = m->officers[i];
            if (&o == &brain || !o.IsPresent() || !brain.vision.CanSee(&o, true)) continue;
            if (o.character->mAIFriendly.value == 1) noHit.push_back(o.character);
        }
    }
    if (gun) gun->SetShotIgnoreList(noHit.data(), static_cast<int32_t>(noHit.size()));
    GVector firing, aim;
    brain.GetShotPoints(firing, aim);
    if (gun) gun->SetExplicitShot(firing, aim);
    EntityHandle onDoor;
    onDoor.CopyFrom(target);
    c->PostItemUseEvent(kBreachStrength, &onDoor, nullptr, 0, 0);
    Cancel();
    // The gun goes back to its plain rounds.
    if (gun) gun->LoadPrimary();
}

// Starts a breach and takes its first step; true means begun, not fired. check does two jobs: it
// asks for the room check and, kept in useNow, lets the round go once the gun is ready. With 0 the
// gun is merely prepared.
bool AICombatant::UseBreachingRound(GameEntity* door, uint8_t check) {
    if (check && character && !PassesRoomCheck(character->GetPos())) return false;
    engagedThisTurn = 1;
    if (!character || !door) return false;
    GunItem* gun = combat::GunAt(*character, character->mPrimaryItem.value);
    bool usable = false;
    // Either load may hold the breaching kind, but it counts only with a reserve behind it.
    for (int32_t load : {0, 1}) {
        LoadInfo info;
        GetLoadInfo(gun, load, info);
        bool first, breaching, third;
        if (combat::AmmoFlags(info.type, first, breaching, third) && breaching && info.reserve > 0)
            usable = true;
    }
    if (!usable) return false;
    // Aims at the latch when the entity is a door with a view, otherwise at its own position.
    GVector latch = door->GetPos();
    if (const DoorView* view = AsDoorView(door)) latch = view->GetLatchPos();
    WorldToGrid(latch, actionPoint);
    // Cancelled before the breach sets up its kind, point and target, so that it does not wipe
    // them.
    itemUse.Cancel();
    itemActionState = kActionBreach;
    useNow = check;
    EntityHandle handle;
    handle.SetFromEntity(door);
    itemUse.FireBreachingRound(*this, actionPoint, handle, useNow);
    return true;
}

// The shot from the firing point to the target, the aim along the character's
// heading as far as the target, and the line to its eyes, for the debug view.
void AICombatant::ShowAimLines(int32_t) {
    if (!character || character->mIsClientControlled.value) return;
    if (!gEngineGlobals || !gEngineGlobals->game) return;
    GVector firing, aim;
    GridPoint eye;
    EyePointAt(position, cell, mover.crouch != 0, eye);
    GridToWorld(eye, firing);
    GridToWorld(itemUse.point, aim);
    const float h = character->mAimHeading.value, p = character->mAimPitch.value;
    // Half as far again as the target, so the line shows beyond it: 100 units give 150.2. Without
    // a point 0.2 remains, which keeps the line from having no length.
    const float reach =
        static_cast<float>(TruncatedRoot64(itemUse.point.IsSet() ? PlainDistanceSq64(position, itemUse.point) : 0)) *
            1.5f +
        0.2f;
    const GVector along{firing.x + std::sin(h) * std::cos(p) * reach, firing.y - std::sin(p) * reach,
                        firing.z + std::cos(h) * std::cos(p) * reach};
    const GVector view = character->GetViewPoint();
    const struct {
        GVector a, b;
        uint32_t colour;
    } lines[] = {{firing, aim, 0xFF0000u}, {firing, along, 0x00FF00u}, {firing, view, 0x0000FFu}};
    std::vector<GScreenVertex> points;
    for (const auto& l : lines) {
        // The first line needs a target point and is skipped without one; the other two are still
        // drawn. Looping by reference is what makes the address comparison work.
        if (!itemUse.point.IsSet() && &l == &lines[0]) continue;
        for (const GVector& v : {l.a, l.b}) {
            GScreenVertex out{};
            out.x = v.x;
            out.y = v.y;
            out.z = v.z;
            out.diffuse = l.colour;
            points.push_back(out);
        }
    }
    // Vertices are handed over in pairs, two for each line.
    gEngineGlobals->game->SetDebugLines(points.data(), static_cast<int>(points.size()), 0);
}
