/*
 * Translates objective and event names to codes and event codes back to names. A name's position
 * in its table is its code, so the order of the tables must not change.
 */
#include "game/data/GameEvents.h"

#include "engine/EngineUtils.h"

namespace {

const char* const kObjectiveTypes[] = {"none",        "Arrest",         "Neutralize",    "Rescue",       "Save",
                                       "DefuseBombs", "SecureEvidence", "RequireEvents", "PreventEvents"};

const char* const kGameEvents[kGameEventTypeCount] = {
    "none",          "ShotThreat",      "ShotNonThreat", "DownedThreat", "DownedNonThreat",
    "KilledThreat",  "KilledNonThreat", "Secured",       "Escaped",      "Evacuated",
    "FiredShot",     "UsedFlashbang",   "UsedCSGas",     "UsedSemtex",   "DefusedBomb",
    "DroppedWeapon", "SecuredEvidence", "DumbOrder",     "HitPlane",     "BombExploded",
    "BlownUpSelf",   "Custom0",         "Custom1",       "Custom2",      "Custom3",
    "Custom4",       "Custom5",         "Custom6",       "Custom7",
};

// Starts at 1, so "none" and unknown names both give 0. Case is ignored: "shotthreat" gives 1.
template <size_t N> int32_t Find(const char* const (&names)[N], const char* name) {
    for (size_t i = 1; i < N; ++i)
        if (StrEqualNoCase(name, names[i])) return static_cast<int32_t>(i);
    return 0;
}

} // namespace

int32_t ParseObjectiveType(const char* name) {
    return Find(kObjectiveTypes, name);
}

int32_t ParseGameEventType(const char* name) {
    return Find(kGameEvents, name);
}

// Checks the range before indexing: 28 gives "Custom7", while 29 and -1 give "none".
const char* GameEventTypeName(int32_t code) {
    return code >= 0 && code < kGameEventTypeCount ? kGameEvents[code] : kGameEvents[0];
}
