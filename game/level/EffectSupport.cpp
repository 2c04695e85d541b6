#include "game/level/EffectSupport.h"

#include <cmath>

#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityGames.h"

namespace fx {

float Now() {
    return TheEntityApp().GameTime();
}

float Wrap(float angle) {
    if (!std::isfinite(angle)) return 0.0f;
    // Whole turns off; the same as stepping by 2 pi, without a loop for huge values.
    if (angle > kTwoPi || angle < -kTwoPi) angle = std::fmod(angle, kTwoPi);
    return angle;
}

bool IsOriented(const SpriteData* row) {
    if (!row) return false;
    return row->type == kSpriteXform || row->type == kSpriteVolume || row->type == kSpriteVolumeC2 ||
           row->type == kSpriteVolumeC3;
}

bool HitsWorld(const GVector& from, const GVector& to, TraceResult& out) {
    TraceSurface(out, from, to, nullptr, kTraceFlags, 0);
    return out.IsHit() && !out.hitEntity;
}

} // namespace fx
