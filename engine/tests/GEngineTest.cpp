/*
 * Runs the engine object's fatal errors, warnings, message boxes, pausing, window placement and
 * small setters on a headless platform. The game made by the fixture notes its callbacks in a
 * journal, and message boxes are answered by a handler and kept in a list, so the tests compare
 * order and text instead of looking at a screen. The end of the process arrives as a thrown
 * plat::ProcessExit, which lets a test go on and look at what is left in gEngineGlobals.
 * MakeReadyGame gives a game that can pause and show boxes; with MakeGame a pause still does
 * nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SpineFixture.h"
#include "engine/GEngine.h"
#include "platform/process.h"

namespace {

class GEngineTest : public SpineTest {
protected:
    // Runs a call that must end the process and returns the exit code.
    template <typename Call> int ExitCodeOf(Call call) {
        // Ending the process is an exception on this platform, so the code can be caught here and
        // the test keeps running.
        try {
            call();
        } catch (const plat::ProcessExit& exit) {
            return exit.code;
        }
        // ADD_FAILURE notes the failure and goes on. FAIL would not compile here, as it returns
        // without a value from a function that returns int.
        ADD_FAILURE() << "the process did not end";
        return -1;
    }
    std::vector<std::string> BoxTexts() {
        // Comparing the whole vector checks number, order and wording of the boxes at once.
        std::vector<std::string> texts;
        for (const auto& box : plat::headless::MessageBoxes())
            texts.push_back(box.text);
        return texts;
    }
};

} // namespace

TEST_F(GEngineTest, AFatalErrorShowsItsTextDeletesTheGameAndExitsWith1) {
    RecordingGame* game = MakeReadyGame();
    testing::internal::CaptureStderr();
    // The arguments fill the format as in printf, giving "bad thing 5". The line break is added
    // for stderr only; the box gets the bare text.
    EXPECT_EQ(ExitCodeOf([&] { GEngine::Error(game, "bad %s %d", "thing", 5); }), 1);
    // The terminal gets the text too, since a box can go unseen.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad thing 5\n");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"bad thing 5"}));
    EXPECT_TRUE(journal.Has("destroyed"));
    // From the fatal error on, game points at a deleted object, so the test reads only the journal
    // and the global.
    EXPECT_EQ(gEngineGlobals->game, nullptr);
}

TEST_F(GEngineTest, AFatalErrorWhileTheFatalBoxIsUpShowsNoSecondBox) {
    RecordingGame* game = MakeReadyGame();
    bool innerReturned = false;
    // The handler runs while the first box is still open, so this call enters Error a second time
    // from inside itself. It has to come back: an exit thrown here would skip the line that sets
    // innerReturned.
    plat::headless::SetMessageBoxHandler([&](const plat::headless::BoxRecord&) {
        GEngine::Error(game, "second");
        innerReturned = true;
        return plat::IDOK;
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOf([&] { GEngine::Error(game, "first"); }), 1);
    // The nested text is dropped on stderr as well, not just in the box.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "first\n");
    EXPECT_TRUE(innerReturned);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"first"}));
    // A count of 1 shows that the nested call left the deletion to the outer one.
    EXPECT_EQ(journal.CountOf("destroyed"), 1);
}

TEST_F(GEngineTest, AnErrorWithoutAGameObjectDoesNothing) {
    // There is neither a game argument nor a game in the globals here. Null alone is not enough to
    // make the call harmless: ErrorOpening with null is fatal once a game exists, as the next test
    // shows.
    GEngine::Error(nullptr, "nobody listens");
    EXPECT_EQ(GEngine::ErrorOpening(nullptr, "a.dat"), 0);
    EXPECT_EQ(GEngine::Warning(nullptr, "no %s", "box"), 0);
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
}

TEST_F(GEngineTest, ErrorOpeningNamesTheFile) {
    MakeReadyGame();
    // The game comes from the globals, since the argument is null.
    EXPECT_EQ(ExitCodeOf([] { GEngine::ErrorOpening(nullptr, "maps\\x.scn"); }), 1);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Error opening maps\\x.scn"}));
}

TEST_F(GEngineTest, ALongFatalTextIsCutToTheBuffer) {
    RecordingGame* game = MakeReadyGame();
    std::string longText(10000, 'x');
    ExitCodeOf([&] { GEngine::Error(game, "%s", longText.c_str()); });
    auto texts = BoxTexts();
    // An ASSERT, because the next line reads texts[0] and must not run on an empty list.
    ASSERT_EQ(texts.size(), 1u);
    // One place in the buffer goes to the terminating null, so kReportBufferSize - 1 characters
    // are left of the 10000.
    EXPECT_EQ(texts[0], std::string(GEngine::kReportBufferSize - 1, 'x'));
}

TEST_F(GEngineTest, AWarningShowsItsTextAndTheGameGoesOn) {
    RecordingGame* game = MakeReadyGame();
    // These expectations run only if a box is shown; the text list checked below proves that one
    // was.
    plat::headless::SetMessageBoxHandler([](const plat::headless::BoxRecord& box) {
        EXPECT_EQ(box.caption, "");
        EXPECT_EQ(box.style, plat::MB_OK);
        return plat::IDOK;
    });
    EXPECT_EQ(GEngine::Warning(game, "careful %d", 3), plat::IDOK);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"careful 3"}));
    EXPECT_EQ(gEngineGlobals->game, game);
    // Whatever the warning does while its box is up, no pause may be left behind.
    EXPECT_EQ(game->pauseCount, 0);
}

TEST_F(GEngineTest, AMessageBoxPausesAroundItselfAndPresentsAFrameAfter) {
    RecordingGame* game = MakeReadyGame();
    plat::headless::SetMessageBoxHandler([&](const plat::headless::BoxRecord&) {
        // The box is noted in the same journal as the game's callbacks, so the order between them
        // can be compared.
        journal.Add("box");
        EXPECT_EQ(game->pauseCount, 1);
        return plat::IDOK;
    });
    game->MessageBox("hello");
    // The frame is presented before OnResume, while the game still counts as paused.
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"OnPause", "box", "PresentFrame", "OnResume"}));
}

TEST_F(GEngineTest, NestedMessageBoxesPauseOnceAndResumeOnceAfterTheOuter) {
    RecordingGame* game = MakeReadyGame();
    plat::headless::SetMessageBoxHandler([&](const plat::headless::BoxRecord& box) {
        journal.Add("box " + box.text);
        // The inner box opens while the outer one holds the pause. It therefore causes no OnPause
        // or OnResume of its own, and no PresentFrame either.
        if (box.text == "outer") game->MessageBox("inner");
        journal.Add("closed " + box.text);
        return plat::IDOK;
    });
    game->MessageBox("outer");
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"OnPause", "box outer", "box inner", "closed inner",
                                                       "closed outer", "PresentFrame", "OnResume"}));
    EXPECT_EQ(game->pauseCount, 0);
}

TEST_F(GEngineTest, TheFirstPauseShowsTheCursor) {
    RecordingGame* game = MakeReadyGame();
    // Each ShowCursor(false) lowers a counter, and the cursor shows only while the counter is 0 or
    // more. After two hides, a pause that raised it just once would leave the cursor hidden.
    plat::ShowCursor(false);
    plat::ShowCursor(false);
    game->Pause();
    EXPECT_EQ(plat::ShowCursor(false), -1); // it was at 0, shown
    // Undoes the probe in the line above, which had lowered the counter to -1.
    plat::ShowCursor(true);
    game->Pause();
    EXPECT_EQ(game->pauseCount, 2);
    EXPECT_EQ(journal.CountOf("OnPause"), 1);
}

TEST_F(GEngineTest, PauseDoesNothingBeforeTheDisplayIsReady) {
    RecordingGame* game = MakeGame();
    game->Pause();
    EXPECT_EQ(game->pauseCount, 0);
    EXPECT_TRUE(journal.calls.empty());
}

TEST_F(GEngineTest, SetBrightnessWithTheStoredValueChangesNothing) {
    RecordingGame* game = MakeGame();
    // A new game already stores 0, so this call leaves the lighting alone. The value 100 then sets
    // rebuildLighting but keeps mode 3, while 40 moves the mode to 4.
    game->SetBrightness(0);
    EXPECT_EQ(game->rebuildLighting, 0);
    EXPECT_EQ(game->lightingMode, 3);
    game->SetBrightness(100);
    EXPECT_EQ(game->rebuildLighting, 1);
    EXPECT_EQ(game->lightingMode, 3);
    game->SetBrightness(40);
    EXPECT_EQ(game->lightingMode, 4);
    EXPECT_EQ(game->brightness, 40);
}

TEST_F(GEngineTest, SetDebugLinesKeepsAnOwnedCopy) {
    RecordingGame* game = MakeGame();
    size_t before = GetAllocatedBytes();
    unsigned char points[3 * GEngine::kDebugLinePointSize];
    for (size_t i = 0; i < sizeof points; ++i)
        points[i] = static_cast<unsigned char>(i);
    game->SetDebugLines(points, 3, 0);
    ASSERT_NE(game->debugLines, nullptr);
    // The game must not keep the caller's pointer, since an array on the stack is gone when its
    // function returns.
    EXPECT_NE(game->debugLines, static_cast<void*>(points));
    EXPECT_EQ(std::memcmp(game->debugLines, points, sizeof points), 0);
    EXPECT_EQ(game->debugLineCount, 3);
    EXPECT_EQ(game->debugLinesConnected, 0);
    // Null drops the copy and sets the count to 0, even though 3 is passed with it. The byte count
    // below shows that the copy was given back.
    game->SetDebugLines(nullptr, 3, 1);
    EXPECT_EQ(game->debugLines, nullptr);
    EXPECT_EQ(game->debugLineCount, 0);
    EXPECT_EQ(GetAllocatedBytes(), before);
}

TEST_F(GEngineTest, SetErrorFileNameKeepsAtMost300Characters) {
    RecordingGame* game = MakeGame();
    game->SetErrorFileName("missions\\bank.ccm");
    EXPECT_STREQ(game->ErrorFileName(), "missions\\bank.ccm");
    const std::string longName(400, 'x');
    game->SetErrorFileName(longName.c_str());
    EXPECT_EQ(std::string(game->ErrorFileName()), longName.substr(0, 300));
    // Null clears the name, and the getter then gives an empty string: EXPECT_STREQ would fail on
    // a null pointer.
    game->SetErrorFileName(nullptr);
    EXPECT_STREQ(game->ErrorFileName(), "");
}

TEST_F(GEngineTest, ReportNotFoundSetsTheMissingFlag) {
    RecordingGame* game = MakeGame();
    game->ReportNotFound("Texture", "wall.bmp");
    EXPECT_EQ(game->resourceMissing, 1);
}

TEST_F(GEngineTest, TheGameLeavesTheEngineGlobalsWhenDestroyed) {
    RecordingGame* game = MakeGame();
    // Index and serial are read before the deletion, because the object can't be asked for them
    // afterwards.
    uint32_t index = game->RegistryIndex();
    uint32_t serial = game->Serial();
    EXPECT_EQ(gEngineGlobals->dispatcher->FindObject(index, serial), game);
    delete game;
    EXPECT_EQ(gEngineGlobals->game, nullptr);
    EXPECT_EQ(gEngineGlobals->dispatcher->FindObject(index, serial), nullptr);
}

TEST_F(GEngineTest, KeepWindowOnScreenShiftsAWindowedRectangleOntoTheScreen) {
    RecordingGame* game = MakeReadyGame();
    struct Case {
        plat::Rect in, out;
    };
    // The screen is 1024 by 768 here. The third rectangle reaches 76 too far right and 32 too far
    // down, so it moves to 924, 668 and keeps its size of 100 by 100. The last one fits and stays.
    const Case cases[] = {
        {{-10, 5, 90, 105}, {0, 5, 100, 105}},
        {{5, -20, 105, 80}, {5, 0, 105, 100}},
        {{1000, 700, 1100, 800}, {924, 668, 1024, 768}},
        {{10, 10, 110, 110}, {10, 10, 110, 110}},
    };
    for (const Case& c : cases) {
        plat::Rect r = c.in;
        game->KeepWindowOnScreen(0, &r);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
}

TEST_F(GEngineTest, KeepWindowOnScreenHoldsAFullScreenWindowWhereItIs) {
    RecordingGame* game = MakeReadyGame();
    gEngineGlobals->fullScreen = 1;
    // This rectangle lies on the screen, so the windowed rule would leave it as it is. Only the
    // full screen case replaces it with the window's present position.
    plat::Rect r{300, 300, 400, 400};
    game->KeepWindowOnScreen(0, &r);
    plat::Rect current;
    plat::GetWindowRect(window, &current);
    EXPECT_EQ(r.left, current.left);
    EXPECT_EQ(r.bottom, current.bottom);
}

TEST_F(GEngineTest, UpdateClientOriginFollowsTheClientArea) {
    RecordingGame* game = MakeReadyGame();
    game->UpdateClientOrigin();
    plat::Point origin;
    // The expected values are asked from the platform, so the test does not depend on where the
    // fixture puts the window.
    plat::ClientToScreen(window, &origin);
    plat::Rect client;
    plat::GetClientRect(window, &client);
    EXPECT_EQ(game->clientOrigin.x, origin.x);
    EXPECT_EQ(game->clientOrigin.y, origin.y);
    EXPECT_EQ(game->screenRect.right, client.right);
    EXPECT_EQ(game->screenRect.bottom, client.bottom);
    // Without this, a client area of size 0 would let the comparisons above pass on zeros.
    EXPECT_GT(client.right, 0);
}
