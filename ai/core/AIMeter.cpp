#include "ai/core/AIMeter.h"

#include <cmath>

#include "game/data/Random.h"

void AIMeter::Set(int16_t v) {
    value = static_cast<uint16_t>(v < 0 ? 0 : v > 100 ? 100 : v);
}

void AIMeter::Clamp() { Set(Get()); }

void AIMeter::AdjustMeter(int16_t amount) {
    int32_t m = Get();
    if (amount >= 0) {
        const float k = float(100 - m) * 0.01f;
        m += static_cast<int32_t>(std::trunc(float(amount) * k));
        const int32_t chance = static_cast<int32_t>(std::trunc(100.0f * float(amount) * k)) % 100;
        if (GameRand() % 100 < chance) ++m;
    } else {
        const int32_t b = -int32_t(amount);
        const float k = float(m) * 0.01f;
        m -= static_cast<int32_t>(std::trunc(float(b) * k));
        const int32_t chance = static_cast<int32_t>(std::trunc(100.0f * float(b) * k)) % 100;
        if (GameRand() % 100 < chance) --m;
    }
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
