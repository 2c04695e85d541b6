/*
 * Hands each decal to the one installed spawner, if any, after noting its name, position and
 * running count in a record shared by the whole process.
 */
#include "game/characters/CharDecals.h"

#include <cstdio>

#include "game/entity/GameError.h"

namespace {

CharDecalSpawner gSpawner = nullptr;
CharDecalRecord gLast;

} // namespace

void SetCharDecalSpawner(CharDecalSpawner spawner) {
    gSpawner = spawner;
}

void LeaveCharDecal(const char* effect, const GVector& position, const GVector& direction, const char* parameters) {
    // A null effect is recorded as an empty name and a long one is cut to 63 characters; the
    // spawner below gets the caller's pointer unchanged.
    std::snprintf(gLast.effect, sizeof gLast.effect, "%s", effect ? effect : "");
    gLast.position = position;
    ++gLast.count;
    EntityDebugPrint("Character decal %s at %.0f %.0f %.0f", gLast.effect, static_cast<double>(position.x),
                     static_cast<double>(position.y), static_cast<double>(position.z));
    if (gSpawner) gSpawner(effect, position, direction, parameters);
}

const CharDecalRecord& LastCharDecal() {
    return gLast;
}

void ResetCharDecals() {
    gLast = CharDecalRecord{};
}
