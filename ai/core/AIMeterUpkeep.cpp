// The per-tick upkeep of a brain's meters: gas exposure, flash and stress
// wearing off, the aiming skill and the compliance level of its character.
#include <cmath>

#include "ai/core/AICharacter.h"
#include "ai/nav/AITuning.h"
#include "game/characters/Char.h"
#include "game/data/Random.h"

namespace {

// Clamping happens in 32 bits, before the cast, so a large value cannot wrap when it is narrowed.
int16_t Clamp100(int32_t v) { return static_cast<int16_t>(v < 0 ? 0 : v > 100 ? 100 : v); }

} // namespace

void AICharacter::UpdateMeters(float time) {
    if (!character) return;
    Char& c = *character;
    const float gasLevel = c.mCSGasLevel.value;
    if (!c.mImmuneToCSGas.value && gas.Get() < static_cast<int32_t>(std::trunc(gasLevel * 10.0f))) {
        gas.Set(Clamp100(static_cast<int32_t>(std::trunc(gasLevel)) * 10));
        const int32_t r = GameRand() % 3;
        if (time > gasTime + float(r) + gAITuning.GasDelay) {
            // A level of 7 gives n = 2, so each Test needs three good draws; a failed courage test
            // skips the experience draws.
            const int8_t n = static_cast<int8_t>(std::trunc(gasLevel / 3.0f));
            const bool shrugged = courage.Test(n) && experience.Test(n);
            if (!shrugged) {
                c.PostGassedEvent(nullptr);
                const int32_t g = gas.Get(), k = courage.Get();
                // Gas 60 and courage 40 give 60 * 30 / 100 + 15 = 33, which AdjustMeter then
                // scales by the room left in stress.
                stress.AdjustMeter(static_cast<int16_t>((100 - k) * (g / 2) / 100 + g / 4));
                if (kind == kBrainSuspect) {
                    nextThinkTime = time + gAITuning.GasDelay + 1.0f;
                    c.PostAimEvent(0, 1.0f);
                }
                SaySpeech(*this, time, "GAS", 1);
                alerted = 1;
            }
            gasTime = time;
        }
    }
    const bool rosterOfficer = c.mCharID.value < 10 && !c.mIsClientControlled.value;
    if (!rosterOfficer && flash.Get() > 0 && time > flashTime + gAITuning.FlashbangDelay) {
        flash.Lower(15);
        flashTime = time;
    }
    if (stress.Get() > 0 && time > stressTime + gAITuning.StressDelay) {
        stress.Lower(static_cast<int16_t>(courage.Get() / 10 + 1));
        stressTime = time;
    }
    // Built in a local meter, so that each Lower takes a share of what is left: 80 with flash 50
    // gives 40. Lower draws a random number even for 0, so adding or dropping a call shifts the
    // later draws.
    AIMeter skill;
    skill.Set(Clamp100(GetMarksmanship()));
    skill.Lower(flash.Get());
    if (!c.mIsClientControlled.value) {
        skill.Lower(gas.Get());
        skill.Lower(stress.Get());
    }
    if (kind != kBrainOfficer && IsEngaged()) skill.Lower(20);
    c.mSkill.MarkChanged();
    c.mSkill.value = static_cast<uint8_t>(skill.Get());
    // No disturbance gives level 1, one or two give level 2, and three or more give level 3.
    const int32_t count = disturbanceCount + 1 < 5 ? disturbanceCount + 1 : 5;
    c.mComplianceLevel.MarkChanged();
    c.mComplianceLevel.value = static_cast<uint8_t>(count / 2 + 1);
}
