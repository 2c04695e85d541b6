/*
 * Checks the global tuning values before a load, after a load that finds no keys, and after one
 * that finds a few. LoadAITuning asks a callback for each key and passes the default, so a test
 * can play the part of the settings file with a lambda.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ai/nav/AITuning.h"

namespace {

class AITuningTest : public ::testing::Test {
protected:
    // The values are global, so they are reset on both sides of a test to keep a load from leaking
    // into the next one.
    void SetUp() override { ResetAITuning(); }
    void TearDown() override { ResetAITuning(); }
};

TEST_F(AITuningTest, StartValuesHoldBeforeAnyLoad) {
    EXPECT_EQ(gAITuning.SeenDelay, 5.0f);
    EXPECT_EQ(gAITuning.CharacterClearance, 16);
    EXPECT_EQ(gAITuning.MaxFollowRange, 144);
    EXPECT_EQ(gAITuning.MaxReachDistance, 18);
}

TEST_F(AITuningTest, KeysAreReadInTableOrderWithTheirDefaults) {
    std::vector<std::string> keys;
    LoadAITuning([&](const char* key, int32_t def) {
        keys.emplace_back(key);
        // Handing back the default acts as an empty file. The defaults differ from the start
        // values: SeenDelay goes from 5 to 2, CharacterClearance from 16 to 24.
        return def;
    });
    ASSERT_EQ(keys.size(), 68u);
    EXPECT_EQ(keys.front(), "MaxPathDepth");
    EXPECT_EQ(keys[8], "DelayedTime");
    EXPECT_EQ(keys[20], "MinThreatRange");
    EXPECT_EQ(keys[41], "Threat");
    EXPECT_EQ(keys.back(), "ClearRadius");
    EXPECT_EQ(gAITuning.SeenDelay, 2.0f);
    EXPECT_EQ(gAITuning.CharacterClearance, 24);
    EXPECT_EQ(gAITuning.MaxViewRange, 666);
    EXPECT_EQ(gAITuning.BangRoomThrow, 26);
    EXPECT_FLOAT_EQ(gAITuning.Accuracy, 0.05f);
    EXPECT_FLOAT_EQ(gAITuning.BlindAccuracy, 0.2f);
    EXPECT_EQ(gAITuning.RememberSound, -100);
    EXPECT_DOUBLE_EQ(gAITuning.ThreatNode, 6.9);
}

TEST_F(AITuningTest, PresentKeysAreConvertedAndOnlyTheRadiiClamped) {
    const std::map<std::string, int32_t> file = {{"CoverRadius", 1},  {"ViewRadius", 9},   {"ClearRadius", 6},
                                                  {"GasDelay", 250},   {"MaxPathDepth", -4}, {"CoverDistance", -3},
                                                  {"Threat", 45},      {"CanEscapeNow", 7}};
    LoadAITuning([&](const char* key, int32_t def) {
        auto it = file.find(key);
        return it == file.end() ? def : it->second;
    });
    // Radii are held to limits, 1 rising to 2 and 9 falling to 7, while 6 passes unchanged.
    EXPECT_EQ(gAITuning.CoverRadius, 2);
    EXPECT_EQ(gAITuning.ViewRadius, 7);
    EXPECT_EQ(gAITuning.ClearRadius, 6);
    // Stored integers are scaled on reading: 250 becomes 0.25 here, and 45 becomes 4.5 for Threat.
    EXPECT_FLOAT_EQ(gAITuning.GasDelay, 0.25f);
    EXPECT_EQ(gAITuning.MaxPathDepth, -4);
    EXPECT_EQ(gAITuning.CoverDistance, -2);
    EXPECT_DOUBLE_EQ(gAITuning.Threat, 4.5);
    EXPECT_EQ(gAITuning.CanEscapeNow, 7.0f);
}

} // namespace
