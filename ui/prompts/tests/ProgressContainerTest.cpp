// The progress bar, the variable-frame sprite and the container.
#include "PromptTestSupport.h"
#include "game/data/ChatWindow.h"
#include "game/data/TwoPartList.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/ProgressControl.h"

namespace prompt_test {
namespace {

// Builds progress bars, variable-frame sprites and containers from their script lines and checks
// what they draw, feed or pass on. Most lines go through ControlFactory alone, or through Add when
// the control needs a prompt around it. A container makes its inner element from the type name and
// brackets at the end of its line, then forwards drawing, updates and messages to it. Container
// types, the edit mode and the session chat are shared beyond a single control.
class ProgressContainerTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        Screen(800, 600);
    }
};

TEST_F(ProgressContainerTest, TheBarFillsItsShareOfTheInside) {
    std::unique_ptr<SpriteControl> made(
        ControlFactory("progress 6 0 0 ((p 0 0 100 20 255 0 255 0 1 1 0 1)248 0 0 0 248 0 0 0 248)"));
    auto* bar = dynamic_cast<ProgressControl*>(made.get());
    ASSERT_NE(bar, nullptr);
    // The line gives each colour as red, green and blue, and red ends up in the lowest byte: 248 0
    // 0 becomes 0x0000F8.
    EXPECT_EQ(bar->frameColour, 0x0000F8u) << "blue, green, red bytes";
    EXPECT_EQ(bar->barColour, 0x00F800u);
    EXPECT_EQ(bar->backgroundColour, 0xF80000u);
    // The outline leaves 98 of the 100 columns inside. One of three fills 98 / 3, cut down to 32.
    // A maximum of 0, a negative value and a value above the maximum all fill nothing, so 4 of 3
    // is not clamped to a full bar.
    const struct {
        int32_t value, maximum, filled;
    } cases[] = {{1, 3, 32}, {0, 0, 0}, {4, 3, 0}, {3, 3, 98}, {-1, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.maximum));
        bar->value = c.value;
        bar->maximum = c.maximum;
        ClearScreen();
        bar->Draw();
        EXPECT_EQ(Pixel(0, 10), Q(0x0000F8)) << "the outline";
        int filled = 0;
        for (int x = 1; x < 99; ++x)
            filled += Pixel(x, 10) == Q(0x00F800);
        EXPECT_EQ(filled, c.filled);
        // Column 98 is the last one inside the outline, so it has the bar's colour when the bar is
        // full and the background's otherwise.
        EXPECT_EQ(Pixel(98, 10), c.filled == 98 ? Q(0x00F800) : Q(0xF80000));
    }
    // Three colours need nine numbers; with eight the line makes no control.
    EXPECT_EQ(ControlFactory("progress 6 0 0 ((p 0 0 100 20 0 0 0 0 1 1 0 1)1 2 3 4 5 6 7 8)"), nullptr);
}

TEST_F(ProgressContainerTest, AVariableFrameSpriteShowsTheVariablesFrame) {
    // Answers 3 for the integer variable pick and leaves any other request untouched.
    SetPromptVarExchange([](const PromptVarRef& ref, PromptVarSlot slot) {
        if (std::string(ref.name) == "pick" && slot.form == PromptVarSlot::kInteger)
            *static_cast<int32_t*>(slot.cell) = 3;
    });
    Strip("strip", 10, 10, {0x0000F8, 0x00F800, 0xF80000, 0xF8F8F8});
    std::unique_ptr<SpriteControl> v(ControlFactory("vfsprite 6 0 0 ((v 0 0 0 0 0 0 0 strip 1 4 0 1)#pick)"));
    ASSERT_NE(v, nullptr);
    // The frame is already taken from the variable when the control is made, before any update.
    // Frames count from 0, so 3 is the last of the four colours in the strip.
    EXPECT_EQ(v->frame, 3);
    ClearScreen();
    v->Draw();
    EXPECT_EQ(Pixel(5, 5), Q(0xF8F8F8));
    // Brackets that hold only blanks name no variable, and the line is refused.
    EXPECT_EQ(ControlFactory("vfsprite 6 0 0 ((v 0 0 0 0 0 0 0 strip 1 4 0 1)  )"), nullptr);
}

TEST_F(ProgressContainerTest, TheStatusContainerFeedsTheStatusPrompt) {
    auto* status = new StatusPrompt(nullptr, 0, nullptr, GameSize{50, 50}, 0, 1);
    fake->PushPrompt(status);
    Add(status, "container 6 0 0 ((other 0 0 200 100 0 0 0 0 1 1 0 1)status(Baz_15pt_Lt_BLUE_Prompt 5 255 255 255))");
    status->SetText("lost");
    EXPECT_EQ(status->StatusList(), nullptr) << "only the container named ctrStatus";
    // Both the control's name and the type word are written in another case here and still match.
    Add(status,
        "container 6 0 0 ((CTRSTATUS 0 0 200 100 0 0 0 0 1 1 0 1)Status(Baz_15pt_Lt_BLUE_Prompt 5 255 255 255))");
    status->SetText("kept");
    ASSERT_NE(status->StatusList(), nullptr);
}

TEST_F(ProgressContainerTest, TheOnlineGamesPlayerListIsATwoPartListAtTheContainer) {
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    const char* line = "container 6 0 0 ((players 0 0 200 100 0 0 0 0 1 1 0 1)"
                       "QenGameClientList(Baz_15pt_Lt_BLUE_Prompt 5 255 255 255))";
    auto* c = dynamic_cast<ContainerControl*>(Add(p, line));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(dynamic_cast<TwoPartList*>(c->Element()), nullptr);
}

TEST_F(ProgressContainerTest, TheChatEntryTakesTheFocusAndATabStop) {
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    auto* c = dynamic_cast<ContainerControl*>(Add(p, "container 6 0 0 ((c 0 0 200 20 0 0 0 0 1 1 0 1)CHATENTRY())"));
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->Element(), nullptr);
    EXPECT_EQ(c->tabStop, 1);
    EXPECT_EQ(FocusControl(), c);
    // An unknown type removes the old element and takes back the tab stop that came with the chat
    // entry.
    c->SetType("nothing known");
    EXPECT_EQ(c->Element(), nullptr);
    EXPECT_EQ(c->tabStop, 0);
}

// Counts the updates and messages that reach it.
class CountingElement : public UIElement {
public:
    void Update() override { ++updates; }
    void Draw() override { ++draws; }
    void HandleMessage(uint32_t, uintptr_t, uintptr_t) override { ++messages; }
    int updates = 0, draws = 0, messages = 0;
};

TEST_F(ProgressContainerTest, InEditModeTheElementIsDrawnButGetsNothingElse) {
    // Being static, it can be set by the lambda without a capture, and the test reaches the
    // element that the container made.
    static CountingElement* made = nullptr;
    RegisterContainerType("counting",
                          [](SpriteControl&, const char*) -> UIElement* { return made = new CountingElement; });
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    auto* c = Add(p, "container 6 0 0 ((c 0 0 200 20 255 0 255 0 1 1 0 1)counting(x))");
    ASSERT_NE(made, nullptr);
    c->Update();
    c->HandleMessage(6000, 0, 0);
    c->Draw();
    EXPECT_EQ(made->updates, 1);
    EXPECT_EQ(made->messages, 1);
    // The checks above ran outside edit mode and each call reached the element. With edit mode on
    // and the control editable, the update and message counts stay at 1 while the draw count goes
    // on to 2.
    ThePromptState().editMode = 1;
    c->editable = 1;
    c->Update();
    c->HandleMessage(6000, 0, 0);
    c->Draw();
    EXPECT_EQ(made->updates, 1);
    EXPECT_EQ(made->messages, 1);
    EXPECT_EQ(made->draws, 2);
    // Removes the type again, since the table it was registered in is not part of this test's own
    // objects.
    RegisterContainerType("counting", nullptr);
}

TEST_F(ProgressContainerTest, AnEmptyParameterIsSavedAsEmptyBrackets) {
    // The type word has no brackets here; saving writes it as test(), with the brackets added.
    std::unique_ptr<SpriteControl> c(ControlFactory("container 6 0 0 ((c 0 0 20 20 0 0 0 0 1 1 0 1)test)"));
    ASSERT_NE(c, nullptr);
    Str saved;
    c->SaveProps(saved);
    EXPECT_NE(std::string(saved.Text()).find("test())"), std::string::npos) << saved.Text();
}

TEST_F(ProgressContainerTest, ASharedChatWindowLivesWhileAnyContainerShowsIt) {
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    auto* first =
        dynamic_cast<ContainerControl*>(Add(p, "container 6 0 0 ((a 0 0 200 100 0 0 0 0 1 1 0 1)gamechatlog(15 2 2))"));
    auto* second =
        dynamic_cast<ContainerControl*>(Add(p, "container 6 0 0 ((b 0 0 300 150 0 0 0 0 1 1 0 1)gamechatlog(15 2 2))"));
    ASSERT_TRUE(first && second);
    // Two containers of different sizes hold the same window, so neither can treat it as its own
    // when it is deleted.
    ASSERT_EQ(first->Element(), second->Element());
    delete second;
    EXPECT_EQ(ChatWindow::GetSessionChat(nullptr, nullptr), first->Element());
    // Drawn after the second container is gone, to show that the window does not lean on the
    // viewer that left.
    first->Element()->Draw();
    delete first; // the last viewer takes the window with it (the sanitizer build checks the rest)
}

} // namespace
} // namespace prompt_test
