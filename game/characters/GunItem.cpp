// The gun item: use, fire interval, aim pose, links and leaving the gun in the world.
#include "game/characters/GunItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/ActorMath.h"
#include "game/characters/Char.h"
#include "game/characters/EffectsView.h"
#include "game/characters/WorldItemView.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/ConfigLookup.h"
#include "game/data/EffectDataTable.h"
#include "game/data/GunDataTable.h"
#include "game/data/Random.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityGames.h"
#include "game/entity/GameError.h"
#include "game/entity/Trace.h"

namespace {

// Turns each use of a gun into projectiles and handles its aim pose, skin links and removal from
// the owner. Use checks the owner, the count and the fire interval, then consumes a round and
// calls Fire, which settles origin, angles and spread and passes them to FireProjectiles. From
// there a projectile goes to RunShot, or to Launch when the ammunition is thrown. Which ammunition
// applies follows from mUsingPrimary; a reload picks its load in mReloadPrimary first, and
// ReloadDone makes that the load in use.
GunItem::ShotRunner& ShotRunnerSlot() {
    // Constructed on the first call, so a runner can be installed early without depending on the
    // initialisation order of other files.
    static GunItem::ShotRunner runner;
    return runner;
}

// LoadInUse returns a reference, so a gun without data needs an object that outlives the call.
const AmmoSlot kNoLoad{};

// (cos p sin h, -sin p, cos p cos h).
GVector AimDirection(float heading, float pitch) {
    // Angles are in radians and a positive pitch points down: heading 0 with pitch 0 gives (0, 0,
    // 1), and a pitch of a quarter turn gives (0, -1, 0).
    return {std::cos(pitch) * std::sin(heading), -std::sin(pitch), std::cos(pitch) * std::cos(heading)};
}

GVector Along(const GVector& from, const GVector& direction, float distance) {
    return {from.x + direction.x * distance, from.y + direction.y * distance, from.z + direction.z * distance};
}

} // namespace

GunItem::GunItem(const char* name, GunData* data)
    : mUsingPrimary(kModeServerToClient, 1), mReloadPrimary(kModeServerToClient, 1), mLastShot(kModeListed, 1),
      mLastLowered(kModeListed, 1), mShotCounter(kModeServerToClient, 0), mDryLatch(kModeServerToClient, 0),
      mPrimarySound(kModeListed, 1), mSecondarySound(kModeListed, 1), mDrySound(kModeListed, 1),
      mMuzzleGrip(kModeListed, 1), mFlashlightGrip(kModeListed, 1), mFlashCone(kModeListed, 1),
      mFlashSideA(kModeListed, 1), mFlashSideB(kModeListed, 1), mFlashEnd(kModeListed, 1), mShotSound(kModeListed, 1),
      data_(data) {
    std::snprintf(name_, sizeof name_, "%s", name ? name : "");
    // Twenty entries fit without reallocation; a longer list still works and merely grows the
    // vector.
    shotIgnore_.reserve(20);
    // A grip of -1 means not found, and it stays so until Init or ClientInit finds the gun's skin.
    mMuzzleGrip.value = -1;
    mFlashlightGrip.value = -1;
}

GunItem::~GunItem() = default;

// The cast is unchecked, so an item class that returns non-zero from IsGun has to derive from
// GunItem.
GunItem* AsGunItem(CharItem* item) {
    return item && item->IsGun() ? static_cast<GunItem*>(item) : nullptr;
}

// Installing an empty function brings back the default, because RunShot tests the slot before
// calling it.
void GunItem::SetShotRunner(ShotRunner runner) {
    ShotRunnerSlot() = std::move(runner);
}

const char* GunItem::GetName() const {
    return name_;
}

int32_t GunItem::GunIndex() const {
    return data_ ? data_->index : -1;
}

bool GunItem::HasSecondaryLoad() const {
    return data_ && data_->secondary.ammo >= 0;
}

const AmmoSlot& GunItem::LoadInUse() const {
    if (!data_) return kNoLoad;
    return mUsingPrimary.value ? data_->primary : data_->secondary;
}

// Returns null without a table or when the type lies outside it, so callers have to test the
// result.
const AmmoData* GunItem::AmmoInUse() const {
    AmmoDataTable* table = GetAmmoTable();
    const int32_t type = LoadInUse().ammo;
    if (!table || type < 0 || type >= table->Count()) return nullptr;
    return table->GetEntry(type);
}

int GunItem::HasFlashlight() const {
    return data_ ? data_->flashlightPresent : 0;
}

float GunItem::GetFlashSize() const {
    return data_ ? data_->flashSize : 0.0f;
}

int32_t GunItem::GetTotalRounds(int32_t load) const {
    return load == 0 ? GetTotalPrimary() : GetTotalSecondary();
}

void GunItem::GetLoadInfo(int32_t load, GunLoadInfo& out) const {
    out = GunLoadInfo{};
    if (!data_) return;
    // Any non-zero load becomes 1 so that the comparison with inUse works: load 5 counts as the
    // secondary.
    load = load == 0 ? 0 : 1;
    out.type = (load == 0 ? data_->primary : data_->secondary).ammo;
    if (out.type < 0) return;
    const int32_t inUse = mUsingPrimary.value ? 0 : 1;
    // GetRoundsLoaded speaks for the load in use, so the other load reports 0 here and shows its
    // rounds only in the total.
    out.loaded = inUse == load ? GetRoundsLoaded() : 0;
    out.total = GetTotalRounds(load);
    out.perLoad = GetRoundsPerLoad(load);
    out.reloadAmount = GetReloadAmount(load);
}

int32_t GunItem::GetAIRoundThreshold() const {
    return data_ ? data_->value13 : 0;
}

void GunItem::SetUsingPrimary(uint8_t v) {
    mUsingPrimary.value = v;
    mUsingPrimary.NoticeChange();
}

void GunItem::SetReloadPrimary(uint8_t v) {
    mReloadPrimary.value = v;
    mReloadPrimary.NoticeChange();
}

// A gun without a secondary load reloads the primary whatever the kind; with one, kind 1 gives the
// primary and kind 2 the secondary.
void GunItem::SetReloadAmmoKind(int32_t kind) {
    SetReloadPrimary(!HasSecondaryLoad() || kind == 1 ? 1 : 0);
}

// Only the pointers are copied, so the entities have to outlive the shots that use the list. A
// null array or a count of 0 or less leaves it empty.
void GunItem::SetShotIgnoreList(GameEntity* const* entities, int32_t count) {
    shotIgnore_.clear();
    if (entities && count > 0) shotIgnore_.assign(entities, entities + count);
}

// Stays pending through uses that fire nothing, until Fire consumes it or ClearExplicitShot drops
// it.
void GunItem::SetExplicitShot(const GVector& start, const GVector& aimPoint) {
    explicitShot_ = true;
    explicitStart_ = start;
    explicitAim_ = aimPoint;
}

// Wraps from 255 to 1, so 0 is left only for a gun that has not been used yet. PlayGunshot
// advances lastSeenShot by the same rule; if the two differed, the client's comparison would go
// wrong after a wrap.
void GunItem::RaiseShotCounter() {
    mShotCounter.value = static_cast<uint8_t>(mShotCounter.value == 255 ? 1 : mShotCounter.value + 1);
    mShotCounter.NoticeChange();
}

float GunItem::GetFireDelay() const {
    float d = data_ ? data_->fireDelay : 0.0f;
    const AmmoSlot& load = LoadInUse();
    const AmmoData* ammo = AmmoInUse();
    // The load's own delay wins, then the fixed 0.75 for less-lethal ammunition, and the gun's
    // delay applies only when neither does.
    if (load.fireDelay > 0.0f)
        d = load.fireDelay;
    else if (ammo && ammo->lessLethal)
        d = 0.75f;
    // Characters of type 3 fire slower by the difficulty factor: a delay of 0.2 with the factor 5
    // becomes 1.0.
    if (Owner() && Owner()->mCharType.value == 3) d *= sFireDelayMultiplier;
    return d;
}

void GunItem::Init() {
    if (data_) data_->ParseFlashlight();
    if (Char* owner = Owner()) {
        // The probe skin serves only to look up the grip numbers by name; when the gun's skin
        // can't be set, both grips stay as they were.
        NetVarSkin probe(kModeLocal, 0);
        if (probe.SetSkinByName(name_, owner->GetSerial())) {
            mMuzzleGrip.value = probe.FindGrip("muzzle");
            mFlashlightGrip.value = probe.FindGrip("flashlight");
        }
    }
    // The factor is static, so each Init sets it for all guns at once.
    switch (TheMissionQueries().GetDifficulty()) {
    case 0:
        sFireDelayMultiplier = GetConfigFloat("FireDelayMult_Easy", 5.0f);
        break;
    case 1:
        sFireDelayMultiplier = GetConfigFloat("FireDelayMult_Med", 2.0f);
        break;
    case 2:
        sFireDelayMultiplier = GetConfigFloat("FireDelayMult_Hard", 1.0f);
        break;
    // Any other difficulty keeps the factor that was set last.
    default:
        break;
    }
}

// Returns 0 on every path, so the result doesn't tell a shot from a refusal.
int GunItem::Use(uint8_t, const EntityHandle& target) {
    Char* owner = Owner();
    if (!owner || !owner->CanShoot()) return 0;
    const float now = TheEntityApp().GameTime();
    if (GetCount() == 0) {
        // The latch allows a single dry click, and only once the fire delay has passed; further
        // uses of the empty gun stay silent until Fire clears it.
        if (mDryLatch.value == 0 && mLastShot.value + GetFireDelay() < now) {
            mDryLatch.value = 1;
            mDryLatch.NoticeChange();
            // A dry click raises the same counter as a shot. Clients tell the two apart by the
            // latch, which is why it is set first.
            RaiseShotCounter();
        }
        return 0;
    }
    // With a delay of 0.1 and the last shot at 10.0, a use at 10.05 is refused because 0.1 > 0.05,
    // while one at 10.2 fires.
    if (GetFireDelay() > now - mLastShot.value) return 0;
    RaiseShotCounter();
    Char* victim = AsChar(target.GetServerEntity());
    TheEffectsView().SendGameEvent(kEventFiredShot, *owner, victim);
    ConsumeRound();
    mLastShot.value = now;
    // An empty animation name means that there is nothing to play.
    const char* anim = AnimName(kItemUse0);
    if (anim[0]) owner->PlayItemAnim(anim, false, 0.0f);
    Fire(victim);
    return 0;
}

// Works in stages: origin and angles, the skill left after movement and recoil, the spread from
// that skill, then the projectiles and their effects. A null target only skips the heading
// correction.
void GunItem::Fire(Char* target) {
    Char* owner = Owner();
    if (!owner) return;
    const bool playerControlled = owner->mIsClientControlled.value != 0;
    // A client-controlled shooter ignores only itself, which replaces any list given through
    // SetShotIgnoreList; other shooters keep theirs.
    if (playerControlled) {
        shotIgnore_.clear();
        shotIgnore_.push_back(owner);
    }
    // Rearms the dry click for the next time the gun runs empty, and marks this use as a real shot
    // for the clients.
    mDryLatch.value = 0;
    mDryLatch.NoticeChange();

    // Start and aim.
    GVector origin;
    float h = 0.0f, p = 0.0f;
    // An explicit shot takes its angles from the two given points and skips the heading correction
    // below. Clearing the flag limits it to one shot.
    if (explicitShot_) {
        origin = explicitStart_;
        GVector dir;
        explicitAim_.Subtract(explicitStart_, dir);
        dir.Normalize();
        DirectionToAngles(dir, h, p);
        explicitShot_ = false;
    } else {
        h = owner->mAimHeading.value;
        p = owner->mAimPitch.value;
        origin = owner->GetViewPoint();
        if (target) {
            TraceResult hit;
            Trace(hit, origin, Along(origin, AimDirection(h, p), 10000.0f), owner, 0x110000, 0);
            // When the trace along the aim meets something other than the target, the heading is
            // pulled towards the target. The pitch stays as aimed.
            if (hit.hitEntity != target) {
                GVector toTarget;
                target->GetPos().Subtract(origin, toTarget);
                float d = toTarget.YawAngle() - h;
                // Brings the difference into half a turn either way so that the heading turns the
                // short way: target yaw -3.0 and heading 3.0 give -6.0, which becomes about 0.28.
                while (d > kHalfTurn)
                    d -= kFullTurn;
                while (d < -kHalfTurn)
                    d += kFullTurn;
                const int32_t n = static_cast<int32_t>(1000.0f * d);
                int32_t k = 0;
                // The test keeps the remainder below from dividing by zero.
                if (n != 0) {
                    const int32_t r = GameRand();
                    k = (n > 0 ? 1 : -1) * ((r % std::abs(n)) / 2);
                }
                // The turn is three quarters of the difference plus a random part in thousandths
                // of a radian. For d = 0.2, n is 200 and k runs from 0 to 99, so the heading turns
                // by 0.15 to 0.249 and can pass the target slightly.
                h = WrapAngle(h + 0.75f * d + 0.001f * static_cast<float>(k));
            }
        }
    }

    // Movement and skill.
    const float factor = data_ ? data_->aimPenaltyFactor : 1.0f;
    const float s = owner->Body().Legs().GetMoveSpeed();
    // Adds half of the gun's extra penalty to the speed: speed 100 with factor 2 gives 150. The
    // two halvings below can both apply, which would leave 37.5.
    float m = s + (factor - 1.0f) * s * 0.5f;
    if (owner->mCharID.value < 10) m *= 0.5f;
    if (playerControlled) m *= 0.5f;
    float f = 1.0f;
    int32_t k = owner->mSkill.value;
    // Fast movement lowers the skill and widens the spread together: m = 120 with skill 80 gives k
    // = 40 and f = 2. The divisor is at least 60 here, so it can't be zero.
    if (m > 60.0f) {
        k = (60 * k) / static_cast<int32_t>(m);
        f = std::max(1.0f, m / 60.0f);
    } else if (std::fabs(owner->mInertialMove.value) < 0.001f && m != 0.0f) {
        // Slower movement costs no skill directly; it only gives a shooter without inertia a
        // starting value of 0.2.
        owner->mInertialMove.value = 0.2f;
    }
    // Reads the inertia before this shot adds to it, so the cost falls on later shots: with factor
    // 1, 0.2 takes 2 points and 0.4 takes 4.
    k += static_cast<int32_t>(owner->mInertialMove.value * factor * -10.0f);
    owner->mInertialMove.value += 0.2f;
    owner->mInertialMove.NoticeChange();
    // The floor comes after all deductions, so the spread is never worked out from a skill below
    // 20.
    k = std::max(k, 20);

    // Spread.
    const AmmoData* ammo = AmmoInUse();
    const float a = 4.0f * f;
    const float range = data_ ? data_->range : 0.0f;
    const float e = ammo ? range * ammo->range * 12.0f * 0.001f : 1.0f;
    // The divisor falls as e grows but stops at 100, reached at e = 40, where skill 100 brings the
    // spread to zero.
    const float dv = std::max(100.0f, 140.0f - e);
    // In degrees: f = 1, skill 80 and e = 20 give dv = 120 and a spread of 4 - 80 * 4 / 120, about
    // 1.33.
    float spread = a - static_cast<float>(k) * a / dv;
    if (owner->mCharID.value < 10 && !playerControlled) spread *= 0.5f;
    if (TheMissionQueries().IsPaintballGame()) spread *= 1.5f;

    const float dev = RandomFloat(-spread, spread) * kDegToRad;
    const float roll = RandomFloat(0.0f, 360.0f) * kDegToRad;
    // A unit vector in the gun's own frame, with z forward: dev tilts it off the axis and roll
    // chooses the side. With dev 0 it is (0, 0, 1).
    const GVector v0{std::sin(dev) * std::sin(roll), -std::sin(dev) * std::cos(roll), std::cos(dev)};

    const float now = TheEntityApp().GameTime();
    uint32_t effects = 0;
    // Sets the effects flag at most once per 0.2 of game time, so rapid fire doesn't request
    // effects for every shot.
    if (now - lastEffects > 0.2f) {
        effects = 1;
        lastEffects = now;
    }
    FireProjectiles(origin, h, p, v0, effects);

    GVector aimed = v0;
    // Pitch has to be applied before heading, as in FireProjectiles; the other order would tilt
    // about the wrong axis once the shooter has turned.
    RotateVectorX(aimed, p);
    RotateVectorY(aimed, h);
    if (ammo && ammo->thrown) {
        char effect[96];
        if (TheMissionQueries().IsPaintballGame())
            std::snprintf(effect, sizeof effect, "%s_shoot_paintball_%s", ammo->name.Text(),
                          GetCharacterColorName(owner));
        else
            std::snprintf(effect, sizeof effect, "%s_shoot", ammo->name.Text());
        int32_t index = 0;
        GetEffectData(effect, &index);
        // Index 0 counts as no such effect, so ammunition without a matching entry spawns nothing.
        if (index != 0) TheEffectsView().SpawnServerEffect(effect, &origin, &aimed, "");
    }
    if (ammo && !ammo->lessLethal && !(data_ && data_->value18) && !TheMissionQueries().IsPaintballGame())
        DownCharactersInCell(owner->GetPos());
}

// Ammunition with kindFlag3 sends out nine projectiles, other ammunition one. They all start from
// the same deviation v0, so a burst strays as a whole and then scatters around that line.
void GunItem::FireProjectiles(const GVector& origin, float h, float p, const GVector& v0, uint32_t effects) {
    const AmmoData* ammo = AmmoInUse();
    const bool launcher = ammo && ammo->thrown;
    const float speed = ammo ? ammo->range : 1.0f;
    GunShot shot;
    // Without ammunition or gun data the energy falls back to 1000.
    shot.energy = ammo && data_ ? data_->range * ammo->range * 12.0f : 1000.0f;
    shot.ammo = LoadInUse().ammo;
    shot.gun = GunIndex();
    // Points into this gun's own list, so it is valid only until that list changes; a shot runner
    // must copy the entries if it keeps them.
    shot.ignore = shotIgnore_.data();
    shot.ignoreCount = static_cast<uint16_t>(std::min<size_t>(shotIgnore_.size(), 0xFFFF));
    shot.shooter = Owner();
    if (ammo && ammo->kindFlag3) {
        // In tenths of a degree: each traced projectile strays up to about 1.27 degrees per axis,
        // a launched one up to about 2.55.
        const float spreadTenths = launcher ? 2.0f * 12.7298f : 12.7298f;
        for (int32_t i = 0; i < 9; ++i) {
            GVector start = origin;
            start.x += RandomFloat(-0.25f, 0.25f);
            start.y += RandomFloat(-0.25f, 0.25f);
            const float da = RandomFloat(-spreadTenths, spreadTenths) * 0.1f * kDegToRad;
            const float db = RandomFloat(-spreadTenths, spreadTenths) * 0.1f * kDegToRad;
            GVector dir = v0;
            RotateVectorX(dir, p + da);
            RotateVectorY(dir, h + db);
            if (launcher) {
                const float scale = speed * RandomFloat(0.9f, 1.1f);
                // Launched objects leave from the common origin; the shifted start serves only
                // traced projectiles.
                Launch(origin, {dir.x * scale, dir.y * scale, dir.z * scale}, false);
                continue;
            }
            shot.start = start;
            shot.direction = dir;
            // Only the first of the nine carries the effects flag, so a burst requests its effects
            // once.
            shot.effects = i == 0 ? effects : 0;
            RunShot(shot);
        }
        return;
    }
    GVector dir = v0;
    RotateVectorX(dir, p);
    RotateVectorY(dir, h);
    if (launcher) {
        Launch(origin, {dir.x * speed, dir.y * speed, dir.z * speed}, true);
        return;
    }
    shot.start = origin;
    shot.direction = dir;
    shot.effects = effects;
    RunShot(shot);
}

void GunItem::Launch(const GVector& origin, const GVector& velocity, bool placeAtOrigin) {
    const AmmoData* ammo = AmmoInUse();
    // The template name is the ammunition name without its first seven characters, so a name of
    // seven or fewer leaves nothing to create.
    if (!ammo || std::strlen(ammo->name.Text()) <= 7) return;
    char originText[96];
    std::snprintf(originText, sizeof originText, "origin=%f %f %f", origin.x, origin.y, origin.z);
    GameEntity* entity = CreateTemplateEntity(ammo->name.Text() + 7, "enttemplates.dat", {originText});
    ThrowableView* thrown = AsThrowableView(entity);
    if (!entity || !entity->IsKindOfId(1000) || !thrown) return;
    if (placeAtOrigin) entity->SetPos(origin);
    EntityHandle thrower;
    thrower.SetFromEntity(Owner());
    thrown->Throw(velocity, thrower);
}

// An installed runner replaces the shot path entirely; it doesn't run in addition to it.
void GunItem::RunShot(const GunShot& shot) {
    if (ShotRunnerSlot()) {
        ShotRunnerSlot()(shot);
        return;
    }
    RunShotPath(shot);
}

const char* GunItem::GetAimAnimation(int32_t aimType) const {
    const char* lowered = AnimName(kItemAim0);
    const char* raised = AnimName(kItemAim1);
    if (aimType == 0) return lowered;
    Char* owner = Owner();
    const float now = TheEntityApp().GameTime();
    // A shot within the last 2.0 keeps the gun raised whatever stands in front, so this test comes
    // before the lowered hold.
    if (!owner || now - mLastShot.value <= 2.0f) return raised;
    // Once lowered, the pose holds for 0.5 without a new trace: an obstacle found at 10.0 keeps it
    // down until 10.5. This stops the pose from flickering at the edge of an obstacle.
    if (now - mLastLowered.value < 0.5f) return lowered;
    const uint32_t flags =
        owner->mCharID.value < 10 && !TheMissionQueries().IsDeathmatchGame() ? 0x1310080u : 0x210080u;
    const GVector eye = owner->GetViewPoint();
    TraceResult hit;
    Trace(hit, eye, Along(eye, AimDirection(owner->mAimHeading.value, owner->mAimPitch.value), 240.0f), owner, flags,
          0);
    const bool officer = hit.hitEntity && hit.hitEntity->IsKindOf("VSK");
    const bool wall = hit.IsHit() && (hit.surface1 & 0x88u) != 0 && hit.distance < 576.0f;
    if (!officer && !wall) return raised;
    mLastLowered.value = now;
    return lowered;
}

void GunItem::Link() {
    Char* owner = Owner();
    if (!owner) return;
    // Hides the put-away gun in skin slot 3 before the same gun appears in the hand, slot 1.
    if (data_ && data_->shownWhenPutAway) owner->LinkSkin(3, 0);
    SetLinked(1);
    owner->SetSkin(1, name_);
    owner->LinkSkin(1, 1);
    const int32_t index = owner->Inventory().IndexOfItem(name_);
    // An item missing from the inventory gives a negative index, which must not be narrowed to a
    // byte; the last weapon then stays unchanged.
    if (index >= 0) {
        owner->Inventory().mLastWeapon.value = static_cast<uint8_t>(index);
        owner->Inventory().mLastWeapon.NoticeChange();
    }
}

void GunItem::Unlink() {
    // Cleared before the owner test, so the gun counts as unlinked even without an owner.
    SetLinked(0);
    Char* owner = Owner();
    if (!owner) return;
    owner->LinkSkin(1, 0);
    // A dropped gun must not reappear in slot 3, so DropAsWorldGun marks it dropped before it
    // calls Unlink.
    if (data_ && data_->shownWhenPutAway && !IsDropped()) {
        owner->SetSkin(3, name_);
        owner->LinkSkin(3, 1);
    }
}

void GunItem::ReloadLink() {
    if (Char* owner = Owner()) owner->mSkins[1].SetPartFlag("MAG", true);
}

void GunItem::ReloadUnlink() {
    if (Char* owner = Owner()) owner->mSkins[1].SetPartFlag("MAG", false);
}

// Only here does the chosen load become the load in use; until the reload is done, the ammunition
// lookups still use the old one.
void GunItem::ReloadDone() {
    SetUsingPrimary(mReloadPrimary.value);
}

void GunItem::SetOwnerClient(int32_t client) {
    CharItem::SetOwnerClient(client);
    // Read after the base call, so the reload choice takes the mask that the call leaves on the
    // count.
    mReloadPrimary.SetClientMask(mCount.ClientMask());
}

int GunItem::CheckUseTarget(float heading, float pitch, int* genericFlag, int* triggerFlag) {
    // An empty gun still allows a use until localDry is set, which lets the player hear one dry
    // click. The target search below runs either way, so the flags are filled.
    const int result = GetCount() > 0 || localDry == 0 ? 1 : 0;
    const int accepted = AcceptGenericTarget(FindUseTarget(heading, pitch, 0), triggerFlag);
    if (genericFlag) *genericFlag = accepted;
    return result;
}

int GunItem::IsMuzzleOnTarget() const {
    Char* owner = Owner();
    if (!IsLinked() || !owner) return 0;
    GVector toAim;
    owner->mAimPoint.value.Subtract(owner->GetPos(), toAim);
    toAim.Normalize();
    const int32_t grip = owner->mSkins[1].FindGrip("muzzle");
    GVector position{0, 0, 0}, muzzle{0, 0, 0};
    if (owner->IsServerSide() || grip < 0) {
        // The server poses no skeletons (the grip would point along the gun's own axis whatever
        // the body does): the muzzle points along the character's aim.
        float heading = 0, pitch = 0;
        owner->GetAim(heading, pitch);
        muzzle = {std::sin(heading) * std::cos(pitch), -std::sin(pitch), std::cos(heading) * std::cos(pitch)};
    } else {
        owner->mSkins[1].GetGripTransform(grip, &position, &muzzle);
        muzzle.Normalize();
    }
    // Both vectors are normalised, so the product is the cosine of the angle between them: 20
    // degrees apart gives 0.94 and passes, 30 degrees gives 0.87 and fails.
    return toAim.Dot(muzzle) > 0.9f ? 1 : 0;
}

// The caller passes the totals in because the gun's own rounds are emptied on the way. Without a
// skin in the hand nothing is dropped.
void GunItem::DropAsWorldGun(int32_t rounds1, int32_t rounds2) {
    Char* owner = Owner();
    if (!owner || owner->mSkinIndex[1].value == kNoSkin) return;
    // Has to come before Unlink, which would otherwise show the gun in slot 3.
    SetDropped(1);
    char templateName[48], weapon[32];
    std::snprintf(templateName, sizeof templateName, "Gun_%s", name_);
    std::snprintf(weapon, sizeof weapon, "weapon=%d", static_cast<int>(GunIndex()));
    GameEntity* entity = CreateTemplateEntity(templateName, kEntityTemplateFile, {weapon, "TargetName=gun"});
    SetAmmoPercent(0);
    if (WorldGunView* gun = AsWorldGunView(entity)) {
        gun->SetRounds(rounds1, rounds2);
        // Takes the pose from the skin in the hand, so it has to run before Unlink takes that skin
        // away.
        gun->PlaceFromSkin(owner->mSkins[1], owner->GetPos());
    }
    if (ThrowableView* thrown = AsThrowableView(entity)) {
        EntityHandle thrower;
        thrower.SetFromEntity(owner);
        thrown->Throw({0, 0, 0}, thrower);
    }
    Unlink();
    TheEffectsView().SendGameEvent(kEventDroppedWeapon, *owner, nullptr);
}

void GunItem::SpawnEvidence() {
    Char* owner = Owner();
    if (!owner) return;
    char templateName[48], weapon[32], charKey[80];
    std::snprintf(templateName, sizeof templateName, "LinkedGun_%s", name_);
    std::snprintf(weapon, sizeof weapon, "weapon=%d", static_cast<int>(GunIndex()));
    std::snprintf(charKey, sizeof charKey, "char=%s", owner->GetName());
    GameEntity* entity = CreateTemplateEntity(templateName, kEntityTemplateFile, {weapon, charKey, "TargetName=gun"});
    // The totals are read before SetAmmoPercent(0) empties the gun; in the other order the
    // evidence would hold no rounds.
    if (WorldGunView* gun = AsWorldGunView(entity)) gun->SetRounds(GetTotalPrimary(), GetTotalSecondary());
    SetAmmoPercent(0);
    TheEffectsView().SendGameEvent(kEventDroppedWeapon, *owner, nullptr);
    SetDropped(1);
}
