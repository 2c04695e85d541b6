#pragma once
// Angle helpers the level's devices share.
#include "game/characters/ActorMath.h"

// Into (-pi, pi]: first by whole turns into -2 pi .. 2 pi, then by one more.
inline float WrapHalfTurn(float a) {
    a = WrapAngle(a);
    if (a > kHalfTurn) a -= kFullTurn;
    if (a < -kHalfTurn) a += kFullTurn;
    return a;
}
