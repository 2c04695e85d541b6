// The test script with every control kind, run line by line as the console
// runs it, on a 1024 x 768 screen: an open pull-down, a focused edit text, a
// hot button, a toggle that is on, a progress bar and rich text.
#include <fstream>
#include <set>

#include "PromptTestSupport.h"
#include "engine/display/tests/Golden.h"
#include "ui/prompts/ProgressControl.h"
#include "ui/prompts/PulldownMenuControl.h"

namespace prompt_test {
namespace {

class EveryKindTest : public PromptTest {
protected:
    // Runs the script's "prompt" and "promptctrl" lines; the number of lines that failed.
    int RunScript(const std::string& path) {
        std::ifstream in(path);
        int failed = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("prompt ", 0) == 0) {
                failed += Open(line.substr(7).c_str()) == nullptr;
            } else if (line.rfind("promptctrl ", 0) == 0) {
                std::string text = line.substr(11);
                if (text.size() >= 2 && text.front() == '"') text = text.substr(1, text.size() - 2);
                auto* top = dynamic_cast<EPrompt*>(fake->stack.Top());
                const bool made = top && Add(top, text.c_str());
                if (!made) ADD_FAILURE() << "failed: " << text;
                failed += !made;
            }
        }
        return failed;
    }
};

TEST_F(EveryKindTest, TheScriptBuildsEveryKindAndLooksAsItShould) {
    Screen(1024, 768);
    for (const char* file :
         {"map_board.bmp", "Star.bmp", "btn_next.bmp", "btn_start.bmp", "btn_back.bmp", "btn_options.bmp",
          "Mission_dots.bmp", "testup.bmp", "testdn.bmp", "Scroll_arrow_up.bmp", "Scroll_arrow_down.bmp"})
        UseBuilt(file);
    // The file layer matches names without regard to case; these memory files do not.
    files["scroll_arrow_up.bmp"] = files["Scroll_arrow_up.bmp"];
    files["scroll_arrow_down.bmp"] = files["Scroll_arrow_down.bmp"];
    for (const char* font : {"arial_15pt_white_vest", "arial_15pt_red_vest", "arial_15pt_blue_vest", "default_font"})
        UseGeneratedFont(font);
    ClearScreen();
    ASSERT_EQ(RunScript(std::string(VESK_TEST_FIXTURES) + "/every_kind.con"), 0);
    auto* prompt = dynamic_cast<EPrompt*>(fake->stack.Top());
    ASSERT_NE(prompt, nullptr);
    std::set<std::string> kinds;
    for (int32_t i = 0; i < prompt->ControlCount(); ++i)
        if (SpriteControl* c = prompt->Control(i); c && c->saveWithPrompt) kinds.insert(c->GetKind());
    EXPECT_EQ(kinds.size(), 11u);

    auto* bar = dynamic_cast<ProgressControl*>(prompt->FindControl("bar"));
    bar->value = 60;
    bar->maximum = 100;
    PostPromptNotify(prompt, kNotifyControlCommand, "pick open");
    Deliver();
    const SpriteControl* go = prompt->FindControl("go");
    const plat::Point over{go->X() + 100, go->Y() + 28};
    prompt->OnMouseMove(&over);
    for (int frame = 0; frame < 2; ++frame) {
        Advance(700);
        prompt->Update();
        prompt->Draw();
    }
    auto* menu = dynamic_cast<PulldownMenuControl*>(prompt->FindControl("pick"));
    ASSERT_TRUE(menu && menu->isOpen);
    EXPECT_STREQ(FocusControl()->name.Text(), "name");
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "every_kind_1024.png");
}

} // namespace
} // namespace prompt_test
