// The button kinds: clicks, roll-over messages, arrow repeat, the hot button,
// frames per state, toggles and semaphores.
#include "ui/prompts/ButtonControl.h"
#include "PromptTestSupport.h"

namespace prompt_test {
namespace {

// Keeps the notify codes that reach its prompt's controls.
class CodeProbe : public SpriteControl {
public:
    CodeProbe() : SpriteControl(plat::Point{0, 0}) {}
    void HandleMessage(uint32_t code, uintptr_t a, uintptr_t b) override {
        codes.push_back(code);
        // The first argument is the address of a text or zero. The text is copied on arrival, and
        // zero is kept as an empty string so that each code adds one text.
        texts.emplace_back(a ? reinterpret_cast<const char*>(a) : "");
        SpriteControl::HandleMessage(code, a, b);
    }
    std::vector<uint32_t> codes;
    std::vector<std::string> texts;
};

class ButtonControlTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        Screen(800, 600);
        prompt = Open("EPrompt a bg 0 0 9 9 0");
        probe = new CodeProbe;
        prompt->AddControl(probe);
    }
    // Gives null when the line is refused or makes some other kind of control; the test of a
    // missing caption relies on that.
    ButtonControl* Button(const std::string& line) { return dynamic_cast<ButtonControl*>(Add(prompt, line.c_str())); }
    // A 100 x 40 button at (x, 0) that posts 5000 with "c" on a click, 11 on and 12 off.
    ButtonControl* Plain(int x = 0, const char* sprite = "0") {
        return Button("button 6 0 0 ((b " + std::to_string(x) + " 0 " + std::to_string(x + 100) + " 40 0 0 0 " +
                      sprite + " 1 4 0 1)5000 11 12 (c) (on) (off) (snd) (roll))");
    }
    // The mouse helpers call the control itself and not the prompt, so the control has to check
    // for itself whether the point lies on it.
    void Press(SpriteControl* c, int x, int y) {
        const plat::Point p{x, y};
        c->OnLButtonDown(&p);
    }
    void Move(SpriteControl* c, int x, int y) {
        const plat::Point p{x, y};
        c->OnMouseMove(&p);
    }
    void Release(SpriteControl* c, int x, int y) {
        const plat::Point p{x, y};
        c->OnLButtonUp(&p);
    }
    // Codes from 100000 up also reach the probe and are left out, so the comparisons see just the
    // codes written in the script lines. The probe's list isn't emptied here: a second call
    // returns the earlier codes again with the new ones after them.
    std::vector<uint32_t> Delivered() {
        Deliver();
        std::vector<uint32_t> codes;
        for (uint32_t c : probe->codes)
            if (c < 100000) codes.push_back(c);
        return codes;
    }

    EPrompt* prompt = nullptr;
    CodeProbe* probe = nullptr;
};

TEST_F(ButtonControlTest, OnlyAReleaseOnTheButtonClicks) {
    const struct {
        const char* name;
        bool backOn;
        std::vector<uint32_t> codes;
    } cases[] = {{"released off", false, {}}, {"moved back on", true, {5000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonControl* b = Plain();
        probe->codes.clear();
        Press(b, 10, 10);
        EXPECT_EQ(b->state, ButtonControl::kPressed);
        // The pointer leaves the pressed button before the release. This neither cancels the press
        // nor posts the roll-off code 12, as the empty list of the first case shows.
        Move(b, 300, 300);
        Release(b, c.backOn ? 20 : 300, c.backOn ? 20 : 300);
        EXPECT_EQ(Delivered(), c.codes);
        // Only the codes are cleared between the passes, not the texts, so the case without a
        // click has to come first.
        EXPECT_EQ(probe->texts.empty() ? std::string() : probe->texts.back(), c.backOn ? "c" : "");
        delete b;
    }
}

TEST_F(ButtonControlTest, RollOnAndOffPostTheirCodes) {
    ButtonControl* b = Plain();
    Move(b, 10, 10);
    EXPECT_EQ(b->state, ButtonControl::kHot);
    // A move within the button posts nothing more, so code 11 comes once although two moves land
    // on it.
    Move(b, 20, 10);
    Move(b, 300, 10);
    EXPECT_EQ(b->state, ButtonControl::kNormal);
    EXPECT_EQ(Delivered(), (std::vector<uint32_t>{11, 12}));
}

TEST_F(ButtonControlTest, AHeldArrowRepeatsItsClick) {
    ButtonControl* arrow = Plain(0, "Scroll_arrow_up");
    ASSERT_EQ(arrow->isArrow, 1);
    EXPECT_STREQ(arrow->spriteName.Text(), "scroll_arrow_up");
    Press(arrow, 10, 10);
    // The steps run from 10 to 390 ms. Repeats begin at 150 and follow every 50, so the loop stops
    // just before the one that would fall at 400.
    for (int ms = 10; ms < 400; ms += 10) {
        Advance(10);
        arrow->Update();
    }
    EXPECT_EQ(Delivered().size(), 5u) << "at 150, 200, 250, 300 and 350 ms";
    Release(arrow, 10, 10);
    EXPECT_EQ(Delivered().size(), 6u) << "and one on the release";
}

TEST_F(ButtonControlTest, OfTwoOverlappingButtonsTheFrontOneStaysHot) {
    ButtonControl* back = Plain(0);
    // The back button covers x from 0 to 100 and this one 50 to 150, so the point at 60 lies on
    // both.
    ButtonControl* front = Plain(50);
    prompt->ReorderControl(front, 2);
    Move(front, 60, 10);
    // The back button hears of the same point second and must not take the hot place from the one
    // in front.
    Move(back, 60, 10);
    EXPECT_EQ(front->state, ButtonControl::kHot);
    EXPECT_EQ(back->state, ButtonControl::kNormal);
    EXPECT_EQ(ThePromptState().hotButton, front);
    delete front;
    // Deleting the hot button has to clear the shared pointer, or the next mouse move would
    // compare against a dead control.
    EXPECT_EQ(ThePromptState().hotButton, nullptr);
}

TEST_F(ButtonControlTest, TheFrameFollowsTheStateWithinTheFrameCount) {
    Strip("four", 25, 40, {0x0000F8, 0x00F800, 0xF80000, 0xF8F8F8});
    // The line gives 2 frames although the strip holds 4 pictures. The state is the frame up to
    // the last allowed one, so states 2 and 3 both stay at frame 1.
    ButtonControl* b = Button("button 6 0 0 ((b 0 0 0 0 0 0 0 four 1 2 0 1)0 0 0 (0) (0) (0))");
    ASSERT_NE(b, nullptr);
    const struct { int32_t state, frame; } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}};
    for (const auto& c : cases) {
        b->state = c.state;
        b->Draw();
        EXPECT_EQ(b->frame, c.frame) << c.state;
    }
}

TEST_F(ButtonControlTest, ADisabledButtonIgnoresTheMouseUntilEnabled) {
    ButtonControl* b = Plain();
    const char* disable = "b disable";
    // The command's text names its control first, so "b disable" is meant for the button called b.
    PostPromptNotify(prompt, kNotifyControlCommand, disable);
    Deliver();
    EXPECT_FALSE(b->IsEnabled());
    Move(b, 10, 10);
    Press(b, 10, 10);
    Release(b, 10, 10);
    // Not even the roll-over code 11 comes through, so a disabled button is silent for moves as
    // well as clicks.
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(b->state, ButtonControl::kDisabled);
    PostPromptNotify(prompt, kNotifyControlCommand, "b enable");
    Deliver();
    EXPECT_EQ(b->state, ButtonControl::kNormal);
}

TEST_F(ButtonControlTest, AnOnToggleShowsItsOwnFrames) {
    Strip("six", 10, 10, {1, 2, 3, 4, 5, 6});
    auto* t = dynamic_cast<ToggleButtonControl*>(
        Add(prompt, "togglebutton 6 0 0 (((t 0 0 0 0 0 0 0 six 1 6 0 1)7000 0 0 (0) (0) (0))7001 (0)1)"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->isOn, 1);
    // The frames of an on toggle don't follow the state's number, so each state is listed: 0 shows
    // frame 2, 1 shows 5, 2 shows 0 and 3 shows 4.
    const struct { int32_t state, frame; } cases[] = {{0, 2}, {1, 5}, {2, 0}, {3, 4}};
    for (const auto& c : cases) {
        t->state = c.state;
        EXPECT_EQ(t->ShownFrame(), c.frame) << c.state;
    }
    // The loop left the state at 3, so it goes back to normal before the clicks.
    t->state = 0;
    t->Click();
    t->Click();
    EXPECT_EQ(Delivered(), (std::vector<uint32_t>{7001, 7000})) << "an on toggle's first click switches it off";
}

TEST_F(ButtonControlTest, OlderVersionsHaveNoRollOffAndDefaultSounds) {
    // A version 2 line has two codes and two texts: 5 is the click and 6 the roll-over. The
    // roll-off and both sounds have no place in it and take their defaults.
    ButtonControl* v2 = Button("button 2 0 0 ((b 0 0 10 10 0 0 0 0 1 1 0 1)5 6 (c) (r))");
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(v2->rollOffCode, 0);
    EXPECT_STREQ(v2->rollOffText.Text(), "0");
    EXPECT_STREQ(v2->clickSound.Text(), "Chirp");
    EXPECT_STREQ(v2->rolloverSound.Text(), "Rollover");
    // In version 1 the frame count stands after the inner bracket, ahead of the codes, so 3 is the
    // count and 5 the click.
    ButtonControl* v1 = Button("button 1 0 0 ((b 0 0 10 10 0 0 0 0 1)3 5 6 (c) (r))");
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(v1->frameCount, 3);
    EXPECT_EQ(v1->clickCode, 5);
    EXPECT_EQ(Button("button 6 0 0 ((b 0 0 10 10 0 0 0 0 1 1 0 1)5 6 7 (c) (r))"), nullptr) << "a caption missing";
}

TEST_F(ButtonControlTest, ASemaphoreRisesOneMessageCycleAfterItsClick) {
    // Static, so the lambda below can reach it without capturing anything.
    static int32_t flag = 0;
    SetPromptVarExchange([](const PromptVarRef& ref, PromptVarSlot slot) {
        // The button offers the address of its own cell and this copies the value out. The name
        // arrives without the # that the script line puts before it.
        if (std::string(ref.name) == "sem" && slot.form == PromptVarSlot::kInteger)
            flag = *static_cast<int32_t*>(slot.cell);
    });
    auto* s = dynamic_cast<SemaphoreButtonControl*>(
        Add(prompt, "semaphorebutton 6 0 0 (((go 0 0 50 50 0 0 0 0 1 1 0 1)5000 0 0 (c) (0) (0))#sem 77 (shown))"));
    ASSERT_NE(s, nullptr);
    Press(s, 5, 5);
    Release(s, 5, 5);
    EXPECT_EQ(s->semaphoreShown, 0) << "not before its own command comes back";
    EXPECT_EQ(Delivered(), (std::vector<uint32_t>{5000, 77})) << "the click first, then the raised flag's code";
    EXPECT_EQ(s->semaphoreShown, 1);
    EXPECT_EQ(flag, 1);
}

} // namespace
} // namespace prompt_test
