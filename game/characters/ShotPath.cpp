#include "game/characters/ShotPath.h"

#include "game/characters/Char.h"
#include "game/entity/Trace.h"
#include "game/entity/WireBytes.h"

void ShotHitRecord::Pack(uint8_t* out) const {
    out[0] = charId;
    out[1] = close;
    for (int i = 0; i < 3; ++i)
        PutU16(out + 2 + 2 * i, static_cast<uint16_t>(offset[i]));
}

bool ShotHitRecord::Unpack(const uint8_t* in, uint32_t size) {
    if (!in || size < kShotHitRecordSize) return false;
    charId = in[0];
    close = in[1];
    for (int i = 0; i < 3; ++i)
        offset[i] = static_cast<int16_t>(GetU16(in + 2 + 2 * i));
    return true;
}

ShotPath::ShotPath(const GVector& start, const GVector& dir, float startEnergy, uint32_t ammo, uint32_t gunIndex,
                   GameEntity* const* ignore, uint16_t ignored, Char* firer, uint32_t effects)
    : position(start), origin(start), direction(dir), energy(startEnergy), initialEnergy(startEnergy),
      ammoType(ammo), gun(gunIndex), shooter(firer), effectsFlag(effects), ignoreList(ignore),
      ignoreCount(ignored) {}

void ShotPath::Run() {}

void ShotPath::Penetrate(const TraceResult&) {}

void ApplyHitDamage(ShotPath& shot, const TraceResult&, Char&) {
    shot.energy = 0.0f;
}

HitLocation FindHitLocation(uint32_t) {
    return {15, "", false};
}
