// A gun on the client: each shot the client sees (or the local player fires)
// sounds at the shooter's eyes, kicks the spine, flashes three sprites with a
// short light at the muzzle, puffs smoke and throws a shell casing.
#include <cmath>
#include <cstdio>

#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharBody.h"
#include "game/characters/CharInventory.h"
#include "game/characters/EffectsView.h"
#include "game/characters/GunItem.h"
#include "game/data/AmmoDataTable.h"
#include "game/data/GunDataTable.h"
#include "game/data/Random.h"
#include "game/data/SoundDataTable.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/NetVarSkin.h"

namespace {

// Plays a gun's shots on the client. ClientInit resolves sounds, sprites and grips; ClientUpdate
// then compares mShotCounter with lastSeenShot and has PlayGunshot play what is still owed for
// other characters. PlayGunshot calls MuzzleFlash, which opens a time window in mFlashEnd and
// places the sprites that GetRenderObjects hands out while it lasts. When the window has passed,
// ClientUpdate switches the muzzle light off.
constexpr float kFlashWindow = 0.1f;
constexpr float kShellInterval = 0.2f;
// 60 degrees in radians; its cosine, 0.5, goes to the cone sprite's facing.
constexpr float kConeAngle = 1.0472f;
constexpr uint32_t kCheatBigFlash = 0x2;
constexpr int32_t kHighDetail = 2;

float Now() {
    return TheEntityApp().GameTime();
}

int32_t SoundIndex(const char* name) {
    int32_t index = 0;
    if (name) GetSoundData(name, &index);
    return index;
}

int32_t SpriteIndex(const Str& name) {
    int32_t index = 0;
    const char* text = name.Text();
    // An empty name and the name "0" both mean no sprite and give index 0 without a lookup.
    if (text && *text && !(text[0] == '0' && text[1] == '\0')) GetSpriteData(text, &index);
    return index;
}

// One of the two axes across the direction, turned about it.
void CrossAxes(const GVector& d, float turn, GVector& a, GVector& b) {
    const GVector vertical{0, 1, 0};
    GVector::Cross(a, vertical, d);
    // A vertical direction has no cross product with the vertical axis, so the x axis stands in.
    if (a.Normalize() == 0.0f) a = {1, 0, 0};
    GVector::Cross(b, d, a);
    b.Normalize();
    const float c = std::cos(turn), s = std::sin(turn);
    // Both results are computed from the old axes before either is overwritten. A quarter turn
    // takes a to b and b to -a; a turn of 0 changes nothing.
    const GVector ta{a.x * c + b.x * s, a.y * c + b.y * s, a.z * c + b.z * s};
    const GVector tb{b.x * c - a.x * s, b.y * c - a.y * s, b.z * c - a.z * s};
    a = ta;
    b = tb;
}

// The first three rows hold the axes and the fourth the position.
GTransform Rows(const GVector& x, const GVector& y, const GVector& z, const GVector& at) {
    GTransform t;
    const GVector rows[4] = {x, y, z, at};
    for (int r = 0; r < 4; ++r) {
        t.m[r][0] = rows[r].x;
        t.m[r][1] = rows[r].y;
        t.m[r][2] = rows[r].z;
    }
    return t;
}

} // namespace

void GunItem::ClientInit() {
    // Looks the gun up again by its data name, or by the item name when that is null; a failed
    // lookup keeps the present data.
    GunData* data = data_ ? GetGunData(data_->name.Text() ? data_->name.Text() : name_) : nullptr;
    if (data) {
        data->ParseFlashlight();
        data_ = data;
    }
    // A client that joins late shows the shots from now on, not the old ones.
    lastSeenShot = mShotCounter.value;
    if (!data_) return;
    mPrimarySound.value = SoundIndex(data_->shotSound.Text());
    mSecondarySound.value = SoundIndex(data_->secondaryShotSound.Text());
    mDrySound.value = SoundIndex(data_->thirdSound.Text());
    mFlashCone.SetSprite(SpriteIndex(data_->flashSprite));
    mFlashSideA.SetSprite(SpriteIndex(data_->secondFlashSprite));
    mFlashSideB.SetSprite(SpriteIndex(data_->secondFlashSprite));
    mFlashCone.SetAngle(kConeAngle);
    if (Char* owner = Owner()) {
        NetVarSkin probe(kModeLocal, 0);
        // If the skin can't be set, the grips keep their values; with a muzzle grip of -1,
        // MuzzleFlash places no sprites.
        if (probe.SetSkinByName(name_, owner->GetSerial())) {
            mMuzzleGrip.value = probe.FindGrip("muzzle");
            mFlashlightGrip.value = probe.FindGrip("flashlight");
            probe.SetPartFlag("muzzle", false);
            probe.SetPartFlag("flashlight", false);
        }
    }
}

void GunItem::ClientUpdate(float) {
    if (!IsLinked()) return;
    Char* owner = Owner();
    // The local player's shots are left out because PlayGunshot has already run for them from the
    // input; playing them here would double them.
    if (owner && mShotCounter.value != lastSeenShot && !owner->IsLocalPlayerChar()) {
        // One shot a frame: a burst that arrived at once plays over as many frames.
        PlayGunshot(mDryLatch.value != 0);
        return;
    }
    // An end time of 0 means that no window is open, so the light is switched off once and not on
    // every update.
    if (std::fabs(mFlashEnd.value) > 0.001f && mFlashEnd.value < Now()) {
        mFlashEnd.value = 0.0f;
        MuzzleFlash(0);
    }
}

void GunItem::PlayGunshot(int dry) {
    const float now = Now();
    // Also set for a dry click. GetAimAnimation reads this time, so the gun stays raised for a
    // while afterwards.
    mLastShot.value = now;
    // Follows the wrap of RaiseShotCounter, 255 to 1. For the local player this runs ahead of the
    // server's counter, one step for each shot or click.
    lastSeenShot = static_cast<uint8_t>(lastSeenShot == 255 ? 1 : lastSeenShot + 1);
    Char* owner = Owner();
    if (!owner) return;
    if (dry) {
        mShotSound.SetPosition(owner->GetEyePoint());
        mShotSound.StopPlaying();
        mShotSound.PlayLocal(static_cast<uint16_t>(mDrySound.value));
        return;
    }
    // Only the local player's gun uses up a round here, and the count test keeps an empty gun from
    // going below zero.
    if (owner->IsLocalPlayerChar() && GetCount() > 0) ConsumeRound();
    // The owner's position stands in for the muzzle while the gun is not linked.
    GVector muzzle = owner->GetPos();
    if (IsLinked()) muzzle = MuzzleFlash(1);

    MissionQueries& game = TheMissionQueries();
    const bool paintball = game.IsPaintballGame();
    mShotSound.SetPosition(owner->GetEyePoint());
    mShotSound.StopPlaying();
    int32_t sound = mUsingPrimary.value ? mPrimarySound.value : mSecondarySound.value;
    if (paintball) {
        char name[32];
        // In a paintball game these guns pick one of three sounds at random, numbered 1 to 3; the
        // others share one.
        if (data_ && data_->value18 == 0 && data_->kind != 0)
            std::snprintf(name, sizeof name, "Gunshot_pb_rifle%d", GameRand() % 3 + 1);
        else
            std::snprintf(name, sizeof name, "Gunshot_pb_pistol");
        sound = SoundIndex(name);
    }
    mShotSound.PlayLocal(static_cast<uint16_t>(sound));
    if (data_) owner->Body().SetAimKick(data_->angle);

    const AmmoData* ammo = AmmoInUse();
    if (paintball || (ammo && ammo->lessLethal) || game.GetDetailLevel() < kHighDetail) return;
    // lastEffects limits the casings: with shots 0.15 apart, every second one throws a shell.
    if (now - lastEffects <= kShellInterval) return;
    lastEffects = now;
    GVector v{static_cast<float>(RandomInt(40, 60)), static_cast<float>(RandomInt(10, 30)),
              static_cast<float>(RandomInt(-10, 10))};
    const float h = owner->mAimHeading.value;
    const float c = std::cos(h), s = std::sin(h);
    // Turns the throw from the shooter's frame into the world by the heading: at 0 it stays (x, y,
    // z), at a quarter turn it becomes (z, y, -x).
    v = {v.x * c + v.z * s, v.y, v.z * c - v.x * s};
    const GVector base = owner->GetPos();
    const GVector view = owner->GetViewOffset();
    // The casing starts 60 percent of the way from the owner's position to the muzzle, raised by
    // the view offset and 6 more: with base.x 100 and muzzle.x 120 it starts at 112 plus view.x.
    const GVector start{base.x + 0.6f * (muzzle.x - base.x) + view.x,
                        base.y + 0.6f * (muzzle.y - base.y) + view.y + 6.0f,
                        base.z + 0.6f * (muzzle.z - base.z) + view.z};
    char effect[64];
    std::snprintf(effect, sizeof effect, "shell_%s", ammo && ammo->name.Text() ? ammo->name.Text() : "");
    SpawnEffect(effect, start, v);
}

GVector GunItem::MuzzleFlash(int on) {
    Char* owner = Owner();
    if (!owner) return {0, 0, 0};
    if (!on) {
        // Only the light needs switching off; the sprites vanish by themselves once the window has
        // passed.
        owner->Inventory().mMuzzleLight.SetEnabled(0);
        return owner->GetPos();
    }
    const float now = Now();
    mFlashEnd.value = now + kFlashWindow;
    // Cleared before the early return below, so a shot without a flash can't show the sprites
    // where the previous shot left them.
    flashPlaced = false;
    MissionQueries& game = TheMissionQueries();
    const AmmoData* ammo = AmmoInUse();
    if (mMuzzleGrip.value < 0 || !ammo || ammo->lessLethal != 0 || game.IsPaintballGame()) return owner->GetPos();

    GVector m{0, 0, 0}, d{0, 0, 1};
    owner->mSkins[1].GetGripTransform(mMuzzleGrip.value, &m, &d);
    // A grip without a direction falls back to the z axis, since the axes below can't be built
    // from a zero vector.
    if (d.Normalize() == 0.0f) d = {0, 0, 1};
    // Varies the flash from shot to shot: a size of 10 gives 7.5 to 15, and the cheat flag triples
    // that.
    float size = GetFlashSize() * RandomFloat(0.75f, 1.5f);
    if (game.GetCheatFlags() & kCheatBigFlash) size *= 3.0f;

    GVector a, b;
    CrossAxes(d, 0.0f, a, b);
    mFlashCone.SetPosition(m);
    mFlashCone.SetFacing(d, std::cos(kConeAngle), 0.0f);
    mFlashCone.SetScale(size);
    // Rolls the side sprites by up to 45 degrees either way about the barrel, so successive
    // flashes don't look alike.
    CrossAxes(d, RandomFloat(-45.0f, 45.0f) * 0.017453292f, a, b);
    const SpriteData* side = mFlashSideA.GetSpriteEntry();
    const float push = side ? side->halfWidth : 0.0f;
    // Moves the side sprites ahead by half their width: a half width of 6 puts them 6 units in
    // front of the muzzle.
    const GVector ahead{m.x + d.x * push, m.y + d.y * push, m.z + d.z * push};
    mFlashSideA.SetTransform(Rows(d, a, b, ahead));
    // Uses the same axes a quarter turn further about the barrel, so the two side sprites cross at
    // right angles.
    mFlashSideB.SetTransform(Rows(d, b, {-a.x, -a.y, -a.z}, ahead));
    mFlashSideA.SetPosition(ahead);
    mFlashSideB.SetPosition(ahead);
    NetVarLight& light = owner->Inventory().mMuzzleLight;
    light.Set(m, {1.0f, 1.0f, 0.35f}, 48.0f, {0, 0, 0});
    light.SetEnabled(1);
    // The sprites and the smoke take the part mask of the owner's skin in slot 0 as their render
    // flags.
    const uint32_t mask = owner->mSkins[0].GetPartMask();
    mFlashCone.SetRenderFlags(mask);
    mFlashSideA.SetRenderFlags(mask);
    mFlashSideB.SetRenderFlags(mask);
    // Set last, when all three sprites have their place, because GetRenderObjects relies on it.
    flashPlaced = true;
    if (game.GetDetailLevel() >= kHighDetail && data_) {
        char effect[64], parameters[32];
        std::snprintf(effect, sizeof effect, "gunsmoke_%s", data_->name.Text() ? data_->name.Text() : name_);
        std::snprintf(parameters, sizeof parameters, "render=%u", mask);
        SpawnEffect(effect, m, d, parameters);
    }
    return m;
}

int32_t GunItem::GetRenderObjects(GRenderable** out, int32_t room) {
    // Sprites not placed for this shot are not handed out.
    if (!(mFlashEnd.value > Now()) || !flashPlaced) return 0;
    int32_t n = mFlashCone.GetRenderObject(out, room);
    // Each sprite is written behind those already stored, and only while room is left, so a short
    // array gets fewer sprites.
    if (n < room) n += mFlashSideA.GetRenderObject(out + n, room - n);
    if (n < room) n += mFlashSideB.GetRenderObject(out + n, room - n);
    return n;
}

void GunItem::GetFlashlightPose(GVector& position, GVector& direction) const {
    Char* owner = Owner();
    // Both outputs are set first, so a gun that is not linked gives the origin facing along z and
    // not stale values.
    position = {0, 0, 0};
    direction = {0, 0, 1};
    if (IsLinked() && owner) owner->mSkins[1].GetGripTransform(mFlashlightGrip.value, &position, &direction);
}
