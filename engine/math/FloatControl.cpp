#include "engine/math/FloatControl.h"

#include <cmath>

namespace {

// Process-wide like the unit's own word; only the game thread draws.
uint16_t gControlWord = kDefaultFPUControl;
uint16_t gSavedWord = kDefaultFPUControl;
int gPushDepth = 0;

} // namespace

int32_t RoundToInt(float f) {
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    // Done by hand so that no change of the C library's rounding mode can reach it.
    float r = std::floor(f);
    float fraction = f - r; // exact for every float
    if (fraction > 0.5f || (fraction == 0.5f && std::fmod(r, 2.0f) != 0.0f)) r += 1.0f;
    return static_cast<int32_t>(r);
}

void PushFPUControl(uint32_t andMask, uint32_t orMask) {
    if (++gPushDepth != 1) return;
    gSavedWord = gControlWord;
    gControlWord = static_cast<uint16_t>((gSavedWord & andMask) | orMask);
}

void PopFPUControl() {
    if (gPushDepth == 0) return;
    if (--gPushDepth == 0) gControlWord = gSavedWord;
}

uint16_t GetFPUControl() {
    return gControlWord;
}
