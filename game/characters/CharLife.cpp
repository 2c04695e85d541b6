// The character's server update, its reaction to bullets, the firing gate,
// automatic crouching, the fall, the deathmatch respawn and life support.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/EngineUtils.h"
#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/characters/CharMoveTo.h"
#include "game/characters/EffectsView.h"
#include "game/characters/CharLegs.h"
#include "game/characters/GunItem.h"
#include "game/characters/RoomView.h"
#include "game/characters/ShotPath.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/ConfigLookup.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/Movement.h"
#include "game/entity/Trace.h"

namespace {


constexpr float kDeadQuietTime = 20.0f;
// Seconds for which a suspect stays an active threat after it last aimed with a linked gun.
constexpr float kThreatMemory = 6.0f;
constexpr float kCrouchCheckDelay = 0.2f;
constexpr float kStandingGap = 70.0f;
constexpr float kProbeDepth = 100.0f;
constexpr uint32_t kBodyTraceFlags = 0x21009C;
constexpr float kRespawnProbe = 60.0f;
constexpr float kRespawnLift = 36.0f;
constexpr float kDownedFidgetDelay = 8.0f;
// Far beyond any game time, so the moment never comes.
constexpr float kNeverFidget = 1e8f;
// At or below this health a character counts as downed by shots, and an officer takes no further
// damage from them.
constexpr uint16_t kDownedHealth = 15;

// Game events of a hit.
enum HitEvent : int32_t {
    kShotThreat = 1,
    kShotNonThreat = 2,
    kDownedThreat = 3,
    kDownedNonThreat = 4,
    kKilledThreat = 5,
    kKilledNonThreat = 6,
};

float Now() {
    return TheEntityApp().GameTime();
}

int16_t Signed(const NetVarU16& v) {
    // Health is stored unsigned but may be meant as negative: 65535 reads as -1.
    return static_cast<int16_t>(v.value);
}

// A single-word command as the character's own, with no sender.
void Command(Char& c, const char* word) {
    const char* words[] = {word};
    c.HandleCommand(words, 1, nullptr);
}

// Bit for bit, so that copying one over the other would change nothing.
bool SamePlace(const GVector& a, const GVector& b) {
    // By this test 0.0 and -0.0 differ, which an ordinary comparison would miss.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The client's entity in this record's slot and of its serial, as a handle to
// it would resolve (without making one every update while there is none).
Char* ClientCopyOf(const Char& c) {
    const EntityRecord* record = c.Record();
    EntityClientGame* client = TheClientGame();
    if (!record || record->serial == 0 || !client) return nullptr;
    const EntityRecord* copy = client->MainList().At(static_cast<int16_t>(record->listIndex));
    // A slot that was reused holds another serial, so an unrelated entity is not taken for the
    // copy.
    return copy && copy->serial == record->serial ? AsChar(copy->entity) : nullptr;
}

template <class V, class T> void Set(V& var, const T& value) {
    var.value = value;
    var.NoticeChange();
}

} // namespace

void Char::MoveBy(const GVector& position) {
    const GVector& p = mPos.value;
    // The argument is the place to go to, not an offset. A move under 0.001 on all three axes is
    // dropped whole, so it neither shifts the character nor asks for a crouch check.
    if (std::fabs(position.x - p.x) < 0.001f && std::fabs(position.y - p.y) < 0.001f &&
        std::fabs(position.z - p.z) < 0.001f)
        return;
    actor::MoveBy(position);
    // Bit 1 asks Update for a crouch check at the new place.
    mAutoCrouchFlags.value |= 1;
}

int Char::IsActiveThreat() const {
    // With the last threat at second 100, the character counts as a threat until just before
    // second 106.
    return mCharType.value == 3 && mLastThreatTime.value + kThreatMemory > Now() ? 1 : 0;
}

void Char::Update(float dt) {
    const float now = Now();
    if (mSentActions.IsChanged() && !mIsClientControlled.value) mSentActions.value = 0;

    if ((mAutoCrouchFlags.value & 1) && mAutoCrouchCheckTime.value <= now) {
        // Cleared before the check, so a move made during it can ask for another one.
        mAutoCrouchFlags.value &= static_cast<uint8_t>(~1u);
        AutoCrouchCheck();
        const bool crouched = mViewOffset.value.y == mCrouchOffset.value;
        // A crouched character is checked again after 1 second at the earliest, a standing one
        // after 0.2.
        mAutoCrouchCheckTime.value = now + (crouched ? 5 * kCrouchCheckDelay : kCrouchCheckDelay);
    }

    if (!clientCopy) clientCopy = ClientCopyOf(*this);

    // A take-over needs a request that names a real slot. A request of 255 neither starts a
    // player's control nor ends it.
    if (!mIsClientControlled.value && mClientRequestID.value != kNoClientSlot && mClientRequestID.value != 255) {
        Set(mControllingID, mClientRequestID.value);
        Set(mIsClientControlled, static_cast<uint8_t>(1));
        SetMass(80.0f);
        // Sent, so that the new player's machine puts the officer where the server has it.
        Set(mRespawnPos, mPos.value);
        // Ends the walk under way, so it does not pull against the player's own movement.
        moveTo_->Stop();
        Set(mViewOffset, GVector{0, 0, 0});
        SetOwnerClient(mControllingID.value);
        // An operator sees who plays which officer after a take-over.
        EntityDebugPrint("Server: client %d takes control of character %d '%s' at %.1f %.1f %.1f",
                         static_cast<int>(mControllingID.value), static_cast<int>(mCharID.value), GetCharName(),
                         mPos.value.x, mPos.value.y, mPos.value.z);
    } else if (mIsClientControlled.value && mClientRequestID.value == kNoClientSlot) {
        Set(mIsClientControlled, static_cast<uint8_t>(0));
        SetMass(50.0f);
        // Printed before the controlling ID is overwritten, so the line still names the client
        // that leaves.
        EntityDebugPrint("Server: client %d gives character %d '%s' back to the AI",
                         static_cast<int>(mControllingID.value), static_cast<int>(mCharID.value), GetCharName());
        Set(mControllingID, static_cast<uint8_t>(kNoClientSlot));
    } else if (mIsClientControlled.value) {
        Set(mAimType, static_cast<uint8_t>(1));
    }

    // The flash fades by half a unit a second and the gas by one: a level of 3 lasts 6 and 3
    // seconds. The lower bound makes both end at exactly 0, which the tests for 0 rely on.
    if (mFlashbangLevel.value != 0.0f) mFlashbangLevel.value = std::max(0.0f, mFlashbangLevel.value - 0.5f * dt);
    if (mCSGasLevel.value != 0.0f) mCSGasLevel.value = std::max(0.0f, mCSGasLevel.value - dt);
    if ((mFlashbangLevel.value != 0.0f || mCSGasLevel.value != 0.0f) && !mIsClientControlled.value &&
        mCharID.value >= kNoClientSlot)
        mActions.value |= kActStop;

    UpdateDeathmatchTiming();
    // A body is left alone once it has been down for 20 seconds. The deathmatch timing has to run
    // ahead of this return, since a respawn may still be due.
    if (Signed(mHealth) <= 0 && mDeadTime.value + kDeadQuietTime < now) return;
    UpdateLifeSupport();

    if (mCharType.value == 3 && mAimType.value == 1) {
        CharItem* gun = inventory_->GetCurrentGun();
        // Renewed in each update while a suspect aims with a linked gun; IsActiveThreat counts its
        // 6 seconds from here.
        if (gun && gun->IsLinked()) mLastThreatTime.value = now;
    }

    if (mState.value == kCharStanding) {
        Set(mAimHeading, TurnToward(mNextAimHeading.value, mAimHeading.value, dt));
        Set(mAimPitch, TurnToward(mNextAimPitch.value, mAimPitch.value, dt));
    }
    // Falls by half a unit a second within 0 to 2, so the full value is gone after 4 seconds.
    mInertialMove.value = std::clamp(mInertialMove.value - 0.5f * dt, 0.0f, 2.0f);
    // A player's character stops taking actions once its state is past complying. Actions come
    // before the body's update, so an animation they start is already advanced in the same frame.
    if (mState.value <= kCharComplying || !mIsClientControlled.value) ProcessActions(true);
    body_->Update(dt);
    moveTo_->Update(dt);
    inventory_->UpdateHeldItem(dt);

    if (mAICmd.value != 0) {
        // The team byte packs two numbers: 35 gives 2 from the division and 3 from the remainder.
        // The order is zeroed afterwards, so it goes out once.
        IssueTeamOrderFromChar(mAICmd.value, mAICmdEntity, mAICmdDoor, mAICmdPoint.value, mAICmdTeam.value / 16,
                               mAICmdTeam.value % 16, this);
        mAICmd.value = 0;
    }

    // One bit for each client slot: seen by the players in slots 0 and 2 the mask is 5. It has
    // room for 16 slots.
    uint16_t visible = 0;
    if (EntityServerGame* server = TheServerGame())
        for (int32_t n = 0; n < kNoClientSlot; ++n) {
            GameEntity* player = server->GetClientPlayerChar(n);
            if (player && CanAICharactersSeeEachOther(*this, *player)) visible |= static_cast<uint16_t>(1u << n);
        }
    Set(mPlayersVisible, visible);

    // Standing on the last valid place, either answer leaves the character where it is.
    if (!SamePlace(mPos.value, mLastValidPos.value)) {
        // A place is valid when it lies in a cell and has ground within 5000 units below;
        // otherwise the character goes back to the last such place. This has to come before
        // mCharPos is set, or a rejected position would be passed on.
        if (FindCellEntityAt(mPos.value) && GroundDistance(mPos.value, 5000.0f) < kTraceNoHit)
            mLastValidPos.value = mPos.value;
        else
            MoveBy(mLastValidPos.value);
    }

    Set(mCharPos, mPos.value);
    Set(mServerAimHeading, mAimHeading.value);
    Set(mClientViewOffset, mViewOffset.value);
}

void Char::ReportDeathmatch() {
    NotifyAIDeathmatchScore(*this);
}

void Char::GrantRespawnRequest() {
    // Taken back first, so one request is granted once.
    mKillMeNow.value = 0;
    if (mCharType.value == 1) {
        // The sum is stored in 16 bits: a score of 0 with the default penalty of -1 becomes 65535,
        // which is -1 when read as signed.
        Set(mScore, static_cast<uint16_t>(mScore.value + GetConfigInt("DeathmatchDeath", -1)));
        Set(mTimesDied, static_cast<uint16_t>(mTimesDied.value + 1));
    }
    ReportDeathmatch();
}

void Char::UpdateDeathmatchTiming() {
    const float now = Now();
    const bool pending = mKillMeNow.value != 0;
    // Serves a request in any state, so a living character can ask too, but only when neither a
    // hurt nor a fall lies within the respawn delay.
    if (pending && lastHurtTime + respawnDelay < now && TheMissionQueries().IsDeathmatchGame() &&
        mDeadTime.value + respawnDelay < now) {
        GrantRespawnRequest();
        return;
    }
    float wait = 0.0f;
    // Without such a grant the state sets the wait, counted from mDeadTime: the respawn delay when
    // downed or dead, 20 seconds by default when secured. Other states have nothing to time.
    if (mState.value == kCharDowned || mState.value == kCharDead)
        wait = respawnDelay;
    else if (mState.value == kCharSecured)
        wait = static_cast<float>(GetConfigInt("DeathmatchTimeToEvac", 20));
    else
        return;
    if (mDeadTime.value + wait >= now) return;
    if (pending)
        GrantRespawnRequest();
    else
        ReportDeathmatch();
}

void Char::UpdateLifeSupport() {
    const float now = Now();
    if (!TheMissionQueries().IsLifeSupportOn() || mCharType.value != 1) return;
    // The last hurt time doubles as the clock of the drain: by default 5 health are lost every 6
    // seconds.
    if (lastHurtTime + static_cast<float>(GetConfigInt("DeathmatchLMSDeathRate", 6)) >= now) return;
    lastHurtTime = now;
    int32_t health = Signed(mHealth) - GetConfigInt("DeathmatchDieRate", 5);
    // With the defaults 20 becomes 15 and the officer stays up; the next loss gives 10 and downs
    // him. The health is held at 1 or more, so the drain alone does not bring it to 0.
    if (health < kDownedHealth) {
        health = std::max(health, 1);
        Set(mHealth, static_cast<uint16_t>(health));
        Command(*this, "downed");
        return;
    }
    Set(mHealth, static_cast<uint16_t>(health));
}

void Char::AutoCrouchCheck() {
    // An exact comparison, so a view offset on its way between the two poses counts as not
    // crouched.
    const bool crouched = mViewOffset.value.y == mCrouchOffset.value;
    // Bit 2 marks a crouch that this check ordered. One that came about otherwise is left alone,
    // so the character is not stood up against its will.
    if (crouched && !(mAutoCrouchFlags.value & 2)) return;
    int need = NeedsCrouchAt(mPos.value);
    if (mIsClientControlled.value && !need) {
        // A player is not steered by the AI, so four points around him are tried as well, to
        // crouch him before he enters a low place.
        const float r = 0.75f * mBoundRadius.value;
        const GVector offsets[] = {{r, 0, 0}, {-r, 0, 0}, {0, 0, r}, {0, 0, -r}};
        for (const GVector& o : offsets) {
            const GVector& p = mPos.value;
            if (!NeedsCrouchAt({p.x + o.x, p.y + o.y, p.z + o.z})) continue;
            // The factor comes to 2. With a radius of 16 the points lie 12 units out and the trace
            // runs to 24; only if it is clear can the low place be entered, and a wall in between
            // rules the point out.
            const float k = 1.5f * mBoundRadius.value / r;
            TraceResult hit;
            Trace(hit, p, {p.x + o.x * k, p.y, p.z + o.z * k}, this, kBodyTraceFlags, 0);
            if (!hit.IsHit()) {
                need = 1;
                break;
            }
        }
    }
    if (crouched && !need) {
        Command(*this, "stand");
        mAutoCrouchFlags.value &= static_cast<uint8_t>(~2u);
    } else if (!crouched && need) {
        Command(*this, "crouch");
        mAutoCrouchFlags.value |= 2;
    }
}

int Char::NeedsCrouchAt(const GVector& point) {
    // The room is that of the character's present cell, whatever point was asked about.
    if (RoomView* room = AsRoomView(mSkins[0].GetCellEntity()); room && room->MustCrouch()) return 1;
    float ceiling = CeilingDistance(point, kProbeDepth);
    // Both probes give world heights rather than lengths. A miss is replaced by a height 100 units
    // above or below the point, which makes the gap too large for a crouch.
    if (ceiling >= kTraceNoHit) ceiling = point.y + kProbeDepth;
    float floor = GroundDistance(point, kProbeDepth);
    if (floor >= kTraceNoHit) floor = point.y - kProbeDepth;
    const float gap = ceiling - floor;
    // With a radius of 16 and a height of 36 this is 50: a gap of 50 to 70 calls for a crouch, a
    // larger one lets the character stand, and a smaller one does not fit it even crouched.
    const float need = mBoundRadius.value + mHeightOffGround.value - 2.0f;
    const float feet = mPos.value.y - mHeightOffGround.value;
    if (gap > kStandingGap || gap < need || ceiling - feet < need) return 0;
    // A floor higher above the feet than half the body height is no step the character could take,
    // so the low place does not matter.
    if (floor - feet > mHeightOffGround.value / 2.0f) return 0;
    return 1;
}

void Char::Shot(const TraceResult& hit, ShotPath& shot) {
    if (mHealth.value == 0) {
        // A body without health stops the bullet.
        shot.energy = 0.0f;
        return;
    }
    // A downed officer takes no damage, and the shot keeps the energy it came with.
    if (mCharType.value == 1 && Signed(mHealth) <= kDownedHealth) return;
    // Kept to tell when this shot crosses the downed limit: 40 to 10 sends the event, 10 to 5 does
    // not.
    const int16_t old = Signed(mHealth);
    ApplyHitDamage(shot, hit, *this);
    const ShotPath::GameAnswers* known = shot.Answers();
    // Under life support this time is the clock of the drain, and a shot that reset it would put
    // off the next loss.
    if (!(known ? known->lifeSupport : TheMissionQueries().IsLifeSupportOn())) lastHurtTime = Now();
    const bool threat = IsActiveThreat() != 0;
    Char* shooter = shot.shooter;
    // The shot's own entry when its type is in the table; else the table's answer (its first entry).
    const AmmoData* round = shot.Ammo();
    if (!round) {
        const AmmoDataTable* ammo = GetAmmoTable();
        round = ammo ? ammo->GetEntry(static_cast<int32_t>(shot.ammoType)) : nullptr;
    }
    if (round && round->lessLethal == 0) TheEffectsView().SendGameEvent(threat ? kShotThreat : kShotNonThreat, *this, shooter);
    // An officer at zero health does not count as killed here and falls to the downed test below.
    if (mHealth.value == 0 && mCharType.value != 1) {
        TheEffectsView().SendGameEvent(threat ? kKilledThreat : kKilledNonThreat, *this, shooter);
        // Whoever downed the character keeps the credit when somebody else finishes it.
        if (!killer) killer = shooter;
    } else if (Signed(mHealth) <= kDownedHealth && old > kDownedHealth) {
        TheEffectsView().SendGameEvent(threat ? kDownedThreat : kDownedNonThreat, *this, shooter);
        killer = shooter;
    }
    mAttacker.SetFromEntity(shooter);
}

int Char::CanShoot() {
    const float now = Now();
    if (!mIsClientControlled.value) {
        if (!body_->IsAimSettled()) return 0;
        // Characters numbered past the player slots must also have the muzzle on the target;
        // without a gun in hand this test is passed over.
        if (mCharID.value >= kNoClientSlot)
            if (auto* gun = dynamic_cast<GunItem*>(inventory_->GetCurrentGun()); gun && !gun->IsMuzzleOnTarget())
                return 0;
    }
    if (TheMissionQueries().IsDeathmatchGame() && mRebornTime.value + invincibleTime > now) return 0;
    // Officers are done here. The limits below hold for the other types only.
    if (mCharType.value == 1) return 1;
    if (!mImmuneToCSGas.value && (mCSGasLevel.value > 2.0f || mFlashbangLevel.value > 2.0f)) {
        // Asking has an effect: each call under gas or flash pushes the next shot back, so the
        // delay runs from the last call made while a level was above 2.
        mCanShootTime.value = now + sSuspectFireDelay;
        return 0;
    }
    if (mAimType.value != 1) return 0;
    return mCanShootTime.value < now ? 1 : 0;
}

void Char::FallDown(const char* animName) {
    MissionQueries& q = TheMissionQueries();
    if (StrEqualNoCase(bodyName_, "VSK") || q.IsDeathmatchGame()) {
        // The call toggles, so the light must be known to be on.
        if (inventory_->mFlashlight.value == 1) inventory_->ToggleFlashlight();
    } else if (q.IsTeamGameType()) {
        // The item in hand is dropped before the rest is turned into evidence.
        inventory_->DropCurrentItem();
        if (mState.value != kCharSecured) inventory_->SpawnInventoryEvidence();
    } else if (mState.value == kCharSecured) {
        // Entry 0 is the empty hand.
        inventory_->TransitionTo(0);
    }
    if (animName && animName[0]) {
        float slope = 0.0f;
        const float heading = FindOpenHeading(*this, mPos.value, mBoundRadius.value, mBoundHeightA.value,
                                              mBoundHeightB.value, slope);
        // The turn from the present heading to the open one, brought into -pi to pi so that the
        // quarters below can be told apart.
        float d = std::remainder(heading - mCharHeading.value, 2 * kPi);
        if (d > kPi) d -= 2 * kPi;
        if (d < -kPi) d += 2 * kPi;
        struct Fall {
            char letter;
            float turn, pitch, bank;
            uint8_t dir;
        } fall;
        // Picks the fall nearest to the open direction and turns the body by what is left: at 100
        // degrees it is 'R' with a turn of 10, at -100 'L' with a turn of -10. The slope goes to
        // pitch or bank, signed to suit the side.
        if (d > 3 * kPi / 4)
            fall = {'B', d - kPi, -slope, 0, 1};
        else if (d > kPi / 4)
            fall = {'R', d - kPi / 2, 0, -slope, 3};
        else if (d < -3 * kPi / 4)
            fall = {'B', d + kPi, -slope, 0, 1};
        else if (d < -kPi / 4)
            fall = {'L', d + kPi / 2, 0, slope, 2};
        else
            fall = {'F', d, slope, 0, 0};
        char name[96];
        std::snprintf(name, sizeof name, "%s_%c", animName, fall.letter);
        int32_t index = body_->FindAnim(name);
        // Without an animation for that side the plain one serves, as a forward fall, so the body
        // must take the whole turn.
        if (index < 0) {
            index = body_->FindAnim(animName);
            fall = {'F', d, slope, 0, 0};
        }
        Set(mCharHeading, mCharHeading.value + fall.turn);
        Set(mCharPitch, fall.pitch);
        Set(mCharBank, fall.bank);
        mDownedDir.value = fall.dir;
        // The wanted angles are set to the present ones, so an older target does not turn the body
        // on the ground.
        mNextCharHeading.value = mCharHeading.value;
        mNextAimHeading.value = mAimHeading.value;
        mNextAimPitch.value = mAimPitch.value;
        if (index >= 0) body_->PlayEntry(*body_->GetAnim(index), index, nullptr, 0.0f);
    }
    // Done even when no animation was found. The dead time below also starts the waits for downed
    // and secured characters, not only for dead ones.
    Set(mCollideActors, static_cast<uint8_t>(0));
    Set(mCollideWorld, static_cast<uint8_t>(0));
    Set(mDeadTime, Now());
}

void Char::HDowned(const char* p) {
    FallDown(p);
    mDownedFidgetTime.value = mIsClientControlled.value ? kNeverFidget : Now() + kDownedFidgetDelay;
}

void Char::HKilled(const char* p) {
    FallDown(p);
}

void Char::Respawn(const GVector& position, float heading) {
    GVector at = position;
    TraceResult hit;
    Trace(hit, at, {at.x, at.y - kRespawnProbe, at.z}, nullptr, kBodyTraceFlags, 0);
    // The distance is squared, hence the squared limit. With ground 20 units below, the place is
    // raised by 16 to stand 36 above it; with ground 50 below it is left as given.
    if (hit.IsHit() && hit.distance < kRespawnLift * kRespawnLift) at.y = hit.point.y + kRespawnLift;
    SetPos(at);
    // The last valid place has to follow too, or Update could send the character back to where it
    // fell.
    for (NetVarVectorInt* v : {&mCharPos, &mRespawnPos, &mLastValidPos})
        Set(*v, at);
    receivedPos = extrapolatedPos = at;
    // Set off by one on each axis, so that it differs from the new place.
    mLastPos.value = {at.x + 1, at.y + 1, at.z + 1};
    for (NetVarFloat16* v : {&mCharHeading, &mNextCharHeading, &mAimHeading, &mNextAimHeading, &mAngle})
        Set(*v, heading);
    Set(mHealth, static_cast<uint16_t>(100));
    Set(mState, static_cast<uint8_t>(kCharStanding));
    // Assigned, not added, so actions left from before the death are dropped.
    mActions.value = kActStop;
    Set(mCollideWorld, static_cast<uint8_t>(1));
    Set(mCollideActors, static_cast<uint8_t>(1));
    Set(mCharPitch, 0.0f);
    Set(mCharBank, 0.0f);
    Set(mDeadTime, 0.0f);
    mFlashbangLevel.value = 0.0f;
    mCSGasLevel.value = 0.0f;
    body_->Load();
    body_->Legs().SetMove(0, 0, 0);
    Set(mViewOffset, GVector{0, 0, 0});
    DispatchCharEvent("respawn");
    DispatchCharEvent("move");
    Set(mAimType, static_cast<uint8_t>(1));
    SetupLoadout();
    securer = nullptr;
    // Shot sets the killer on a kill only when there is none, so the old one must go.
    killer = nullptr;
    // A count rather than a flag, so two respawns in a row still give different values.
    Set(mRespawned, static_cast<uint16_t>(mRespawned.value + 1));
}

void Char::SetControllingID(int32_t id) {
    Set(mControllingID, static_cast<uint8_t>(id));
    // The items take their client masks from the owner, so they must follow the new ID.
    SetOwnerClient(id);
}

void Char::SetClientControlled(bool on) {
    // Sets the flag alone. The change of mass and the stopped walk belong to the take-over in
    // Update.
    Set(mIsClientControlled, static_cast<uint8_t>(on ? 1 : 0));
}

void Char::SetAIMarksmanship(int32_t value) {
    Set(mAIMarksmanship, static_cast<uint8_t>(value));
}

void Char::SetHealth(int16_t health) {
    // Stores the number as it is and changes no state: a low value does not down the character
    // here, and -1 is kept as 65535.
    Set(mHealth, static_cast<uint16_t>(health));
}

void Char::SetRespawnPos(const GVector& p) {
    Set(mRespawnPos, p);
}

void Char::SetCharPos(const GVector& p) {
    Set(mCharPos, p);
}

void Char::SetLastValidPos(const GVector& p) {
    Set(mLastValidPos, p);
}

void Char::SetKillMeNow(uint8_t value) {
    // Any value but 0 is a pending respawn request, which UpdateDeathmatchTiming serves and
    // GrantRespawnRequest clears.
    Set(mKillMeNow, value);
}

void Char::SetModem(int32_t interval) {
    Set(mModem, interval);
}
