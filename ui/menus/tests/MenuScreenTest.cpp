// Screens, pages, buttons, the menu layer and their messages.
#include <memory>

#include "MenuTestSupport.h"
#include "engine/Memory.h"
#include "ui/menus/MenuButton.h"
#include "ui/menus/MenuDialog.h"

namespace menu_test {
namespace {

// Top: pages PageA (slot 1, the base page) and PageB (slot 0), then Btn1 (slot 2) and Btn2 (slot 3).
const char kMenu[] =
    "{\n"
    "Top\n{\n"
    "  PageA\n  {\n  VariableTextBoxes\n  {\n  V Baz_12pt_WHITE 0 0 20 100 0 0 L CommandName fire\n  }\n  }\n"
    "  PageB\n  {\n  Sprites\n  {\n  SB pic 1 0 0\n  }\n  }\n"
    "  Buttons\n  {\n  Btn1 spr 3 100 100 None PageB Second Cmd1\n  Btn2 spr 3 200 100 None None None\n  }\n"
    "}\n"
    "Second\n{\n  Buttons\n  {\n  Back spr 3 0 0 None None Top\n  }\n}\n"
    "}\n";

// The fixture puts kMenu and its sprites in memory and gives the screens two receivers: target
// gets the menu records, handler the notices and handler commands.
class MenuScreenTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        UseGeneratedFont("Baz_12pt_WHITE");
        Sprite("spr", 90, 20);
        Sprite("pic", 10, 10);
        MenuFile(kMenu);
        // Made after the fixture's dispatcher exists, so that they register with it.
        target = std::make_unique<Recorder>();
        handler = std::make_unique<Recorder>();
    }
    // Makes a new screen over the definition Top at each call. The screen gets plain pointers to
    // the recorders and does not own them, so it has to be destroyed before the fixture's members.
    std::unique_ptr<MenuScreen> Top() {
        return std::make_unique<MenuScreen>("m3nu.dat", "Top", target.get(), handler.get());
    }
    MenuButton* Button(MenuScreen& s, int32_t slot) { return dynamic_cast<MenuButton*>(s.Slot(slot)); }
    // Hands the record straight to the element, past the dispatcher, so its effect is there when
    // the call returns. The record is a by-value copy that dies with the call.
    static void Send(UIElement& to, int32_t code, MenuCommand record) {
        to.HandleMessage(static_cast<uint32_t>(code), reinterpret_cast<uintptr_t>(&record), 4);
    }
    int32_t VariableReads() const { return services.buttonLookups; }

    std::unique_ptr<Recorder> target, handler;
};

TEST_F(MenuScreenTest, PagesSitInReverseSlotsAndTheFirstShowsDuringConstruction) {
    auto top = Top();
    ASSERT_EQ(top->SlotCount(), 4);
    auto* pageA = dynamic_cast<MenuScreen*>(top->Slot(1));
    auto* pageB = dynamic_cast<MenuScreen*>(top->Slot(0));
    ASSERT_NE(pageA, nullptr);
    ASSERT_NE(pageB, nullptr);
    EXPECT_STREQ(pageA->Name(), "PageA");
    EXPECT_TRUE(pageA->IsVisible());
    EXPECT_FALSE(pageB->IsVisible());
    EXPECT_NE(Button(*top, 2), nullptr);
    Deliver();
    ASSERT_EQ(handler->entries.size(), 1u); // PageA's notice, before Top is shown
    EXPECT_EQ(handler->entries[0].sender, "PageA");
    EXPECT_EQ(handler->entries[0].command, "Show");
    EXPECT_EQ(handler->entries[0].code, -1);
    EXPECT_EQ(handler->entries[0].param, MenuHandle(target.get()));
    top->Show();
    Deliver();
    ASSERT_EQ(handler->entries.size(), 3u);
    EXPECT_EQ(handler->entries.back().sender, "Top");
    EXPECT_EQ(top->BasePage(), 1);
}

TEST_F(MenuScreenTest, TheBasePageMadeCurrentGetsPassedRecordsTwice) {
    auto top = Top();
    top->Show();
    // A record for no page reaches the current and the base page; each pass makes PageA's box read its variable.
    auto readsOf = [&](const char* command) {
        // The variable box in PageA asks FindGameButton for fire when it reads its variable, and
        // the fake counts those questions; the difference is the number of reads for one record.
        const int32_t before = services.buttonLookups;
        Send(*top, 0, MenuCommand("x", command, 1));
        return services.buttonLookups - before;
    };
    const int32_t once = readsOf("Nothing");
    Send(*top, 0, MenuCommand("x", "PageA", 1));
    EXPECT_EQ(top->CurrentPage(), 1);
    // PageA is now both current and base page, so the record reaches it once in either role and
    // causes one more read.
    EXPECT_EQ(readsOf("Nothing"), once + 1);
}

TEST_F(MenuScreenTest, AHoverPageIsDrawnOnlyInFramesWithAMove) {
    auto top = Top();
    top->Show();
    UIElement* pageB = top->Slot(0);
    // A thousand moves over the same button leave one entry on the page stack; otherwise the stack
    // would grow with each mouse message.
    for (int i = 0; i < 1000; ++i)
        Send(*top, 2, MenuCommand("Top", "PageB", 2));
    EXPECT_TRUE(pageB->IsVisible());
    EXPECT_EQ(top->PageStack().size(), 1u);
    // Drawing uses up the hover: PageB is hidden again at the end of the frame and stays hidden in
    // the second draw, which has no move before it.
    top->Draw();
    EXPECT_FALSE(pageB->IsVisible());
    top->Draw();
    EXPECT_FALSE(pageB->IsVisible());
    // A name that is no page pushes nothing.
    Send(*top, 2, MenuCommand("Top", "Btn1", 2));
    EXPECT_EQ(top->PageStack().size(), 1u);
}

TEST_F(MenuScreenTest, ActionsThreeSevenAndUnknownOnTheScreensOwnName) {
    auto top = Top();
    top->Show();
    MenuButton* b1 = Button(*top, 2);
    MenuButton* b2 = Button(*top, 3);
    MenuCommand hover("None", "None", 0);
    hover.State = 1;
    Send(*b2, 0, hover);
    // Code 2 is the slot of Btn1. Action 3 on the screen's own name activates that control, which
    // posts its click target to the target and its command word to the handler.
    Send(*top, 2, MenuCommand("Top", "Top", 3));
    EXPECT_EQ(b1->State(), 2); // activated
    EXPECT_EQ(b2->State(), 0); // deselected
    Deliver();
    ASSERT_GE(target->entries.size(), 1u);
    EXPECT_EQ(target->entries[0].command, "Second");
    EXPECT_EQ(handler->entries.back().command, "Cmd1");
    // An action the screen does not know, for its own name: the control in the code's slot.
    MenuCommand three("Top", "Top", 42);
    // The state travels in the record: code 3 picks the slot of Btn2, which takes over state 3.
    three.State = 3;
    Send(*top, 3, three);
    EXPECT_EQ(b2->State(), 3);
    // Action 7 hides Buttons-first + code.
    Send(*top, 1, MenuCommand("Top", "Top", 7));
    EXPECT_FALSE(b2->IsVisible());
    EXPECT_TRUE(b1->IsVisible());
}

TEST_F(MenuScreenTest, DeleteAfterRecordsGoWithTheirMessagesOthersStay) {
    Recorder receiver;
    // Taken after the receiver exists, so that the records alone are measured. Their words are 200
    // letters long so that a record left behind would show in the count.
    const size_t before = GetAllocatedBytes();
    auto* owned = new MenuCommand(std::string(200, 's').c_str(), std::string(200, 'c').c_str(), 1, 0, 1);
    PostMenuCommand(&receiver, 0, owned);
    Deliver();
    EXPECT_EQ(receiver.entries.size(), 1u);
    // Dropped undelivered: its receiver has gone.
    auto gone = std::make_unique<Recorder>();
    // The handle is taken while the recorder lives and used after it has gone. The dispatcher then
    // has no receiver to call, yet must still free the record.
    const uintptr_t handle = MenuHandle(gone.get());
    gone.reset();
    PostMenuCommand(handle, 0, new MenuCommand(std::string(200, 's').c_str(), "x", 1, 0, 1));
    Deliver();
    EXPECT_EQ(GetAllocatedBytes(), before);
    // This record is on the stack and does not ask to be deleted; the dispatcher must leave it
    // alone, and its text is still readable after delivery.
    MenuCommand kept("Top", "Kept", 1);
    PostMenuCommand(&receiver, 0, &kept);
    Deliver();
    EXPECT_STREQ(kept.Command.Text(), "Kept");
}

class MenuButtonTest : public MenuTest {};

TEST_F(MenuButtonTest, FrameWidthsAndTheWidthWarning) {
    Sprite("b90", 90, 10);
    Sprite("b100", 100, 10);
    MenuButton even("b90", {0, 0}, 3, "None", 0);
    EXPECT_EQ(even.FrameWidth(), 30);
    EXPECT_TRUE(Boxes().empty());
    // 100 does not divide by 3: the frame width is rounded down to 33 and the pixel left over
    // brings up the warning box. 90 gave 30 with no remainder and no box.
    MenuButton odd("b100", {0, 0}, 3, "None", 0);
    EXPECT_EQ(odd.FrameWidth(), 33);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"MenuButton sprite 'b100' width is incorrect"});
    // No frames counts as one; a strip narrower than its frames is never hit.
    MenuButton none("b90", {0, 0}, 0, "None", 0);
    EXPECT_EQ(none.FrameWidth(), 90);
    // 90 / 200 gives a frame width of 0, so not even the top left corner hits although the button
    // is shown.
    MenuButton narrow("b90", {0, 0}, 200, "None", 0);
    narrow.Show();
    EXPECT_FALSE(narrow.HitTest({0, 0}));
}

TEST_F(MenuButtonTest, ArrowsRepeatTheirFirstClickWhileHeldWithoutSound) {
    for (const char* name : {"Scroll_arrow_up", "ARROW2"}) {
        SCOPED_TRACE(name);
        Sprite(name, 30, 10);
        Recorder r;
        // The sprite name makes the button an arrow, in capitals or small letters. It then has no
        // click sound although one is passed here.
        MenuButton arrow(name, {0, 0}, 3, "Click", 2);
        EXPECT_TRUE(arrow.IsArrow());
        EXPECT_FALSE(arrow.HasClickSound());
        arrow.AddClickMessage(&r, 0, new MenuCommand("None", "None", 3));
        arrow.AddClickMessage(&r, 0, new MenuCommand("None", "None", 1));
        arrow.Show();
        const plat::Point at{2, 2};
        EXPECT_EQ(arrow.OnLButtonDown(&at), 1);
        MenuCommand activate("None", "None", 4);
        activate.State = 2;
        arrow.HandleMessage(0, reinterpret_cast<uintptr_t>(&activate), 4);
        plat::headless::AdvanceTime(150);
        arrow.Update();
        plat::headless::AdvanceTime(1);
        arrow.Update();
        Deliver();
        // Press, activation (the second record) and one repeat of the first.
        ASSERT_EQ(r.entries.size(), 3u);
        EXPECT_EQ(r.entries[0].action, 3);
        EXPECT_EQ(r.entries[1].action, 1);
        EXPECT_EQ(r.entries[2].action, 3);
    }
}

TEST_F(MenuButtonTest, SixFramesAnimateTheLastTwoEvery200Ms) {
    Sprite("anim", 60, 10);
    MenuButton b("anim", {0, 0}, 6, "None", 0);
    b.Activate();
    EXPECT_EQ(b.State(), 4);
    std::vector<int32_t> frames;
    for (int i = 0; i < 4; ++i) {
        plat::headless::AdvanceTime(201);
        b.Update();
        frames.push_back(b.AnimationFrame());
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 0, 1, 0}));
}

TEST_F(MenuButtonTest, OnlyTheFirstFramesSolidPixelsHit) {
    bmptest::Spec spec;
    spec.width = 90;
    spec.height = 10;
    files["keyed.bmp"] = bmptest::Make(spec, [](int x, int) { return x >= 15 && x < 30 ? 0x00FF00FFu : 0x00808080u; });
    MenuButton b("keyed", {100, 100}, 3, "None", 0);
    b.Show();
    // The button starts at 100, so the points fall on strip columns 5, 20, 40 and -5: solid,
    // keyed, past the first 30-pixel frame, and left of the button.
    EXPECT_TRUE(b.HitTest({105, 105}));
    EXPECT_FALSE(b.HitTest({120, 105})); // the colour key
    EXPECT_FALSE(b.HitTest({140, 105})); // the second frame
    EXPECT_FALSE(b.HitTest({95, 105}));
}

TEST_F(MenuScreenTest, TheClickPathRunsInOrderWithTheButtonsSlot) {
    auto top = Top();
    top->Show();
    Deliver();
    target->entries.clear();
    handler->entries.clear();
    const plat::Point at{110, 110};
    EXPECT_EQ(top->OnLButtonDown(&at), 1);
    Deliver();
    ASSERT_EQ(target->entries.size(), 1u);
    // The press activates nothing yet. It posts a record with the screen's own name, action 3 and
    // the button's slot as code to the target.
    EXPECT_EQ(target->entries[0].code, 2);
    EXPECT_EQ(target->entries[0].command, "Top");
    EXPECT_EQ(target->entries[0].action, 3);
    MenuCommand click("Top", "Top", 3);
    // Plays the part of the target, which hands the record back to the screen; that activates the
    // button and sends its two commands.
    top->HandleMessage(2, reinterpret_cast<uintptr_t>(&click), 4);
    Deliver();
    ASSERT_EQ(target->entries.size(), 2u);
    EXPECT_EQ(target->entries[1].command, "Second");
    EXPECT_EQ(target->entries[1].code, 2);
    ASSERT_EQ(handler->entries.size(), 1u);
    EXPECT_EQ(handler->entries[0].command, "Cmd1");
    EXPECT_EQ(handler->entries[0].param, MenuHandle(target.get()));
}

class MenuDialogTest : public MenuScreenTest {};

TEST_F(MenuDialogTest, ActionOneSwitchesScreensOrPages) {
    MenuDialog dialog("m3nu.dat");
    EXPECT_EQ(dialog.CurrentIndex(), 0);
    EXPECT_EQ(dialog.Screen(1), nullptr); // made when first needed
    MenuScreen* top = dialog.CurrentScreen();
    MenuCommand page("x", "PageB", 1);
    // PageB is a page of the current screen and no top-level definition, so the dialog stays on
    // index 0 and the screen changes its page to slot 0.
    dialog.HandleMessage(0, reinterpret_cast<uintptr_t>(&page), 4);
    EXPECT_EQ(dialog.CurrentIndex(), 0);
    EXPECT_EQ(top->CurrentPage(), 0);
    MenuCommand second("x", "Second", 1);
    // Second is the other top-level definition, index 1. Its screen is made now, and the earlier
    // one is hidden.
    dialog.HandleMessage(0, reinterpret_cast<uintptr_t>(&second), 4);
    EXPECT_EQ(dialog.CurrentIndex(), 1);
    EXPECT_FALSE(top->IsVisible());
    EXPECT_TRUE(dialog.CurrentScreen()->IsVisible());
    dialog.Show();
    EXPECT_EQ(services.openCount, 1);
    dialog.Hide();
    EXPECT_EQ(services.openCount, 0);
}

TEST_F(MenuDialogTest, VoiceOversQueueOncePlayAfterTheirDelayAndStopOnNavigation) {
    services.dialog["A.B.C"] = "line1";
    files["line1.wav"] = Wav(22050);
    MenuDialog dialog("m3nu.dat");
    MenuCommand voice("None", "None", 11);
    voice.Text1.Assign("A");
    voice.Text2.Assign("B");
    voice.Text3.Assign("C");
    voice.Number = 1500;
    voice.Flag = 1;
    // Due across the clock's wrap.
    plat::headless::SetTime(0xFFFFFFFFu - 500);
    // 0xFFFFFFFF - 500 + 1500 wraps to 999, a number far below the clock's present value. A plain
    // comparison of the two would find the line due at once.
    dialog.HandleMessage(0, reinterpret_cast<uintptr_t>(&voice), 4);
    EXPECT_TRUE(dialog.VoiceOverPending());
    EXPECT_STREQ(dialog.VoiceOverName(), "line1");
    // At exactly 1500 ms the line still waits; one more millisecond starts it.
    plat::headless::AdvanceTime(1500);
    dialog.Update();
    EXPECT_TRUE(dialog.VoiceOverPending());
    plat::headless::AdvanceTime(1);
    dialog.Update();
    EXPECT_FALSE(dialog.VoiceOverPending());
    // The same line again is not queued; after a key press it is.
    dialog.HandleMessage(0, reinterpret_cast<uintptr_t>(&voice), 4);
    EXPECT_FALSE(dialog.VoiceOverPending());
    dialog.OnKeyDown(65, 0);
    dialog.HandleMessage(0, reinterpret_cast<uintptr_t>(&voice), 4);
    EXPECT_TRUE(dialog.VoiceOverPending());
    // No line for the words: nothing.
    services.dialog.clear();
    dialog.OnKeyDown(65, 0);
    MenuCommand other = voice;
    other.Text1.Assign("Z");
    dialog.HandleMessage(0, reinterpret_cast<uintptr_t>(&other), 4);
    // Without a sound for the words the name falls back to None and no line waits.
    EXPECT_STREQ(dialog.VoiceOverName(), "None");
}

} // namespace
} // namespace menu_test
