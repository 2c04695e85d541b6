// The options screen and the key map.
#include <cstring>

#include "OptionScreensSupport.h"
#include "ui/prompts/CreditsPrompt.h"
#include "ui/prompts/KeyMapPrompt.h"
#include "ui/prompts/OptionsPrompt.h"

using namespace prompt_test;

namespace {

// Drives the options screen and the key map through posted codes, clicks and keys, and reads the
// results from the preferences and the fake host. The fixture installs the preferences and string
// table before a screen is opened, and the screens change those shared objects directly. In the
// key map a click on a command's button starts a wait, and the next key or mouse button binds, is
// refused or ends that wait.
class OptionsTest : public OptionScreensTest {
protected:
    Options* OpenOptions() { return dynamic_cast<Options*>(Open("Options opts bg 0 0 800 600 0")); }
};

TEST_F(OptionsTest, EachPairOfCodesStepsItsOption) {
    Options* options = OpenOptions();
    ASSERT_NE(options, nullptr);
    // The lower code of each of the first two pairs takes 5 off and the higher adds 5, so 50
    // becomes 45 or 55. Codes 5027 and 5028 leave the value at 50.
    const struct {
        uint32_t code;
        // A pointer to member lets a row name the preference that its code is checked against.
        int32_t Preferences::*value;
        int32_t start, after;
    } cases[] = {
        {5009, &Preferences::dialogVolume, 50, 45}, {5010, &Preferences::dialogVolume, 50, 55},
        {5011, &Preferences::musicVolume, 50, 45},  {5012, &Preferences::musicVolume, 50, 55},
        {5027, &Preferences::musicVolume, 50, 50},  {5028, &Preferences::dialogVolume, 50, 50},
    };
    for (const auto& c : cases) {
        // Both volumes are reset for every row, so a step made by one code does not carry into the
        // next.
        prefs->dialogVolume = prefs->musicVolume = 50;
        Post(options, c.code);
        EXPECT_EQ(prefs.get()->*c.value, c.after) << c.code;
    }
    EXPECT_EQ(prefs->soundVolume, 100) << "no code stepped another option";
}

TEST_F(OptionsTest, HideAndDisableDependOnARunningGame) {
    const char* hide = "button 6 0 0 ((x_hide 0 0 10 10 0 0 0 0 1 3 0 1)0 0 0 (0) (0) (0) (0) (0))";
    const char* disable = "button 6 0 0 ((y_disable 20 0 30 10 0 0 0 0 1 3 0 1)0 0 0 (0) (0) (0) (0) (0))";
    for (bool inGame : {false, true}) {
        // Set before the screen is opened and the controls are added. Outside a game the x_hide
        // button is hidden and y_disable is enabled; inside a game it is the other way round.
        fake->clientGame = inGame;
        Options* options = OpenOptions();
        SpriteControl* hidden = Add(options, hide);
        SpriteControl* disabled = Add(options, disable);
        ASSERT_NE(hidden, nullptr);
        ASSERT_NE(disabled, nullptr);
        EXPECT_EQ(hidden->IsVisible(), inGame) << inGame;
        EXPECT_EQ(disabled->IsEnabled(), !inGame) << inGame;
        fake->stack.Pop(false);
    }
}

TEST_F(OptionsTest, TheVersionLineIsDrawnInItsBox) {
    UseGeneratedFont("Hel_11pt_gray_general_text");
    // The game's file layer matches names case-blind; these memory files do not.
    files["hel_11pt_gray_general_text.bmp"] = files["Hel_11pt_gray_general_text.bmp"];
    Options* options = OpenOptions();
    ClearScreen();
    options->Hide();
    // The qualified call runs the Draw of Options itself with the prompt hidden, so the lit pixels
    // counted below come from that function.
    options->Options::Draw();
    int inside = 0, outside = 0;
    // Looks at every second pixel both ways, 400 by 300 samples of the 800 by 600 screen, and
    // sorts the lit ones by whether they fall in the box from 600,30 up to but not including
    // 780,70.
    for (int y = 0; y < 600; y += 2)
        for (int x = 0; x < 800; x += 2) {
            if (Pixel(x, y) == 0) continue;
            const bool inBox = x >= 600 && x < 780 && y >= 30 && y < 70;
            (inBox ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 0) << "the version text";
    EXPECT_EQ(outside, 0) << "the magenta fill is transparent and nothing else draws";
}

TEST_F(OptionsTest, ClosingInAGameAppliesTheScreenSizeAndCreditsOpenOverIt) {
    Options* options = OpenOptions();
    Post(options, kOptionsCredits);
    EXPECT_NE(dynamic_cast<CreditsPrompt*>(fake->stack.Top()), nullptr);
    // The first pop removes the credits and the second the options screen beneath, so the options
    // screen has closed once outside a game before the check.
    fake->stack.Pop(false);
    fake->stack.Pop(false);
    EXPECT_TRUE(fake->ranEvents.empty()) << "no game: nothing to apply";
    fake->clientGame = true;
    OpenOptions();
    fake->stack.Pop(false);
    EXPECT_EQ(fake->ranEvents, (std::vector<uint32_t>{23, 24})) << "23 when it opens in a game, 24 as it closes";
}


// Opens the key map with a fire and a crouch button. Their codes select the binding they change:
// 21004 goes with buttonKeys[0] and 21007 with buttonKeys[3], the distance from 21004 being the
// index in both cases.
class KeyMapTest : public OptionScreensTest {
protected:
    void SetUp() override {
        OptionScreensTest::SetUp();
        keymap = dynamic_cast<KeyMapPrompt*>(Open("KeyMapPrompt keys bg 0 0 800 600 0"));
        ASSERT_NE(keymap, nullptr);
        fire = Add(keymap, "button 6 0 0 ((keymap_btn_key_fire 100 100 200 140 0 0 0 0 1 4 0 1)21004 0 0 (0) (0) (0) (0) (0))");
        crouch = Add(keymap,
                     "button 6 0 0 ((keymap_btn_key_crouch 100 200 200 240 0 0 0 0 1 4 0 1)21007 0 0 (0) (0) (0) (0) (0))");
        ASSERT_NE(fire, nullptr);
        ASSERT_NE(crouch, nullptr);
    }
    // A full click at the layout point, through the prompt.
    void Click(int x, int y) {
        // The buttons are placed in layout coordinates but the mouse handlers take screen points,
        // so the position is converted first.
        const plat::Point p = SpriteControl::LayoutToScreen(x, y);
        keymap->OnLButtonDown(&p);
        keymap->OnLButtonUp(&p);
        // The release only posts the button's code; delivering it here means the wait has begun
        // when Click returns.
        Deliver();
    }
    KeyMapPrompt* keymap = nullptr;
    SpriteControl* fire = nullptr;
    SpriteControl* crouch = nullptr;
};

TEST_F(KeyMapTest, AKeyThatCannotBeBoundKeepsTheBindingAndSaysSo) {
    prefs->buttonKeys[0] = 'F';
    Click(150, 120);
    EXPECT_EQ(keymap->AwaitedCode(), 21004);
    // A refused key also ends the wait. The message is the key's name followed by the text of
    // prompt_keymap_invalid in the string table.
    keymap->OnKeyDown('5', 0);
    EXPECT_EQ(prefs->buttonKeys[0], static_cast<uint32_t>('F'));
    EXPECT_STREQ(keymap->BindMessage(), "5 cannot be used");
    EXPECT_EQ(keymap->AwaitedCode(), -1);
}

TEST_F(KeyMapTest, MouseButtonsBindTheirCodes) {
    Click(150, 120);
    // This point lies on neither button: while a command waits, the right button binds wherever it
    // is pressed.
    const plat::Point anywhere{5, 5};
    keymap->OnRButtonDown(&anywhere);
    EXPECT_EQ(prefs->buttonKeys[0], 2u) << "the right button";

    Click(150, 120);
    const plat::Point onButton = SpriteControl::LayoutToScreen(150, 120);
    keymap->OnLButtonDown(&onButton);
    EXPECT_EQ(prefs->buttonKeys[0], 1u) << "a left click on the waiting button";
    // The press has already bound the left button, so its release must be swallowed; taken as a
    // click it would start a new wait on the same button.
    keymap->OnLButtonUp(&onButton);
    Deliver();
    EXPECT_EQ(keymap->AwaitedCode(), -1) << "its release clicks nothing";
}

TEST_F(KeyMapTest, AClickElsewhereEndsTheWaitAndAnotherButtonWaits) {
    Click(150, 120);
    // This click ends the wait for fire without binding anything and starts one for crouch, so the
    // C lands in entry 3 and entry 0 stays 0.
    Click(150, 220);
    EXPECT_EQ(keymap->AwaitedCode(), 21007);
    keymap->OnKeyDown('C', 0);
    EXPECT_EQ(prefs->buttonKeys[3], static_cast<uint32_t>('C'));
    EXPECT_EQ(prefs->buttonKeys[0], 0u);
}

TEST_F(KeyMapTest, AStolenKeyNamesTheCommandThatLostIt) {
    prefs->buttonKeys[0] = 'K';
    Click(150, 220);
    // A key serves one command at a time: giving K to crouch clears fire's entry to 0, and the
    // message puts fire's label from the string table before the prompt_keymap_lost text.
    keymap->OnKeyDown('K', 0);
    EXPECT_EQ(prefs->buttonKeys[3], static_cast<uint32_t>('K'));
    EXPECT_EQ(prefs->buttonKeys[0], 0u);
    EXPECT_STREQ(keymap->BindMessage(), "Fire lost its key");
    Str key;
    ExchangePromptVar("keymap_btn_key_fire", PromptVarSlot::Text(&key));
    EXPECT_STREQ(key.Text(), "") << "the other command's button shows no key";
    // The command part of the variable name matches in any case, and an unknown command gives an
    // empty text.
    EXPECT_EQ(Out("keymap_btn_name_CROUCH"), "Crouch");
    EXPECT_EQ(Out("keymap_btn_name_nosuch"), "");
}

TEST_F(KeyMapTest, ThePageSwitchPopsItsOwnPromptInsideItsHandler) {
    // The host pops as soon as it is given the popprompts line, while the prompt is still inside
    // its own handler, so the handler cannot count on being on the stack after that command.
    Post(keymap, kKeyMapPage2);
    EXPECT_EQ(fake->stack.Top(), nullptr);
    ASSERT_FALSE(fake->lines.empty());
    EXPECT_EQ(fake->lines.back(), "popprompts 1; run keymap2.con");
}

} // namespace
