#include "game/data/Random.h"

#include <cmath>
#include <utility>

namespace {

uint32_t gRandState = 1;

// Hundredths truncated toward zero, held inside the 32-bit range.
int64_t ToHundredths(float v) {
    const double scaled = static_cast<double>(v) * 100.0;
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483647.0) return INT32_MAX;
    if (scaled <= -2147483648.0) return INT32_MIN;
    return static_cast<int64_t>(std::trunc(scaled));
}

// A draw in lo..hi; the span is 64-bit so that the full 32-bit range cannot
// overflow it into a division by zero.
int64_t DrawBetween(int64_t lo, int64_t hi) {
    if (lo > hi) std::swap(lo, hi);
    const int64_t span = hi - lo + 1;
    // A draw never exceeds kRandMax, so a wider span leaves it whole and a
    // narrower one needs only a 32-bit remainder.
    const uint32_t draw = static_cast<uint32_t>(GameRand());
    return lo + (span > kRandMax ? draw : draw % static_cast<uint32_t>(span));
}

} // namespace

void GameSrand(uint32_t seed) {
    gRandState = seed;
}

int32_t GameRand() {
    gRandState = gRandState * 214013u + 2531011u;
    return static_cast<int32_t>((gRandState >> 16) & 0x7FFF);
}

int32_t RandomInt(int32_t a, int32_t b) {
    return static_cast<int32_t>(DrawBetween(a, b));
}

float RandomFloat(float a, float b) {
    return static_cast<float>(DrawBetween(ToHundredths(a), ToHundredths(b))) * 0.01f;
}
