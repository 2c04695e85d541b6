/*
 * Picks a display colour in two steps: a slot, or a character's role and the game type, gives a
 * colour name, and ColorByName turns the name into RGB. The names alone link the tables, so one
 * added to a list needs an entry in kColors or it shows as white.
 */
#include "engine/EngineUtils.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServices.h"
#include "game/entity/GameEntity.h"

namespace {

struct NamedColor {
    const char* name;
    GVector rgb;
};

// "gray" has no entry on purpose: it shows as white.
const NamedColor kColors[] = {
    {"purple", {0.61f, 0.46f, 1.0f}},     {"blue", {0.42f, 0.96f, 1.0f}},    {"green", {0.37f, 0.90f, 0.32f}},
    {"yellow", {0.98f, 0.80f, 0.44f}},    {"pink", {0.98f, 0.43f, 0.90f}},   {"orange", {0.99f, 0.44f, 0.25f}},
    {"red", {1.0f, 0.0f, 0.0f}},          {"ltblue", {0.18f, 0.44f, 0.51f}}, {"copper", {0.47f, 0.28f, 0.18f}},
    {"pstlgreen", {0.20f, 0.49f, 0.40f}}, {"ltgray", {0.47f, 0.48f, 0.51f}}, {"ltred", {0.60f, 0.24f, 0.24f}},
};

const char* const kPlayerColors[] = {"purple", "green",  "blue",      "pink",   "yellow",
                                     "ltblue", "copper", "pstlgreen", "ltgray", "ltred"};

// Co-op markers by role: the two leaders, then the red and blue pairs of each element.
const char* const kCoopRoleColors[] = {"gray", "red", "red", "blue", "blue", "gray", "red", "red", "blue", "blue"};

} // namespace

const char* GetPlayerColorName(int32_t playerSlot) {
    // Orange is not in the slot list, so it sets a number outside 0 to 9 apart from the ten real
    // slots.
    return playerSlot >= 0 && playerSlot < 10 ? kPlayerColors[playerSlot] : "orange";
}

const char* GetCharacterColorName(const GameEntity* character) {
    if (!character) return "orange";
    const int32_t role = character->GetCharRole();
    // Paintball co-op skips the role colours and goes on to the tests below, where the role can
    // end up serving as the slot.
    if (IsCoopGameType() && !IsPaintballGame()) return role >= 0 && role < 10 ? kCoopRoleColors[role] : "orange";
    if (IsTeamDeathmatchGame()) return character->IsAIFriendly() ? "green" : "orange";
    return GetPlayerColorName(role);
}

void ColorByName(const char* name, GVector& out) {
    for (const NamedColor& color : kColors)
        if (name && StrEqualNoCase(name, color.name)) {
            out = color.rgb;
            return;
        }
    // A null name ends here too, as does one that matches no entry.
    out = {1.0f, 1.0f, 1.0f};
}
