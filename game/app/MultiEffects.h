#pragma once
// An effect that only starts others: its numbered keys ("0", "1", ...) name
// the effects, and every other pair goes to each of them as extra text,
// overriding their own definitions. It ends at once.
#include "game/entity/Effect.h"

class MultiEffects final : public Effect {
public:
    void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) override;
    int32_t Update(float) override { return 0; }

    // Definitions that start each other stop this deep.
    static constexpr int kMaxNesting = 8;
};
