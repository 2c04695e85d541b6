// The manager's perception passes: sight for one looker and kind at a time,
// resumed where the last frame stopped and cut at the budget; the side
// leaders' view for the clients; and the games' question of who sees whom.
#include "ai/core/AISender.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/CubeCellMap.h"
#include "game/characters/Char.h"
#include "platform/clock.h"

namespace {

// The character types (mCharType), which also name the leader view's fields.
constexpr int32_t kCharCivilian = 2;
constexpr int32_t kCharSuspect = 3;
constexpr int32_t kCharHostage = 4;

bool SeesThisFrame(const AICharacter& b) {
    const int32_t c = b.Condition();
    return b.IsPresent() && (c == kCharStanding || c == kCharComplying);
}

// One pass: at most `count` entries from the cursor on, until the deadline;
// nothing when the deadline has passed as soon as it is taken.
template <class Entry> void RunSlice(uint16_t& cursor, int32_t count, uint32_t budget, Entry&& entry) {
    const uint32_t deadline = plat::GetTickCount() + budget;
    if (count <= 0 || DeadlinePassed(plat::GetTickCount(), deadline)) return;
    int32_t processed = 0;
    do {
        if (cursor >= count) cursor = 0;
        entry(cursor);
        if (++cursor >= count) cursor = 0;
    } while (++processed < count && !DeadlinePassed(plat::GetTickCount(), deadline));
}

} // namespace

void AI_Entity::UpdateOfficerSight() {
    AISliceState& slices = TheAISlices();
    RunSlice(slices.officerSightCursor, officerCount, slices.officerBudget, [this](uint16_t i) {
        AIOfficer& o = officers[i];
        if (!SeesThisFrame(o)) return;
        UpdateSight(o.vision, o, kBrainSuspect, now);
        UpdateSight(o.vision, o, kBrainCivilian, now);
        UpdateSight(o.vision, o, kBrainOfficer, now);
        o.vision.FindTrigger(o);
        const uint8_t role = o.character->mCurCharRole.value;
        if (role == 0 || role == 5) UpdateLeaderView(role == 5 ? 1 : 0, o);
    });
}

void AI_Entity::UpdateOtherSight() {
    AISliceState& slices = TheAISlices();
    const int32_t count = othersCount[0];
    const uint32_t budget = uint32_t(count / 8) + slices.othersBudget - 1;
    RunSlice(slices.otherSightCursor, count, budget, [this](uint16_t i) {
        const bool suspect = i < suspectCount;
        AICharacter& b = suspect ? static_cast<AICharacter&>(suspects[i]) : civilians[i - suspectCount];
        if ((!suspect && i - suspectCount >= civilianCount) || !SeesThisFrame(b)) return;
        UpdateSight(b.vision, b, kBrainOfficer, now);
        if (!b.alerted) return;
        UpdateSight(b.vision, b, kBrainSuspect, now);
        if (suspect) UpdateSight(b.vision, b, kBrainCivilian, now);
    });
}

void AI_Entity::AllocateVisionTables() {
    auto allocate = [this](AICharacter& b) {
        if (b.IsPresent()) b.vision.Allocate(civilianCount, suspectCount, officerCount);
    };
    for (int i = 0; i < officerCount; ++i) allocate(officers[i]);
    for (int i = 0; i < suspectCount; ++i) allocate(suspects[i]);
    for (int i = 0; i < civilianCount; ++i) allocate(civilians[i]);
}

bool AI_Entity::CanSee(GameEntity& viewer, GameEntity& other, bool now) {
    const AICharacter* looker = FindAICharacter(&viewer);
    const AICharacter* target = FindAICharacter(&other);
    return looker && target && looker->vision.CanSee(target, now);
}
