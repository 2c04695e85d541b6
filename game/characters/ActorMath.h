#pragma once
// Small angle and vector helpers of the characters and the things they throw.
#include "engine/math/GVector.h"

inline constexpr float kFullTurn = 6.2831855f;
inline constexpr float kHalfTurn = 3.1415927f;
inline constexpr float kDegToRad = 0.017453292f;

// Brings the angle into -2 pi .. 2 pi (ends included) by whole turns; an angle
// already there is unchanged. A non-finite angle becomes 0.
float WrapAngle(float angle);

// Turns the y and z components about the X axis, as GTransform::RotateX does.
void RotateVectorX(GVector& v, float angle);
// Turns the x and z components about the vertical axis, as GTransform::RotateY does.
void RotateVectorY(GVector& v, float angle);
