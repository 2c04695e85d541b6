// Volume percent to hundredths of a decibel.
#include <gtest/gtest.h>

#include <climits>

#include "engine/sound/GSoundManager.h"

namespace {

// The expected values fit 8000 x log10(percent / 100), cut towards zero and held between -10000
// and 0: 50 x 50 makes 25 percent and -4816, while 5 percent would be -10408 and stops at the
// floor.
TEST(SoundAttenuationTest, PercentOfCategoryTimesVolumeBecomesDecibels) {
    const struct {
        int32_t category, volume, expected;
    } cases[] = {
        {100, 50, -2408}, {100, 10, -8000},      {100, 5, -10000},  {0, 50, -10000},
        {100, 100, 0},    {200, 100, 0},         {100, -5, -10000}, {50, 50, -4816},
        {100, 1, -10000}, {INT_MAX, INT_MAX, 0}, {100, 99, -34},    {99, 1, -10000}, // 99 x 1 / 100 truncates to 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundAttenuation(c.category, c.volume), c.expected) << c.category << " x " << c.volume;
}

} // namespace
