// Text and edit text: the scroll range, rich text, masking, typing, commit
// and the colours of the field.
#include "ui/prompts/TextControl.h"

#include <cstring>
#include <limits>

#include "PromptTestSupport.h"
#include "ui/prompts/PromptDraw.h"

namespace prompt_test {
namespace {

// Controls here are made inside an open prompt and not on their own, since focus and private
// sprites go beyond a single control. The tests keep raw pointers and never delete them.
class TextControlTest : public PromptTest {
protected:
    // Null comes back both for a line that does not load and for a control of another kind,
    // because dynamic_cast passes null through.
    template <typename T> T* Load(EPrompt* prompt, const std::string& line) {
        return dynamic_cast<T*>(Add(prompt, line.c_str()));
    }
    void Command(SpriteControl* c, const char* text) {
        c->HandleMessage(kControlCommand, reinterpret_cast<uintptr_t>(text), std::strlen(text) + 1);
    }
    // The cast to uint8_t keeps a character above 127 from turning into a negative number when it
    // is widened.
    void Type(SpriteControl* c, const std::string& text) {
        for (char ch : text)
            c->OnChar(static_cast<uint8_t>(ch), 0);
    }
};

TEST_F(TextControlTest, TheScrollRangeFollowsTheWrappedLines) {
    // One word a line: the box is too narrow for two.
    const struct {
        // Ten lines in a box that fits ten still give a range of 1, and sixty give 53 rather than
        // 60 - 10 = 50. The range is therefore not simply the number of lines left over.
        int lines;
        int boxHeight;
        int expected;
    } cases[] = {{10, 0, 1}, {60, 0, 53}};
    UseGeneratedFont("Baz_15pt_Lt_BLUE_Prompt");
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    for (const auto& c : cases) {
        std::string words;
        for (int i = 0; i < c.lines; ++i)
            words += "wordy ";
        auto* t = Load<TextControl>(p, "text 6 0 0 ((t 80 60 160 0 0 0 0 0 1 1 0 1)Baz_15pt_Lt_BLUE_Prompt (x) 0 0 0)");
        ASSERT_NE(t, nullptr);
        // The text is assigned directly, without the loading code, so maxScroll is out of date
        // until Layout is called below.
        t->text.Assign(words.c_str());
        const int32_t total = t->font->CountLines(t->text.Text(), &t->textOffset, &t->rect);
        // Checks the premise that each word takes a line of its own. With another font or box
        // width the expected ranges would mean nothing.
        ASSERT_EQ(total, c.lines);
        // Make exactly ten lines fit.
        t->rect.bottom = t->rect.top;
        // The box grows from no height, one pixel at a time, until ten lines fit, so the test
        // needs no knowledge of the font's line height. The text must have at least ten lines or
        // the loop would not end.
        while (t->font->CountFittingLines(t->text.Text(), &t->textOffset, &t->rect) < 10)
            ++t->rect.bottom;
        t->Layout();
        EXPECT_EQ(t->maxScroll, c.expected) << c.lines;
        // A hundred steps are more than either range, so scrolling has to stop at maxScroll, and
        // at 0 on the way back.
        for (int i = 0; i < 100; ++i)
            Command(t, "scrolldown");
        EXPECT_EQ(t->scrollLine, c.expected);
        // The spaces and mixed case are deliberate: the command must still be recognised.
        for (int i = 0; i < 100; ++i)
            Command(t, " ScrollUp ");
        EXPECT_EQ(t->scrollLine, 0);
    }
}

TEST_F(TextControlTest, BoxesAtTheEdgesOfTheNumbersCountTheirLinesWithoutOverflowing) {
    // A script line may give any box; the line count must not wrap around (the sanitizer build checks).
    UseGeneratedFont("Baz_15pt_Lt_BLUE_Prompt");
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    auto* t = Load<TextControl>(p, "text 6 0 0 ((t 80 60 160 0 0 0 0 0 1 1 0 1)Baz_15pt_Lt_BLUE_Prompt (x) 0 0 0)");
    ASSERT_NE(t, nullptr);
    t->text.Assign("wordy wordy wordy");
    const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
    // The first box is 2^32 - 1 wide, which does not fit in 32 bits. The second is the same box
    // inside out, and the third has an ordinary width of 10 but an extreme height.
    const plat::Rect boxes[] = {{small, small, big, big}, {big, big, small, small}, {0, small, 10, big}};
    for (const plat::Rect& box : boxes) {
        t->rect = box;
        // The offset is extreme too, so adding it to an edge can overflow even where the box's own
        // size does not.
        t->textOffset = {big, small};
        EXPECT_GE(t->font->CountLines(t->text.Text(), &t->textOffset, &t->rect), 0);
        EXPECT_GE(t->font->CountFittingLines(t->text.Text(), &t->textOffset, &t->rect), 0);
        t->Layout();
    }
}

// The private sprite stays out of the property text: a saved script, read in a fresh
// run, would otherwise ask for a sprite of that name that no longer exists.
TEST_F(TextControlTest, RichTextGetsASpriteOfItsOwnANewNumberEachAndSavesItsScriptsSpriteWord) {
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    auto* first = Load<TextControl>(p, "text 6 0 0 ((r 80 60 280 160 0 0 0 0 1 1 0 1)default_font (@<TEXT=hi>) 0 0 0)");
    auto* second =
        Load<TextControl>(p, "text 6 0 0 ((s 80 60 280 160 0 0 0 0 1 1 0 1)default_font (@<TEXT=ho>) 0 0 0)");
    ASSERT_TRUE(first && second);
    char name[64] = {};
    PromptEngine()->GetSpriteName(first->sprite, name, sizeof name);
    // The exact numbers 0 and 1 hold only if numbering starts afresh for this test and no other
    // rich text is made before these two.
    EXPECT_STREQ(name, "__FMTTextSprite0");
    PromptEngine()->GetSpriteName(second->sprite, name, sizeof name);
    EXPECT_STREQ(name, "__FMTTextSprite1");
    // The private sprite is as wide as the control's box, 280 - 80 = 200.
    EXPECT_EQ(PromptSpriteSize(first->sprite).width, 200);
    EXPECT_EQ(first->markup, 1);
    Str saved;
    first->SaveProps(saved);
    // The sprite word is still the script's 0, although the control now holds a private sprite.
    // The fourth number at the end is the mask flag, which the line above left out and the writer
    // adds.
    EXPECT_STREQ(saved.Text(), "((r 80 60 280 160 0 0 0 0 1 1 0 1)default_font (@<TEXT=hi>) 0 0 0 0)");
}

TEST_F(TextControlTest, TextComesFromALiteralAMenuStringOrAVariable) {
    fake->strings["hello"] = "Hello there";
    // Static, so that the lambda below can use it without capturing anything.
    static Str fed;
    fed.Assign("from the game");
    // The cell is untyped and may be treated as a Str only when the slot's form is kText. Other
    // names and forms are left untouched.
    SetPromptVarExchange([](const PromptVarRef& ref, PromptVarSlot slot) {
        if (std::string(ref.name) == "feed" && slot.form == PromptVarSlot::kText) *static_cast<Str*>(slot.cell) = fed;
    });
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    const struct {
        // The first character picks the source: $ looks up a menu string, # reads a variable, and
        // anything else is the text itself.
        const char* source;
        const char* text;
    } cases[] = {{"plain words", "plain words"}, {"$hello", "Hello there"}, {"#feed", "from the game"}};
    for (const auto& c : cases) {
        auto* t = Load<TextControl>(p, std::string("text 6 0 0 ((t 0 0 50 50 0 0 0 0 1 1 0 1)default_font (") +
                                           c.source + ") 0 0 0)");
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->text.Text(), c.text) << c.source;
    }
    auto* old = Load<TextControl>(p, "text 4 0 0 ((t 0 0 50 50 0 0 0 0 1 1 0 1)default_font word 0 0 0)");
    ASSERT_NE(old, nullptr);
    EXPECT_STREQ(old->text.Text(), "word") << "before version 5 the text is one word";
    // Only two numbers follow the text where three are required, so the line is rejected.
    EXPECT_EQ(Load<TextControl>(p, "text 6 0 0 ((t 0 0 50 50 0 0 0 0 1 1 0 1)default_font (x) 0 0)"), nullptr);
}

TEST_F(TextControlTest, AMaskedTextShowsOneStarPerCharacter) {
    UseGeneratedFont("Baz_15pt_Lt_BLUE_Prompt");
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    // The last word, 1, turns masking on. The magenta background draws nothing, so only the
    // characters reach the screen.
    auto* masked = Load<TextControl>(
        p, "text 6 0 0 ((m 80 60 400 100 255 0 255 0 1 1 0 1)Baz_15pt_Lt_BLUE_Prompt (abcde) 0 0 0 1)");
    // Same box, font and colours but 100 pixels lower, with five real stars for the five letters
    // of abcde and no mask.
    auto* stars = Load<TextControl>(
        p, "text 6 0 0 ((s 80 160 400 200 255 0 255 0 1 1 0 1)Baz_15pt_Lt_BLUE_Prompt (*****) 0 0 0 0)");
    ClearScreen();
    masked->Draw();
    stars->Draw();
    // The loops cover the whole box, 400 - 80 = 320 by 100 - 60 = 40, so a difference in spacing
    // or position fails as well as a wrong character.
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 40; ++y)
            ASSERT_EQ(Pixel(x, y), Pixel(x, y + 100)) << x << "," << y;
}

TEST_F(TextControlTest, AnEditTextTakesOneCharacterFewerThanItsCapacity) {
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    auto* first =
        Load<EditTextControl>(p, "edittext 6 0 0 (((e 0 0 200 20 0 0 0 0 1 1 0 1)default_font () 0 0 0 0)0 10)");
    auto* last =
        Load<EditTextControl>(p, "edittext 6 0 0 (((f 0 30 200 50 0 0 0 0 1 1 0 1)default_font () 0 0 0 0)0 10)");
    EXPECT_EQ(FocusControl(), last) << "the last one made has the focus";
    // Characters sent to a field without the focus are dropped, even when its OnChar is called
    // directly.
    Type(first, "ignored");
    EXPECT_STREQ(first->Buffer(), "");
    // Eleven characters go to a field of capacity 10. One place is kept for the terminating zero,
    // so nine stay and the last two are dropped.
    Type(last, "0123456789X");
    EXPECT_STREQ(last->Buffer(), "012345678");
    // The key numbers are Windows virtual keys: 36 Home, 8 Backspace, 46 Delete, 35 End, 37 Left.
    last->OnKeyDown(36, 0);
    last->OnKeyDown(8, 0);
    EXPECT_STREQ(last->Buffer(), "012345678") << "Backspace at the start does nothing";
    // Delete at the start removes the 0 and leaves 12345678, so End puts the cursor at 8. Left
    // moves it to 7, and Backspace then removes the 7 before it, giving 1234568.
    last->OnKeyDown(46, 0);
    last->OnKeyDown(35, 0);
    EXPECT_EQ(last->cursor, 8);
    last->OnKeyDown(37, 0);
    last->OnKeyDown(8, 0);
    EXPECT_STREQ(last->Buffer(), "1234568");
    auto* none = Load<EditTextControl>(p, "edittext 6 0 0 (((g 0 0 9 9 0 0 0 0 1 1 0 1)default_font () 0 0 0 0)0 -4)");
    ASSERT_NE(none, nullptr);
    Type(none, "abc");
    EXPECT_STREQ(none->Buffer(), "") << "a capacity below 1 holds nothing";
    // A prompt file's capacity of 2^31 - 1 gets a line's buffer, not gigabytes.
    auto* huge = Load<EditTextControl>(
        p, "edittext 6 0 0 (((h 0 0 9 9 0 0 0 0 1 1 0 1)default_font () 0 0 0 0)0 2147483647)");
    ASSERT_NE(huge, nullptr);
    // The capacity is cut to 4096, terminating zero included, so 4095 of the 5000 characters typed
    // below are kept.
    EXPECT_EQ(huge->capacity, 4096);
    Type(huge, std::string(5000, 'x'));
    EXPECT_EQ(std::strlen(huge->Buffer()), 4095u);
}

TEST_F(TextControlTest, CommitWritesTheTypedTextToTheVariable) {
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    auto* field = Load<EditTextControl>(
        p, "edittext 6 0 0 (((e 0 0 200 20 0 0 0 0 1 1 0 1)default_font (old) 0 0 0 0)#testin 20)");
    ASSERT_NE(field, nullptr);
    // End moves the cursor behind the loaded text, so the typed er makes older wherever the cursor
    // started.
    field->OnKeyDown(35, 0);
    Type(field, "er");
    // Typing changes only the field's own buffer; the variable stays empty until the commit
    // command.
    EXPECT_STREQ(PromptTestText(), "");
    Command(field, "commit");
    EXPECT_STREQ(PromptTestText(), "older");
    EXPECT_STREQ(field->committedText.Text(), "older");
}

TEST_F(TextControlTest, TheFieldShowsItsCursorFocusAndHoverInItsColours) {
    EXPECT_EQ(EditTextControl::kCursorColour, 0xFAFAFAu);
    EPrompt* p = Open("EPrompt a bg 0 0 9 9 0");
    auto* a =
        Load<EditTextControl>(p, "edittext 6 0 0 (((e 80 60 280 90 255 0 255 0 1 1 0 1)default_font () 0 4 0 0)0 10)");
    auto* b = Load<EditTextControl>(
        p, "edittext 6 0 0 (((f 80 160 280 190 255 0 255 0 1 1 0 1)default_font () 0 0 0 0)0 10)");
    // The field made last took the focus, so it is moved by hand. One field then shows the focus
    // border and the other only the hover border.
    ThePromptState().focus = a;
    // Layout 80, 160 is screen 0, 100 here, so this point lies inside the second field and outside
    // the first, which ends at row 30.
    const plat::Point over{50, 110};
    b->OnMouseMove(&over);
    // The clock moves on between two updates so that the cursor has time to blink.
    a->Update();
    Advance(700);
    a->Update();
    ClearScreen();
    a->Draw();
    b->Draw();
    EXPECT_EQ(Pixel(0, 0), Q(0x1E7FCD)) << "the focus border";
    EXPECT_EQ(Pixel(0, 100), Q(0xA07862)) << "the hover border";
    // The 4 is the second number after the text in the first field's line. The cursor is drawn
    // that far in, plus cursorX.
    const uint32_t bar = Pixel(a->X() + 4 + a->cursorX, a->Y() + 5);
    // Either blink phase is accepted, because the expected colour follows cursorOn. When the
    // cursor is off the pixel is 0, as the magenta background leaves the cleared screen showing.
    EXPECT_EQ(bar, a->cursorOn ? Q(0xFAFAFA) : 0u);
}

} // namespace
} // namespace prompt_test
