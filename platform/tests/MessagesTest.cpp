/*
 * Exercises the windowing layer on its headless backend: window classes, the message queue, focus,
 * cursor, metrics and resource lookups. The fixture resets the backend and registers one class
 * whose procedure logs each call in the shared list seen, then hands all but WM_CREATE to
 * DefWindowProc. Posted messages reach that procedure through PeekMessage and DispatchMessage,
 * while SendMessage and the creation, moving and destruction of windows call it directly. Tests
 * that count later calls clear seen once the window is made, because WM_CREATE is already in it.
 * Destroying a window also queues WM_QUIT, which a test has to expect or drain.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/constants.h"
#include "platform/headless.h"
#include "platform/threads.h"
#include "platform/window.h"

namespace plat {
namespace {

struct Seen {
    HWND hwnd;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};
std::vector<Seen> seen;
// Answer to WM_CREATE: 0 lets the creation go on, -1 makes CreateWindowEx give up and return null.
intptr_t createResult = 0;

// Recording comes before handling, so WM_CREATE is logged even when creation is refused, and
// WM_CLOSE stands ahead of the WM_DESTROY that DefWindowProc sends from inside it. Exit code 3
// tells this quit message from one a test posts itself.
intptr_t RecordingProc(HWND hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    seen.push_back({hwnd, msg, wParam, lParam});
    if (msg == WM_CREATE) return createResult;
    if (msg == WM_DESTROY) PostQuitMessage(3);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        // Backend state is global and outlives a test. Without the reset, registering the class
        // below would fail as a duplicate.
        headless::Reset();
        seen.clear();
        createResult = 0;
        WndClass wc;
        wc.proc = RecordingProc;
        wc.className = "TestWindow";
        ASSERT_TRUE(RegisterClass(wc));
    }
    HWND Make(uint32_t style = WS_OVERLAPPEDWINDOW, uint32_t exStyle = 0) {
        return CreateWindowEx(exStyle, "TestWindow", "Test", style, 10, 20, 648, 507, 0);
    }
    // PeekMessage returns true for WM_QUIT as well, so the loop runs past it until the queue is
    // empty. Nothing is dispatched.
    static void Drain() {
        Msg m;
        while (PeekMessage(&m, true)) {
        }
    }
};

TEST_F(Messages, RegisteringAClassTwiceFails) {
    WndClass wc;
    wc.proc = RecordingProc;
    // SetUp registered "TestWindow". Class names compare without regard to case, so this spelling
    // is the same class.
    wc.className = "testwindow";
    EXPECT_FALSE(RegisterClass(wc));
}

TEST_F(Messages, ClassWithoutProcedureIsRefused) {
    WndClass wc;
    wc.className = "Other";
    EXPECT_FALSE(RegisterClass(wc));
}

TEST_F(Messages, CreateWindowOfUnknownClassGivesNull) {
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "x", WS_POPUP, 0, 0, 10, 10, 0), nullptr);
}

TEST_F(Messages, CreateWindowSendsCreate) {
    HWND w = Make();
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].message, WM_CREATE);
    EXPECT_EQ(seen[0].hwnd, w);
    EXPECT_TRUE(IsWindow(w));
}

TEST_F(Messages, CreateReturningMinusOneFailsTheWindow) {
    createResult = -1;
    EXPECT_EQ(Make(), nullptr);
    EXPECT_TRUE(headless::Windows().empty());
}

TEST_F(Messages, OverlappedClientAreaIsOuterLessFrameAndCaption) {
    HWND w = Make();
    Rect client, outer;
    ASSERT_TRUE(GetClientRect(w, &client));
    ASSERT_TRUE(GetWindowRect(w, &outer));
    // With a 4 pixel frame and a 19 pixel caption, 648 - 8 = 640 and 507 - 8 - 19 = 480. The
    // literals below pin the metrics too, which the formulas alone would not.
    EXPECT_EQ(client.right, 648 - 2 * GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(client.bottom, 507 - 2 * GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(outer.left, 10);
    EXPECT_EQ(outer.top, 20);
    EXPECT_EQ(outer.right, 10 + 648);
    EXPECT_EQ(outer.bottom, 20 + 507);
}

TEST_F(Messages, PopupClientAreaIsTheWholeWindow) {
    HWND w = CreateWindowEx(WS_EX_TOPMOST, "TestWindow", "Test", WS_POPUP, 0, 0, 1024, 768, 0);
    Rect client;
    ASSERT_TRUE(GetClientRect(w, &client));
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
}

TEST_F(Messages, ClientAndScreenCoordinatesDifferByTheClientOrigin) {
    HWND w = Make();
    Point p{5, 6};
    ASSERT_TRUE(ClientToScreen(w, &p));
    // The client origin is at 14, 43 on the screen, so client point 5, 6 becomes 19, 49.
    EXPECT_EQ(p.x, 10 + 4 + 5);
    EXPECT_EQ(p.y, 20 + 4 + 19 + 6);
    ASSERT_TRUE(ScreenToClient(w, &p));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
}

TEST_F(Messages, PeekTakesTheOldestMessageFirst) {
    HWND w = Make();
    PostMessage(w, WM_USER + 1, 0, 0);
    PostMessage(w, WM_USER + 2, 0, 0);
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_USER + 1u);
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_USER + 2u);
    EXPECT_FALSE(PeekMessage(&m, true));
}

TEST_F(Messages, PeekWithoutRemoveLeavesTheMessage) {
    PostMessage(nullptr, WM_USER, 7, 8);
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, false));
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.lParam, 8);
    EXPECT_FALSE(PeekMessage(&m, false));
}

// The quit message keeps its place between the two posts instead of waiting for the queue to run
// dry, so WM_USER + 2 is still there after the loop has stopped.
TEST_F(Messages, QuitIsAnOrdinaryQueuedMessageAndLaterOnesStay) {
    HWND w = Make();
    PostMessage(w, WM_USER + 1, 0, 0);
    PostQuitMessage(5);
    PostMessage(w, WM_USER + 2, 0, 0);
    // The runner's drain: stops at WM_QUIT without dispatching it.
    Msg m;
    std::vector<uint32_t> order;
    while (PeekMessage(&m, true)) {
        order.push_back(m.message);
        if (m.message == WM_QUIT) {
            EXPECT_EQ(m.wParam, 5u);
            EXPECT_EQ(m.hwnd, nullptr);
            break;
        }
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{WM_USER + 1, WM_QUIT}));
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_USER + 2u);
}

TEST_F(Messages, DispatchCallsTheClassProcedure) {
    HWND w = Make();
    seen.clear();
    PostMessage(w, WM_USER + 9, 1, 2);
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, true));
    // Must add nothing for a message that is no key press; the count of 1 below depends on it.
    TranslateMessage(&m);
    DispatchMessage(&m);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_USER + 9u);
    EXPECT_EQ(seen[0].wParam, 1u);
    EXPECT_EQ(seen[0].lParam, 2);
}

TEST_F(Messages, SendCallsTheProcedureAtOnceWithoutQueueing) {
    HWND w = Make();
    seen.clear();
    SendMessage(w, WM_USER + 3, 0, 0);
    ASSERT_EQ(seen.size(), 1u);
    Msg m;
    EXPECT_FALSE(PeekMessage(&m, true));
}

TEST_F(Messages, PostFromAnotherThreadArrives) {
    HWND w = Make();
    Thread t;
    ASSERT_TRUE(t.Start([w] { PostMessage(w, WM_USER + 4, 42, 0); }));
    // Once joined, the post has certainly happened, so a single peek is enough.
    t.Join();
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_USER + 4u);
    EXPECT_EQ(m.wParam, 42u);
    EXPECT_EQ(m.hwnd, w);
}

TEST_F(Messages, WaitMessageWakesForAnotherThreadsPost) {
    Thread t;
    // Holds the post back until the main thread is about to wait. The post may still land before
    // the first wait, and the loop copes with either order.
    std::atomic<bool> go{false};
    ASSERT_TRUE(t.Start([&] {
        while (!go.load()) {
        }
        PostMessage(nullptr, WM_USER + 5, 0, 0);
    }));
    go = true;
    Msg m;
    // The headless wait gives up after ~10 ms, so loop a bounded number of times.
    bool got = false;
    for (int i = 0; i < 500 && !got; ++i) {
        WaitMessage();
        got = PeekMessage(&m, true);
    }
    // Joined before the assertion, because the lambda refers to the local flag, which must outlive
    // the thread.
    t.Join();
    ASSERT_TRUE(got);
    EXPECT_EQ(m.message, WM_USER + 5u);
}

TEST_F(Messages, WaitMessageReturnsWhenNothingComes) {
    WaitMessage(); // must not hang
    SUCCEED();
}

// The source runs inside PeekMessage and WaitMessage when nothing is queued, and the same peek
// returns what it posts. The first peek makes the count 1 and the wait makes it 2; the last peek
// finds the message left by the wait and does not ask.
TEST_F(Messages, IdleSourceIsAskedWhenTheQueueIsEmpty) {
    int calls = 0;
    headless::SetIdleSource([&] {
        ++calls;
        PostMessage(nullptr, WM_USER + 6, 0, 0);
    });
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_USER + 6u);
    EXPECT_EQ(calls, 1);
    WaitMessage();
    EXPECT_EQ(calls, 2);
    ASSERT_TRUE(PeekMessage(&m, true)); // what the wait's idle call queued
    EXPECT_EQ(calls, 2);
    // The callback refers to the local counter, so it has to be removed before the test returns.
    headless::SetIdleSource(nullptr);
}

TEST_F(Messages, DestroyWindowSendsDestroyThenFreesTheWindow) {
    HWND w = Make();
    seen.clear();
    ASSERT_TRUE(DestroyWindow(w));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].message, WM_DESTROY);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(DestroyWindow(w));
    // The WM_DESTROY handler's quit message is queued.
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

// WM_USER was queued first, yet WM_QUIT comes out first: posts addressed to the window are
// discarded with it, while the quit message has no window and survives.
TEST_F(Messages, DestroyWindowDropsTheWindowsQueuedMessages) {
    HWND w = Make();
    PostMessage(w, WM_USER, 0, 0);
    DestroyWindow(w);
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_FALSE(PeekMessage(&m, true));
}

TEST_F(Messages, MessagesToADestroyedWindowGoNowhere) {
    HWND w = Make();
    DestroyWindow(w);
    Drain();
    // Drops the logged WM_CREATE and WM_DESTROY, so an empty list proves that neither the post nor
    // the send reached the procedure.
    seen.clear();
    EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(Messages, DefWindowProcOfCloseDestroysTheWindow) {
    HWND w = Make();
    seen.clear();
    SendMessage(w, WM_CLOSE, 0, 0); // the procedure passes it on to DefWindowProc
    EXPECT_FALSE(IsWindow(w));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_CLOSE);
    EXPECT_EQ(seen[1].message, WM_DESTROY);
}

TEST_F(Messages, DefWindowProcHitTestIsClient) {
    HWND w = Make();
    EXPECT_EQ(DefWindowProc(w, WM_NCHITTEST, 0, 0), HTCLIENT);
    EXPECT_EQ(DefWindowProc(w, WM_PAINT, 0, 0), 0);
}

TEST_F(Messages, HeadlessCloseQueuesCloseForTheFirstWindow) {
    HWND w = Make();
    headless::CloseWindow();
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_CLOSE);
    EXPECT_EQ(m.hwnd, w);
}

TEST_F(Messages, ShowWindowIsRecorded) {
    HWND w = Make();
    EXPECT_FALSE(headless::IsShown(w));
    EXPECT_FALSE(ShowWindow(w, SW_SHOWNORMAL)); // not visible before
    EXPECT_TRUE(headless::IsShown(w));
    EXPECT_EQ(headless::ShowCommand(w), SW_SHOWNORMAL);
    // The return value is the visibility before the call, so this second call gives true.
    EXPECT_TRUE(ShowWindow(w, SW_SHOWMINIMIZED));
    EXPECT_EQ(headless::ShowCommand(w), SW_SHOWMINIMIZED);
}

TEST_F(Messages, FindWindowByClassAndTitle) {
    HWND w = Make();
    // A null argument matches anything, and the class is compared without regard to case. When
    // both are given, both must match.
    EXPECT_EQ(FindWindow("testwindow", nullptr), w);
    EXPECT_EQ(FindWindow(nullptr, "Test"), w);
    EXPECT_EQ(FindWindow("TestWindow", "Other"), nullptr);
    SetWindowText(w, "Other");
    EXPECT_EQ(FindWindow("TestWindow", "Other"), w);
}

TEST_F(Messages, MoveWindowSendsMoveWithTheClientOrigin) {
    HWND w = Make();
    seen.clear();
    ASSERT_TRUE(MoveWindow(w, 100, 50, 648, 507));
    // The size is unchanged, so WM_MOVE is the one message sent. It carries the client origin, 104
    // and 73, not the outer corner 100 and 50.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_MOVE);
    EXPECT_EQ(seen[0].lParam, MakeLParam(104, 50 + 4 + 19));
}

TEST_F(Messages, SetWindowPosWithNoMoveNoSizeChangesNothing) {
    HWND w = Make();
    seen.clear();
    // With both flags set, the zero position and size are ignored and no WM_MOVE goes out.
    ASSERT_TRUE(SetWindowPos(w, HWND_TOPMOST_VALUE, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    Rect r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 10 + 648);
    EXPECT_TRUE(seen.empty());
}

TEST_F(Messages, FocusIsWhatWasSet) {
    HWND w = Make();
    EXPECT_EQ(SetFocus(w), nullptr);
    EXPECT_EQ(GetFocus(), w);
    DestroyWindow(w);
    EXPECT_EQ(GetFocus(), nullptr);
}

// The counter starts at 0 after a reset. Each call returns the new value, which may go above 0 as
// well as below.
TEST_F(Messages, ShowCursorKeepsADisplayCounter) {
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(false), -2);
    EXPECT_EQ(ShowCursor(true), -1);
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_EQ(ShowCursor(true), 1);
}

TEST_F(Messages, ResetForgetsWindowsClassesAndTheQueue) {
    HWND w = Make();
    PostMessage(w, WM_USER, 0, 0);
    headless::Reset();
    EXPECT_FALSE(IsWindow(w));
    Msg m;
    EXPECT_FALSE(PeekMessage(&m, true));
    // Null because the class is gone too; it has to be registered again after a reset.
    EXPECT_EQ(CreateWindowEx(0, "TestWindow", "x", WS_POPUP, 0, 0, 1, 1, 0), nullptr);
}

TEST_F(Messages, UnregisterClassFailsWhileAWindowOfItExists) {
    HWND w = Make();
    EXPECT_FALSE(UnregisterClass("TestWindow"));
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("TestWindow"));
    EXPECT_FALSE(UnregisterClass("TestWindow"));
}

TEST_F(Messages, ScreenMetricsFollowTheHeadlessScreenAndTheDisplayMode) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    headless::SetScreenSize(1280, 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
}

TEST_F(Messages, KeyboardLayoutLowWordIsTheLanguage) {
    EXPECT_EQ(LoWord(GetKeyboardLayout(0)), 0x0409);
    headless::SetKeyboardLayout(0x0407);
    EXPECT_EQ(LoWord(GetKeyboardLayout(0)), 0x0407);
}

TEST_F(Messages, CursorPositionAndRecordedMoves) {
    headless::SetCursorScreenPos(30, 40);
    Point p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 40);
    SetCursorPos(640, 480);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 640);
    // Only SetCursorPos counts as a recorded move; the headless setter changes the position
    // without adding one.
    ASSERT_EQ(headless::CursorMoves().size(), 1u);
    EXPECT_EQ(headless::CursorMoves()[0].y, 480);
}

TEST(Resources, StringsAreCopiedWithABound) {
    RegisterResourceString(1000, "VESK");
    // Room for two characters and the terminator. The returned length leaves the terminator out.
    char buf[3];
    EXPECT_EQ(LoadString(1000, buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "VE");
    char big[100];
    EXPECT_EQ(LoadString(1000, big, sizeof big), 4);
    EXPECT_STREQ(big, "VESK");
    // An unknown id returns 0 and still writes an empty string over the text from the load before.
    EXPECT_EQ(LoadString(999, big, sizeof big), 0);
    EXPECT_STREQ(big, "");
}

// Runs without the fixture and so without its reset. LoadIcon gives 0 for an icon it does not
// know, as 223 is until registered.
TEST(Resources, IconsOfTheSystemAndRegisteredOnes) {
    EXPECT_NE(LoadIcon(IDI_APPLICATION), 0u);
    EXPECT_NE(LoadIcon(0), 0u);
    EXPECT_EQ(LoadIcon(223), 0u);
    RegisterIcon(223);
    EXPECT_NE(LoadIcon(223), 0u);
}

} // namespace
} // namespace plat
