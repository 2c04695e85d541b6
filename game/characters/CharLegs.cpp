// The lower-body machine's walking on the server and footsteps on clients.
#include "game/characters/CharLegs.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharDecals.h"
#include "game/data/AnimDataTable.h"
#include "game/data/Random.h"
#include "game/data/SkinDataTable.h"
#include "game/data/SoundDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/GameError.h"
#include "game/entity/Movement.h"
#include "game/entity/Trace.h"

namespace {

constexpr int32_t kLiquid = 1;
constexpr int32_t kMud = 2;
// Counted for each foot on its own, so two wet feet leave up to six prints between them.
constexpr int32_t kWetPrints = 3;
// A walk this fast sounds like a run.
constexpr float kRunSpeed = 100.0f;

} // namespace

CharLegs::CharLegs(CharBody& body) : CharAnimMachine(body) {
    mPlanted.Register(kModeListed, 1);
    mWetSteps.Register(kModeListed, 1);
    mWetMaterial.Register(kModeListed, 1);
    mFootBones.Register(kModeListed, 1);
}

float CharLegs::GetMoveSpeed() const {
    // Taken as floats before squaring, since the squares of three 16-bit values can overflow an
    // int. A move of 60, 0, 80 gives 100.
    const float x = move[0], y = move[1], z = move[2];
    return std::sqrt(x * x + y * y + z * z);
}

void CharLegs::Update(float dt) {
    // The animation runs first, so a move vector that it sets in this update already counts for
    // the step below.
    CharAnimMachine::Update(dt);
    MoveStep(dt);
}

void CharLegs::MoveStep(float dt) {
    Char& c = Owner();
    const float h = c.mCharHeading.value;
    const float vx = move[0], vz = move[2];
    // The move vector's own height is not used here: the character either keeps its height or
    // falls at the fixed speed, 19.2 units in a step of 0.05 seconds.
    const float vy = c.mFalling.value ? kFallSpeed : 0.0f;
    const GVector& p = c.mPos.value;
    // A standing character adds a zero step: that is x and z as they are
    // unless one is a zero (the step's sign would show) or the step is not a number.
    const auto nonzero = [](float v) { return (std::bit_cast<uint32_t>(v) & 0x7FFFFFFFu) != 0; };
    if (vx == 0.0f && vz == 0.0f && std::isfinite(h) && std::isfinite(dt) && std::isfinite(p.x) &&
        std::isfinite(p.z) && nonzero(p.x) && nonzero(p.z)) {
        // The height is still stepped, so a character without a move vector can fall, and the
        // entity is moved even when nothing changes.
        ServerMoveEntity(c, GVector{p.x, p.y + vy * dt, p.z});
        return;
    }
    // Turns the move from the character's frame into the world's. At heading pi/2 a forward move
    // of 100 over 0.1 seconds adds 10 to x and nothing to z.
    const float ch = std::cos(h), sh = std::sin(h);
    const GVector target{p.x + (vx * ch + vz * sh) * dt, p.y + vy * dt, p.z + (vz * ch - vx * sh) * dt};
    ServerMoveEntity(c, target);
}

void CharLegs::ClientSetTables(const AnimDataTable* anims, const TransDataTable* trans) {
    CharAnimMachine::ClientSetTables(anims, trans);
    Char& c = Owner();
    if (const AnimData* first = Row(0)) {
        mPlayer.Play(first->name.Text(), 0, -1, 0);
        mPlayer.Stop();
    }
    // Both feet start on the ground, so a foot must be lifted before its first plant counts as a
    // step.
    for (int32_t foot = 0; foot < 2; ++foot)
        mPlanted[foot].value = 1;
    static const char* const kFeet[2] = {"Biped L foot", "Biped R foot"};
    for (int32_t foot = 0; foot < 2; ++foot) {
        const int32_t bone = c.mSkins[0].FindBone(kFeet[foot]);
        // Bone 0 is treated like a missing one, so a stored 0 means that the foot has no bone.
        mFootBones[foot].value = bone > 0 ? bone : 0;
        if (bone <= 0) EntityDebugPrint("Bone %s not found", kFeet[foot]);
    }
    // Emptied before the return below, so a skin without a sound prefix does not keep the sounds
    // of earlier tables.
    for (auto& gait : footsteps)
        for (auto& material : gait)
            for (int32_t& variant : material)
                variant = 0;
    const char* prefix = c.skinEntry ? c.skinEntry->extraName.Text() : "";
    if (!prefix || !prefix[0]) return;
    static const char* const kGaits[2] = {"_walk", "_run"};
    char name[160];
    for (int32_t g = 0; g < 2; ++g)
        for (int32_t m = 0; m < kSurfaceMaterials; ++m)
            for (int32_t n = 0; n < kFootstepVariants; ++n) {
                // Material 0 carries no surface name: prefix "boot" gives "boot_walk_0", while
                // other materials put their name before the number.
                if (m == 0)
                    std::snprintf(name, sizeof name, "%s%s_%d", prefix, kGaits[g], static_cast<int>(n));
                else
                    std::snprintf(name, sizeof name, "%s%s_%s_%d", prefix, kGaits[g], GetSurfaceName(m),
                                  static_cast<int>(n));
                int32_t index = 0;
                // A name missing from the sound table stores 0, which Footstep reads as the end of
                // the variants.
                if (HasSoundData(name)) GetSoundData(name, &index);
                footsteps[g][m][n] = index;
            }
}

void CharLegs::Footstep(int32_t foot, int32_t planted) {
    if (foot < 0 || foot > 1) return;
    NetVarU8& state = mPlanted[foot];
    const uint8_t now = planted ? 1 : 0;
    // A repeated event for the same state is dropped, so one plant makes one sound. The state is
    // stored before the row is looked at, so lifts and plants are followed during other animations
    // too.
    if (state.value == now) return;
    state.value = now;
    const AnimData* row = Row(Current());
    if (!row || !now) return;
    const bool run = row->type == kAnimRun;
    if (!run && row->type != kAnimWalk) return;
    Char& c = Owner();
    // A walk row at speed 120 sounds like a run, and a run row does so at any speed.
    const int32_t gait = run || c.mPosVel.value.Length() > kRunSpeed ? 1 : 0;

    // The ground is looked for 36 units below the character's position, from 12 above that point
    // to 12 below it.
    const GVector p{c.mPos.value.x, c.mPos.value.y - 36.0f, c.mPos.value.z};
    const GVector above{p.x, p.y + 12.0f, p.z}, below{p.x, p.y - 12.0f, p.z};
    TraceResult hit;
    TraceSurface(hit, above, below, &c, kTraceWorld | kTraceSolids | 0x9A, 0);
    // After a miss the same stretch is traced upward with slightly different flags. If that misses
    // as well, material 0 and the assumed ground point are used.
    if (!hit.IsHit()) TraceSurface(hit, below, above, &c, kTraceWorld | kTraceSolids | 0x9E, 0);
    int32_t material = hit.IsHit() ? static_cast<int32_t>(hit.surface2) : 0;
    // The material indexes the footstep table, so a value outside 0 to 11 has to become 0.
    if (material < 0 || material >= kSurfaceMaterials) material = 0;
    const GVector surface = hit.IsHit() ? hit.point : p;

    const int32_t* variants = footsteps[gait][material];
    int32_t count = 0;
    while (count < kFootstepVariants && variants[count] != 0)
        ++count;
    // A surface without sounds of its own borrows those of material 0. The material itself stays,
    // so the prints below still go by the real surface.
    if (count == 0 && material != 0) {
        variants = footsteps[gait][0];
        while (count < kFootstepVariants && variants[count] != 0)
            ++count;
    }
    if (count > 0) {
        const int32_t sound = variants[count == 1 ? 0 : RandomInt(0, count - 1)];
        GVector at = c.mPos.value;
        EntityClientGame* client = TheClientGame();
        GameEntity* local = client ? client->GetLocalPlayerChar() : nullptr;
        // Stretches the height difference to the listener sixfold: a step 20 units above is placed
        // 120 units above, so steps on another floor seem farther off.
        if (local) at.y += 5.0f * (c.mPos.value.y - local->GetPos().y);
        const bool own = c.IsLocalPlayerChar();
        PlayTableSound(sound, own ? nullptr : &at, gait == 1 && TheMissionQueries().IsDeathmatchGame());
    }

    NetVarU8& wet = mWetSteps[foot];
    NetVarU8& wetMaterial = mWetMaterial[foot];
    // Each wet step refills the foot's count and renews its kind. Dry steps then use it up, one
    // print for each.
    if (material == kLiquid || material == kMud) {
        wetMaterial.value = static_cast<uint8_t>(material);
        wet.value = kWetPrints;
    } else if (wet.value > 0) {
        --wet.value;
        const char* prefix = c.skinEntry ? c.skinEntry->extraName.Text() : "";
        char name[160];
        std::snprintf(name, sizeof name, "%s%s%s", prefix ? prefix : "", foot == 0 ? "_left" : "_right",
                      wetMaterial.value == kMud ? "_mud" : "_liquid");
        // The print's up vector follows the character's angle: angle 0 gives "0.0000 0.0000
        // 1.0000", along +z. The decal is cast straight down from 6 units above the surface.
        const float a = c.mAngle.value;
        char params[96];
        std::snprintf(params, sizeof params, "up=%.4f %.4f %.4f", static_cast<double>(std::sin(a)), 0.0,
                      static_cast<double>(std::cos(a)));
        LeaveCharDecal(name, {surface.x, surface.y + 6.0f, surface.z}, {0, -1, 0}, params);
    }
}
