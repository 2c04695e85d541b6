// A text box kept in a sprite: the part its glyphs cover, blitted, leaves the
// same pixels as the font drawing the box straight onto the target, and it is
// drawn again only when what it holds changes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "HudTestSupport.h"
#include "engine/GEngine.h"
#include "game/data/GameFont.h"
#include "ui/hud/HudTextBox.h"

namespace hudtest {
namespace {

constexpr const char* kFontName = "ui_Hel_11pt_lightblue";
constexpr int32_t kW = 200, kH = 60;

// Compares two targets of the same size: one drawn on by the font itself, the other receiving the
// blit from a text box's sprite. The third sprite holds a box for the redraw test.
class HudTextBoxTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // The font's bitmap is read from the build's output on disk and placed among the in-memory
        // files, where the Font made below looks it up by name.
        std::ifstream in(std::string(VESK_FONT_DIR) + "/" + kFontName + ".bmp", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A failed assertion here ends the setup, and the test's body is then not run.
        ASSERT_FALSE(bytes.empty()) << "the build did not render " << kFontName;
        Put(std::string(kFontName) + ".bmp", bytes);
        engine = gEngineGlobals->game;
        font = std::make_unique<Font>(kFontName);
        ASSERT_GT(font->GetHeight(), 0);
        direct = engine->CreateSprite("direct", kW, kH);
        cached = engine->CreateSprite("cached", kW, kH);
        kept = engine->CreateSprite("kept", kW, kH);
        // Pixels in the key colour are skipped by a blit, so what lies around the glyphs shows
        // through.
        engine->SetSpriteColorKey(kept, true);
    }
    // Both targets start as the same backdrop.
    void Backdrop() {
        for (ResourceHandle target : {direct, cached}) {
            engine->FillSprite(target, 0x203040, nullptr, 1.0f);
            // The stripe gives the backdrop a second colour, so a box that brought its own
            // background along would show.
            const plat::Rect stripe{0, 20, kW, 30};
            engine->FillSprite(target, 0x806020, &stripe, 1.0f);
        }
    }
    // Compares the whole 200 by 60 area, not just the box, so stray pixels outside it count too.
    bool SamePixels() {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (engine->GetSpritePixel(direct, x, y) != engine->GetSpritePixel(cached, x, y)) return false;
        return true;
    }

    GEngine* engine = nullptr;
    std::unique_ptr<Font> font;
    ResourceHandle direct = 0, cached = 0, kept = 0;
};

// The cases vary the alignment, cutting and wrapping, a box that starts left of the target, and an
// empty text.
TEST_F(HudTextBoxTest, TheKeptBoxBlittedLeavesThePixelsOfTheDirectDrawing) {
    const struct {
        const char* text;
        plat::Rect box;
        int32_t alignment, wrap;
    } cases[] = {
        {"Red two, covering the door", {4, 2, 196, 17}, Font::kLeft, Font::kCutLine},
        {"Red two, covering the door", {4, 2, 196, 17}, Font::kCentre, Font::kCutLine},
        {"Red two, covering the door", {4, 2, 196, 17}, Font::kRight, Font::kCutLine},
        {"A line far too long for its narrow box is cut", {10, 20, 120, 35}, Font::kLeft, Font::kCutLine},
        {"A line far too long for its box wraps onto the lines below it",
         {10, 5, 150, 58},
         Font::kLeft,
         Font::kWordWrap},
        {"Half off the left edge", {-40, 30, 100, 45}, Font::kLeft, Font::kCutLine},
        {"", {4, 2, 196, 17}, Font::kLeft, Font::kCutLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Backdrop();
        const plat::Point origin{0, 0};
        font->DrawTextBox(c.text, direct, &origin, &c.box, c.alignment, 0, c.wrap, nullptr);
        // So far only the direct target has been drawn on, so it must differ from the backdrop
        // exactly when there is text. Without this, two blank targets would pass the comparison
        // below.
        EXPECT_EQ(!SamePixels(), c.text[0] != '\0') << "the font drew";
        HudTextBox box;
        // The sprite is as large as the box and the text is drawn from its corner: a box from 10,
        // 20 to 120, 35 becomes a 110 by 15 sprite, blitted back at 10, 20. The box that starts at
        // -40 is 140 wide, and its first 40 columns fall off the target.
        const int32_t w = c.box.right - c.box.left, h = c.box.bottom - c.box.top;
        ResourceHandle sprite = engine->CreateSprite("box", w, h);
        engine->SetSpriteColorKey(sprite, true);
        box.Render(*engine, sprite, *font, c.text, {0, 0, w, h}, c.alignment, c.wrap);
        box.BlitAt(*engine, cached, {c.box.left, c.box.top});
        EXPECT_TRUE(SamePixels());
        engine->UnlockSprite(sprite);
    }
}

// Render returns whether it drew. Each call is compared with the one before it, so the order
// matters: every step that expects a drawing changes just one thing.
TEST_F(HudTextBoxTest, ItDrawsAgainOnlyWhenWhatItHoldsChanges) {
    HudTextBox box;
    const plat::Rect area{0, 0, kW, 15};
    EXPECT_TRUE(box.Render(*engine, kept, *font, "Fall in", area, Font::kLeft, Font::kCutLine));
    EXPECT_FALSE(box.Render(*engine, kept, *font, "Fall in", area, Font::kLeft, Font::kCutLine));
    EXPECT_TRUE(box.Render(*engine, kept, *font, "Fall out", area, Font::kLeft, Font::kCutLine)) << "new text";
    EXPECT_TRUE(box.Render(*engine, kept, *font, "Fall out", area, Font::kCentre, Font::kCutLine)) << "new alignment";
    EXPECT_TRUE(box.Render(*engine, kept, *font, "Fall out", {0, 0, 100, 15}, Font::kCentre, Font::kCutLine))
        << "new box";
    // The next call repeats the last one exactly and would return false, as the second call above
    // did, had the box not been told to forget.
    box.Forget();
    EXPECT_TRUE(box.Render(*engine, kept, *font, "Fall out", {0, 0, 100, 15}, Font::kCentre, Font::kCutLine))
        << "forgotten";
}

} // namespace
} // namespace hudtest
