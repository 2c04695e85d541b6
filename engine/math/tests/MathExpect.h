/*
 * Gives the math tests readable vector output, a comparison within a tolerance and an exact one.
 */
#pragma once
// Shared comparisons of the math tests.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "engine/math/GVector.h"

inline std::ostream& operator<<(std::ostream& os, const GVector& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline ::testing::AssertionResult Near(const GVector& actual, const GVector& expected, float tolerance = 1e-5f) {
    GVector d;
    actual.Subtract(expected, d);
    // The tolerance applies to each component separately, and a NaN difference fails because its
    // comparison is false.
    if (std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance && std::fabs(d.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

// Compares values with ==, so 0 equals -0 and a NaN equals nothing, itself included.
inline bool SameBits(const GVector& a, const GVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
