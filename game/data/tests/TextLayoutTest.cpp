/*
 * Checks how Font reads its metrics from marker pixels in a sprite, how it lays text out in a box,
 * and how DrawMarkupText places tagged pieces. Most tests build a hand-made font file whose glyphs
 * are solid blocks, draw into a zero-filled canvas and read the pixels back as letters or ink
 * columns. With that font a cell is 3 wide plus 1 of spacing, and lines are 8 apart, so expected
 * positions can be worked out by hand. Two tests use generated fonts instead, one of them
 * comparing a whole frame with a stored image.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/tests/Golden.h"
#include "game/data/GameFont.h"
#include "game/data/GameFontMarkup.h"
#include "game/data/tests/TextLayoutTestSupport.h"

namespace {

using namespace ui_test;

// Keeps the fonts of one test and turns canvas pixels back into text. GlyphAt is the base: Row
// calls it for each column, while Ink asks just for non-zero pixels and so also works where the
// letters don't matter.
class TextLayout : public UITest {
protected:
    // The file has to be in files before the Font is constructed from its name. The returned
    // reference stays valid across later loads, because the vector holds pointers and growing it
    // doesn't move the fonts.
    Font& Load(const HandFont& f, const char* name = "hand") {
        files[std::string(name) + ".bmp"] = MakeFontFile(f);
        fonts_.push_back(std::make_unique<Font>(name));
        return *fonts_.back();
    }
    // Filling with 0 matters: GlyphAt and Ink both take pixel value 0 as background.
    ResourceHandle Canvas(int width = 80, int height = 40) {
        const ResourceHandle h = game->CreateSprite("canvas", width, height);
        game->FillSprite(h, 0, nullptr, 1.0f);
        return h;
    }
    // The code of the glyph whose colour covers (x, y), ' ' for background, '?' for anything else.
    char GlyphAt(Font& font, ResourceHandle canvas, int x, int y) {
        const uint32_t pixel = game->GetSpritePixel(canvas, x, y);
        if (pixel == 0) return ' ';
        // Compares sprite pixel with sprite pixel, so the test needs no knowledge of the pixel
        // format. Row 1 of the font is sampled because row 0 holds the cell markers. The blank,
        // code 32, has no block and is left out of the search.
        for (int c = 33; c <= 90; ++c)
            if (game->GetSpritePixel(font.GetSpriteHandle(), font.GetCharSourceX(static_cast<uint8_t>(c)), 1) == pixel)
                return static_cast<char>(c);
        return '?';
    }
    // One letter per column of row y, runs of a glyph kept.
    std::string Row(Font& font, ResourceHandle canvas, int y, int width = 80) {
        std::string out;
        for (int x = 0; x < width; ++x)
            out.push_back(GlyphAt(font, canvas, x, y));
        return out;
    }
    // Columns of row y that hold ink: first and last, -1 when none.
    std::pair<int, int> Ink(ResourceHandle canvas, int y, int width = 80) {
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            if (game->GetSpritePixel(canvas, x, y) != 0) {
                // The first hit sets first once, while last moves on with each hit, so gaps
                // between letters don't end the range.
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }

    std::vector<std::unique_ptr<Font>> fonts_;
};

// Multiples of 32 follow (red - 128) / 32: 64 gives -2 and 192 gives 2. The values 16, 144 and 248
// fall between those steps and pin the rounding. Line height is the sprite height of 8 plus the
// spacing, while GetHeight stays at the marker's row, 6, whatever its red is.
TEST_F(TextLayout, TheBaselineMarkersRedGivesTheLineSpacing) {
    const struct {
        uint32_t red;
        int spacing;
    } cases[] = {{0, -4}, {16, -4}, {32, -3}, {64, -2}, {96, -1}, {128, 0}, {144, 1}, {192, 2}, {224, 3}, {248, 4}};
    for (const auto& c : cases) {
        HandFont f = PlainFont();
        f.baselineRed = c.red;
        // A name per case gives each font its own entry in files.
        Font& font = Load(f, ("spacing" + std::to_string(c.red)).c_str());
        EXPECT_EQ(font.GetLineSpacing(), c.spacing) << "red " << c.red;
        EXPECT_EQ(font.GetLineHeight(), 8 + c.spacing) << "red " << c.red;
        EXPECT_EQ(font.GetHeight(), 6);
    }
}

// Red sets the left adjustment and green the right one.
TEST_F(TextLayout, TheCellMarkersRedAndGreenGiveTheKerning) {
    const struct {
        uint32_t intensity;
        int adjust;
    } cases[] = {{0, -2}, {48, -2}, {56, -1}, {96, -1}, {104, 0}, {144, 0}, {152, 1}, {192, 1}, {200, 2}, {248, 2}};
    // Cell 0 is the blank, so case i goes to cell i + 1, which is code 33 + i. Green runs through
    // the table backwards, giving most cells different values on the two sides: "!" has red 0 and
    // green 248, so left -2 and right 2. Mixing up the channels would therefore show.
    HandFont f = PlainFont();
    for (size_t i = 0; i < std::size(cases); ++i)
        f.markers[static_cast<int>(i) + 1] = {cases[i].intensity, cases[std::size(cases) - 1 - i].intensity};
    Font& font = Load(f);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto c = static_cast<uint8_t>(33 + i);
        EXPECT_EQ(font.GetLeftAdjust(c), cases[i].adjust) << "left of " << c;
        EXPECT_EQ(font.GetRightAdjust(c), cases[std::size(cases) - 1 - i].adjust) << "right of " << c;
    }
    // The pair advance adds the spacing, the previous right and the next left adjustment.
    EXPECT_EQ(font.GetPairAdvance('!', '"'), 1 + font.GetRightAdjust('!') + font.GetLeftAdjust('"'));
    // A tab before, or 0 after, contributes no adjustment of its own. With left -2 for the quote
    // this is 1 - 2 = -1; the next check gives 1 + 2 = 3.
    EXPECT_EQ(font.GetPairAdvance('\t', '"'), 1 + font.GetLeftAdjust('"'));
    EXPECT_EQ(font.GetPairAdvance('!', 0), 1 + font.GetRightAdjust('!'));
}

// A cell's width is the distance from its marker to the next one, so a width of 1 puts two markers
// side by side. The font covers codes 32 to 90, which makes 59 cells, and "a" (97) lies beyond the
// last.
TEST_F(TextLayout, CellWidthsComeFromTheMarkers) {
    HandFont f = PlainFont();
    f.widths[0] = 4; // the blank's own cell
    f.widths[1] = 1; // adjacent markers
    Font& font = Load(f);
    EXPECT_EQ(font.GetCharWidth(' '), 4);
    EXPECT_EQ(font.GetCharWidth('!'), 1);
    EXPECT_EQ(font.GetCharWidth('\n'), 4) << "codes below 32 use the blank";
    EXPECT_EQ(font.GetCharWidth('a'), 0) << "codes without a cell";
    EXPECT_EQ(font.GetGlyphCount(), 59);
}

// In integers this is (width + 2) / 5: 7 gives 9 / 5 = 1 and 8 gives 10 / 5 = 2. The pairs 2 and
// 3, 7 and 8, 12 and 13 sit on either side of a rounding step. The plain font's "D" is 5 wide,
// hence the spacing of 1 in the layout tests.
TEST_F(TextLayout, SpacingIsTheWidthOfDOverFiveRounded) {
    const struct { int width, spacing; } cases[] = {{2, 0}, {3, 1}, {7, 1}, {8, 2}, {12, 2}, {13, 3}};
    for (const auto& c : cases) {
        HandFont f = PlainFont();
        f.widths['D' - 32] = c.width;
        EXPECT_EQ(Load(f, ("d" + std::to_string(c.width)).c_str()).GetSpacing(), c.spacing) << c.width;
    }
}

TEST_F(TextLayout, ASpriteWithoutMarkersHasNoGlyphs) {
    // With widths left empty, the file still gets its closing marker at column 2, but a single
    // marker bounds no cell. Baseline 0 leaves column 0 without a marker, so the height is 0 as
    // well.
    HandFont f;
    f.baseline = 0;
    Font& font = Load(f);
    EXPECT_EQ(font.GetHeight(), 0);
    EXPECT_EQ(font.GetLineSpacing(), 0);
    EXPECT_EQ(font.GetGlyphCount(), 0);
    EXPECT_EQ(font.GetCharWidth('A'), 0);
}

TEST_F(TextLayout, TheGeneratedFontHasNeutralMarkersAndEveryCode) {
    UseGeneratedFont("Baz_12pt_WHITE");
    Font font("Baz_12pt_WHITE");
    EXPECT_EQ(font.GetGlyphCount(), Font::kCharCount);
    EXPECT_EQ(font.GetLineSpacing(), 0);
    EXPECT_EQ(font.GetLineHeight(), font.GetSpriteHeight());
    EXPECT_GT(font.GetHeight(), 0);
    EXPECT_LT(font.GetHeight(), font.GetSpriteHeight());
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int c = 32; c < 256; ++c) {
        EXPECT_EQ(font.GetLeftAdjust(static_cast<uint8_t>(c)), 0) << c;
        EXPECT_EQ(font.GetRightAdjust(static_cast<uint8_t>(c)), 0) << c;
        EXPECT_GT(font.GetCharWidth(static_cast<uint8_t>(c)), 0) << c;
    }
    EXPECT_EQ(font.GetSpacing(), (font.GetCharWidth('D') + 2) / 5);
}

// The origin is an offset inside the box. A left-aligned line starts one spacing in, at 10 + 1 =
// 11. The other two have no such lead: right gives 10 + 43 = 53, ending on 59 because the box's
// right edge is exclusive, and centre gives 10 + 43 / 2 = 31.
TEST_F(TextLayout, AlignmentPlacesTheLineInTheBox) {
    Font& font = Load(PlainFont());
    const plat::Point origin{0, 0};
    // "AB" is 3 + 1 + 3 = 7 wide.
    const struct {
        int32_t align;
        int first, last;
    } cases[] = {{Font::kLeft, 11, 17}, {Font::kRight, 53, 59}, {Font::kCentre, 31, 37}};
    for (const auto& c : cases) {
        // A new canvas per case, since ink from the previous alignment would widen the range Ink
        // finds.
        const ResourceHandle canvas = Canvas();
        const plat::Rect box{10, 5, 60, 30}; // 50 wide: 43 left over, the centred line leans left
        EXPECT_EQ(font.DrawTextBox("AB", canvas, &origin, &box, c.align, 0, Font::kWordWrap, nullptr), 1);
        // Row 8 is the box top 5 plus 3, inside the blocks, which end above the baseline at 6.
        EXPECT_EQ(Ink(canvas, 8), std::make_pair(c.first, c.last)) << "alignment " << c.align;
    }
}

TEST_F(TextLayout, TheTextAfterATabStandsFlushRightOnTheSameLine) {
    Font& font = Load(PlainFont());
    const ResourceHandle canvas = Canvas();
    const plat::Rect box{0, 0, 40, 30};
    const plat::Point origin{0, 0};
    EXPECT_EQ(font.DrawTextBox("A\tBC", canvas, &origin, &box, Font::kLeft, 0, Font::kWordWrap, nullptr), 1);
    // "BC" is 7 wide, so it takes columns 33 to 39 of the 40-wide box. The 29 blanks are what
    // remains after the lead and "A": 40 - 4 - 7.
    EXPECT_EQ(Row(font, canvas, 3, 40), std::string(" AAA") + std::string(29, ' ') + "BBB CCC");
    EXPECT_EQ(Ink(canvas, 3 + font.GetLineHeight()).first, -1) << "nothing on a second line";
}

// "EFGHI" is 5 * 3 + 4 = 19 wide and fits on no line, yet it first moves to a line of its own and
// is cut there, rather than filling the room after "AB". "EFGH" takes exactly 15. The blank at the
// break isn't carried over, so the second line starts at column 1 like the others.
TEST_F(TextLayout, WordWrapBreaksAtBlanksAndInsideLongWords) {
    Font& font = Load(PlainFont());
    const ResourceHandle canvas = Canvas();
    const plat::Rect box{0, 0, 16, 40};
    const plat::Point origin{0, 0};
    // 15 of room after the leading spacing: "AB EF" breaks at the blank, "EFGHI" inside the word.
    font.DrawTextBox("AB EFGHI", canvas, &origin, &box, Font::kLeft, 0, Font::kWordWrap, nullptr);
    EXPECT_EQ(Row(font, canvas, 3, 16), " AAA BBB        ");
    EXPECT_EQ(Row(font, canvas, 3 + 8, 16), " EEE FFF GGG HHH") << "a cell may end on the box's last column";
    EXPECT_EQ(Row(font, canvas, 3 + 16, 16), " III            ");
    const plat::Point wide{0, 0};
    // Counting has to agree with drawing, including the break inside the word.
    EXPECT_EQ(font.CountLines("AB EFGHI", &wide, &box), 3);
}

// Skipped lines take no room: "C" gets the rows that "A" would have had, and "E" follows one line
// height of 8 below. Column 2 is the middle of the first cell, which covers columns 1 to 3.
TEST_F(TextLayout, FirstLineTwoDrawsTheThirdLineAtTheTop) {
    Font& font = Load(PlainFont());
    const ResourceHandle canvas = Canvas();
    const plat::Rect box{0, 0, 40, 40};
    const plat::Point origin{0, 0};
    font.DrawTextBox("A\nB\nC\nE", canvas, &origin, &box, Font::kLeft, 2, Font::kWordWrap, nullptr);
    EXPECT_EQ(GlyphAt(font, canvas, 2, 3), 'C');
    EXPECT_EQ(GlyphAt(font, canvas, 2, 3 + 8), 'E');
    EXPECT_EQ(GlyphAt(font, canvas, 2, 3 + 16), ' ');
}

// The text leaves out "D", the one 5-wide letter, so each letter takes 4 columns with its gap and
// four of them fill 1 + 15 = 16. The box is 20 high, enough for a second line ending at row 15, so
// the empty second row is due to the mode and not to missing room.
TEST_F(TextLayout, WrapModesOneAndTwoShowTheStartOrTheEndOfALongLine) {
    Font& font = Load(PlainFont());
    const plat::Rect box{0, 0, 16, 20};
    const plat::Point origin{0, 0};
    const struct {
        int32_t mode;
        const char* row;
    } cases[] = {{Font::kCutLine, " AAA BBB CCC EEE"}, {Font::kShowEnd, " FFF GGG HHH III"}};
    for (const auto& c : cases) {
        const ResourceHandle canvas = Canvas();
        font.DrawTextBox("ABCEFGHI", canvas, &origin, &box, Font::kLeft, 0, c.mode, nullptr);
        EXPECT_EQ(Row(font, canvas, 3, 16), c.row) << "mode " << c.mode;
        EXPECT_EQ(Ink(canvas, 3 + 8, 16).first, -1) << "mode " << c.mode << " draws one line";
    }
}

TEST_F(TextLayout, AnEmptyTextDrawsNothingAndEndsAtItsOrigin) {
    Font& font = Load(PlainFont());
    const ResourceHandle canvas = Canvas();
    const plat::Rect box{5, 5, 40, 40};
    const plat::Point origin{7, 3};
    // Starts at -1 so the test can tell that the end point is written even when there is nothing
    // to draw.
    plat::Point end{-1, -1};
    EXPECT_EQ(font.DrawTextBox("", canvas, &origin, &box, Font::kLeft, 0, Font::kWordWrap, &end), 0);
    EXPECT_EQ(end.x, 7);
    EXPECT_EQ(end.y, 3);
    EXPECT_EQ(font.CountLines("", &origin, &box), 0);
    // A null text counts as an empty one.
    EXPECT_EQ(font.CountLines(nullptr, &origin, &box), 0);
    EXPECT_EQ(Ink(canvas, 10).first, -1);
}

// The end point leaves out the leading spacing: two letters at 3 + 1 give 8, although B's ink ends
// at column 7. The next call adds the lead again, so "C" starts at 8 + 1 = 9 and ends with 3 * 4 =
// 12. Adding the lead to the end point as well would leave a gap of 2 between pieces.
TEST_F(TextLayout, APieceDrawnAtTheEndPointOfAnotherContinuesIt) {
    Font& font = Load(PlainFont());
    const ResourceHandle canvas = Canvas();
    const plat::Rect box{0, 0, 60, 40};
    plat::Point origin{0, 0}, end;
    font.DrawTextBox("AB", canvas, &origin, &box, Font::kLeft, 0, Font::kWordWrap, &end);
    EXPECT_EQ(end.x, 8) << "the advance after B is kept";
    EXPECT_EQ(end.y, 0);
    font.DrawTextBox("C", canvas, &end, &box, Font::kLeft, 0, Font::kWordWrap, &origin);
    EXPECT_EQ(Row(font, canvas, 3, 14), " AAA BBB CCC  ");
    EXPECT_EQ(origin.x, 12);
}

// The second line would cover rows 8 to 15, beyond a height of 14. The zero result doesn't mean
// that nothing was drawn: "A" stays on the canvas. CountFittingLines respects the box height,
// CountLines ignores it.
TEST_F(TextLayout, ABoxTooShortForEveryLineStopsAndReturnsZero) {
    Font& font = Load(PlainFont());
    const ResourceHandle canvas = Canvas();
    const plat::Rect box{0, 0, 40, 14}; // room for the first line only (its bottom row is at 7)
    const plat::Point origin{0, 0};
    plat::Point end;
    EXPECT_EQ(font.DrawTextBox("A\nB", canvas, &origin, &box, Font::kLeft, 0, Font::kWordWrap, &end), 0);
    EXPECT_EQ(GlyphAt(font, canvas, 2, 3), 'A');
    EXPECT_EQ(Ink(canvas, 3 + 8).first, -1);
    EXPECT_EQ(font.CountFittingLines("A\nB\nC", &origin, &box), 1);
    EXPECT_EQ(font.CountLines("A\nB\nC", &origin, &box), 3);
}

// The point's y is the baseline, not the top: with y at 6 the ink shows in row 3. There is no
// leading spacing here, so "A" starts at x 1 and "B" at 5. "C" would need columns 9 to 11 of a
// 10-wide target, so it is left out whole and the stop point stays at 9, where it would have
// begun.
TEST_F(TextLayout, DrawStringStopsBeforeTheTargetsRightEdge) {
    Font& font = Load(PlainFont());
    const ResourceHandle canvas = Canvas(10, 10);
    const plat::Point at{1, 6};
    plat::Point stop;
    EXPECT_EQ(font.DrawString("ABC", canvas, &at, &stop), 0);
    EXPECT_EQ(stop.x, 9);
    EXPECT_EQ(Row(font, canvas, 3, 10), " AAA BBB  ");
}

TEST_F(TextLayout, LaidOutTextMatchesTheGoldenImage) {
    UseGeneratedFont("Baz_15pt_WHITE");
    UseGeneratedFont("Baz_12pt_WHITE");
    Font big("Baz_15pt_WHITE"), small("Baz_12pt_WHITE");
    const ResourceHandle screen = game->screenSprite;
    game->FillSprite(screen, 0x402010, nullptr, 1.0f);
    const plat::Point origin{0, 0};
    const plat::Rect left{20, 20, 300, 200}, right{320, 20, 620, 200}, bottom{20, 220, 620, 460};
    // The four calls cover word wrap, tabbed columns, centring with codes above 127, and the end
    // of a text too long for its field.
    big.DrawTextBox("Officers, stack up on the door. Breach and clear the room on my mark.", screen, &origin, &left,
                    Font::kLeft, 0, Font::kWordWrap, nullptr);
    small.DrawTextBox("Suspect\t3 of 5\nHostage\t1 of 2\nEvidence\tsecured", screen, &origin, &right, Font::kLeft, 0,
                      Font::kWordWrap, nullptr);
    plat::Point end;
    // The literal is split after \xe9 because a hex escape takes in all hex digits that follow,
    // and the "c" of the next word is one.
    big.DrawTextBox("Centred: \xc9quipe \xe0 l'\xe9"
                    "coute",
                    screen, &origin, &bottom, Font::kCentre, 0, Font::kWordWrap, &end);
    const plat::Rect field{20, 260, 220, 280};
    small.DrawTextBox("an entry field that shows the newest characters of a long text", screen, &origin, &field,
                      Font::kLeft, 0, Font::kShowEnd, nullptr);
    // The comparison looks at the last presented frame, so the drawing has to be presented first.
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "TextLayoutGolden.png");
}

} // namespace

namespace {

using namespace ui_test;

// Registers the font file but creates no Font: DrawMarkupText gets it by the name in the font tag.
class MarkupText : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        files["hand.bmp"] = MakeFontFile(PlainFont());
        canvas = game->CreateSprite("canvas", 60, 40);
        game->FillSprite(canvas, 0, nullptr, 1.0f);
    }
    bool Inked(int x, int y) { return game->GetSpritePixel(canvas, x, y) != 0; }
    ResourceHandle canvas = 0;
};

// Tag names work in any case. Positions count from the origin, not from the previous piece: 2 + 10
// and 1 + 20 give (12, 21). The ink begins right there, without the lead that DrawTextBox adds. In
// the second piece "B" is at 12, ">" at 16 and "C" at 20, so ink at 20 proves that the text went
// on past the doubled sign.
TEST_F(MarkupText, TagsChooseTheFontAndPlaceEachPiece) {
    const plat::Point origin{2, 1};
    DrawMarkupText(canvas, "<FONT=hand><pos=0 0><text=A><Pos=10 20><text=B>>C>", &origin, nullptr);
    EXPECT_TRUE(Inked(2, 1));   // "A" from the origin, the cell's top row
    EXPECT_TRUE(Inked(12, 21)); // "B" at the offset
    EXPECT_TRUE(Inked(20, 21)) << "\">>\" is a \">\" of the text, not the tag's end";
}

// The cases are loose text, an unknown tag, a position with one number and a text tag that isn't
// closed. What came before the bad spot has no visible effect here, as none of the texts draws a
// piece ahead of it. That also lets the cases share one canvas.
TEST_F(MarkupText, AnythingButATagEndsTheParse) {
    const plat::Point origin{0, 0};
    const char* cases[] = {"<font=hand>plain<text=A>", "<font=hand><size=3><text=A>", "<font=hand><pos=4><text=A>",
                           "<font=hand><text=A"};
    for (const char* text : cases) {
        DrawMarkupText(canvas, text, &origin, nullptr);
        // Ten columns cover "A" at 0 as well as at 4, where it would land if the lone number were
        // taken as x.
        for (int x = 0; x < 10; ++x)
            EXPECT_FALSE(Inked(x, 2)) << text;
    }
}

// A non-null height pointer switches from drawing to measuring. The result is the maximum over the
// pieces, not the last one: "C" ends at 5 + 8 = 13, above the 16 of the first piece.
TEST_F(MarkupText, MeasuringGivesTheLowestEdgeAndDrawsNothing) {
    const plat::Point origin{0, 0};
    int32_t height = -1;
    DrawMarkupText(canvas, "<font=hand><text=A\nB><pos=0 5><text=C>", &origin, &height);
    EXPECT_EQ(height, 16) << "two lines of 8 below the first piece's top";
    EXPECT_FALSE(Inked(1, 2));
    // height still holds 16 here, so the 0 shows that an empty text overwrites it.
    DrawMarkupText(canvas, "", &origin, &height);
    EXPECT_EQ(height, 0);
}

} // namespace
