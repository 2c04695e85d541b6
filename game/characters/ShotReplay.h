#pragma once
// A shot replayed on a client from the server's message: the muzzle, surface
// and body effects named after the ammunition, the path traced again through
// this client's copy of the level for the holes, dust, sparks and sounds of
// every surface the bullet entered and left, and the wounds and blood of the
// characters it hit. Clients never simulate bullets; they only show them.
#include <cstdint>

#include "engine/math/GVector.h"

class Char;
struct AmmoData;

struct ShotReplay {
    GVector start{0, 0, 0};
    GVector end{0, 0, 0};
    int16_t ammoType = 0;
    uint8_t role = 0;     // the shooter's role, bit 7 removed once read
    uint32_t effects = 0; // 1: effects and their sounds are shown
    int32_t shootEffect = 0;
    int32_t surfaceEffect = 0;
    int32_t bodyEffect = 0;
    const uint8_t* records = nullptr; // 8 bytes each
    uint32_t recordCount = 0;
    // The game's paintball answer as the replay starts: its surfaces and
    // bodies ask no more.
    bool paintball = false;
    // Found only in paintball, the one game whose marks take its colour.
    Char* shooter = nullptr;
    // The ammunition's entry, looked up once; null for a type the table lacks.
    const AmmoData* ammo = nullptr;

    const AmmoData* Ammo() const { return ammo; }
};

inline constexpr uint32_t kShotReplayTraceFlags = 0x21009A;

void PlayShotEffects(ShotReplay& out, const GVector& start, const GVector& end, int32_t ammoType, uint8_t role,
                     uint32_t recordCount, const uint8_t* records);
void TraceShot(ShotReplay& shot);
// The marks, effect and sounds of one surface passage.
void SpawnImpactSplat(const ShotReplay& shot, const GVector& point, const GVector& normal, const GVector& direction,
                      int32_t material, bool entrySide, bool final);
// The wounds and blood of one character hit.
void ShowCharacterHit(const ShotReplay& shot, Char& victim, bool close, const GVector& offset);
// The surface effect names of materials 0 to 11 ("" outside).
const char* MaterialEffectName(int32_t material);
