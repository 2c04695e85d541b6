/*
 * Sends window messages to the window procedure and checks which slots of the game they reach. The
 * fixture supplies the window, the Send helper and a journal in which the RecordingGame writes
 * each slot call as text, so most tests compare that text and the value returned. Routing depends
 * on shared state such as the full-screen flag, the keyboard layout and the game's own active
 * flag, which the tests set before sending. Several tests end the game and then check the global
 * pointer, the window and the message queue.
 */
#include <gtest/gtest.h>

#include <string>

#include "SpineFixture.h"

namespace {

class WindowProc : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        // A ready game is needed because messages to one that is not ready are dropped before they
        // reach a slot.
        game = MakeReadyGame();
    }
    std::vector<plat::Msg> Queued() {
        std::vector<plat::Msg> all;
        plat::Msg m;
        // Passing true removes each message as it is read, so the loop ends once the queue is
        // empty.
        while (plat::PeekMessage(&m, true))
            all.push_back(m);
        return all;
    }
    // Not owned by the fixture class: WM_CLOSE deletes the game, and after that this pointer must
    // not be used.
    RecordingGame* game = nullptr;
};

} // namespace

TEST_F(WindowProc, EuropeanLayoutsRemapKeysAndCharacters) {
    struct Case {
        uint16_t layout;
        uint32_t message;
        uint32_t code;
        const char* call;
    };
    // Key and character codes are mapped separately: under 0x0407 the code 191 becomes 192 as a
    // key press but 215 as a character. Releases are not mapped, so the same key comes back as
    // KeyUp 191. Codes without an entry, such as 65, and the layout 0x0409 pass through unchanged.
    const Case cases[] = {
        {0x0407, plat::WM_KEYDOWN, 191, "KeyDown 192"}, {0x0407, plat::WM_CHAR, 191, "Char 215"},
        {0x0407, plat::WM_KEYDOWN, 186, "KeyDown 252"}, {0x0407, plat::WM_CHAR, 222, "Char 228"},
        {0x040A, plat::WM_KEYDOWN, 221, "KeyDown 161"}, {0x040C, plat::WM_KEYDOWN, 220, "KeyDown 106"},
        {0x040C, plat::WM_CHAR, 223, "Char 227"},       {0x0410, plat::WM_CHAR, 191, "Char 249"},
        {0x0410, plat::WM_KEYDOWN, 187, "KeyDown 187"}, {0x0409, plat::WM_KEYDOWN, 191, "KeyDown 191"},
        {0x0407, plat::WM_KEYUP, 191, "KeyUp 191"},     {0x0407, plat::WM_KEYDOWN, 65, "KeyDown 65"},
    };
    for (const Case& c : cases) {
        plat::headless::SetKeyboardLayout(c.layout);
        // Cleared for each case so that the comparison also catches a second, unwanted call.
        journal.calls.clear();
        EXPECT_EQ(Send(c.message, c.code), 0);
        EXPECT_EQ(journal.calls, (std::vector<std::string>{c.call}))
            << std::hex << c.layout << " " << std::dec << c.code;
    }
}

TEST_F(WindowProc, F10ReachesTheKeySlotsAsASystemKey) {
    // Windows reports F10 as a system key, since it normally opens the menu. Here it goes to the
    // ordinary key slots with its code, 121, and the result 1 differs from the 0 of a normal key
    // press.
    EXPECT_EQ(Send(plat::WM_SYSKEYDOWN, plat::VK_F10), 1);
    EXPECT_EQ(Send(plat::WM_SYSKEYUP, plat::VK_F10), 1);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"KeyDown 121", "KeyUp 121"}));
}

TEST_F(WindowProc, OtherSystemKeysGoToTheSystemSlots) {
    // With a non-zero slot result the procedure returns 0. The slots receive the plain codes, 88
    // for 'X' and 120 for 'x'.
    game->sysResult = 1;
    EXPECT_EQ(Send(plat::WM_SYSKEYDOWN, 'X'), 0);
    EXPECT_EQ(Send(plat::WM_SYSCHAR, 'x'), 0);
    game->sysResult = 0;
    Send(plat::WM_SYSKEYUP, 'X');
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"SysKeyDown 88", "SysChar 120", "SysKeyUp 88"}));
}

TEST_F(WindowProc, ScreenSaverAndMonitorPowerAreRefused) {
    EXPECT_EQ(Send(plat::WM_SYSCOMMAND, plat::SC_SCREENSAVE), 0);
    // Windows uses the low four bits of a system command itself, so the command must be compared
    // with those bits masked off. The added 2 would defeat a plain comparison.
    EXPECT_EQ(Send(plat::WM_SYSCOMMAND, plat::SC_MONITORPOWER | 2), 0);
    EXPECT_TRUE(journal.calls.empty());
    EXPECT_TRUE(plat::IsWindow(window));
}

TEST_F(WindowProc, ButtonsOfAnInactiveGameStayInClientCoordinates) {
    game->active = 0;
    Send(plat::WM_LBUTTONDOWN, 0, plat::MakeLParam(10, 20));
    // The coordinates are signed 16-bit halves: -3 travels as 0xFFFD and would arrive as 65533 if
    // the half were read as unsigned.
    Send(plat::WM_RBUTTONUP, 0, plat::MakeLParam(-3, 7));
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"LButtonDown 10,20", "RButtonUp -3,7"}));
}

TEST_F(WindowProc, ButtonsOfAnActiveWindowedGameArriveInClientCoordinates) {
    Send(plat::WM_MBUTTONDOWN, 0, plat::MakeLParam(10, 20));
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"MButtonDown 10,20"}));
}

TEST_F(WindowProc, ButtonsOfAnActiveFullScreenGameAreScreenBased) {
    gEngineGlobals->fullScreen = 1;
    plat::Point origin;
    // Gives the screen position of the client area's corner, which the expected text adds to the
    // client coordinates. With a corner at 4,23 the button would arrive at 14,43.
    plat::ClientToScreen(window, &origin);
    Send(plat::WM_LBUTTONUP, 0, plat::MakeLParam(10, 20));
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"LButtonUp " + std::to_string(origin.x + 10) + "," +
                                                       std::to_string(origin.y + 20)}));
}

TEST_F(WindowProc, TheWheelDirectionFollowsTheSignOfTheHighWord) {
    Send(plat::WM_MOUSEWHEEL, static_cast<uintptr_t>(120) << 16);
    // As an unsigned half -120 is 65416, which looks positive, so the direction depends on reading
    // the high word as signed. The cast keeps the sign from spreading into the bits above.
    Send(plat::WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(-120)) << 16);
    ASSERT_EQ(journal.calls.size(), 2u);
    // Finding the name at position 0 is a test for a prefix; what the journal writes after it is
    // left open.
    EXPECT_EQ(journal.calls[0].rfind("WheelUp", 0), 0u);
    EXPECT_EQ(journal.calls[1].rfind("WheelDown", 0), 0u);
}

TEST_F(WindowProc, ExtraButtonsAreToldApartByTheirFlags) {
    Send(plat::WM_XBUTTONDOWN, 0x20000);
    Send(plat::WM_XBUTTONDOWN, 0x10000 | plat::MK_SHIFT);
    // The third message has neither the 0x20000 flag nor any low flag and reaches no slot, which
    // is why five messages give four calls. The second differs from it just by the shift flag and
    // goes to the flags slot.
    Send(plat::WM_XBUTTONDOWN, 0x10000);
    Send(plat::WM_XBUTTONUP, 0x20000);
    Send(plat::WM_XBUTTONUP, plat::MK_RBUTTON);
    ASSERT_EQ(journal.calls.size(), 4u);
    EXPECT_EQ(journal.calls[0].rfind("XButton2Down", 0), 0u);
    EXPECT_EQ(journal.calls[1].rfind("XButtonFlagsDown", 0), 0u);
    EXPECT_EQ(journal.calls[2].rfind("XButton2Up", 0), 0u);
    EXPECT_EQ(journal.calls[3].rfind("XButtonFlagsUp", 0), 0u);
}

TEST_F(WindowProc, ActivationFollowsWmActivateApp) {
    Send(plat::WM_ACTIVATEAPP, 0);
    EXPECT_EQ(game->active, 0);
    EXPECT_EQ(plat::headless::ShowCommand(window), plat::SW_SHOWMINIMIZED);
    Send(plat::WM_ACTIVATEAPP, 1);
    EXPECT_EQ(game->active, 1);
    EXPECT_EQ(plat::headless::ShowCommand(window), plat::SW_SHOWNORMAL);
}

TEST_F(WindowProc, CloseDeletesTheGameAndEndsTheLoop) {
    EXPECT_EQ(Send(plat::WM_CLOSE, 0), 0);
    EXPECT_TRUE(journal.Has("destroyed"));
    EXPECT_EQ(gEngineGlobals->game, nullptr);
    EXPECT_FALSE(plat::IsWindow(window));
    auto queued = Queued();
    ASSERT_FALSE(queued.empty());
    // The quit message has to be the last one, because a message loop stops there and would not
    // see anything queued behind it.
    EXPECT_EQ(queued.back().message, plat::WM_QUIT);
}

TEST_F(WindowProc, AConsumingFilterKeepsTheMessageFromTheSlots) {
    game->filterResult = 1;
    EXPECT_EQ(Send(plat::WM_KEYDOWN, 'A'), 0);
    // The filter runs before the close is handled, so consuming WM_CLOSE keeps both the game and
    // the window procedure's normal work from being touched.
    EXPECT_EQ(Send(plat::WM_CLOSE, 0), 0);
    EXPECT_TRUE(journal.calls.empty());
    EXPECT_EQ(gEngineGlobals->game, game);
}

TEST_F(WindowProc, AGameNotYetReadyGetsNoMessages) {
    plat::DirectDraw* display = game->directDraw;
    // A missing display object is what marks the game as not ready. The pointer is kept aside and
    // put back, so that the game is complete again when the test ends.
    game->directDraw = nullptr;
    Send(plat::WM_KEYDOWN, 'A');
    Send(plat::WM_LBUTTONDOWN, 0, 0);
    game->directDraw = display;
    EXPECT_TRUE(journal.calls.empty());
}

TEST_F(WindowProc, FullScreenPaintingIsValidatedAway) {
    gEngineGlobals->fullScreen = 1;
    // In full screen both messages report 1, as handled; in a window the erase message gives 0.
    EXPECT_EQ(Send(plat::WM_PAINT, 0), 1);
    EXPECT_EQ(Send(plat::WM_ERASEBKGND, 0), 1);
    gEngineGlobals->fullScreen = 0;
    EXPECT_EQ(Send(plat::WM_ERASEBKGND, 0), 0);
}

TEST_F(WindowProc, MovingAWindowedGameKeepsItOnTheScreen) {
    // The rectangle is changed in place through the message parameter. It is moved and not
    // clipped: -50 to 50 becomes 0 to 100, so the width of 100 stays.
    plat::Rect r{-50, 0, 50, 100};
    EXPECT_EQ(Send(plat::WM_MOVING, 0, reinterpret_cast<intptr_t>(&r)), 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 100);
}

TEST_F(WindowProc, AnExceptionFromASlotShutsTheGameDownFirst) {
    // A type local to this test, so the expected exception cannot be confused with one thrown
    // elsewhere.
    struct Boom {};
    class ThrowingGame : public RecordingGame {
    public:
        using RecordingGame::RecordingGame;
        void OnKeyDown(uint32_t, intptr_t) override { throw Boom{}; }
    };
    // The fixture's game makes way for the throwing one, and its pointer is not used again in this
    // test.
    delete game;
    auto* thrower = new ThrowingGame(journal);
    gEngineGlobals->game = thrower;
    thrower->Init(window, 0);
    // The exception still reaches the caller, but by then the global pointer is cleared and the
    // window is gone, as the next checks show.
    EXPECT_THROW(Send(plat::WM_KEYDOWN, 'A'), Boom);
    EXPECT_EQ(gEngineGlobals->game, nullptr);
    EXPECT_FALSE(plat::IsWindow(window));
}

TEST_F(WindowProc, AMinimiseNoticeStopsTheGameUntilItIsActiveAgain) {
    // The parameter packs the new size, with 640 in the low half and 480 in the high half. The 0
    // before it means a normal size change and the 1 further down a minimise.
    Send(plat::WM_SIZE, 0, 0x01E00280);
    EXPECT_EQ(game->active, 1) << "a plain size change is no minimise";
    Send(plat::WM_SIZE, 1);
    EXPECT_EQ(game->active, 0);
    EXPECT_EQ(plat::headless::ShowCommand(window), plat::SW_SHOWMINIMIZED);
    Send(plat::WM_ACTIVATEAPP, 1);
    EXPECT_EQ(game->active, 1);
}
