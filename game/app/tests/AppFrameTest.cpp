// The frame update, the layers and the input routing.
#include "AppFixture.h"
#include "engine/2d/GSprite.h"
#include "game/app/PromptStack.h"
#include "game/app/Prompts.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/TextLabel.h"
#include "game/entity/FrameStats.h"
#include "platform/capture.h"

namespace {

// A prompt that pauses and answers nothing.
class StillPrompt : public PromptBase {
public:
    explicit StillPrompt(bool pausing) : PromptBase("Still", pausing) {}
};

// Update takes a clock reading in milliseconds, not a step, so each case adds its elapsed time to
// lastUpdateTime. The step counts for at most a tenth of a second and is divided by timeDivisor:
// 250 ms advances game time by 0.1, and 40 ms with divisor 4 gives 0.04 / 4 = 0.01. A divisor of 0
// stops game time instead of dividing by zero.
TEST_F(AppTest, FrameStepsAdvanceGameTime) {
    struct Case {
        uint32_t elapsed;
        float divisor;
        float advance;
    };
    const Case cases[] = {{250, 1.0f, 0.1f}, {100, 1.0f, 0.1f}, {40, 4.0f, 0.01f}, {40, 0.0f, 0.0f}, {0, 1.0f, 0.0f}};
    RecordingApp& app = Start();
    for (const Case& c : cases) {
        app.timeDivisor = c.divisor;
        const float before = gEngineGlobals->gameTime;
        app.Update(app.lastUpdateTime + c.elapsed);
        EXPECT_NEAR(gEngineGlobals->gameTime - before, c.advance, 1e-6f) << c.elapsed << " ms, divisor " << c.divisor;
    }
}

TEST_F(AppTest, ElapsedTimeWrapsWithTheClock) {
    RecordingApp& app = Start();
    // The clock is a 32-bit count that wraps to zero, and this value lies 16 ms before the wrap.
    // The unsigned difference 0x10 - 0xFFFFFFF0 is 0x20, so the step is 32 ms. Signed or wider
    // arithmetic would turn it into a huge negative step.
    app.lastUpdateTime = 0xFFFFFFF0u;
    const float before = gEngineGlobals->gameTime;
    app.Update(0x10); // 32 ms later, across the wrap
    EXPECT_FLOAT_EQ(gEngineGlobals->gameTime - before, 0.032f);
}

TEST_F(AppTest, PausingPromptFreezesTimeAndTheFirstFrameAfterItStepsAtMostATenth) {
    RecordingApp& app = Start();
    app.Update(app.lastUpdateTime + 40);
    app.PushPrompt(new StillPrompt(true));
    const float frozen = gEngineGlobals->gameTime;
    const uint32_t start = app.lastUpdateTime;
    // A minute of updates one second apart passes under the prompt. Neither game time nor
    // lastUpdateTime may move, so the pause adds nothing to the game clock.
    for (uint32_t t = 1; t <= 60; ++t)
        app.Update(start + t * 1000);
    EXPECT_EQ(gEngineGlobals->gameTime, frozen);
    EXPECT_EQ(app.lastUpdateTime, start);
    app.PopPrompt();
    // lastUpdateTime still holds the reading from before the pause, so this update sees a step of
    // 61 seconds. The limit cuts it to 0.1; without the limit the whole pause would reach the game
    // as one step.
    app.Update(start + 61000);
    EXPECT_FLOAT_EQ(gEngineGlobals->gameTime - frozen, 0.1f);
}

TEST_F(AppTest, TextureFlowAdvancesByRateAndStepModuloOne) {
    RecordingApp& app = Start();
    app.textureFlowRate = 3.0f;
    app.textureFlowOffset = 0.9f;
    // The sum is 1.2 and the whole part is dropped, which leaves 0.2. The step of 100 ms is
    // exactly the longest one allowed, so it isn't shortened.
    app.Update(app.lastUpdateTime + 100); // 0.9 + 3 x 0.1
    EXPECT_NEAR(app.textureFlowOffset, 0.2f, 1e-5f);
}

TEST_F(AppTest, LayersUpdateFrontToBackDrawBackToFrontAndReuseFreedSlots) {
    RecordingApp& app = Start();
    auto* a = new ProbeLayer;
    auto* b = new ProbeLayer;
    const int32_t slotA = app.AddLayer(a);
    const int32_t slotB = app.AddLayer(b);
    EXPECT_EQ(slotB, slotA + 1);
    app.Update(app.lastUpdateTime + 40);
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(a->draws, 1);
    // Removing a layer empties its slot without moving the layers behind it, so an index a caller
    // holds stays good. The next AddLayer fills the gap, which is why c gets the slot a had.
    app.RemoveLayer(a);
    EXPECT_EQ(app.layers.At(slotA), nullptr);
    EXPECT_EQ(app.layers.At(slotB), b); // the others keep their slots
    auto* c = new ProbeLayer;
    EXPECT_EQ(app.AddLayer(c), slotA);
    // RemoveLayer takes the layer out of the list but doesn't delete it, so the test still owns a.
    delete a;
}

TEST_F(AppTest, KeypadDigitsReachTheLayersAsDigitKeys) {
    RecordingApp& app = Start();
    auto* probe = new ProbeLayer;
    app.layers.Remove(app.promptStack); // nothing in front of the probe takes keys
    app.AddLayer(app.promptStack);
    app.layers.Remove(app.console);
    app.AddLayer(app.console);
    app.AddLayer(probe);
    // The keypad digits 0 to 9 have the key codes 96 to 105, and 48 is taken off to get the digit
    // keys: 100 becomes 52, the key 4, and 105 becomes 57, the key 9. The next code, 106, is
    // outside the range and passes unchanged.
    app.OnKeyDown(100, 0);
    app.OnKeyDown(105, 0);
    app.OnKeyDown(106, 0); // the keypad's multiply stays what it is
    EXPECT_EQ(probe->keys, (std::vector<uint32_t>{52, 57, 106}));
}

TEST_F(AppTest, UnconsumedKeyRunsItsBindingOnlyWithoutAGame) {
    RecordingApp& app = Start();
    app.CloseMenuScreen(); // the menu screen takes Enter and Escape, not this key
    // The bound text names no real command, so the console's complaint about it proves that the
    // binding ran.
    app.console->Interpreter().SetKeyBinding('K', 1, "boundcommand");
    app.OnKeyDown('K', 0);
    const int lines = app.console->LineCount();
    EXPECT_STREQ(app.console->Line(lines - 1), "Unknown command: \"boundcommand\"");
    // Setting client is enough to switch the bindings off, without adding the layer to the list.
    // The unchanged line count shows that the same key ran nothing this time.
    app.client = new ProbeLayer; // a running game's view takes no keys either
    app.OnKeyDown('K', 0);
    EXPECT_EQ(app.console->LineCount(), lines);
}

TEST_F(AppTest, CaptureHolderAndStatusLabelGetTheButtonsOtherLayersNot) {
    RecordingApp& app = Start();
    auto* under = new ProbeLayer;
    auto* holder = new ProbeLayer;
    app.AddLayer(under);
    app.AddLayer(holder);
    app.SetMouseCapture(holder);
    EXPECT_EQ(app.GetMouseCapture(), holder);
    // The holder's handler returns 0, which would normally let the click go on to other layers.
    // While it holds the mouse the click still ends with it, so the other probe sees nothing.
    app.OnLButtonDown(GamePoint{5, 6});
    EXPECT_EQ(holder->buttons, 1);
    EXPECT_EQ(under->buttons, 0);
    app.ReleaseMouseCapture();
    EXPECT_EQ(app.GetMouseCapture(), nullptr);
    // With no holder the click goes through the layers from the front. The probe added first is in
    // front of the other one and now answers 1, which stops the click before it reaches the
    // second.
    under->takeButtons = 1;
    app.OnLButtonDown(GamePoint{5, 6});
    EXPECT_EQ(under->buttons, 1);
    EXPECT_EQ(holder->buttons, 1); // the layer in front took it
}

TEST_F(AppTest, TheWindowHoldsTheMouseWhileAnElementDoes) {
    RecordingApp& app = Start();
    auto* first = new ProbeLayer;
    auto* second = new ProbeLayer;
    app.AddLayer(first);
    app.AddLayer(second);
    EXPECT_EQ(plat::GetCapture(), nullptr);
    app.SetMouseCapture(first);
    EXPECT_EQ(plat::GetCapture(), window);
    app.SetMouseCapture(second); // replaces the element, the window keeps it
    EXPECT_EQ(app.GetMouseCapture(), second);
    EXPECT_EQ(plat::GetCapture(), window);
    app.ReleaseMouseCapture();
    EXPECT_EQ(plat::GetCapture(), nullptr);

    // A holder that goes away lets go of the mouse.
    app.SetMouseCapture(first);
    // Deleting the holder must clear both the application's pointer and the window's capture. If
    // the pointer stayed, the next click would go to a deleted element.
    app.DeleteLayer(first);
    EXPECT_EQ(app.GetMouseCapture(), nullptr);
    EXPECT_EQ(plat::GetCapture(), nullptr);
    app.OnLButtonDown(GamePoint{1, 1});
    EXPECT_EQ(second->buttons, 1);
}

TEST_F(AppTest, SysCharGoesOnAsACharacterWithBit29) {
    RecordingApp& app = Start();
    class CharProbe : public UIElement {
    public:
        // Answering 1 marks the character as taken, and OnSysChar hands that answer back to its
        // caller.
        int32_t OnChar(uint32_t c, uint32_t flags) override {
            got = c;
            gotFlags = flags;
            return 1;
        }
        uint32_t got = 0, gotFlags = 0;
    };
    auto* probe = new CharProbe;
    app.layers.Remove(app.console);
    app.AddLayer(probe);
    // The flags passed in are kept and bit 29 is added: 1 | 0x20000000 is 0x20000001. In Windows
    // character messages that bit says that Alt was held.
    EXPECT_EQ(app.OnSysChar('x', 1), 1);
    EXPECT_EQ(probe->got, uint32_t{'x'});
    EXPECT_EQ(probe->gotFlags, 0x20000001u);
    app.AddLayer(app.console);
}

TEST_F(AppTest, ViewStaysWithinTenAndAHundredAndClearsTheConsole) {
    RecordingApp& app = Start();
    // Twelve steps in either direction end exactly on the bound. At 10 percent the view is 192
    // wide, a tenth of 1920, and centred, so its left edge is at 864.
    for (int i = 0; i < 12; ++i)
        app.ShrinkView();
    EXPECT_EQ(app.viewPercent, 10);
    plat::Rect view = app.ViewRect();
    EXPECT_EQ(view.right - view.left, 192);
    EXPECT_EQ(view.left, (1920 - 192) / 2);
    for (int i = 0; i < 12; ++i)
        app.GrowView();
    EXPECT_EQ(app.viewPercent, 100);
    app.ShowConsole();
    view = app.ViewRect();
    // The open console takes 200 rows at the bottom, which leaves 880. The view's rectangle,
    // viewportHeight and the console's own position must agree on that edge, or the two would
    // overlap or leave a gap.
    EXPECT_EQ(view.bottom, 1080 - 200);
    EXPECT_EQ(app.viewportHeight, 1080 - 200);
    EXPECT_EQ(app.console->Y(), 1080 - 200);
    app.HideConsole();
    EXPECT_EQ(app.viewportHeight, 1080);
}

TEST_F(AppTest, FontsAreCachedByNameWithoutRegardToCase) {
    RecordingApp& app = Start();
    Font* font = app.GetFont("Baz_12pt_WHITE");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(app.GetFont("baz_12PT_white"), font);
    EXPECT_NE(app.GetFont("Baz_15pt_WHITE"), font);
}

TEST_F(AppTest, StatisticsLineAveragesOverTheWindowAndClearsTheFrameCounts) {
    RecordingApp& app = Start();
    // The counters are shared by the whole program, so whatever Start added to them is cleared
    // before the test counts its four rays.
    RestartFrameStats();
    for (int i = 0; i < 4; ++i)
        CountFrameStat(kStatTraceRay);
    gEngineGlobals->frameNumber += 2;
    app.showStats = 1;
    // With showStats on, the update moves the frame's count of 4 into the total and the peak and
    // sets thisFrame back to 0 for the next frame.
    app.Update(app.lastUpdateTime + 40);
    const FrameStats& stats = TheFrameStats();
    EXPECT_EQ(stats.counters[kStatTraceRay].thisFrame, 0u);
    EXPECT_EQ(stats.counters[kStatTraceRay].total, 4u);
    EXPECT_EQ(stats.counters[kStatTraceRay].peak, 4u);
    EXPECT_NE(app.stats.sprite, 0u); // the engine's overlay was drawn
    // The averaging window follows the platform clock, not the reading given to Update, so that
    // clock is moved just past a minute while the update itself steps 40 ms.
    plat::headless::AdvanceTime(60001);
    app.Update(app.lastUpdateTime + 40);
    EXPECT_EQ(TheFrameStats().counters[kStatTraceRay].total, 0u); // a new window
}

} // namespace

namespace {

TEST_F(AppTest, OnlyAFrameLongerThanFiveSecondsTrimsTheTableOfTheVideoMode) {
    const struct {
        const char* name;
        int32_t threeD;
        uint32_t elapsed;
        uint64_t limit2D, limit3D;
        bool kept;
    } cases[] = {
        {"2-D, exactly five seconds", 0, 5000, 0, 0, true},
        {"2-D, longer", 0, 5001, 0, 0, false},
        {"3-D keeps to its own limit", 1, 5001, 0, ~uint64_t{0}, true},
        {"3-D, over its limit", 1, 5001, ~uint64_t{0}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingApp& app = Start();
        const ResourceHandle h = app.FindOrCreateSprite("Baz_15pt_WHITE", true);
        GSprite* sprite = app.GetSprite(h);
        ASSERT_NE(sprite, nullptr);
        ASSERT_TRUE(sprite->IsLoaded());
        gEngineGlobals->frameNumber += 1000; // long unused
        app.spriteLimit2D = c.limit2D;
        app.spriteLimit3D = c.limit3D;
        app.skelAnimLimit = 0;
        // The mode is switched for the one Update and put back before the application is deleted,
        // so the rest of its life runs in the mode it really started in.
        const int32_t mode = app.threeDMode;
        app.threeDMode = c.threeD;
        app.Update(app.lastUpdateTime + c.elapsed);
        app.threeDMode = mode;
        // Trimming drops a sprite's loaded data but keeps the GSprite object, so the pointer can
        // still be asked. It must be read before the application is deleted below.
        EXPECT_EQ(sprite->IsLoaded(), c.kept);
        // Start makes a new application in each pass and overwrites the global pointer, while
        // TearDown deletes just the last one. Each pass therefore deletes its own.
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
    }
}

} // namespace
