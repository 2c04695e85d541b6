/*
 * Keeps one replaceable handler and passes replayed shot traces on to it; while none is set, a
 * replay does nothing.
 */
#include "game/entity/GameEntity.h"

namespace {

ShotReplayHandler gShotReplay = nullptr;

} // namespace

void SetShotReplayHandler(ShotReplayHandler handler) {
    gShotReplay = handler;
}

void ReplayShotTrace(const GVector& start, const GVector& end, uint16_t id, uint8_t flags, uint32_t count,
                     const uint8_t* extra) {
    if (gShotReplay) gShotReplay(start, end, id, flags, count, extra);
}
