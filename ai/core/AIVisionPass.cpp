// The manager's perception passes: sight for one looker and kind at a time,
// resumed where the last frame stopped and cut at the budget; the tables'
// sizes; and the games' question of who sees whom.
#include "ai/core/AISlices.h"
#include "ai/core/AI_Entity.h"
#include "game/characters/Char.h"

namespace {

// A looker that fails this test is skipped altogether, so its tables keep what the last pass
// wrote.
bool SeesThisFrame(const AICharacter& b) {
    const int32_t c = b.Condition();
    return b.IsPresent() && (c == kCharStanding || c == kCharComplying);
}

} // namespace

void AI_Entity::UpdateOfficerSight() {
    AISliceState& slices = TheAISlices();
    const SightGame game = SightGame::Current();
    RunSlice(slices.officerSightCursor, officerCount, SliceDeadline(slices.officerBudget), [this, &game](uint16_t i) {
        AIOfficer& o = officers[i];
        if (!SeesThisFrame(o)) return;
        UpdateSight(o.vision, o, kBrainSuspect, now, game);
        UpdateSight(o.vision, o, kBrainCivilian, now, game);
        UpdateSight(o.vision, o, kBrainOfficer, now, game);
        // Comes after the suspect and civilian passes because it gives up as soon as either kind
        // is known.
        o.vision.FindTrigger(o);
        const uint8_t role = o.character->mCurCharRole.value;
        // Role 0 updates the view of side 0 and role 5 that of side 1; other roles have no leader
        // view.
        if (role == 0 || role == 5) UpdateLeaderView(role == 5 ? 1 : 0, o);
    });
}

void AI_Entity::UpdateOtherSight() {
    AISliceState& slices = TheAISlices();
    const uint32_t count = othersCount[0];
    const SightGame game = SightGame::Current();
    // The time allowed grows with the crowd: 80 characters and a budget of 20 give 80 / 8 + 20 - 1
    // = 29 milliseconds.
    const uint32_t deadline = SliceDeadline(count / 8 + slices.othersBudget - 1);
    RunSlice(slices.otherSightCursor, count, deadline, [this, &game](uint16_t i) {
        // One cursor runs over both arrays, suspects first: with 30 suspects, index 34 is civilian
        // 4.
        const bool suspect = i < suspectCount;
        AICharacter& b = suspect ? static_cast<AICharacter&>(suspects[i]) : civilians[i - suspectCount];
        if ((!suspect && i - suspectCount >= civilianCount) || !SeesThisFrame(b)) return;
        UpdateSight(b.vision, b, kBrainOfficer, now, game);
        // Tested after the officer pass because that pass can set alerted. A looker that is not
        // alerted looks for officers only.
        if (!b.alerted) return;
        UpdateSight(b.vision, b, kBrainSuspect, now, game);
        if (suspect) UpdateSight(b.vision, b, kBrainCivilian, now, game);
    });
}

// The counts must be final here, since they fix the table sizes. Brains that are not present get
// no tables.
void AI_Entity::AllocateVisionTables() {
    auto allocate = [this](AICharacter& b) {
        if (b.IsPresent()) b.vision.Allocate(civilianCount, suspectCount, officerCount);
    };
    for (int i = 0; i < officerCount; ++i) allocate(officers[i]);
    for (int i = 0; i < suspectCount; ++i) allocate(suspects[i]);
    for (int i = 0; i < civilianCount; ++i) allocate(civilians[i]);
}

// An entity without a brain, on either side, gives false.
bool AI_Entity::CanSee(GameEntity& viewer, GameEntity& other, bool now) {
    const AICharacter* looker = FindAICharacter(&viewer);
    const AICharacter* target = FindAICharacter(&other);
    return looker && target && looker->vision.CanSee(target, now);
}
