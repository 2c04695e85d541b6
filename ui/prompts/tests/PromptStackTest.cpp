// The prompt stack's modality and cursor, and the prompt base's panel and backdrop.
#include "PromptTestSupport.h"

namespace prompt_test {
namespace {

// Counts what reaches it and answers 0, as a prompt that uses nothing.
class CountingPrompt : public PromptBase {
public:
    CountingPrompt() : PromptBase(nullptr, 0, nullptr, GameSize{10, 10}, 0, 0) {}
    int32_t OnLButtonDown(const plat::Point*) override { return ++seen, 0; }
    int32_t OnLButtonUp(const plat::Point*) override { return ++seen, 0; }
    int32_t OnMouseMove(const plat::Point*) override { return ++seen, 0; }
    int32_t OnKeyDown(uint32_t, uint32_t) override { return ++seen, 0; }
    // Answers 1, unlike the others: if the stack offered the wheel to the prompt, both the answer
    // and the count would show it.
    int32_t OnWheelUp(const plat::Point*) override { return ++seen, 1; }
    int seen = 0;
};

class PromptStackTest : public PromptTest {};

TEST_F(PromptStackTest, PressesReleasesMovesAndKeysAreConsumedWhileTheWheelPasses) {
    auto* prompt = new CountingPrompt;
    fake->PushPrompt(prompt);
    PromptStack& stack = fake->stack;
    // Lies outside the centred 10 by 10 panel. The prompt is still asked, and although it answers
    // 0 the stack reports the event as used, so nothing below it gets any.
    const plat::Point at{5, 5};
    EXPECT_EQ(stack.OnLButtonDown(&at), 1);
    EXPECT_EQ(stack.OnLButtonUp(&at), 1);
    EXPECT_EQ(stack.OnMouseMove(&at), 1);
    EXPECT_EQ(stack.OnKeyDown('A', 0), 1);
    EXPECT_EQ(prompt->seen, 4);
    EXPECT_EQ(stack.OnWheelUp(&at), 0);
    EXPECT_EQ(stack.OnWheelDown(&at), 0);
    EXPECT_EQ(prompt->seen, 4) << "the wheel is not offered to the prompt";
    stack.Hide();
    EXPECT_EQ(stack.OnLButtonDown(&at), 0) << "a hidden stack passes everything";
}

TEST_F(PromptStackTest, TheCursorIsKeptAtTheFirstPushAndPutBackOnlyWhenAsked) {
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        // The place kept is the one at the push onto an empty stack, 40 50. The second push at 300
        // 200 does not replace it, and popping with a prompt left does not move the cursor.
        plat::headless::SetCursorScreenPos(40, 50);
        fake->PushPrompt(new CountingPrompt);
        plat::headless::SetCursorScreenPos(300, 200);
        fake->PushPrompt(new CountingPrompt);
        fake->stack.Pop(restore);
        plat::Point now{};
        plat::GetCursorPos(&now);
        EXPECT_EQ(now.x, 300) << "a prompt remains";
        fake->stack.Pop(restore);
        plat::GetCursorPos(&now);
        EXPECT_EQ(now.x, restore ? 40 : 300);
        EXPECT_EQ(now.y, restore ? 50 : 200);
    }
}

TEST_F(PromptStackTest, BackdropsAreNamedInFirstShowOrderKeptAndRemovedWithTheirPrompt) {
    Sprite("panel", 100, 60);
    auto* first = new PromptBase(nullptr, 0, "panel", GameSize{}, 0, 0);
    auto* second = new PromptBase(nullptr, 0, nullptr, GameSize{50, 50}, 0x00FF00, 0);
    // The second prompt is shown first and so gets number 1: the name is given at the first Show,
    // not at construction. Hiding and showing again keeps the same sprite.
    second->Show();
    first->Show();
    auto name = [&](ResourceHandle h) {
        char text[32] = {};
        game->GetSpriteName(h, text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(name(second->Backdrop()), "(Prompt1)");
    EXPECT_EQ(name(first->Backdrop()), "(Prompt2)");
    const ResourceHandle kept = first->Backdrop();
    first->Hide();
    first->Show();
    EXPECT_EQ(first->Backdrop(), kept);
    // These prompts are not on the stack, so the test deletes them itself.
    delete first;
    EXPECT_EQ(game->sprites.FindByName("(Prompt2)"), nullptr);
    delete second;
    EXPECT_EQ(game->sprites.FindByName("(Prompt1)"), nullptr);
}

TEST_F(PromptStackTest, APromptWithNothingOfItsOwnGetsNoBackdrop) {
    // No panel image and fill colour 0 leave nothing to draw, so Show makes no sprite and the
    // handle stays 0.
    PromptBase plain(nullptr, 0, nullptr, GameSize{50, 50}, 0, 0);
    plain.Show();
    EXPECT_TRUE(plain.IsVisible());
    EXPECT_EQ(plain.Backdrop(), 0u);
}

TEST_F(PromptStackTest, TheBackdropFreezesTheScreenAndTintsThePanel) {
    // The screen is blue when Show takes its copy and is then wiped to black, so any blue after
    // Draw comes from the backdrop.
    game->FillSprite(game->screenSprite, EngineColour(0x0000F8), nullptr, 1.0f);
    PromptBase tinted(nullptr, 0, nullptr, GameSize{100, 100}, 0xF80000, 0);
    tinted.Show();
    game->FillSprite(game->screenSprite, 0, nullptr, 1.0f);
    tinted.Draw();
    EXPECT_EQ(Pixel(5, 5), Q(0x0000F8)) << "the screen as it was at the first showing";
    // The second conversion swaps the bytes back, so red is in the high byte. Three quarters of
    // 0xF8 is 0xBA, above the limit of 0xA0.
    const uint32_t mid = EngineColour(Pixel(320, 240));
    EXPECT_GT(mid >> 16 & 0xFF, 0xA0u) << "three quarters of the red fill";
    EXPECT_GT(mid & 0xFF, 0u) << "a quarter of the blue screen below";
}

TEST_F(PromptStackTest, AnOddPanelIsCentredWithIntegerDivision) {
    Screen(800, 600);
    // The halves are taken separately: 400 - 400 = 0 across and 300 - 15 = 285 down. Halving the
    // difference instead would give (600 - 31) / 2 = 284.
    PromptBase wide(nullptr, 0, nullptr, GameSize{801, 31}, 0, 0);
    EXPECT_EQ(wide.X(), 0);
    EXPECT_EQ(wide.Y(), 300 - 15);
    EXPECT_EQ(wide.Panel().right, 801);
}

} // namespace
} // namespace prompt_test
