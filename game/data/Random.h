#pragma once
// The game's shared random numbers: the classic 15-bit generator (multiplier
// 214013, increment 2531011, bits 16..30 of the state), seeded by its user.
#include <cstdint>

inline constexpr int32_t kRandMax = 32767;

void GameSrand(uint32_t seed);
// 0..kRandMax.
int32_t GameRand();

// a..b, both ends included; the ends may come in either order.
int32_t RandomInt(int32_t a, int32_t b);
// a..b in steps of 0.01, both ends included; the ends may come in either order.
float RandomFloat(float a, float b);
