/*
 * Supplies the world used when none is installed: its probes hit nothing and hand the position
 * back unmoved, and installing null returns to it, so callers need no null check.
 */
#include "ai/nav/NavWorld.h"

namespace {
NavWorld gEmptyWorld;
} // namespace

NavWorld* navworld_detail::current = &gEmptyWorld;

NavTraceResult NavWorld::Trace(const GVector&, const GVector&, GameEntity*, uint32_t) { return {}; }

int NavWorld::PushSphereOutOfWorld(const GVector& position, float, GVector& out) {
    out = position;
    return 0;
}

int NavWorld::PushBoxOutOfWorld(const GVector& position, float, float, float, uint32_t, GVector& out) {
    out = position;
    return 0;
}

void SetNavWorld(NavWorld* world) { navworld_detail::current = world ? world : &gEmptyWorld; }
