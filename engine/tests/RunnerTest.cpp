/*
 * Runs the application from window creation to shutdown on a headless platform, with a recording
 * game whose journal shows what was called and in which order. Run hands RunApplication a factory,
 * which reaches the current test through file-level variables. A test that enters the message loop
 * must arrange its end before calling Run, by a quit message or by closing the window; afterwards
 * it reads the journal and the engine globals. The last tests call the cursor conversion and the
 * command line splitting directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "SpineFixture.h"
#include "engine/GameMessage.h"
#include "platform/process.h"

namespace {

// The factory has no context argument; the running test hands it the journal and a set-up step.
Journal* sJournal = nullptr;
std::function<void(RecordingGame&)> sSetUp;
std::vector<std::string> sWords;

GEngine* MakeRecordingGame(char** words, int count) {
    // Copied as strings, so a test can read the words after RunApplication has returned.
    sWords.assign(words, words + count);
    auto* game = new RecordingGame(*sJournal);
    // Runs before the game is initialised, so a step can still install onInit or change the active
    // and pause state.
    if (sSetUp) sSetUp(*game);
    return game;
}

class Runner : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        sJournal = &journal;
        // Cleared here, so a test has to assign its step in its own body.
        sSetUp = nullptr;
        sWords.clear();
        // Run passes these same two ids; the string becomes the application name.
        plat::RegisterResourceString(1000, "VESK");
        plat::RegisterIcon(223);
    }
    void TearDown() override {
        // A step may refer to locals of the test body, which are gone by now, so it must not stay
        // callable.
        sSetUp = nullptr;
        plat::headless::SetIdleSource(nullptr);
        SpineTest::TearDown();
    }
    int Run(const char* commandLine = "", uintptr_t previousInstance = 0) {
        return RunApplication(1, previousInstance, commandLine, 1, MakeRecordingGame, 0, 0, 1000, 223, "Vesk3Window");
    }
    // Posts the quit message on the idle call number n (the queue being empty then).
    void QuitOnIdleCall(int n) {
        // Shared, so that the count outlives this function and copies of the idle source go on
        // with the same count.
        auto calls = std::make_shared<int>(0);
        plat::headless::SetIdleSource([calls, n] {
            if (++*calls == n) plat::PostQuitMessage(0);
        });
    }
    static plat::HWND GameWindow() {
        auto windows = plat::headless::Windows();
        // Null when no window exists. Otherwise the first window is taken, which suits tests with
        // a single one.
        return windows.empty() ? nullptr : windows.front();
    }
};

} // namespace

TEST_F(Runner, AWindowedGameGetsACentredWindowAroundItsClientArea) {
    QuitOnIdleCall(1);
    EXPECT_EQ(Run(), 0);
    plat::HWND window = GameWindow();
    ASSERT_NE(window, nullptr);
    const EngineGlobals& g = *gEngineGlobals;
    int frame = plat::GetSystemMetrics(plat::SM_CXFRAME);
    int caption = plat::GetSystemMetrics(plat::SM_CYCAPTION);
    // The 640 by 480 client area is surrounded by a frame on both sides, and the caption adds to
    // the height once.
    EXPECT_EQ(g.windowWidth, 640 + 2 * frame);
    EXPECT_EQ(g.windowHeight, 480 + 2 * plat::GetSystemMetrics(plat::SM_CYFRAME) + caption);
    plat::Rect r;
    plat::GetWindowRect(window, &r);
    // 512, 384 is the middle of a 1024 by 768 screen.
    EXPECT_EQ(r.left, 512 - g.windowWidth / 2);
    EXPECT_EQ(r.top, 384 - g.windowHeight / 2);
    plat::Rect client;
    plat::GetClientRect(window, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_STREQ(g.appName, "VESK");
    EXPECT_TRUE(plat::headless::IsShown(window));
}

TEST_F(Runner, AFullScreenGameCoversTheScreen) {
    // Has to be set before Run, which creates the window.
    gEngineGlobals->fullScreen = 1;
    plat::headless::SetScreenSize(800, 600);
    QuitOnIdleCall(1);
    Run();
    plat::Rect r;
    ASSERT_TRUE(plat::GetWindowRect(GameWindow(), &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    EXPECT_EQ(gEngineGlobals->windowWidth, 800);
}

TEST_F(Runner, TheFactoryGetsTheWordsAndTheGameIsInitialisedThenDeletedAfterTheLoop) {
    QuitOnIdleCall(1);
    // The leading, trailing and mixed blanks and tabs must not produce empty words.
    Run("  -window \t-map  dock ");
    EXPECT_EQ(sWords, (std::vector<std::string>{"-window", "-map", "dock"}));
    ASSERT_GE(journal.calls.size(), 2u);
    EXPECT_EQ(journal.calls.front(), "OnInit");
    EXPECT_EQ(journal.calls.back(), "destroyed");
    EXPECT_EQ(gEngineGlobals->game, nullptr);
    EXPECT_EQ(gEngineGlobals->dispatcher, nullptr);
    // Unlike the game and the dispatcher, the machine info remains after the run.
    EXPECT_NE(gEngineGlobals->machineInfo, nullptr);
}

// No window means nothing to run: the text reaches the terminal and a box, and the exit code is 1.
TEST_F(Runner, AClassOrWindowThatCannotBeMadeEndsTheProcessWithItsTextAndExitCode1) {
    struct Case {
        const char* name;
        bool registerFirst;
        uintptr_t previousInstance;
        const char* text;
    };
    // With no previous instance the run registers the class itself and finds the name taken. With
    // one it skips registration, and the window then has no class to use.
    const Case cases[] = {
        {"class taken", true, 0, "Unable to register the window class"},
        {"no class for the window", false, 1, "Unable to create the game window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also removes the class registered for the first case, which the second needs to be
        // absent.
        plat::headless::Reset();
        plat::headless::ClearMessageBoxes();
        journal.calls.clear();
        if (c.registerFirst) {
            plat::WndClass wc;
            wc.proc = AppWindowProc;
            wc.className = "Vesk3Window";
            ASSERT_TRUE(plat::RegisterClass(wc));
        }
        testing::internal::CaptureStderr();
        // Stays -1 if Run returns without ending the process, and the check for 1 then fails.
        int code = -1;
        try {
            Run("", c.previousInstance);
        } catch (const plat::ProcessExit& exit) {
            code = exit.code;
        }
        // Fetched outside the try block, so the capture ends whether or not Run threw.
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        EXPECT_NE(err.find(c.text), std::string::npos) << err;
        auto boxes = plat::headless::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        // Even a game deleted without OnInit would have left "destroyed" here.
        EXPECT_TRUE(journal.calls.empty());
        EXPECT_TRUE(plat::headless::Windows().empty());
    }
}

TEST_F(Runner, APreviousInstanceUsesTheClassAlreadyRegistered) {
    plat::WndClass wc;
    wc.proc = AppWindowProc;
    wc.className = "Vesk3Window";
    ASSERT_TRUE(plat::RegisterClass(wc));
    QuitOnIdleCall(1);
    // Registering the name a second time would fail as in the "class taken" case, so reaching
    // OnInit shows that the step was skipped.
    Run("", 1);
    EXPECT_TRUE(journal.Has("OnInit"));
}

TEST_F(Runner, QuitInTheMiddleOfADrainLeavesLaterMessagesQueuedAndRunsTheFrame) {
    sSetUp = [](RecordingGame& game) {
        game.onInit = [] {
            // The window exists by the time OnInit runs, so messages can be posted to it.
            plat::HWND w = GameWindow();
            plat::PostMessage(w, plat::WM_KEYDOWN, 'A', 0);
            plat::PostQuitMessage(0);
            plat::PostMessage(w, plat::WM_KEYDOWN, 'B', 0);
            return 1;
        };
    };
    Run();
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"OnInit", "KeyDown 65", "Update", "PresentFrame", "destroyed"}));
    // The number is 2 when no frame has run, as the inactive and paused tests show, so one frame
    // makes it 3.
    EXPECT_EQ(gEngineGlobals->frameNumber, 3u);
    plat::Msg left;
    // The drain stopped at the quit message, so the key posted behind it is still in the queue.
    ASSERT_TRUE(plat::PeekMessage(&left, true));
    EXPECT_EQ(left.message, plat::WM_KEYDOWN);
    EXPECT_EQ(left.wParam, static_cast<uintptr_t>('B'));
}

TEST_F(Runner, EachActivePassRunsOneFrameAndAdvancesTheFrameNumber) {
    uint32_t previousSeen = 0;
    sSetUp = [&](RecordingGame& game) {
        game.onUpdate = [&](uint32_t) { previousSeen = gEngineGlobals->previousFrameNumber; };
    };
    QuitOnIdleCall(5);
    Run();
    EXPECT_EQ(journal.CountOf("Update"), 5);
    // Five frames on top of 2 make 7. The quit comes on the fifth idle call, and that pass still
    // runs its frame.
    EXPECT_EQ(gEngineGlobals->frameNumber, 7u);
    EXPECT_EQ(gEngineGlobals->previousFrameNumber, 6u);
    // The fifth update sees 5 and the run ends with 6, so the numbers move on after the update.
    EXPECT_EQ(previousSeen, 5u);
}

TEST_F(Runner, NoFrameRunsWhileInactive) {
    sSetUp = [](RecordingGame& game) { game.active = 0; };
    // The quit comes from the idle source, which is asked even when no frame runs.
    QuitOnIdleCall(4);
    Run();
    EXPECT_EQ(journal.CountOf("Update"), 0);
    EXPECT_EQ(gEngineGlobals->frameNumber, 2u);
}

TEST_F(Runner, NoFrameRunsWhilePaused) {
    sSetUp = [](RecordingGame& game) { game.pauseCount = 1; };
    QuitOnIdleCall(4);
    Run();
    EXPECT_EQ(journal.CountOf("Update"), 0);
    EXPECT_EQ(gEngineGlobals->frameNumber, 2u);
}

TEST_F(Runner, FrameTickDeliversPostedMessagesAfterTheUpdate) {
    sSetUp = [](RecordingGame& game) {
        game.onUpdate = [&game](uint32_t) {
            if (game.Serial() != 0)
                gEngineGlobals->dispatcher->PostObjectMessage(
                    new GameMessage(game.RegistryIndex(), game.Serial(), 42, 0, 0, 0));
        };
    };
    QuitOnIdleCall(1);
    Run();
    // The message is posted during the update, yet it arrives only after PresentFrame, still
    // within the single frame of this run.
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"OnInit", "Update", "PresentFrame", "Message 42", "destroyed"}));
}

TEST_F(Runner, TheGameClosingItsWindowEndsTheRun) {
    sSetUp = [](RecordingGame& game) {
        // No idle quit is set here, so the close message alone has to end the loop. The single
        // update shows that it is handled before another frame starts.
        game.onUpdate = [](uint32_t) { plat::PostMessage(GameWindow(), plat::WM_CLOSE, 0, 0); };
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(journal.CountOf("Update"), 1);
    EXPECT_EQ(journal.CountOf("destroyed"), 1);
    EXPECT_TRUE(plat::headless::Windows().empty());
}

TEST_F(Runner, ShutdownEndsAGameLeftBehindAndDestroysItsWindow) {
    // Made without Run, so there is no loop whose end would delete this game.
    RecordingGame* game = MakeReadyGame();
    ShutdownApplication();
    EXPECT_TRUE(journal.Has("destroyed"));
    EXPECT_EQ(gEngineGlobals->game, nullptr);
    EXPECT_FALSE(plat::IsWindow(window));
    (void)game;
    ShutdownApplication(); // nothing left to do
}

TEST_F(Runner, FullScreenCursorOnASmallerScreenIsScaledAndClamped) {
    gEngineGlobals->fullScreen = 1;
    gEngineGlobals->gameWidth = 800;
    gEngineGlobals->gameHeight = 600;
    plat::headless::SetScreenSize(640, 480);
    // 640 * 800 / 640 = 800 and 480 * 600 / 480 = 600. A point equal to the screen size still
    // counts as inside, so the cursor is not moved.
    plat::Point inside{640, 480};
    ScreenToGamePoint(nullptr, inside);
    EXPECT_EQ(inside.x, 800);
    EXPECT_EQ(inside.y, 600);
    EXPECT_TRUE(plat::headless::CursorMoves().empty());

    // Scaling alone would give 875, 625. The result is held at 800, 600, and the real cursor is
    // moved there as well.
    plat::Point outside{700, 500};
    ScreenToGamePoint(nullptr, outside);
    EXPECT_EQ(outside.x, 800);
    EXPECT_EQ(outside.y, 600);
    auto moves = plat::headless::CursorMoves();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].x, 800);
    EXPECT_EQ(moves[0].y, 600);
}

TEST_F(Runner, FullScreenCursorIsKeptOffNegativeCoordinates) {
    gEngineGlobals->fullScreen = 1;
    plat::Point p{-5, 30};
    ScreenToGamePoint(nullptr, p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 30);
    // Unlike the far edges, the correction at 0 changes only the point and leaves the real cursor
    // where it is.
    EXPECT_TRUE(plat::headless::CursorMoves().empty());
}

TEST_F(Runner, WindowedCursorIsConvertedToClientCoordinates) {
    MakeReadyGame();
    plat::Point origin;
    // Asking the platform where the client area starts keeps the test independent of the frame and
    // caption sizes.
    plat::ClientToScreen(window, &origin);
    plat::Point p{origin.x + 3, origin.y + 4};
    ScreenToGamePoint(window, p);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
}

TEST(CommandLine, BlanksAndTabsOnlyGiveNoWords) {
    CommandWords w = SplitCommandLine(" \t  \t");
    EXPECT_EQ(w.count, 0);
    // The list ends with a null entry, here already in the first slot. A null line counts as an
    // empty one.
    EXPECT_EQ(w.words[0], nullptr);
    EXPECT_EQ(SplitCommandLine(nullptr).count, 0);
}

TEST(CommandLine, MoreThan19WordsAreCutToTheListsSize) {
    std::string line;
    for (int i = 0; i < 30; ++i)
        line += "w" + std::to_string(i) + " ";
    CommandWords w = SplitCommandLine(line.c_str());
    ASSERT_EQ(w.count, kMaxCommandLineWords);
    EXPECT_STREQ(w.words[18], "w18");
    // Words w0 to w18 fill 19 slots, and the one after them holds the closing null.
    EXPECT_EQ(w.words[19], nullptr);
}

TEST(CommandLine, ALineLongerThanTheBufferKeeps999Characters) {
    std::string line = "a " + std::string(1500, 'b');
    CommandWords w = SplitCommandLine(line.c_str());
    ASSERT_EQ(w.count, 2);
    // One byte of the buffer is the terminator and "a " takes two characters, so 997 of the 1500
    // letters remain.
    EXPECT_EQ(std::string(w.words[1]), std::string(kCommandLineBufferSize - 1 - 2, 'b'));
}
