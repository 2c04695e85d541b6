/*
 * Checks how spawn parameters are read from a key-value list as text, integers, floats, angles and
 * vectors, and what the found flag then says. The tests fill the fixture's list through With and
 * read it back through the EntityParams built on it. Flags and vectors often start with values no
 * read should leave behind, so a reader that fails to write its output is noticed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/GVector.h"
#include "game/entity/EntityParams.h"
#include "engine/GKeyValue.h"

namespace {

class EntityParamsTest : public ::testing::Test {
protected:
    // Pairs are added behind those already in the list, and the first pair of a key wins. A test
    // that calls this in a loop must therefore clear the list after each case, or it would keep
    // reading the first one.
    EntityParams With(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        for (auto& [key, value] : pairs)
            list.Append(key, value);
        return EntityParams(&list);
    }
    KeyValueList list;
};

} // namespace

TEST_F(EntityParamsTest, TheFirstPairOfAKeyWinsInAnyCase) {
    EntityParams params = With({{"classname", "door"}, {"ClassName", "trigger"}});
    EXPECT_STREQ(params.GetString("CLASSNAME"), "door");
    // 7 is neither found nor missing, so the 0 below proves that a miss writes the flag. The text
    // of a missing key is empty, not null.
    int found = 7;
    EXPECT_STREQ(params.GetString("missing", &found), "");
    EXPECT_EQ(found, 0);
}

TEST_F(EntityParamsTest, AnEmptyValueIsFoundAsTextButNotAsANumber) {
    EntityParams params = With({{"k", ""}});
    int found = 0;
    EXPECT_STREQ(params.GetString("k", &found), "");
    EXPECT_EQ(found, 1);
    // The flag is still 1 from the text read, so the 0 below was written by GetInt.
    EXPECT_EQ(params.GetInt("k", &found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(params.GetFloat("k", &found), 0.0f);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(params.GetAngle("k", &found), 0.0f);
    EXPECT_EQ(found, 0);
}

TEST_F(EntityParamsTest, NumbersAreReadUpToTheFirstOtherCharacter) {
    // Text without any digits, such as "abc", reads as 0 but still counts as found; only an empty
    // value does not. The exponent belongs to the number, so "2.5e1x" gives 25.
    EntityParams params = With({{"a", "12abc"}, {"b", "abc"}, {"c", "  -7"}, {"d", "2.5e1x"}, {"e", "pi"}});
    int found = 0;
    EXPECT_EQ(params.GetInt("a", &found), 12);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(params.GetInt("b", &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(params.GetInt("c"), -7);
    EXPECT_FLOAT_EQ(params.GetFloat("d"), 25.0f);
    EXPECT_EQ(params.GetFloat("e", &found), 0.0f);
    EXPECT_EQ(found, 1);
}

TEST_F(EntityParamsTest, AnglesAreRadiansWithinATurnEitherWay) {
    struct Case {
        const char* degrees;
        float radians;
    };
    // Whole turns are taken off only while the angle lies beyond one turn: 540 becomes 180 and
    // -400 becomes -40. Exactly 360 or -360 stays, so 1080 ends at 360 and not at 0.
    for (const Case& c : {Case{"540", 3.1415927f}, Case{"-400", -0.6981317f}, Case{"360", 6.283185f},
                          Case{"-360", -6.283185f}, Case{"90", 1.5707964f}, Case{"1080", 6.283185f}}) {
        EntityParams params = With({{"angle", c.degrees}});
        EXPECT_NEAR(params.GetAngle("angle"), c.radians, 1e-6) << c.degrees;
        list.Clear(true);
    }
}

TEST_F(EntityParamsTest, AnglesBeyondAnyTurnStillEnd) {
    // Taking 360 from a float as large as 1e30, or from an infinity, does not change it, so plain
    // repeated subtraction would never end.
    for (const char* degrees : {"1e30", "inf", "-inf", "nan"}) {
        EntityParams params = With({{"angle", degrees}});
        const float angle = params.GetAngle("angle");
        // A comparison with NaN is false, so this also demands that "nan" yields a real number.
        EXPECT_TRUE(std::fabs(angle) <= 6.2831855f) << degrees;
        list.Clear(true);
    }
}

TEST_F(EntityParamsTest, AVectorNeedsThreeNumbers) {
    EntityParams params = With({{"two", "1 2"}, {"four", "1 2 3 4"}, {"bad", "x y z"}});
    // The nines show that a failed read clears the whole vector: "1 2" leaves x at 0, not at 1.
    GVector v = {9, 9, 9};
    int found = 7;
    params.GetVector(v, "two", &found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    params.GetVector(v, "four", &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(v.z, 3.0f);
    params.GetVector(v, "bad", &found);
    EXPECT_EQ(found, 0);
    params.GetVector(v, "missing", &found);
    EXPECT_EQ(found, 0);
}

TEST_F(EntityParamsTest, AVectorWithAComponentThatIsNotFiniteCountsAsNone) {
    // "10 40nan" splits into 10, 40 and nan, so the count of three is met and only the last value
    // spoils it. 1e39 is beyond the range of a float and becomes infinite.
    for (const char* text : {"10 40nan", "1 inf 2", "-inf 0 0", "1e39 0 0"}) {
        EntityParams params = With({{"Origin", text}});
        GVector v = {9, 9, 9};
        int found = 7;
        params.GetVector(v, "Origin", &found);
        EXPECT_EQ(found, 0) << text;
        EXPECT_TRUE(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) << text;
        list.Clear(true);
    }
}

TEST_F(EntityParamsTest, KeysAndValuesByIndexStopAtTheEnds) {
    EntityParams params = With({{"a", "1"}, {"b", "2"}});
    EXPECT_STREQ(params.GetKey(1), "b");
    EXPECT_STREQ(params.GetValue(0), "1");
    EXPECT_EQ(params.GetKey(-1), nullptr);
    EXPECT_EQ(params.GetKey(2), nullptr);
    EXPECT_EQ(params.GetValue(2), nullptr);
    // A null list behaves like an empty one.
    EXPECT_EQ(EntityParams(nullptr).GetKey(0), nullptr);
    EXPECT_STREQ(EntityParams(nullptr).GetString("a"), "");
}
