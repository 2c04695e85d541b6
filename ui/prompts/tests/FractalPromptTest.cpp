// The fractal screen: the iteration limit of a view, the zooms, the saved
// files, the colours, and the finished picture however its work is cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "PromptTestSupport.h"
#include "engine/display/tests/Golden.h"
#include "platform/files.h"
#include "ui/prompts/FractalPrompt.h"
#include "ui/prompts/PromptInstall.h"

namespace prompt_test {
namespace {

// Drives a FractalPrompt with clicks given relative to its panel. The 512 x 512 picture fills the
// panel's top left corner, so x and y from 0 to 511 hit the picture and larger values reach the
// buttons beside it.
class FractalTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        Screen(800, 600);
        // The buttons are the front end's image buttons.
        InstallPrompts();
        UseBuilt("east.bmp");
        UseBuilt("eastbtn.bmp");
        UseBuilt("Hel_11pt_blue_general_text.bmp");
        files["Hel_11pt_Blue_general_text.bmp"] = files["Hel_11pt_blue_general_text.bmp"];
        // The counter is static and outlives each prompt, so it is reset to make the saved names
        // start at MAND_0 whichever tests ran before.
        FractalPrompt::SetSaveCounter(0);
        fractal = new FractalPrompt;
        fake->PushPrompt(fractal);
    }
    void TearDown() override {
        // The step is global to the headless clock. Resetting it here keeps a test that stops
        // halfway from leaving a running clock to the next one.
        plat::headless::SetClockReadStep(0);
        PromptTest::TearDown();
    }
    plat::Point At(int x, int y) const { return {fractal->Panel().left + x, fractal->Panel().top + y}; }
    void LeftClick(int x, int y) {
        const plat::Point p = At(x, y);
        // A zoom needs both halves of the click; a release without its press does nothing.
        fractal->OnLButtonDown(&p);
        fractal->OnLButtonUp(&p);
    }
    void RightClick(int x, int y) {
        const plat::Point p = At(x, y);
        fractal->OnRButtonDown(&p);
        fractal->OnRButtonUp(&p);
    }
    const FractalSampler& View() const { return fractal->Sampler(); }
    // Updates until the picture is complete; the frames it took.
    int Finish() {
        int frames = 0;
        // The frame limit turns a picture that never completes into a failed check instead of a
        // hang.
        while (!View().IsComplete() && frames < 100000) {
            fractal->Update();
            ++frames;
        }
        return frames;
    }
    FractalPrompt* fractal = nullptr;
};

TEST(FractalColours, EscapeCountsMapToBandsOf32AndTheLimitIsBlack) {
    // Each band of 32 fades from one colour to the next in steps of 8: red to blue, blue to green,
    // green to red. With a limit of 128, count 33 is one step into the second band, so blue has
    // dropped from F8 to F0 and green has risen to 08. A count at or above the limit is black, as
    // 40 of 32 shows.
    const struct {
        uint32_t count, limit, colour;
    } cases[] = {
        {0, 32, 0xF80000}, {1, 32, 0xF00008}, {31, 32, 0x0000F8},  {32, 32, 0x000000},  {40, 32, 0x000000},
        {32, 128, 0x00F8}, {33, 128, 0x08F0}, {64, 128, 0x00F800}, {95, 128, 0xF80000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FractalSampler::ColourOf(c.count, c.limit), c.colour) << c.count << " of " << c.limit;
}

// A clock whose every Nth read ends the slice.
struct CountedClock {
    uint32_t reads = 0, readsPerSlice = 1;
    static bool Over(void* context) {
        auto* clock = static_cast<CountedClock*>(context);
        // reads runs on across slices, so with 17 the slices end at reads 17, 34, 51 and so on.
        // readsPerSlice must not be zero.
        return ++clock->reads % clock->readsPerSlice == 0;
    }
};

TEST(FractalSlices, TheFirstViewEndsItsSlicesAtTheSameChecksAndFinishesTheSamePicture) {
    FractalSampler whole;
    whole.Reset();
    whole.StartView();
    whole.Finish();
    // The last slice ends because the picture is complete, so slices is reads / readsPerSlice
    // rounded down, plus one: 1767 / 17 gives 103, hence 104.
    const struct {
        uint32_t readsPerSlice;
        int sliceSeen, filledThen, slices;
        uint32_t reads;
    } cases[] = {
        {1, 301, 54953, 1773, 1772}, // within the coarser levels
        {17, 59, 161340, 104, 1767}, // within the finest
        {100, 4, 70136, 18, 1766},
    };
    for (const auto& c : cases) {
        FractalSampler sampler;
        sampler.Reset();
        sampler.StartView();
        CountedClock clock{0, c.readsPerSlice};
        int slices = 0;
        bool complete = false;
        while (!complete && slices < 100000) {
            complete = sampler.Run(CountedClock::Over, &clock);
            if (++slices == c.sliceSeen) {
                // Counting the filled pixels partway pins down where the clock is checked. A moved
                // check would change this number even if the finished picture stayed the same.
                EXPECT_EQ(std::count_if(sampler.Pixels(), sampler.Pixels() + 512 * 512,
                                        [](uint32_t pixel) { return pixel != FractalSampler::kEmpty; }),
                          c.filledThen)
                    << "every " << c.readsPerSlice << " reads";
            }
        }
        EXPECT_EQ(slices, c.slices) << "every " << c.readsPerSlice << " reads";
        EXPECT_EQ(clock.reads, c.reads) << "every " << c.readsPerSlice << " reads";
        EXPECT_TRUE(std::equal(whole.Pixels(), whole.Pixels() + 512 * 512, sampler.Pixels()))
            << "every " << c.readsPerSlice << " reads";
    }
}

TEST_F(FractalTest, TheFirstViewHas32IterationsAndSixZoomsIn2048) {
    EXPECT_EQ(View().MaxIterations(), 32u);
    EXPECT_DOUBLE_EQ(View().Left(), -2.0);
    EXPECT_DOUBLE_EQ(View().Bottom(), 2.0);
    for (int i = 0; i < 6; ++i)
        LeftClick(256, 256);
    // Each zoom halves the width, so six take it from 4 to 4 / 64. The limit grows by the same
    // factor: 32 * 64 = 2048.
    EXPECT_DOUBLE_EQ(View().Right() - View().Left(), 4.0 / 64);
    EXPECT_EQ(View().MaxIterations(), 2048u);
    fractal->HandleMessage(FractalPrompt::kReset, 0, 0);
    EXPECT_EQ(View().MaxIterations(), 32u);
    EXPECT_DOUBLE_EQ(View().Right(), 2.0);
}

TEST_F(FractalTest, ALeftClickZoomsInAroundThePointARightClickOutAndClicksOffThePictureDoNothing) {
    // The view is 4 wide over 512 pixels, so pixel 384 is 384 / 128 - 2 = 1 and pixel 128 is -1.
    // The new view is 2 wide around (1, -1). Top is the smaller value, since y grows downwards.
    LeftClick(384, 128);
    EXPECT_DOUBLE_EQ(View().Left(), 0.0);
    EXPECT_DOUBLE_EQ(View().Right(), 2.0);
    EXPECT_DOUBLE_EQ(View().Top(), -2.0);
    EXPECT_DOUBLE_EQ(View().Bottom(), 0.0);
    for (const plat::Point off :
         {plat::Point{512, 100}, plat::Point{100, 512}, plat::Point{650, 300}, plat::Point{-1, 5}})
        LeftClick(off.x, off.y);
    EXPECT_DOUBLE_EQ(View().Left(), 0.0) << "the panel beside and below the picture";
    EXPECT_DOUBLE_EQ(View().Right(), 2.0);
    const plat::Point p = At(256, 256);
    fractal->OnLButtonUp(&p);
    EXPECT_DOUBLE_EQ(View().Right(), 2.0) << "a release without its press";
    // The centre is still (1, -1), and the width doubles back to 4, giving -1 to 3 across and -3
    // to 1 down.
    RightClick(256, 256);
    EXPECT_DOUBLE_EQ(View().Left(), -1.0);
    EXPECT_DOUBLE_EQ(View().Right(), 3.0);
    EXPECT_DOUBLE_EQ(View().Top(), -3.0);
    EXPECT_DOUBLE_EQ(View().Bottom(), 1.0);
    RightClick(600, 256);
    EXPECT_DOUBLE_EQ(View().Right(), 3.0);
    // Outside the picture the cursor is held to its edges: 900 becomes 511 and -20 becomes 0.
    const plat::Point move = At(900, -20);
    fractal->OnMouseMove(&move);
    EXPECT_EQ(fractal->Cursor().x, 511);
    EXPECT_EQ(fractal->Cursor().y, 0);
}

TEST_F(FractalTest, TheButtonsToggleTheBoxResetAndQuit) {
    LeftClick(700, 220);
    Deliver();
    EXPECT_TRUE(fractal->ShowsBox());
    // Moves the right edge from 2 to 1, so that the reset has something to undo.
    LeftClick(256, 256);
    LeftClick(700, 120);
    Deliver();
    EXPECT_DOUBLE_EQ(View().Right(), 2.0) << "reset";
    EXPECT_TRUE(recorder->codes.empty());
    LeftClick(700, 420);
    Deliver();
    // The first delivery brings the button's message to the prompt, and the second brings the
    // prompt's closing event to the recorder.
    Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7}));
}

TEST_F(FractalTest, APointThatNeverEscapesIsBlackAndTheEmptyPictureIsDarkGrey) {
    EXPECT_EQ(View().Pixel(100, 100), FractalSampler::kEmpty);
    fractal->Draw();
    EXPECT_EQ(Pixel(fractal->Panel().left + 100, fractal->Panel().top + 100), Q(FractalSampler::kEmpty));
    Finish();
    EXPECT_EQ(View().Pixel(256, 256), 0u) << "c = 0";
    EXPECT_EQ(View().Pixel(128, 256), 0u) << "c = -1";
    EXPECT_EQ(View().Pixel(0, 0), FractalSampler::ColourOf(0, 32)) << "c = -2 - 2i leaves at once";
}

TEST_F(FractalTest, SavingTwiceWritesMand0ThenMand1HoldingTheScreen) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vesk-fractal-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const std::string previous = plat::GetCurrentDirectory();
    plat::SetCurrentDirectory(folder.string());
    // A save holds what is on the screen, so the picture must be finished and drawn first.
    Finish();
    fractal->Draw();
    fractal->HandleMessage(FractalPrompt::kSave, 0, 0);
    fractal->HandleMessage(FractalPrompt::kSave, 0, 0);
    // The current directory belongs to the whole process, so it is restored before any check can
    // fail.
    plat::SetCurrentDirectory(previous);
    EXPECT_EQ(FractalPrompt::SaveCounter(), 2u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"MAND_0.bmp", "MAND_1.bmp"})) << "and no scratch file";
    files["saved.bmp"] = golden::ReadFile((folder / "MAND_1.bmp").string());
    const ResourceHandle saved = game->FindOrCreateSprite("saved", true);
    // Compares screen positions inside and outside the picture, since the file holds the whole
    // screen and not just the fractal.
    for (const plat::Point p : {plat::Point{130, 256}, plat::Point{256, 256}, plat::Point{700, 120}, plat::Point{5, 5}})
        EXPECT_EQ(game->GetSpritePixel(saved, p.x, p.y), Pixel(p.x, p.y)) << p.x << "," << p.y;
    std::filesystem::remove_all(folder);
}

TEST_F(FractalTest, TheFinishedPictureIsTheSameInOneFrameAndSpreadOverManyResumingMidPoint) {
    ASSERT_EQ(Finish(), 1) << "a clock that stands still never ends the slice";
    const std::vector<uint32_t> whole(View().Pixels(), View().Pixels() + 512 * 512);
    fractal->Draw();
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "fractal_first_view.png");

    fractal->HandleMessage(FractalPrompt::kReset, 0, 0);
    // Now each read moves the clock on, so slices run out of time and the work spreads over many
    // frames.
    plat::headless::SetClockReadStep(1);
    int frames = 0, resumes = 0;
    while (!View().IsComplete() && frames < 100000) {
        fractal->Update();
        resumes += View().IsResuming() ? 1 : 0;
        ++frames;
    }
    plat::headless::SetClockReadStep(0);
    EXPECT_GT(frames, 10);
    EXPECT_GT(resumes, 0) << "some slices ended inside a point";
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), View().Pixels()));
    // Wipes the first drawing, so the second comparison cannot pass on pixels left over from it.
    ClearScreen();
    fractal->Draw();
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "fractal_first_view.png");
}

} // namespace
} // namespace prompt_test
