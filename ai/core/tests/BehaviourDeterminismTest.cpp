// A minute of the building with a suspect, a hostage and an officer, run twice
// from one seed: the same states, in the same order, and the same lines.
#include <string>
#include <vector>

#include "BehaviourTestSupport.h"

namespace {

class BehaviourDeterminismTest : public BehaviourWorldTest {
protected:
    std::vector<std::string> Minute() {
        StartOver();
        dialog.lines.clear();
        app.gameTime = 0.0f;
        GameSrand(1234);
        Cast({}, 4);
        std::vector<std::string> trace;
        std::string lastSuspect, lastCivilian;
        size_t lines = 0;
        for (int frame = 0; frame < 1500; ++frame) {
            Step();
            const std::string s = std::string(suspect->stateName) + "/" + std::to_string(suspect->behaviourState);
            const std::string c = std::string(civilian->stateName) + "/" + std::to_string(civilian->behaviourState);
            if (s != lastSuspect) trace.push_back(std::to_string(frame) + " suspect " + (lastSuspect = s));
            if (c != lastCivilian) trace.push_back(std::to_string(frame) + " civilian " + (lastCivilian = c));
            for (; lines < dialog.lines.size(); ++lines)
                trace.push_back(std::to_string(frame) + " says " + dialog.lines[lines]);
        }
        return trace;
    }
};

TEST_F(BehaviourDeterminismTest, OneSeedGivesOneMinuteOfStatesAndLines) {
    const std::vector<std::string> first = Minute();
    const std::vector<std::string> second = Minute();
    ASSERT_GT(first.size(), 2u) << "the characters did something";
    EXPECT_EQ(first, second);
}

} // namespace
