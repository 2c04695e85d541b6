#include "ai/core/AIMeter.h"

#include "game/data/Random.h"

void AIMeter::Set(int16_t v) {
    value = static_cast<uint16_t>(v < 0 ? 0 : v > 100 ? 100 : v);
}

void AIMeter::Clamp() { Set(Get()); }

// Exact products: a x (room left) / 100 is the step and its hundredths the
// chance, so 40 + 10 always gives 46 (single precision would give 45 at times).
void AIMeter::AdjustMeter(int16_t amount) {
    int64_t m = Get();
    // No push (the common case of a meter at rest): the draw is still made.
    if (amount == 0) {
        GameRand();
        value = static_cast<uint16_t>(m < 0 ? 0 : m > 100 ? 100 : m);
        return;
    }
    const int64_t a = amount >= 0 ? int64_t(amount) : -int64_t(amount);
    const int64_t product = a * (amount >= 0 ? 100 - m : m);
    const int64_t step = product / 100, chance = product % 100;
    const bool extra = GameRand() % 100 < chance;
    m += amount >= 0 ? step + extra : -(step + extra);
    value = static_cast<uint16_t>(m < 0 ? 0 : m > 100 ? 100 : m);
}

bool AIMeter::Test(int8_t n) const {
    const int32_t m = Get();
    if (n >= 0) {
        for (int i = 0; i <= n; ++i)
            if (GameRand() % 100 > m) return false;
        return true;
    }
    if (n == -128) return false;
    for (int i = 0; i <= -n; ++i)
        if (GameRand() % 100 < m) return true;
    return false;
}
