// The credits screen: the file's lines, the scroll and the slide show on the
// test clock, the one end, the special line's click and a golden frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PromptTestSupport.h"
#include "engine/display/tests/Golden.h"
#include "game/app/PromptMusic.h"
#include "platform/constants.h"
#include "ui/prompts/CreditsPrompt.h"

namespace prompt_test {
namespace {

// Puts the credits screen at chosen moments by setting a frozen clock relative to its opening,
// runs one Update and one Draw, and reads back counters, posted codes and screen pixels. The
// fixture supplies the screen, a background of one colour and the fonts; slides, music and
// credits.dat have to be in place before Open, because the line and slide counts are fixed by the
// time it returns. Places on the screen are worked out from the prompt's own constants and line
// height. The line reader is tested alone on memory streams, and the last test compares a whole
// frame with a stored picture.
constexpr uint32_t kNotify = 40;
// Differs from every slide colour used here, so a pixel of this colour means that nothing was
// drawn over the background.
constexpr uint32_t kBackground = 0x00203040;

class CreditsTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        Screen(800, 600);
        Sprite("credits_background", 800, 600, kBackground);
        // The fonts under the names the screen asks for (the build renders one of them in lower case).
        Font("Baz_20pt_Lt_BLUE_Estab", "Baz_20pt_Lt_BLUE_Estab");
        Font("Baz_15pt_GOLD_LButtons", "Baz_15pt_gold_lbuttons");
    }
    void Font(const std::string& name, const std::string& built) {
        UseBuilt(built + ".bmp");
        // The built file must be loaded first, since this copies its entry to the name the screen
        // asks for.
        files[name + ".bmp"] = files[built + ".bmp"];
    }
    // Slides 0 to count - 1, slide n filled with the colour 0x10 * (n + 1).
    void Slides(int count) {
        for (int n = 0; n < count; ++n)
            Sprite("credits" + std::to_string(n), 40, 30, SlideColour(n));
    }
    // Slide 0 gets 8, slide 1 gets 16 and slide 21 gets 176. Steps of 8 stay distinct even where a
    // colour channel keeps only its top five bits.
    static uint32_t SlideColour(int n) { return static_cast<uint32_t>(0x000008 * (n + 1)); }
    CreditsPrompt* Open() {
        opened_ = plat::timeGetTime();
        auto* credits = new CreditsPrompt(recorder.get(), kNotify);
        fake->PushPrompt(credits);
        return credits;
    }
    // The clock this many seconds after the screen opened, then one frame.
    void FrameAt(CreditsPrompt& credits, double seconds) {
        // Half a millisecond is added before the cut to a whole number, so a product that falls
        // just under 3490 still gives 3490. Each time counts from the opening and not from the
        // last frame, so rounding doesn't add up.
        plat::headless::FreezeClock(opened_ + static_cast<uint32_t>(seconds * 1000.0 + 0.5));
        credits.Update();
        credits.Draw();
    }
    uint32_t SlidePixel(CreditsPrompt& credits) {
        // Five pixels inside the slide's corner, well within its 40 by 30.
        return Pixel(credits.Panel().left + CreditsPrompt::kSlideAt.x + 5,
                     credits.Panel().top + CreditsPrompt::kSlideAt.y + 5);
    }
    void TearDown() override {
        ResetPromptAudio();
        PromptTest::TearDown();
    }
    uint32_t opened_ = 0;
};

TEST(CreditLines, LinesLoseTheirEndsAndALongOneIsCutAtTheCap) {
    // The 500 characters past the cap are dropped and don't become a line of their own: the line
    // after the cut one is "next".
    const std::string longLine(kCreditsLineCap + 500, 'x');
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", {}},
        {"every line end", "a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"blank lines stay", "[Head\n\nline\n", {"[Head", "", "line"}},
        {"cut", longLine + "\nnext\n", {std::string(kCreditsLineCap, 'x'), "next"}},
        {"cut at the end", longLine, {std::string(kCreditsLineCap, 'x')}},
        {"exactly the cap", std::string(kCreditsLineCap, 'y') + "\nz", {std::string(kCreditsLineCap, 'y'), "z"}},
        {"a zero byte", std::string("ab\0cd\nef", 8), {"ab", "ef"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream wants writable memory and the case is const. The copy must live as long as
        // the stream reads from it.
        std::string copy = c.text;
        GMemStream stream;
        stream.OpenOnBuffer(copy.data(), static_cast<uint32_t>(copy.size()), false, GStream::kRead);
        std::vector<std::string> got;
        for (const Str& line : ReadCreditLines(stream))
            got.emplace_back(line.Text());
        EXPECT_EQ(got, c.lines);
    }
}

TEST_F(CreditsTest, WithoutTheFileItsOneLineScrollsAwayAndThenTheScreenEndsOnce) {
    CreditsPrompt& credits = *Open();
    ASSERT_EQ(credits.LineCount(), 1);
    EXPECT_STREQ(credits.Line(0), "credits.dat not found");
    const int32_t h = credits.LineHeight();
    // The number of whole lines that fit above the bottom of the text box, which is how far a line
    // has to climb.
    const int32_t lead = CreditsPrompt::kTextBox.bottom / h;
    // The line enters at the bottom and leaves at the top; the end comes one line after.
    const double end = (lead + 2) * h / CreditsPrompt::kPixelsPerSecond;
    bool drawn = false;
    for (double t = 0; t < end - 0.1; t += 0.5) {
        FrameAt(credits, t);
        // One line height is left out at the top and at the bottom, so the text must show in the
        // open part of the box to count.
        for (int y = h; y < CreditsPrompt::kTextBox.bottom - h && !drawn; ++y)
            for (int x = 60; x < 300 && !drawn; ++x)
                drawn = Pixel(credits.Panel().left + x, credits.Panel().top + y) != Image(kBackground);
    }
    EXPECT_TRUE(drawn) << "the line showed on its way up";
    Deliver();
    EXPECT_TRUE(recorder->codes.empty()) << "still scrolling";
    FrameAt(credits, end + 0.05);
    // A later frame and then a key, both after the end, check that neither posts the two codes
    // again.
    FrameAt(credits, end + 1.0);
    credits.OnKeyDown('A', 0);
    Deliver();
    EXPECT_TRUE(credits.EndedBySelf());
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kNotify})) << "the self-end and a key post once";
}

TEST_F(CreditsTest, SlidesChangeEvery3Point5SecondsAndTheTextMoves30PixelsASecond) {
    Slides(3);
    UseBuilt("medalmusic.cmp");
    CreditsPrompt& credits = *Open();
    ASSERT_EQ(credits.SlideCount(), 3);
    const struct {
        double seconds;
        int32_t slide, scroll;
    } cases[] = {{0.0, 0, 0}, {1.0, 0, 30}, {3.49, 0, 104}, {3.5, 1, 105}, {7.0, 2, 210}, {10.5, 0, 315}};
    // The slide is the whole part of seconds / 3.5, starting over after the third: 10.5 gives 3
    // and so slide 0 again. The scroll is cut and not rounded: 3.49 * 30 is 104.7 and gives 104.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        FrameAt(credits, c.seconds);
        EXPECT_EQ(credits.SlideIndex(), c.slide);
        EXPECT_EQ(credits.ScrollOffset(), c.scroll);
        EXPECT_EQ(SlidePixel(credits), Image(SlideColour(c.slide)));
    }
    UpdatePromptMusic();
    // The track goes by its file's name without the ending.
    EXPECT_STREQ(CurrentPromptMusic(), "medalmusic");
}

TEST_F(CreditsTest, WithoutSlidesNoPictureIsDrawn) {
    CreditsPrompt& credits = *Open();
    EXPECT_EQ(credits.SlideCount(), 0);
    FrameAt(credits, 1.0);
    // An index of -1 stands for no slide, so it can't be mistaken for the first one.
    EXPECT_EQ(credits.SlideIndex(), -1);
    EXPECT_EQ(SlidePixel(credits), Image(kBackground));
}

TEST_F(CreditsTest, TheFirstKeyOrAClickEndsTheCredits) {
    const struct {
        const char* name;
        bool click;
    } cases[] = {{"key", false}, {"click", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->codes.clear();
        CreditsPrompt& credits = *Open();
        FrameAt(credits, 0.5);
        const plat::Point at{credits.Panel().left + 300, credits.Panel().top + 300};
        if (c.click) {
            // The release returns 1 and yet ends nothing, because no press came before it. Only
            // the pair below counts as a click.
            EXPECT_EQ(credits.OnLButtonUp(&at), 1);
            Deliver();
            EXPECT_TRUE(recorder->codes.empty()) << "a release without a press";
            credits.OnLButtonDown(&at);
            credits.OnLButtonUp(&at);
        } else {
            credits.OnKeyDown(plat::VK_RETURN, 0);
        }
        // Comes after the credits have ended, so the list below must still hold one close and one
        // notify code.
        credits.OnKeyDown(plat::VK_ESCAPE, 0);
        Deliver();
        EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kNotify}));
        fake->stack.Pop(false);
    }
}

TEST_F(CreditsTest, AClickOnTheSpecialLineSwapsSlide20AndTheCreditsGoOn) {
    // Slides 0 to 21, so that slide 20 exists and has an unswapped neighbour after it.
    Slides(22);
    Sprite("credits20b", 40, 30, 0x00FF0000);
    files["credits.dat"] = std::string("[Thanks\n") + CreditsPrompt::kSpecialLine + "\nlast\n";
    CreditsPrompt& credits = *Open();
    // The second picture for slide 20 is held from the opening on, before any click asks for it,
    // and is given up when the prompt goes.
    ASSERT_NE(CreditsPrompt::ExtraSlide(), 0u);
    const int32_t h = credits.LineHeight();
    const int32_t lead = CreditsPrompt::kTextBox.bottom / h;
    // Ten seconds in, the special line (the file's second) is this far down the text box.
    FrameAt(credits, 10.0);
    const int32_t scroll = credits.ScrollOffset();
    // The division and remainder together take off the whole scroll. With a line height of 20 and
    // a lead of 20, the 300 pixels of ten seconds give 20 + 21 * 20 - 300 = 140.
    const int32_t y = h + (lead + 1 - scroll / h) * h - scroll % h;
    ASSERT_GT(y, 2 * h);
    const plat::Point off{credits.Panel().left + 100, credits.Panel().top + y + h + 2};
    // Half a line down from the line's top edge, so the click doesn't hang on a pixel at the
    // border.
    const plat::Point on{credits.Panel().left + 100, credits.Panel().top + y + h / 2};
    credits.OnLButtonDown(&on);
    credits.OnLButtonUp(&on);
    Deliver();
    EXPECT_TRUE(recorder->codes.empty()) << "the special line does not end the credits";
    EXPECT_TRUE(CreditsPrompt::ExtraSlideChosen());
    // 20 * 3.5 + 0.1 is 70.1 seconds, just inside slide 20's turn; the tenth keeps the frame off
    // the exact change.
    FrameAt(credits, 20 * CreditsPrompt::kSecondsPerSlide + 0.1);
    EXPECT_EQ(credits.SlideIndex(), 20);
    EXPECT_EQ(SlidePixel(credits), Image(0x00FF0000));
    FrameAt(credits, 21 * CreditsPrompt::kSecondsPerSlide + 0.1);
    EXPECT_EQ(SlidePixel(credits), Image(SlideColour(21)));
    credits.OnLButtonDown(&off);
    credits.OnLButtonUp(&off);
    Deliver();
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, kNotify})) << "any other line ends them";
    fake->stack.Pop(false);
    EXPECT_EQ(CreditsPrompt::ExtraSlide(), 0u);
    EXPECT_FALSE(CreditsPrompt::ExtraSlideChosen()) << "the next credits start with slide 20";
}

TEST_F(CreditsTest, MidScrollOverTheBuiltContent) {
    for (int n = 0; n < 22; ++n)
        UseBuilt("credits" + std::to_string(n) + ".bmp");
    UseBuilt("credits20b.bmp");
    UseBuilt("credits_background.bmp");
    UseBuilt("credits.dat");
    // Cleared so that anything the credits don't paint has a known colour in the compared frame.
    ClearScreen();
    CreditsPrompt& credits = *Open();
    FrameAt(credits, 12.0);
    // The comparison is with the last presented frame, so the drawn one has to be presented first.
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "credits_mid_scroll.png");
}

} // namespace
} // namespace prompt_test
