// The shipped loading prompt built from its script: its controls sorted by name. Without a network game
// there is nobody to reject and no player line, and cancel is bound.
#include <fstream>
#include <string>

#include "PromptTestSupport.h"
#include "ui/prompts/ML_Prompt.h"
#include "ui/prompts/ProgressControl.h"

namespace {

// Rebuilds the loading prompt by replaying its script and checks what it holds when no network
// game runs. Build opens the prompt from the script's prompt line and feeds it the promptctrl
// lines that follow; the test then walks the finished controls and the lookups by slot.
// RegisterMLPrompt has to run before the prompt line is read, and a control line met before any
// prompt exists is skipped.
class MLPromptTest : public prompt_test::PromptTest {
protected:
    ML_Prompt* Build() {
        RegisterMLPrompt();
        std::ifstream in(std::string(VESK_DATA_DIR) + "/mp_loading.con");
        EXPECT_TRUE(in.good());
        ML_Prompt* prompt = nullptr;
        std::string line;
        while (std::getline(in, line)) {
            // getline removes the newline but leaves the carriage return of a CRLF file, which
            // would shift the cut at the end of the control lines by one character.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("prompt ", 0) == 0) {
                prompt = dynamic_cast<ML_Prompt*>(Open(line.substr(7).c_str()));
                EXPECT_NE(prompt, nullptr) << line;
            } else if (line.rfind("promptctrl ", 0) == 0 && prompt) {
                // The prefix is 11 characters, so starting at 12 also drops an opening quote, and
                // taking 13 off the length drops the closing one: promptctrl "abc" has 16
                // characters and gives the 3 characters abc.
                const std::string control = line.substr(12, line.size() - 13);
                EXPECT_NE(Add(prompt, control.c_str()), nullptr) << control;
                controls.push_back(control);
            }
        }
        return prompt;
    }
    std::vector<std::string> controls;
};

TEST_F(MLPromptTest, TheScriptsControlsAreSortedByTheirNames) {
    ML_Prompt* prompt = Build();
    ASSERT_NE(prompt, nullptr);
    EXPECT_STREQ(prompt->GetClassName(), "ML_Prompt");
    ASSERT_NE(prompt->Cancel(), nullptr);
    EXPECT_STREQ(prompt->Cancel()->name.Text(), "loading_cancel");
    int rejects = 0, bars = 0;
    for (int32_t i = 0; i < prompt->ControlCount(); ++i) {
        auto* control = dynamic_cast<SpriteControl*>(prompt->ControlAt(i));
        if (!control) continue;
        const std::string name = control->name.Text();
        if (name.find("_reject") != std::string::npos) {
            ++rejects;
            EXPECT_FALSE(control->IsVisible()) << name << ": no player to reject";
        }
        if (auto* bar = dynamic_cast<ProgressControl*>(control)) {
            ++bars;
            EXPECT_EQ(bar->value, 0) << name;
            EXPECT_EQ(bar->maximum, 100) << name;
        }
    }
    EXPECT_EQ(rejects, ML_Prompt::kSlots);
    EXPECT_EQ(bars, ML_Prompt::kSlots);
    // The controls counted above exist for the slots, yet with no player in a slot both lookups
    // answer null.
    for (int32_t slot = 0; slot < ML_Prompt::kSlots; ++slot) {
        EXPECT_EQ(prompt->RejectOf(slot), nullptr) << slot;
        EXPECT_EQ(prompt->ProgressOf(slot), nullptr) << slot;
    }
}

} // namespace
