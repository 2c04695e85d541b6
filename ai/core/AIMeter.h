#pragma once
// One meter of a character's state of mind: 0..100, pushed in proportion to
// the room left, the fraction of a step taken with a matching chance.
#include <cstdint>

class AIMeter {
public:
    void Set(int16_t v);
    void Clamp();
    // The proportional push; the hundredths of the exact step are the chance of one more.
    void AdjustMeter(int16_t amount);
    void Lower(int16_t amount) { AdjustMeter(static_cast<int16_t>(-amount)); }
    // n >= 0: all of n + 1 draws 0..99 at most the value; n < 0: one of |n| + 1 draws below it.
    bool Test(int8_t n) const;
    int16_t Get() const { return static_cast<int16_t>(value); }

    uint16_t value = 0;
};
