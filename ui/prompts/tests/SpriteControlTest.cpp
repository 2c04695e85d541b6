// The control base: layout coordinates, the property text both ways, drawing
// frames of a strip, the text commands, and the mouse's capture and focus.
#include "PromptTestSupport.h"

namespace prompt_test {
namespace {

// Make builds a control from its property words alone. In order they are the name, left, top,
// right, bottom, three colour words, the sprite, visibility, frame count, frame and
// saveWithPrompt, so "a 0 0 64 8 0 0 0 strip 1 4 2 1" is a visible control on frame 2 of 4.
class SpriteControlTest : public PromptTest {
protected:
    // Null means the words were rejected, which the tests on bad input rely on. A test that
    // dereferences the result directly assumes its words load.
    std::unique_ptr<SpriteControl> Make(const std::string& properties, int version = 6) {
        auto control = std::make_unique<SpriteControl>(P(0, 0));
        if (!control->LoadProps(properties.c_str(), version)) return nullptr;
        return control;
    }
};

TEST_F(SpriteControlTest, LayoutCoordinatesAreCentredAndClampedToTheScreen) {
    const struct {
        // The layout is 800 by 600 and is centred on the screen. At 1024 by 768 the margins are
        // (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84, so 10, 20 becomes 122, 104. A position
        // off the screen is held to its first or last pixel, so 5000, 700 becomes 799, 599.
        int width, height, x, y, screenX, screenY;
    } cases[] = {{800, 600, 10, 20, 10, 20},
                 {1024, 768, 10, 20, 122, 104},
                 {800, 600, -200, 0, 0, 0},
                 {800, 600, 5000, 700, 799, 599}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.x));
        Screen(c.width, c.height);
        auto control = Make("a " + std::to_string(c.x) + " " + std::to_string(c.y) + " 50 50 0 0 0 0 1 1 0 1");
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->X(), c.screenX);
        EXPECT_EQ(control->Y(), c.screenY);
    }
}

// Found by the fuzz target: saving such a control once overflowed.
TEST_F(SpriteControlTest, CoordinatesFarOffTheScreenAreHeldAndSaveExactly) {
    // Both horizontal words are too big for 32 bits, while 90 and 346 are ordinary and must come
    // back unchanged.
    auto control = Make("a -99999999999 90 300000000000000 346 0 0 0 0 1 1 0 1");
    ASSERT_NE(control, nullptr);
    Str saved;
    control->SaveProps(saved);
    // Saving writes layout coordinates, so the left edge, held at the side of the screen, is
    // written as 80 and not as 0.
    EXPECT_NE(std::string(saved.Text()).find("(a 80 90 65614 346 "), std::string::npos) << saved.Text();
}

TEST_F(SpriteControlTest, OlderVersionsNeedFewerWordsAndDefaultTheRest) {
    // Version 1 ends at the visibility word and the frame count defaults to 1. Version 2 also
    // requires the count and the frame, so the same ten words fail there.
    EXPECT_EQ(Make("a 0 0 5 5 0 0 0 0 1", 1)->frameCount, 1);
    EXPECT_EQ(Make("a 0 0 5 5 0 0 0 0 1", 2), nullptr);
    // The thirteenth word, saveWithPrompt, is required from version 3. Version 2 loads without it
    // and takes 1.
    EXPECT_EQ(Make("a 0 0 5 5 0 0 0 0 1 4 2", 2)->saveWithPrompt, 1);
    EXPECT_EQ(Make("a 0 0 5 5 0 0 0 0 1 4 2", 3), nullptr);
}

TEST_F(SpriteControlTest, AnEmptyRectangleTakesTheSpritesSize) {
    Sprite("pic", 64, 32);
    // All four edges are 0, so the rectangle has no area and its size can only come from the 64 by
    // 32 sprite.
    auto control = Make("a 0 0 0 0 0 0 0 pic 1 1 0 1");
    EXPECT_EQ(control->rect.right - control->rect.left, 64);
    EXPECT_EQ(control->rect.bottom - control->rect.top, 32);
}

TEST_F(SpriteControlTest, ColourWordsAreBlueGreenRedAndMagentaDrawsNothing) {
    // The words 0 0 248 put 248 (0xF8) in the red byte, giving 0xF80000. Read in the opposite
    // order they would give 0x0000F8.
    auto red = Make("a 0 0 20 20 0 0 248 0 1 1 0 1");
    EXPECT_EQ(red->colour, 0xF80000u);
    auto none = Make("b 30 0 50 20 255 0 255 0 1 1 0 1");
    EXPECT_EQ(none->colour, 0xFF00FFu);
    ClearScreen();
    red->Draw();
    none->Draw();
    EXPECT_EQ(Pixel(5, 5), Q(0xF80000));
    EXPECT_EQ(Pixel(35, 5), 0u);
}

TEST_F(SpriteControlTest, AFrameOfAStripIsBlitOrStretched) {
    Screen(800, 600);
    // Four frames of 64 by 8 lie side by side, each in a colour of its own, so one pixel tells
    // which frame was drawn.
    Strip("strip", 64, 8, {0x0000F8, 0x00F800, 0xF80000, 0xF8F8F8});
    const struct {
        int width;
        int probeX;
    } cases[] = {{64, 60}, {256, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ClearScreen();
        auto control = Make("a 0 0 " + std::to_string(c.width) + " 8 0 0 0 strip 1 4 2 1");
        control->Draw();
        // Frame 2 starts at 2 * 64 = 128 and ends at 192. The source rectangle is in strip pixels,
        // so it is the same for both control widths.
        EXPECT_EQ(control->sourceRect.left, 128);
        EXPECT_EQ(control->sourceRect.right, 192);
        EXPECT_EQ(Pixel(c.probeX, 4), Image(0xF80000));
        EXPECT_EQ(Pixel(70, 4), c.width == 64 ? 0u : 0u) << "the frame alone, not the strip after it";
    }
}

TEST_F(SpriteControlTest, AFrameOffTheStripOrNoFramesDrawNothing) {
    // Two frames of 16 make a strip 32 wide. Frame 5 would start at 5 * 16 = 80, past its end.
    Strip("strip", 16, 8, {0x0000F8, 0x00F800});
    for (const char* words :
         {"a 0 0 16 8 0 0 0 strip 1 2 5 1", "a 0 0 16 8 0 0 0 strip 1 0 0 1", "a 0 0 16 8 0 0 0 strip 1 -3 -1 1"}) {
        SCOPED_TRACE(words);
        ClearScreen();
        auto control = Make(words);
        control->Draw();
        // The expected pixel follows the frame held after loading, not the words. Frame 0 must
        // show the first colour even when the count given was 0.
        if (control->frame == 0)
            EXPECT_EQ(Pixel(4, 4), Image(0x0000F8)) << "no frames count as one";
        else
            EXPECT_EQ(Pixel(4, 4), 0u);
    }
}

// The shipped scripts give a plain sprite's fields their own group, as the kinds built on it have;
// the writer leaves it out. Either way the name is the script's, which the prompts look controls up by.
TEST_F(SpriteControlTest, APlainSpriteLoadsWithOrWithoutTheGroupOfItsFields) {
    Sprite("pic", 40, 20);
    for (const char* line : {"sprite 6 0 0 ((CreateEstabPic 10 20 110 70 0 0 0 pic 1 1 0 1))",
                             "sprite 6 0 0 (CreateEstabPic 10 20 110 70 0 0 0 pic 1 1 0 1)"}) {
        SCOPED_TRACE(line);
        // The factory hands back a raw pointer that the caller must delete, hence the unique_ptr.
        std::unique_ptr<SpriteControl> control(ControlFactory(line));
        ASSERT_NE(control, nullptr);
        // The name must not keep the bracket of the extra group. Checking the sprite and the last
        // word as well shows that no word has shifted.
        EXPECT_STREQ(control->name.Text(), "CreateEstabPic");
        EXPECT_STREQ(control->spriteName.Text(), "pic");
        EXPECT_EQ(control->saveWithPrompt, 1);
    }
    EXPECT_EQ(ControlFactory("sprite 6 0 0 ((CreateEstabPic 10 20 110 70 0 0 0 pic 1 1 0 1)"), nullptr)
        << "an unclosed group";
}

TEST_F(SpriteControlTest, SaveThenLoadKeepsEveryPropertyOfEveryKind) {
    // The margins here are 112 and 84, so a save that wrote screen coordinates instead of layout
    // ones would show 122 where 10 belongs. On an 800 by 600 screen the two are equal and the
    // mistake would pass.
    Screen(1024, 768);
    Sprite("pic", 40, 20);
    const char* lines[] = {
        "sprite 6 0 0 (pic 10 20 110 70 1 2 3 pic 1 1 0 1)",
        "button 6 0 0 ((b 10 20 110 70 1 2 3 pic 1 4 0 1)5 6 7 (c t) (on) (off) (snd) (roll))",
        "progress 6 0 0 ((p 10 20 110 70 1 2 3 0 1 1 0 1)1 2 3 4 5 6 7 8 9)",
        "text 6 0 0 ((t 10 20 110 70 1 2 3 0 1 1 0 1)default_font (two words) 2 3 4 1)",
        "edittext 6 0 0 (((e 10 20 110 70 1 2 3 0 1 1 0 1)default_font (abc) 0 1 1 0)#testin 12)",
        "textbutton 6 0 0 (((tb 10 20 110 70 1 2 3 0 1 1 0 1)1 0 0 (x) (0) (0) (s) (r))"
        "((in 10 20 110 70 1 2 3 0 1 1 0 1)fa (label) 2 0 0 0)fp fh fd)",
        "container 6 0 0 ((c 10 20 110 70 1 2 3 0 1 1 0 1)status(font 4 1 2 3))",
        "pulldownmenu 6 0 0 ((m 10 20 110 70 1 2 3 0 1 1 0 1)4 ((a)=1) #testout 1 0 fi fs fh 2 3)",
        "semaphorebutton 6 0 0 (((s 10 20 110 70 1 2 3 0 1 1 0 1)0 0 0 (0) (0) (0) (a) (b))#testin 9 (shown))",
        "togglebutton 6 0 0 (((g 10 20 110 70 1 2 3 0 1 1 0 1)3 0 0 (on) (0) (0) (a) (b))4 (off)1)",
        "vfsprite 6 0 0 ((v 10 20 110 70 1 2 3 pic 1 4 #testout 1)#testout)",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        std::unique_ptr<SpriteControl> first(ControlFactory(line));
        ASSERT_NE(first, nullptr);
        Str saved;
        first->SaveProps(saved);
        // SaveProps writes only the property text, so the kind, the version and the two numbers
        // after it are put back before the factory can read it.
        const std::string again = std::string(first->GetKind()) + " 6 0 0 " + saved.Text();
        std::unique_ptr<SpriteControl> second(ControlFactory(again.c_str()));
        ASSERT_NE(second, nullptr) << again;
        Str resaved;
        second->SaveProps(resaved);
        // The second save is compared with the first and not with the line above, because the
        // writer's form may differ from the script's, as with a plain sprite's group.
        EXPECT_STREQ(resaved.Text(), saved.Text());
        EXPECT_EQ(second->rect.left, first->rect.left);
        EXPECT_EQ(second->rect.top, first->rect.top);
        EXPECT_EQ(second->rect.left, 10 + 112) << "the layout position on this screen";
        // Two saves could agree on the same wrong values, so the original rectangle and colour
        // words are also looked for in the text.
        EXPECT_NE(std::string(saved.Text()).find(" 10 20 110 70 1 2 3 "), std::string::npos) << saved.Text();
    }
}

TEST_F(SpriteControlTest, TextCommandsShowHideAndChangeTheSprite) {
    Sprite("pic", 8, 8);
    // The visibility word is 0, so the control starts hidden and SHOW has something to change.
    auto control = Make("a 0 0 8 8 0 0 0 pic 0 1 0 1");
    auto command = [&](const char* text) {
        // The message carries the text's address as an integer and a length that counts the
        // terminating zero.
        control->HandleMessage(kControlCommand, reinterpret_cast<uintptr_t>(text), std::strlen(text) + 1);
    };
    // Upper case here and lower case below: the command words match in either.
    command("SHOW");
    EXPECT_TRUE(control->IsVisible());
    // The control has one frame, yet 3 is stored as given, and so is a count of 0 below. The
    // commands do not check the range; drawing has to cope with such values.
    command("setframe 3");
    EXPECT_EQ(control->frame, 3);
    command("setframes 0");
    EXPECT_EQ(control->frameCount, 0);
    command("hide");
    EXPECT_FALSE(control->IsVisible());
    // Without a name the command clears the sprite handle to 0.
    command("setsprite");
    EXPECT_EQ(control->sprite, 0u);
    // An unknown word, and then a message with a zero address, need only return; no state is
    // checked after them.
    command("explode now");
    control->HandleMessage(6000, 0, 0);
}

TEST_F(SpriteControlTest, APressTakesTheCaptureAndItsReleaseAnywhereGivesTheFocus) {
    auto a = Make("a 0 0 20 20 0 0 0 0 1 1 0 1");
    auto b = Make("b 40 0 60 20 0 0 0 0 1 1 0 1");
    const plat::Point onA{5, 5}, onB{45, 5}, away{300, 300};
    // A press outside the control returns 0 and must not take the capture, or the press on the
    // other control below would fail.
    EXPECT_EQ(b->OnLButtonDown(&away), 0);
    EXPECT_EQ(a->OnLButtonDown(&onA), 1);
    EXPECT_EQ(CaptureControl(), a.get());
    EXPECT_EQ(b->HitTest(&onB), 0) << "while one control holds the mouse no other hits";
    EXPECT_EQ(b->OnLButtonDown(&onB), 0);
    // The release is far outside the control but is still handled, because the control holds the
    // capture. It moves the control from capture to focus.
    EXPECT_EQ(a->OnLButtonUp(&away), 1);
    EXPECT_EQ(FocusControl(), a.get());
    EXPECT_EQ(CaptureControl(), nullptr);
    // The prompt state holds plain pointers, so deleting the control has to clear the focus or it
    // would dangle.
    a.reset();
    EXPECT_EQ(FocusControl(), nullptr) << "a deleted control leaves the focus";
}

TEST_F(SpriteControlTest, TheEditorsDragAndResizeMoveTheControl) {
    // At 800 by 600 there is no margin, so layout and screen coordinates are equal and the numbers
    // below can be read directly.
    Screen(800, 600);
    ThePromptState().editMode = 1;
    auto control = Make("a 100 100 140 120 0 0 0 0 1 1 0 1");
    ThePromptState().focus = control.get();
    const plat::Point press{110, 105}, to{130, 125};
    // The drag moves the control by the mouse's travel, 130 - 110 = 20, so left goes from 100 to
    // 120 and right from 140 to 160.
    control->OnLButtonDown(&press);
    control->OnMouseMove(&to);
    EXPECT_EQ(control->X(), 120);
    EXPECT_EQ(control->rect.right, 160);
    EXPECT_EQ(fake->label, "a");
    control->OnLButtonUp(&to);
    const plat::Point grow{control->rect.right - 2, control->rect.bottom - 2};
    // The release above ended the capture, so it is set again by hand before the middle button
    // starts the resize.
    ThePromptState().capture = control.get();
    control->OnMButtonDown(&grow);
    const plat::Point pulled{grow.x + 5, grow.y + 5};
    control->OnMouseMove(&pulled);
    // A pull of 5 moves both sides outwards by 5, so the width goes from 40 to 40 + 5 + 5 = 50.
    EXPECT_EQ(control->rect.right - control->rect.left, 50) << "resized on both sides about the centre";
}

} // namespace
} // namespace prompt_test
