#pragma once
// The 21 body parts that hits are scored on, and the three kinds of wound.
#include <cstdint>

inline constexpr int32_t kBodyPartCount = 21;

enum WoundKind : int32_t { kWoundLTL = 0, kWoundSmall = 1, kWoundLarge = 2 };
inline constexpr int32_t kWoundKindCount = 3;

// "Head" .. "LeftFoot"; null outside 0..20.
const char* BodyPartName(int32_t part);
// Without regard to case; -1 for no body part.
int32_t ParseBodyPart(const char* name);
// "LTL", "small", "large" without regard to case; -1 otherwise.
int32_t ParseWoundKind(const char* name);
