/*
 * Takes a game through Init and SetWindowSize on the headless display and checks the mode list,
 * the renderer chosen, the surfaces, the window's geometry and the messages that end the program.
 * Start makes the window and runs Init, which lists the modes and then asks for the first size
 * through onInit. Settings of the headless display must therefore come before Start, and tests of
 * a restored mode list fill in the game themselves before calling Init. Renderer and mode kinds
 * share their numbers: 1 is the secondary adapter, 2 the primary and 3 software.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/display/tests/DisplayFixture.h"
#include "platform/process.h"
#include "platform/surface.h"

namespace {

using Strings = std::vector<std::string>;

// In the form Modes writes: size, k and the adapter kind, then 1 if the mode can be used in 3-D.
// The order counts, as whole lists are compared.
const Strings kPrimaryModes{"640x480 k2 1",   "800x600 k2 1",   "1024x768 k2 1",
                            "1280x1024 k2 1", "1600x1200 k2 1", "1920x1080 k2 1"};

TEST_F(DisplayTest, InitListsTheUsable16BitModesAndChoosesThePrimaryAdapter) {
    RecordingGame* game = Start(false);
    // 320x240, 1152x864, 2048x1536 and the 32-bit mode are not kept.
    EXPECT_EQ(Modes(*game), kPrimaryModes);
    ASSERT_NE(game->primary3DName, nullptr);
    EXPECT_EQ(game->secondary3DName, nullptr);
    EXPECT_EQ(game->rendererKind, 2);
    EXPECT_TRUE(game->IsWindowReady());
    EXPECT_NE(game->primarySurface, nullptr);
    // Start asks for a 2-D size unless told otherwise, so 3-D stays off even though the adapter
    // could do it.
    EXPECT_EQ(game->threeDMode, 0);
}

TEST_F(DisplayTest, WithoutA3DAdapterTheModesAre2DOnlyAndSoftwareIsChosen) {
    // Has to precede Start, because Init tests the adapter while listing its modes. Without 3-D
    // the modes get flag 0, no name is recorded, and the renderer falls to 3.
    plat::headless::SetPrimaryAdapter3D(false);
    RecordingGame* game = Start(false);
    EXPECT_EQ(Modes(*game), (Strings{"640x480 k2 0", "800x600 k2 0", "1024x768 k2 0", "1280x1024 k2 0",
                                     "1600x1200 k2 0", "1920x1080 k2 0"}));
    EXPECT_EQ(game->primary3DName, nullptr);
    EXPECT_EQ(game->rendererKind, 3);
    EXPECT_EQ(game->SetWindowSize(640, 480, 1, 1), 0); // no 3-D window on a list without 3-D modes
}

TEST_F(DisplayTest, AModeListRestoredForTheSameAdaptersIsNotTestedAgain) {
    MakeWindow(false);
    plat::DirectDraw* dd = nullptr;
    // A short-lived display object supplies the identifier that Init will meet again on the
    // primary adapter; it is released before the game makes its own.
    ASSERT_EQ(plat::DirectDrawCreate(nullptr, &dd), plat::DD_OK);
    plat::Guid primary;
    dd->GetDeviceIdentifier(&primary);
    dd->Release();

    RecordingGame* game = MakeGame();
    // The matching 16 bytes are what make Init trust the saved list and skip the tests.
    std::memcpy(game->primaryAdapterId, primary.bytes, 16);
    game->AddDisplayMode(640, 480, 2, 0); // saved as 2-D only
    game->Init(window, 0);
    // Kept as saved (so no 3-D name and the software renderer); the other modes are added untested.
    EXPECT_EQ(Modes(*game).front(), "640x480 k2 0");
    // The saved mode plus the five others: 640x480 is not added a second time with a 3-D flag.
    EXPECT_EQ(game->displayModes.Count(), 6);
    EXPECT_EQ(game->primary3DName, nullptr);
    EXPECT_EQ(game->rendererKind, 3);
}

TEST_F(DisplayTest, AModeListRestoredForOtherAdaptersIsRebuiltWithTests) {
    MakeWindow(false);
    RecordingGame* game = MakeGame();
    // One changed byte makes the saved identifier differ from the adapter's, so the list is thrown
    // away. That shows in both saved modes: 640x480 comes back with its 3-D flag and 1152x864 is
    // gone.
    game->primaryAdapterId[0] = 0x99;
    game->AddDisplayMode(640, 480, 2, 0);
    game->AddDisplayMode(1152, 864, 2, 1);
    game->Init(window, 0);
    EXPECT_EQ(Modes(*game), kPrimaryModes);
}

TEST_F(DisplayTest, ASecondaryAdapterCountsOnlyInFullScreenMode) {
    plat::headless::SetSecondaryAdapter(true);
    RecordingGame* windowed = Start(false);
    // Six modes for each of the two adapters. The secondary's modes are listed in a window too,
    // but its name stays unset, so it cannot be chosen.
    EXPECT_EQ(windowed->displayModes.Count(), 12);
    EXPECT_EQ(windowed->secondary3DName, nullptr);
    EXPECT_EQ(windowed->rendererKind, 2);
    delete windowed;
    // The first game and its window must be gone, and the global pointer cleared, before Start
    // builds a second game on the same globals.
    gEngineGlobals->game = nullptr;
    plat::DestroyWindow(window);

    RecordingGame* full = Start(true);
    ASSERT_NE(full->secondary3DName, nullptr);
    EXPECT_EQ(full->rendererKind, 1);
    EXPECT_TRUE(full->HasDisplayMode(640, 480, 1, 1));
    // The secondary adapter is chosen at start only.
    EXPECT_EQ(full->SelectRenderer(2), 0);
    EXPECT_EQ(full->rendererKind, 1);
}

TEST_F(DisplayTest, TheRendererChoiceFollowsTheAdapterNames) {
    RecordingGame* game = Start(false);
    EXPECT_EQ(game->SelectRenderer(1), 0); // the display object exists: no switch to the secondary
    EXPECT_EQ(game->rendererKind, 2);
    EXPECT_EQ(game->SelectRenderer(3), 1);
    EXPECT_EQ(game->rendererKind, 3);
    game->SetPrimary3DName(nullptr);
    // The call reports success although software was chosen instead, so a caller has to read
    // rendererKind to learn the outcome.
    EXPECT_EQ(game->SelectRenderer(2), 1);
    EXPECT_EQ(game->rendererKind, 3); // no primary 3-D name: software
}

TEST_F(DisplayTest, HasDisplayModeLooksUpSoftwareAsThePrimaryAdapter) {
    RecordingGame* game = Start(false);
    // Gives the list its one mode of kind 1, and in 2-D only: the lookup finds it with flag 0 and
    // not with flag 1. Kind 3 has no modes of its own and is answered from kind 2, so 640x480 in
    // 3-D is found for both.
    game->AddDisplayMode(1600, 1200, 1, 0);
    const struct {
        int w, h, threeD, kind;
        bool expected;
    } cases[] = {{640, 480, 1, 2, true}, {640, 480, 1, 3, true}, {640, 480, 0, 1, false},
                 {1600, 1200, 0, 1, true}, {1600, 1200, 1, 1, false}, {1152, 864, 0, 2, false}};
    for (const auto& c : cases)
        EXPECT_EQ(game->HasDisplayMode(c.w, c.h, c.threeD, c.kind), c.expected) << c.w << "x" << c.h << " " << c.kind;
}

TEST_F(DisplayTest, TheSameSizeAndFlagWithoutForceChangesNothing) {
    RecordingGame* game = Start(false);
    // The same pointer afterwards shows that the surfaces were not rebuilt.
    plat::DDSurface* before = game->backBuffer;
    EXPECT_EQ(game->SetWindowSize(640, 480, 0, 0), 1);
    EXPECT_EQ(game->backBuffer, before);
    EXPECT_EQ(game->SetWindowSize(1152, 864, 0, 1), 0); // not a listed mode
}

// A window takes each size asked for as its client area (its frame and place kept), as a full
// screen takes the mode, so the menus' 640x480 screens and the 3-D view each fill the picture
// the platform scales into the window.
TEST_F(DisplayTest, AWindowedGameTakesTheSizeAskedForAsItsClientArea) {
    RecordingGame* game = Start(false);
    plat::Rect before;
    plat::GetWindowRect(window, &before);
    // Grows twice and then returns to the first size, so shrinking is covered as well.
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}, std::pair{640, 480}}) {
        ASSERT_EQ(game->SetWindowSize(w, h, 0, 0), 1) << w;
        EXPECT_EQ(game->screenRect.right, w);
        EXPECT_EQ(game->screenRect.bottom, h);
        EXPECT_EQ(gEngineGlobals->gameWidth, w);
        EXPECT_EQ(gEngineGlobals->gameHeight, h);
        plat::Rect client, outer;
        plat::GetClientRect(window, &client);
        plat::GetWindowRect(window, &outer);
        EXPECT_EQ(client.right, w);
        EXPECT_EQ(client.bottom, h);
        EXPECT_EQ(outer.left, before.left) << "the window stays where it is";
        EXPECT_EQ(outer.top, before.top);
        // The frame adds 4 on either side, so a client width of 1024 gives a window of 1032.
        // windowWidth holds this outer width and gameWidth the client's.
        EXPECT_EQ(outer.right - outer.left, w + 8) << "with its frame";
        EXPECT_EQ(gEngineGlobals->windowWidth, w + 8);
        plat::SurfaceDesc back;
        ASSERT_EQ(game->backBuffer->GetSurfaceDesc(&back), plat::DD_OK);
        EXPECT_EQ(back.width, static_cast<uint32_t>(w));
        EXPECT_EQ(back.height, static_cast<uint32_t>(h));
        plat::Point origin;
        // Turns the client area's corner into screen coordinates. For a window at 10, 20 with a
        // frame of 4 and a caption of 19 that is 14, 43, and clientOrigin has to follow it.
        plat::ClientToScreen(window, &origin);
        EXPECT_EQ(game->clientOrigin.x, origin.x);
        EXPECT_EQ(game->clientOrigin.y, origin.y);
    }
    // A windowed game draws through a clipper; in full screen the pointer is null.
    EXPECT_NE(game->clipper, nullptr);
}

TEST_F(DisplayTest, AFullScreenSizeSetsTheModeTheChainAndThePixelFormat) {
    RecordingGame* game = Start(true, 800, 600);
    const EngineGlobals& g = *gEngineGlobals;
    EXPECT_EQ(g.gameWidth, 800);
    EXPECT_EQ(plat::GetSystemMetrics(plat::SM_CXSCREEN), 800);
    EXPECT_EQ(game->screenRect.right, 800);
    EXPECT_EQ(game->clipper, nullptr);
    plat::SurfaceDesc back;
    ASSERT_EQ(game->backBuffer->GetSurfaceDesc(&back), plat::DD_OK);
    EXPECT_EQ(back.width, 800u);
    EXPECT_EQ(g.redMask, 0xF800u);
    // From 24 minus the mask's leading zeros: red 0xF800 has 16, giving 8, and green 0x07E0 has
    // 21, giving 3. Blue 0x001F has 27, giving -3, which is stored negated as 3 because blue
    // shifts right.
    EXPECT_EQ(g.redShift, 8);
    EXPECT_EQ(g.greenShift, 3);
    EXPECT_EQ(g.blueShift, 3);
    ASSERT_NE(game->rowOffsets, nullptr);
    // Offsets are in bytes, one pitch per row. The table has an entry past the last row, 600, that
    // repeats row 599, so an index one too far still lands inside the surface.
    EXPECT_EQ(game->rowOffsets[1], static_cast<uint32_t>(back.pitch));
    EXPECT_EQ(game->rowOffsets[600], game->rowOffsets[599]);
    // The probes tried every mode, yet the window keeps the screen's size.
    EXPECT_EQ(g.windowWidth, 1024);
    delete game;
    // Cleared at once, so that nothing reaches the deleted game through the globals.
    gEngineGlobals->game = nullptr;
    EXPECT_EQ(plat::GetSystemMetrics(plat::SM_CXSCREEN), 1024); // the desktop's mode is back
}

TEST_F(DisplayTest, AWindowedGameOnADesktopOfAnotherDepthEndsWithTheMessage) {
    plat::headless::SetDesktopBitDepth(32);
    // The exit arrives as an exception, so Start doesn't return a game; what happened is read from
    // the message boxes and the fixture's journal.
    EXPECT_THROW(Start(false), plat::ProcessExit);
    EXPECT_EQ(MessageTexts(), (Strings{"Sorry, this program requires 16-bit color mode."}));
    EXPECT_TRUE(journal.Has("destroyed"));
}

TEST_F(DisplayTest, NoDisplayDriverEndsWithTheMessage) {
    // A different cause from the wrong colour depth, but the user is shown the same text.
    plat::headless::SetPrimaryDriverFails(true);
    EXPECT_THROW(Start(false), plat::ProcessExit);
    EXPECT_EQ(MessageTexts(), (Strings{"Sorry, this program requires 16-bit color mode."}));
}

} // namespace
