/*
 * Holds UnitOf to the exact bits of GVector::Normalize, for ordinary, zero, tiny, huge and
 * non-finite vectors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "game/entity/UnitVector.h"

TEST(UnitVectorTest, GivesTheBitsOfNormalize) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const GVector cases[] = {
        {3, 0, 4},        {-0.3f, 0, 0.7f},     {1e-3f, 2e-3f, -7e-4f}, {0, 0, 0},   {-0.0f, 0, -0.0f},
        {1e-30f, 0, 0},   {1e-45f, 0, 1e-45f},  {1e30f, 0, 1e30f},      {nan, 0, 1}, {inf, 0, 0},
        {123.456f, 0, -98765.4f},
    };
    for (const GVector& v : cases) {
        GVector expected = v;
        expected.Normalize();
        const GVector got = UnitOf(v);
        // Bytes are compared because == takes 0 and -0 as equal and a NaN as different from
        // itself.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof(GVector)), 0) << v.x << " " << v.y << " " << v.z;
    }
}
