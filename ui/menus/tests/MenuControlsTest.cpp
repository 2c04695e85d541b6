// The picture, text, text-entry, movie and voice-over controls.
#include <fstream>
#include <iterator>
#include <memory>

#include "MenuTestSupport.h"
#include "engine/GEngine.h"
#include "ui/menus/MenuMovies.h"
#include "ui/menus/MenuSprites.h"
#include "ui/menus/MenuTextBoxes.h"
#include "ui/menus/MenuTextEntry.h"

namespace menu_test {
namespace {

// SetUp generates a font under this name, so the text tests don't depend on a font file of the
// build.
constexpr const char* kFont = "Baz_12pt_WHITE";

// Gives each test a generated font, the two arrow pictures that scrolling boxes need, and a
// recorder. Controls post their replies to the recorder, so a test must call Deliver() before it
// looks at recorder->entries.
class MenuControlsTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        UseGeneratedFont(kFont);
        Sprite("Scroll_arrow_up", 30, 10);
        Sprite("Scroll_arrow_down", 30, 10);
        recorder = std::make_unique<Recorder>();
    }
    // A hash of the screen's pixels in the rectangle.
    uint64_t ScreenHash(const plat::Rect& r) {
        // Each pixel is mixed in before the multiplication, so the result depends on the order of
        // the pixels: the same colours in other places give another hash. Right and bottom are
        // exclusive.
        uint64_t h = 1469598103934665603ull;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                h = (h ^ game->GetSpritePixel(game->screenSprite, x, y)) * 1099511628211ull;
        return h;
    }
    // Calls the control directly with a record on the stack, so the control has acted by the time
    // this returns. Whatever it posts in answer still waits for Deliver().
    static void Send(UIElement& to, int32_t code, int32_t action, int32_t state = 5) {
        MenuCommand record("None", "None", action);
        record.State = state;
        to.HandleMessage(static_cast<uint32_t>(code), reinterpret_cast<uintptr_t>(&record), 4);
    }
    // One of the build's menu movies under the name.
    void UseMovie(const std::string& name) { paths[name] = std::string(VESK_DATA_DIR) + "/MM_ui_anim01.avi"; }

    std::unique_ptr<Recorder> recorder;
};

TEST_F(MenuControlsTest, SpritesStepAtTheFirstUpdateThenEvery201Ms) {
    Sprite("three", 90, 10);
    MenuSprite s("three", {0, 0}, 3);
    std::vector<int32_t> frames;
    // With three frames, the updates fall at 0, 200, 201, 501 and 702 ms. The first steps to 1 at
    // once, 200 ms is too early, and 201 steps to 2. The 300 ms gap still gives a single step,
    // which wraps to 0, and the last gap of exactly 201 steps to 1.
    const uint32_t steps[] = {0, 200, 1, 300, 201};
    for (uint32_t ms : steps) {
        plat::headless::AdvanceTime(ms);
        s.Update();
        frames.push_back(s.CurrentFrame());
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 1, 2, 0, 1}));
    // 100 pixels don't divide by 3: the frame width is cut down to 33 and a message is shown, but
    // the sprite is still made. The 90 pixel strip above divides evenly and adds no message.
    Sprite("bad", 100, 10);
    MenuSprite bad("bad", {0, 0}, 3);
    EXPECT_EQ(bad.FrameWidth(), 33);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"MenuSprite sprite 'bad' width is incorrect"});
}

TEST_F(MenuControlsTest, VariableFramesStayInsideTheStrip) {
    Sprite("medals", 40, 10);
    services.career.stats[20] = 0xFFFF0006; // first medal 6: frame 7
    // The frame is the medal number plus one, held to the last frame of the strip: medal 6 asks
    // for frame 7 and gets 3, the last of four, while medal 1 gets 2.
    MenuVariableFrameSprite s("medals", {0, 0}, 4, "Leader", "MedalEarned1");
    s.Show();
    EXPECT_EQ(s.CurrentFrame(), 3);
    services.career.stats[20] = 0xFFFF0001;
    // A changed statistic reaches the sprite with action 5, the refresh that the menu handler
    // sends after a command.
    Send(s, 0, 5);
    EXPECT_EQ(s.CurrentFrame(), 2);
}

// Covers the scroll range, its clamping at both ends, the return to the top when shown again, and
// when the arrows appear.
TEST_F(MenuControlsTest, ScrollTextLimitsAndArrows) {
    std::string text;
    // No line break after the last line, so the text has 12 lines and not a 13th empty one.
    for (int i = 1; i <= 12; ++i)
        text += "L" + std::to_string(i) + (i < 12 ? "\n" : "");
    services.strings["long"] = text;
    Font font(kFont);
    const plat::Point origin{0, 0};
    // The box that shows five lines once narrowed for the arrows.
    MenuBox box{0, 0, 200, 0};
    // Grows the height a pixel at a time until exactly five lines fit, so the test doesn't depend
    // on the font's line height. The width is measured 15 pixels narrower, as the text is laid out
    // beside the arrows.
    for (box.bottom = 1; box.bottom < 400; ++box.bottom) {
        const plat::Rect narrow{0, 0, 200 - 15, box.bottom};
        if (font.CountFittingLines(text.c_str(), &origin, &narrow) == 5) break;
    }
    MenuScrollTextBox scroll(kFont, {0, 0}, box, 'L', "long");
    ASSERT_TRUE(scroll.HasArrows());
    // 12 lines less the 5 that fit, plus 1, gives 8. First lines count from 0, so at the limit L9
    // is on top and L9 to L12 fill four of the five rows.
    EXPECT_EQ(scroll.ScrollLimit(), 8);
    // Twenty steps overshoot the limit in either direction, so both ends are seen to hold. Code 1
    // scrolls down and code 0 scrolls up.
    for (int i = 0; i < 20; ++i)
        Send(scroll, 1, 1);
    EXPECT_EQ(scroll.FirstLine(), 8);
    for (int i = 0; i < 20; ++i)
        Send(scroll, 0, 1);
    EXPECT_EQ(scroll.FirstLine(), 0);
    // Scrolls away from the top first; otherwise the check after the second Show would pass
    // without any reset.
    Send(scroll, 1, 1);
    scroll.Show();
    scroll.Hide();
    scroll.Show();
    EXPECT_EQ(scroll.FirstLine(), 0);
    // A text that fits has no arrows; input passes through.
    services.strings["short"] = "L1";
    MenuScrollTextBox fits(kFont, {0, 0}, {0, 0, 200, 300}, 'L', "short");
    fits.Show();
    EXPECT_FALSE(fits.HasArrows());
    const plat::Point p{190, 290};
    // The point lies inside the box, so the 0 comes from the box having nothing to scroll, not
    // from a miss.
    EXPECT_EQ(fits.OnLButtonDown(&p), 0);
    // The variable kind hides its arrows when its text shrinks to fit.
    services.career.O(68).first = text;
    MenuScrollTextBox variable(kFont, {0, 0}, box, 'L', "Leader", "FirstName");
    variable.Show();
    EXPECT_TRUE(variable.HasArrows());
    services.career.O(68).first = "short";
    // The arrows are worked out again at the refresh; changing the career data does nothing to the
    // box by itself.
    Send(variable, 0, 5);
    EXPECT_FALSE(variable.HasArrows());
}

TEST_F(MenuControlsTest, AVariableTextOfNoneDrawsNothing) {
    // The odd case shows that the word is matched without regard to case.
    services.career.O(68).first = "nOnE";
    MenuVariableTextBox box(kFont, {0, 0}, {0, 0, 200, 40}, 'L', "Leader", "FirstName");
    box.Show();
    const plat::Rect area{0, 0, 200, 40};
    const uint64_t before = ScreenHash(area);
    box.Draw();
    EXPECT_EQ(ScreenHash(area), before);
    services.career.O(68).first = "Shown";
    Send(box, 0, 5);
    box.Draw();
    // The counterpart of the check above: a real text does change this area, so the equal hashes
    // for None mean that nothing was drawn and not that the area was wrong.
    EXPECT_NE(ScreenHash(area), before);
}

TEST_F(MenuControlsTest, CachedTextDrawsTheSamePixelsAsDrawingItStraight) {
    Font font(kFont);
    // Holds a line break, leading spaces, a tab and a line long enough to wrap, the places where a
    // cached layout could drift from direct drawing.
    const char* text = "Suspects\n     Shots fired\t12\nA longer line that has to wrap inside the narrow box, twice.";
    const plat::Rect screen{0, 0, 640, 480};
    struct Case {
        plat::Point origin;
        int32_t alignment, firstLine;
    };
    for (const Case& c : {Case{{0, 0}, 0, 0}, Case{{7, 3}, 1, 0}, Case{{0, 0}, 2, 1}, Case{{12, 0}, 0, 2}}) {
        // Gives each case its own number in a failure: 0, 10, 21 and 2.
        SCOPED_TRACE(c.alignment * 10 + c.firstLine);
        const plat::Rect box{40, 30, 260, 140};
        game->FillSprite(game->screenSprite, 0x203040, nullptr, 1.0f);
        CachedTextBox::DrawDirect(font, text, c.origin, box, c.alignment, c.firstLine);
        const uint64_t direct = ScreenHash(screen);
        // The same background as before the direct drawing, so leftovers of the first text can't
        // make the hashes agree.
        game->FillSprite(game->screenSprite, 0x203040, nullptr, 1.0f);
        CachedTextBox cache;
        cache.Draw(font, text, c.origin, box, c.alignment, c.firstLine);
        EXPECT_EQ(ScreenHash(screen), direct);
        // Drawn over the first result without clearing, so the second pass must put the same
        // pixels in the same places to leave the hash as it was.
        cache.Draw(font, text, c.origin, box, c.alignment, c.firstLine); // from the cache
        EXPECT_EQ(ScreenHash(screen), direct);
    }
}

// Adds a text entry that already has the focus, with its messages going to the recorder.
class MenuTextEntryTest : public MenuControlsTest {
protected:
    // Builds an entry for the last name, starting from Smith. Both actions use slot 4, and the
    // entry is activated with that same code. The activation itself leaves nothing in the
    // recorder, so tests can count from zero.
    std::unique_ptr<MenuTextEntry> Entry(uint8_t keyCapture = 0) {
        services.career.O(12).last = "Smith";
        auto e = std::make_unique<MenuTextEntry>(kFont, kFont, kFont, plat::Point{0, 0}, MenuBox{10, 10, 200, 40}, 'L',
                                                 "Player", "LastName", 0xFF, 0xFF00, keyCapture);
        e->SetFocusAction(MenuHandle(recorder.get()), 4, new MenuCommand("PIMain", "PIMain", 3));
        e->SetCommitAction(MenuHandle(recorder.get()), 4, new MenuCommand("PIMain", "PIMain", 3));
        e->Show();
        Send(*e, 4, 4, 2); // the screen activates it
        return e;
    }
    void Type(MenuTextEntry& e, const std::string& text) {
        for (char c : text)
            e.OnChar(static_cast<uint8_t>(c), 0);
    }
};

TEST_F(MenuTextEntryTest, TypingReplacesEscapeRestoresAndTheLengthIsCapped) {
    auto e = Entry();
    ASSERT_TRUE(e->IsFocused());
    // The first character typed after activation replaces the whole old text, so the result is J
    // and not SmithJ.
    Type(*e, "J");
    EXPECT_STREQ(e->EditText(), "J");
    // 27 is Escape. It brings back the text from before editing, and the next character typed
    // replaces it again.
    e->OnChar(27, 0);
    EXPECT_STREQ(e->EditText(), "Smith");
    // Twenty letters are typed and the first 15, a to o, are kept; the rest are dropped.
    Type(*e, "abcdefghijklmnopqrst");
    EXPECT_STREQ(e->EditText(), "abcdefghijklmno");
    EXPECT_STREQ(e->ShownText().Text(), "abcdefghijklmno"); // no cursor at 15
    // 8 is Backspace. At 14 characters there is room again, so the cursor returns to the shown
    // text while the edited text stays without it.
    e->OnChar(8, 0);
    EXPECT_STREQ(e->ShownText().Text(), "abcdefghijklmn_");
    // Control characters other than the four are never typed.
    e->OnChar(7, 0);
    EXPECT_STREQ(e->EditText(), "abcdefghijklmn");
}

TEST_F(MenuTextEntryTest, BackspaceOnEmptyCommitsTheEmptyText) {
    auto e = Entry();
    // A single Backspace on the untouched entry clears the whole name instead of leaving Smit.
    e->OnChar(8, 0);
    EXPECT_STREQ(e->EditText(), "");
    // Action 8 ends the editing and commits what is there. An empty text is sent as it is, not
    // swapped for the old name.
    Send(*e, 0, 8);
    Deliver();
    ASSERT_EQ(recorder->entries.size(), 1u);
    EXPECT_EQ(recorder->entries[0].sender, "LastName");
    EXPECT_EQ(recorder->entries[0].command, "");
    EXPECT_FALSE(e->IsFocused());
}

TEST_F(MenuTextEntryTest, EnterCommitsAndMovesTheFocusToTheNextSlot) {
    auto e = Entry();
    // The carriage return is Enter. The request to move the focus comes first, for slot 4 + 1 = 5,
    // then the commit with the entry's own code 4. The typed text travels in the command field and
    // the field's name as the sender.
    Type(*e, "GoMain\r");
    Deliver();
    ASSERT_EQ(recorder->entries.size(), 2u);
    EXPECT_EQ(recorder->entries[0].code, 5);
    EXPECT_EQ(recorder->entries[0].command, "PIMain");
    EXPECT_EQ(recorder->entries[0].action, 14);
    EXPECT_EQ(recorder->entries[1].sender, "LastName");
    EXPECT_EQ(recorder->entries[1].command, "GoMain");
    EXPECT_EQ(recorder->entries[1].code, 4);
    EXPECT_FALSE(e->IsFocused());
}

TEST_F(MenuTextEntryTest, ClicksFocusOnlyStrictlyInsideTheBox) {
    auto e = Entry();
    // The box starts at x 10: a click on that line is ignored, and one pixel further in counts.
    const plat::Point edge{10, 20}, inside{11, 20};
    e->OnLButtonDown(&edge);
    Deliver();
    EXPECT_TRUE(recorder->entries.empty());
    e->OnLButtonDown(&inside);
    Deliver();
    EXPECT_EQ(recorder->entries.size(), 1u);
}

TEST_F(MenuTextEntryTest, TheCursorBlinks650On350Off) {
    auto e = Entry();
    std::vector<int> shown;
    e->Update(); // due at once: hidden for 350 ms
    shown.push_back(e->CursorShown());
    // Counted from the first update, the calls fall at 349, 350, 999 and 1000 ms: still hidden,
    // shown, still shown, hidden again.
    for (uint32_t ms : {349u, 1u, 649u, 1u}) {
        plat::headless::AdvanceTime(ms);
        e->Update();
        shown.push_back(e->CursorShown());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 0}));
}

TEST_F(MenuTextEntryTest, KeyCaptureRecordsOneKey) {
    // With key capture on, characters are ignored and the next key press is the answer. The key
    // travels as the code, with Player as sender and LastName as command, unlike a text commit,
    // and the focus ends after that one key.
    auto e = Entry(1);
    Type(*e, "x");
    EXPECT_STREQ(e->EditText(), "Smith");
    e->OnKeyDown(65, 0);
    Deliver();
    ASSERT_EQ(recorder->entries.size(), 1u);
    EXPECT_EQ(recorder->entries[0].code, 65);
    EXPECT_EQ(recorder->entries[0].sender, "Player");
    EXPECT_EQ(recorder->entries[0].command, "LastName");
    EXPECT_FALSE(e->IsFocused());
}

TEST_F(MenuControlsTest, AMovieLoopsUntilEscapeOrSpace) {
    UseMovie("loop.avi");
    MenuMovie movie({0, 0}, "loop.avi");
    movie.Show();
    EXPECT_FALSE(game->IsMovieDone(movie.Movie()));
    // Stops the movie behind the control's back, as if it had run out, so that the next update has
    // to start it again.
    game->StopMovie(movie.Movie(), 0);
    movie.Update();
    EXPECT_FALSE(game->IsMovieDone(movie.Movie())); // started again
    movie.OnKeyDown(32, 0);
    EXPECT_TRUE(movie.IsStopped());
    EXPECT_FALSE(movie.IsVisible());
    // Once stopped by the key, an update must not restart the movie as it did above.
    movie.Update();
    EXPECT_TRUE(game->IsMovieDone(movie.Movie()));
}

// Follows medalMovieState through the debrief: 1 while the first movie runs, 2 once it is over, 3
// after the second. Each control plays in its own state alone, so repeated refreshes neither
// overlap the movies nor replay them.
TEST_F(MenuControlsTest, TheDebriefShowsEachMedalMovieOnceWithItsCitation) {
    for (const char* m : {"medal2_crop_final.avi", "medal1_crop_final.avi"})
        UseMovie(m);
    files["cite.wav"] = Wav(2000);
    services.dialog["MEDAL_CITATION.ALL.ALIVE"] = "cite";
    // Both medals share one number: the low 16 bits hold the first and the high 16 bits the
    // second.
    services.career.stats[20] = (3 << 16) | 1; // first medal 1, second 3
    MenuVariableMovie first({0, 0}, "DebriefMain", "MedalEarned1");
    MenuVariableMovie second({0, 0}, "DebriefMain", "MedalEarned2");
    first.SetEndAction(MenuHandle(recorder.get()), 7, new MenuCommand("DebriefMain", "None", 13));
    // Refreshes both controls in turn, as one refresh of the screen would reach them.
    auto refresh = [&] {
        Send(first, 0, 5);
        Send(second, 0, 5);
    };
    refresh();
    EXPECT_EQ(TheMenuVariables().medalMovieState, 1);
    ASSERT_NE(first.Movie(), 0u);
    EXPECT_EQ(first.Sound(), 0u); // a second medal 3 silences the first movie
    EXPECT_EQ(second.Movie(), 0u);
    first.OnKeyDown(32, 0); // Space ends movie and line
    // The key ends the playback; the state moves on and the end action is posted at the following
    // update.
    first.Update();
    Deliver();
    EXPECT_EQ(TheMenuVariables().medalMovieState, 2);
    ASSERT_EQ(recorder->entries.size(), 1u);
    EXPECT_EQ(recorder->entries[0].action, 13);
    // In state 2 the same refresh lets go of the first movie and starts the second.
    refresh();
    EXPECT_EQ(first.Movie(), 0u);
    ASSERT_NE(second.Movie(), 0u);
    EXPECT_NE(second.Sound(), 0u); // MEDAL_CITATION ALL ALIVE
    second.Skip();
    // No end action was set on this control, yet the state still advances.
    second.Update();
    EXPECT_EQ(TheMenuVariables().medalMovieState, 3);
    refresh();
    EXPECT_EQ(second.Movie(), 0u);
}

TEST_F(MenuControlsTest, AMissingCitationPlaysTheMovieSilently) {
    // This is the movie set up for medal 3, so the number in the file name is not the medal
    // number.
    UseMovie("medal1_crop_final.avi");
    services.career.stats[20] = 0xFFFF0003; // first medal 3: its movie, a unit citation without a line
    MenuVariableMovie movie({0, 0}, "DebriefMain", "MedalEarned1");
    // No dialog line is registered, so the citation finds no sound; the movie must start all the
    // same.
    Send(movie, 0, 5);
    EXPECT_NE(movie.Movie(), 0u);
    EXPECT_EQ(movie.Sound(), 0u);
}

TEST_F(MenuControlsTest, VoiceOversAskTheirTargetWhenShown) {
    // Without a target there is nobody to ask, so showing it posts nothing.
    MenuVoiceOver lonely("Van", "Voice", 1, 1500);
    lonely.Show();
    Deliver();
    EXPECT_TRUE(recorder->entries.empty());
    services.career.mission = "demo";
    // The key is built from the name, the current mission and Noun: Voice + demo + Noun. Its text
    // goes out as text1, with the number and flag from the constructor beside it.
    services.strings["VoicedemoNoun"] = "BRIEF";
    MenuVoiceOver voice("Van", "Voice", 1, 1500);
    voice.SetTarget(MenuHandle(recorder.get()));
    voice.Show();
    Deliver();
    ASSERT_EQ(recorder->entries.size(), 1u);
    EXPECT_EQ(recorder->entries[0].action, 11);
    EXPECT_EQ(recorder->entries[0].text1, "BRIEF");
    EXPECT_EQ(recorder->entries[0].number, 1500);
    EXPECT_EQ(recorder->entries[0].flag, 1);
    // The control is just a trigger: it sends its request and doesn't stay visible.
    EXPECT_FALSE(voice.IsVisible());
}

} // namespace
} // namespace menu_test
