/*
 * Feeds simulated keyboard, mouse, wheel and focus input to one window and checks the messages and
 * key state that result. The fixture builds a fresh window for each test; a test then injects
 * input through the headless calls and pulls the outcome off the queue with Next. Messages come
 * out in the order they went in, so a test interested in the second one has to take the first.
 * Expected lParam values are written out as whole bit patterns where the layout itself is under
 * test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/constants.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/window.h"

namespace plat {
namespace {

intptr_t Proc(HWND h, uint32_t m, uintptr_t w, intptr_t l) {
    return DefWindowProc(h, m, w, l);
}

class Input : public ::testing::Test {
protected:
    // The tests treat the first message they fetch as the result of their own input, so creating
    // the window must leave nothing in the queue.
    void SetUp() override {
        headless::Reset();
        WndClass wc;
        wc.proc = Proc;
        wc.className = "InputWindow";
        RegisterClass(wc);
        // At 100,100 with a 4 pixel frame and a 19 pixel caption, the client area starts at
        // 104,123. The mouse and wheel tests rely on those numbers.
        window = CreateWindowEx(0, "InputWindow", "x", WS_OVERLAPPEDWINDOW, 100, 100, 648, 507, 0);
    }
    // Passing true removes the message, so successive calls walk the queue. An empty queue fails
    // the test but does not stop it, because a fatal assertion cannot be used in a function that
    // returns a value.
    Msg Next() {
        Msg m;
        EXPECT_TRUE(PeekMessage(&m, true));
        return m;
    }
    HWND window = nullptr;
};

TEST_F(Input, KeyDownCarriesRepeatCountAndScanCode) {
    headless::KeyDown('A');
    Msg m = Next();
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wParam, static_cast<uintptr_t>('A'));
    EXPECT_EQ(m.hwnd, window);
    // The low word 0x0001 is the repeat count, and 0x1E in bits 16 to 23 is the scan code of A.
    EXPECT_EQ(static_cast<uint32_t>(m.lParam), 0x001E0001u);
}

TEST_F(Input, RepeatSetsThePreviousStateBit) {
    headless::KeyDown('A');
    headless::KeyDown('A', true);
    Next();
    // Bit 30 (0x40000000) says the key was already down, which tells a held key from a new press.
    EXPECT_EQ(static_cast<uint32_t>(Next().lParam), 0x401E0001u);
}

TEST_F(Input, KeyUpSetsPreviousStateAndTransitionBits) {
    headless::KeyDown(VK_ESCAPE);
    headless::KeyUp(VK_ESCAPE);
    Next();
    Msg m = Next();
    EXPECT_EQ(m.message, WM_KEYUP);
    // 0xC0000000 is bit 30, was down, plus bit 31, being released. The scan code of Escape is
    // 0x01.
    EXPECT_EQ(static_cast<uint32_t>(m.lParam), 0xC0010001u);
}

TEST_F(Input, ArrowKeysAreExtended) {
    headless::KeyDown(VK_LEFT);
    // 0x014B is scan code 0x4B with the extended bit 24, which separates the arrow from the
    // numeric pad key sharing that code.
    EXPECT_EQ(static_cast<uint32_t>(Next().lParam), 0x014B0001u);
}

TEST_F(Input, AltMakesSystemKeysWithTheContextBit) {
    headless::KeyDown(VK_MENU);
    Msg alt = Next();
    EXPECT_EQ(alt.message, WM_SYSKEYDOWN);
    EXPECT_EQ(alt.wParam, VK_MENU);
    // 0x2038 is scan code 0x38 with the context bit 29, already set on the press of Alt itself.
    EXPECT_EQ(static_cast<uint32_t>(alt.lParam), 0x20380001u);
    headless::KeyDown('X');
    Msg x = Next();
    EXPECT_EQ(x.message, WM_SYSKEYDOWN);
    EXPECT_NE(static_cast<uint32_t>(x.lParam) & KF_ALTDOWN_BIT, 0u);
    headless::KeyUp('X');
    EXPECT_EQ(Next().message, WM_SYSKEYUP);
    headless::KeyUp(VK_MENU);
    Msg up = Next();
    EXPECT_EQ(up.message, WM_SYSKEYUP);
    // Alt's own release is still a system message, but its context bit is clear because Alt is no
    // longer down.
    EXPECT_EQ(static_cast<uint32_t>(up.lParam) & KF_ALTDOWN_BIT, 0u);
    headless::KeyDown('X');
    EXPECT_EQ(Next().message, WM_KEYDOWN);
}

TEST_F(Input, F10IsASystemKeyWithoutAlt) {
    headless::KeyDown(VK_F10);
    Msg m = Next();
    EXPECT_EQ(m.message, WM_SYSKEYDOWN);
    EXPECT_EQ(m.wParam, VK_F10);
    EXPECT_EQ(static_cast<uint32_t>(m.lParam) & KF_ALTDOWN_BIT, 0u);
    headless::KeyUp(VK_F10);
    EXPECT_EQ(Next().message, WM_SYSKEYUP);
}

TEST_F(Input, LeftAndRightShiftBothSendShift) {
    headless::KeyDown(VK_RSHIFT);
    Msg m = Next();
    // The message names only the generic shift key; the side survives in the scan code, 0x36 for
    // the right one.
    EXPECT_EQ(m.wParam, VK_SHIFT);
    EXPECT_EQ((static_cast<uint32_t>(m.lParam) >> 16) & 0xFF, 0x36u);
    // The down state is the sign bit of the result, so a negative value means held.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
    headless::KeyUp(VK_RSHIFT);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Input, KeyStateTogglesOnEachPress) {
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
    headless::KeyDown(VK_CAPITAL);
    // The low bit flips on each press and outlives the release, unlike the down bit.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    EXPECT_NE(GetAsyncKeyState(VK_CAPITAL) & 0x8000, 0);
    headless::KeyUp(VK_CAPITAL);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    EXPECT_EQ(GetAsyncKeyState(VK_CAPITAL), 0);
    headless::KeyDown(VK_CAPITAL);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
}

TEST_F(Input, CharIsQueuedAsWmChar) {
    // A value above 0x7F shows sign extension: passed through a signed char it would arrive as
    // 0xFFFFFF80 or wider.
    headless::Char(0x80);
    Msg m = Next();
    EXPECT_EQ(m.message, WM_CHAR);
    EXPECT_EQ(m.wParam, 0x80u);
}

TEST_F(Input, CharWithAltIsSysChar) {
    headless::KeyDown(VK_MENU);
    // Drops Alt's own key message so that the character is next.
    Next();
    headless::Char('f');
    EXPECT_EQ(Next().message, WM_SYSCHAR);
}

TEST_F(Input, MouseButtonCarriesClientPointAndButtonFlags) {
    headless::MouseButton(WM_LBUTTONDOWN, 12, 34);
    Msg m = Next();
    EXPECT_EQ(m.message, WM_LBUTTONDOWN);
    EXPECT_EQ(m.lParam, MakeLParam(12, 34));
    EXPECT_EQ(m.wParam, MK_LBUTTON);
    Point p;
    GetCursorPos(&p);
    // The message holds client coordinates while the cursor position is on the screen: 12,34
    // becomes 116,157.
    EXPECT_EQ(p.x, 100 + 4 + 12);
    EXPECT_EQ(p.y, 100 + 4 + 19 + 34);
    headless::MouseButton(WM_LBUTTONUP, 12, 34);
    // The flags describe the buttons after the event, so the released button is absent.
    EXPECT_EQ(Next().wParam, 0u);
}

TEST_F(Input, WheelHasTheDeltaInTheHighWordAndScreenCoordinates) {
    headless::Wheel(-1, 10, 10);
    Msg m = Next();
    EXPECT_EQ(m.message, WM_MOUSEWHEEL);
    // HiWord gives an unsigned value; the cast restores the sign, turning 0xFF88 into -120.
    EXPECT_EQ(static_cast<int16_t>(HiWord(m.wParam)), -WHEEL_DELTA);
    EXPECT_EQ(m.lParam, MakeLParam(100 + 4 + 10, 100 + 4 + 19 + 10));
}

TEST_F(Input, SecondExtraButtonHasItsCodeInTheHighWord) {
    headless::XButton(XBUTTON2, true, 1, 2);
    Msg m = Next();
    EXPECT_EQ(m.message, WM_XBUTTONDOWN);
    // The high word holds the button's number, 2, while the low word holds the flags of held
    // buttons.
    EXPECT_EQ(m.wParam & 0x20000u, 0x20000u);
    EXPECT_EQ(LoWord(m.wParam), MK_XBUTTON2);
}

TEST_F(Input, ActivateSendsActivateAppToTheWindow) {
    headless::Activate(false);
    Msg m = Next();
    EXPECT_EQ(m.message, WM_ACTIVATEAPP);
    EXPECT_EQ(m.wParam, 0u);
    headless::Activate(true);
    EXPECT_EQ(Next().wParam, 1u);
}

// The cursor's travel means nothing across a focus change, a window resize or a mode change;
// a plain move or a move of the window keeps it.
TEST_F(Input, PointerBreaksCountWhatMakesTheCursorsTravelMeaningless) {
    // The cases share one window and run in order: "same size again" only means something after
    // "resized", and the last case undoes the mode set before it.
    const struct {
        const char* what;
        std::function<void()> act;
        bool breaks;
    } cases[] = {
        {"focus lost", [] { headless::Activate(false); }, true},
        {"focus back", [] { headless::Activate(true); }, true},
        {"resized", [this] { SetWindowPos(window, 0, 0, 0, 1928, 1111, SWP_NOMOVE); }, true},
        {"same size again", [this] { SetWindowPos(window, 0, 0, 0, 1928, 1111, SWP_NOMOVE); }, false},
        {"moved", [this] { SetWindowPos(window, 0, 5, 5, 0, 0, SWP_NOSIZE); }, false},
        {"mouse moved", [] { headless::MouseMove(10, 10); }, false},
        {"cursor put back", [] { SetCursorPos(300, 300); }, false},
        {"display mode", [] { SetDisplayMode(800, 600, 16); }, true},
        {"desktop's mode back", [] { RestoreDisplayMode(); }, true},
    };
    for (const auto& c : cases) {
        const uint32_t before = PointerBreaks();
        c.act();
        // Only a change of the counter is checked, so one action may raise it by more than one.
        EXPECT_EQ(PointerBreaks() != before, c.breaks) << c.what;
    }
}

TEST_F(Input, MessagesCarryTheClockTime) {
    // Frozen before the key goes in, so the stamp can be compared exactly.
    headless::FreezeClock(1234);
    headless::KeyDown('Q');
    EXPECT_EQ(Next().time, 1234u);
}

} // namespace
} // namespace plat
