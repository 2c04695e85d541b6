// Key names, game buttons and the game buttons' keys in the console key map.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConsoleTestSupport.h"
#include "MissionTableSupport.h"
#include "game/app/GameButtonTable.h"
#include "game/app/KeyNameTable.h"
#include "game/app/Preferences.h"
#include "game/data/ConsoleVariables.h"

namespace {

constexpr uint32_t kKeyC = 'C', kKeyX = 'X', kKeyV = 'V', kKeySpace = 32;

// A test that needs its own strings.dat or pcontrol.con puts it before calling Install, so that
// the tables and the console are made with that text in place. The strings put in SetUp leave out
// some keys and buttons on purpose, since several tests look at what happens without a text.
class KeyMapTest : public tabletest::MissionTableTest {
protected:
    void SetUp() override {
        MissionTableTest::SetUp();
        files->Put("strings.dat", "Strings\n{\nplaceholder held\n"
                                  "key_SPACE Space bar\nskey_SPACE Shift space\nkey_C C key\nkey_X X key\n"
                                  "key_TAB Tab key\nkey_0 Zero\n"
                                  "btn_crouch Crouch\nbtn_stand Stand up\nbtn_fire Fire\n"
                                  "prompt_keymap_invalid is reserved\nprompt_keymap_lost has no key now\n}\n");
    }
    void TearDown() override {
        // The global pointers are cleared before the objects behind them go. The console is freed
        // ahead of the key names because it was built on a reference to them.
        SetGameConsole(nullptr);
        SetGameButtonTable(nullptr);
        SetKeyNameTable(nullptr);
        console.reset();
        buttons.reset();
        keys.reset();
        MissionTableTest::TearDown();
    }

    // The tables and a console over them, installed as the application installs them.
    void Install() {
        // Key names come first: the console takes them by reference when it is constructed.
        keys = std::make_unique<KeyNameTable>();
        buttons = std::make_unique<GameButtonTable>();
        SetKeyNameTable(keys.get());
        SetGameButtonTable(buttons.get());
        console = std::make_unique<ConsoleInterpreter>(output, game, *keys);
        SetGameConsole(console.get());
    }
    // The second argument picks the half of the binding: 1 is what "mapkey +" sets for the press,
    // 0 what "mapkey -" sets for the release.
    std::string Down(uint32_t key) const { return console->GetKeyBinding(key, 1); }
    std::string Up(uint32_t key) const { return console->GetKeyBinding(key, 0); }

    console_test::RecordingOutput output;
    console_test::FakeGame game;
    std::unique_ptr<KeyNameTable> keys;
    std::unique_ptr<GameButtonTable> buttons;
    std::unique_ptr<ConsoleInterpreter> console;
    Preferences prefs;
};

TEST_F(KeyMapTest, KeyNamesAreFoundWithoutRegardToCase) {
    Install();
    const struct {
        const char* name;
        int32_t code;
    } cases[] = {{"space", 32},  {"SPACE", 32}, {"f24", 135}, {"num_9", 105}, {";", 186},
                 {"??110", 110}, {"??0", 0},    {"0", 48},    {"", -1},       {"nokey", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(keys->FindKeyCode(c.name), c.code) << c.name;
}

TEST_F(KeyMapTest, KeyTextsComeFromTheStringTableOrTheShortName) {
    Install();
    const KeyNameEntry* space = keys->GetEntry(kKeySpace);
    ASSERT_NE(space, nullptr);
    EXPECT_STREQ(space->text.Text(), "Space bar");
    EXPECT_STREQ(space->shiftedText.Text(), "Shift space");
    // "key_F1" and "skey_C" are not in the table.
    EXPECT_STREQ(keys->GetEntry(112)->text.Text(), "F1");
    EXPECT_STREQ(keys->GetEntry(kKeyC)->shiftedText.Text(), "C");
    // A code without a short name has a made-up name and no texts.
    const KeyNameEntry* unnamed = keys->GetEntry(110);
    EXPECT_STREQ(unnamed->name.Text(), "??110");
    EXPECT_TRUE(unnamed->text.IsEmpty());
    EXPECT_TRUE(unnamed->shiftedText.IsEmpty());
    // Code 256 has no entry at all, whereas the unnamed 110 has one with empty texts, so a caller
    // with an unchecked code must test for null.
    EXPECT_EQ(keys->GetEntry(256), nullptr);
}

TEST_F(KeyMapTest, AnUnnamedCodeIsUsableInScripts) {
    Install();
    console->ExecuteCommand("mapkey +??110 \"btn +fire\"");
    EXPECT_EQ(Down(110), "btn +fire");
}

TEST_F(KeyMapTest, AButtonWithoutItsTextIsKnownOnlyByItsNumber) {
    files->Put("strings.dat", "Strings\n{\nplaceholder held\nbtn_stand Stand up\n}\n");
    Install();
    EXPECT_EQ(buttons->FindButton("STAND"), kButtonStand);
    EXPECT_STREQ(buttons->GetEntry(kButtonStand)->text.Text(), "Stand up");
    EXPECT_EQ(buttons->FindButton("crouch"), -1);
    EXPECT_EQ(buttons->FindButton("??3"), kButtonCrouch);
    EXPECT_TRUE(buttons->GetEntry(kButtonCrouch)->text.IsEmpty());
    EXPECT_STREQ(GameButtonName(kButtonCrouch), "??3");
    // The count is one past the last button, so it has no entry.
    EXPECT_EQ(buttons->GetEntry(kGameButtonCount), nullptr);
}

TEST_F(KeyMapTest, ReservedKeysAreRefusedWithTheKeyText) {
    Install();
    // Crouch starts with a key of its own so that the loop can show a refusal leaves it in place.
    prefs.buttonKeys[kButtonCrouch] = kKeyC;
    for (int32_t key : {9, 42, 49, 53, 57, 91, 92, 93, 192}) {
        Str message("unchanged");
        EXPECT_EQ(prefs.BindCommandKey(key, kButtonCrouch, message), 0) << key;
        // The message is the key's display text followed by the prompt_keymap_invalid string, so
        // its wording depends on both strings.dat entries.
        EXPECT_EQ(std::string(message.Text()), std::string(keys->KeyText(key)) + " is reserved") << key;
        EXPECT_EQ(prefs.buttonKeys[kButtonCrouch], kKeyC) << key;
    }
    Str message;
    prefs.BindCommandKey(9, kButtonCrouch, message);
    EXPECT_STREQ(message.Text(), "Tab key is reserved");
    // When 48 is bound the message still holds the refusal of Tab, so finding it empty shows that
    // a successful binding clears it. Digit 0 is free to use although 49, the digit 1, is
    // reserved.
    for (int32_t key : {48, 96, 100, 105}) {
        EXPECT_EQ(prefs.BindCommandKey(key, kButtonCrouch, message), 1) << key;
        EXPECT_TRUE(message.IsEmpty()) << key;
        EXPECT_EQ(prefs.buttonKeys[kButtonCrouch], static_cast<uint32_t>(key));
    }
}

TEST_F(KeyMapTest, TakingAnotherButtonsKeyLeavesItWithoutOne) {
    Install();
    Str message;
    ASSERT_EQ(prefs.BindCommandKey(kKeyC, kButtonCrouch, message), 1);
    ASSERT_EQ(prefs.BindCommandKey(kKeyX, kButtonStand, message), 1);
    // C passes from crouch to stand. Crouch drops to key 0, meaning none, and stand's former key X
    // loses both its press and release commands. The call still returns 1 with a message set, so a
    // text in the message does not by itself mean failure.
    EXPECT_EQ(prefs.BindCommandKey(kKeyC, kButtonStand, message), 1);
    EXPECT_STREQ(message.Text(), "Crouch has no key now");
    EXPECT_EQ(prefs.buttonKeys[kButtonCrouch], 0u);
    EXPECT_EQ(prefs.buttonKeys[kButtonStand], kKeyC);
    EXPECT_EQ(Down(kKeyC), "btn +stand");
    EXPECT_EQ(Up(kKeyC), "btn -stand");
    EXPECT_EQ(Down(kKeyX), "");
    EXPECT_EQ(Up(kKeyX), "");
}

TEST_F(KeyMapTest, GivingAButtonItsOwnKeyAgainKeepsTheBinding) {
    Install();
    Str message;
    prefs.BindCommandKey(kKeyC, kButtonCrouch, message);
    // The leftover text proves that the call empties the message. The button already holding the
    // key is the one asking, so it must not be treated as a loser and set to 0.
    message.Assign("old");
    EXPECT_EQ(prefs.BindCommandKey(kKeyC, kButtonCrouch, message), 1);
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(prefs.buttonKeys[kButtonCrouch], kKeyC);
    EXPECT_EQ(Down(kKeyC), "btn +crouch");
}

TEST_F(KeyMapTest, ResettingAdoptsOnlyExactDefaultBindings) {
    // The default script in its shipped form, a second key for crouch, and a
    // binding of stand that runs more than the button.
    files->Put("pcontrol.con", "mapkey +V \"btn +crouch;\";\nmapkey -V \"btn -crouch;\";\n"
                               "mapkey +C \"btn +crouch;\";\n"
                               "mapkey +X \"btn +stand;echo up\";\n"
                               "mapkey +SPACE btn +FIRE\n");
    Install();
    // Stand is given Q both in the preferences and in the console, so the reset has something old
    // to remove.
    prefs.buttonKeys[kButtonStand] = 'Q';
    console->SetKeyBinding('Q', 1, "btn +stand");
    prefs.ResetKeyBindings();
    // V comes first in the script, but C has the lower code, 67 against 86. C is adopted although
    // only its press command is set, so a missing release command does not rule a key out.
    EXPECT_EQ(prefs.buttonKeys[kButtonCrouch], 'C') << "the lowest key carrying the binding";
    // X runs "btn +stand;echo up", which is more than the button alone, so stand is left without a
    // key.
    EXPECT_EQ(prefs.buttonKeys[kButtonStand], 0u);
    EXPECT_EQ(prefs.buttonKeys[0], kKeySpace) << "names compare without regard to case";
    EXPECT_EQ(Down('Q'), "") << "the old key was cleared";
}

TEST_F(KeyMapTest, RebuildingMovesTheDefaultBindingToThePlayersKey) {
    files->Put("pcontrol.con", "mapkey +C \"btn +crouch;\";\nmapkey -C \"btn -crouch;\";\n");
    Install();
    prefs.ResetKeyBindings();
    ASSERT_EQ(prefs.buttonKeys[kButtonCrouch], kKeyC);
    // Writing the field directly skips BindCommandKey, so the console still has crouch on C until
    // RebuildKeyMap carries the change over.
    prefs.buttonKeys[kButtonCrouch] = kKeyV;
    prefs.RebuildKeyMap();
    EXPECT_EQ(Down(kKeyC), "");
    EXPECT_EQ(Up(kKeyC), "");
    // The script's binding ended in a semicolon; the rebuilt one is written without it, so compare
    // such texts with care.
    EXPECT_EQ(Down(kKeyV), "btn +crouch");
    EXPECT_EQ(Up(kKeyV), "btn -crouch");
}

TEST_F(KeyMapTest, TheBindingTextNamesTheButtonAndItsKey) {
    Install();
    // The result is the button's text, and the key's text goes into the second argument only if
    // the button has a key. A caller that reuses the string must reset it itself or it will show
    // the previous key.
    Str keyText("before");
    EXPECT_STREQ(prefs.GetButtonBindingText(kButtonCrouch, keyText).Text(), "Crouch");
    EXPECT_STREQ(keyText.Text(), "before") << "a button without a key leaves the text alone";
    prefs.buttonKeys[kButtonCrouch] = kKeySpace;
    EXPECT_STREQ(prefs.GetButtonBindingText(kButtonCrouch, keyText).Text(), "Crouch");
    EXPECT_STREQ(keyText.Text(), "Space bar");
}

TEST_F(KeyMapTest, TheShippedDefaultsGiveEveryButtonItsOwnKey) {
    const std::string script = tabletest::ReadDataFile("pcontrol.con");
    ASSERT_FALSE(script.empty());
    files->Put("pcontrol.con", script);
    // Each button gets a text under its built-in name. Without one a button is known only by its
    // number, and the names used in the script would not be found.
    std::string strings = "Strings\n{\nplaceholder held\n";
    for (int32_t button = 0; button < kGameButtonCount; ++button)
        strings += std::string("btn_") + GameButtonTable::BuiltInName(button) + " text\n";
    files->Put("strings.dat", strings + "}\n");
    Install();
    prefs.ResetKeyBindings();
    for (int32_t button = 0; button < kGameButtonCount; ++button) {
        const uint32_t key = prefs.buttonKeys[button];
        ASSERT_NE(key, 0u) << GameButtonTable::BuiltInName(button);
        // Bindings taken from the script keep their closing semicolon, unlike those that
        // BindCommandKey writes.
        EXPECT_EQ(Up(key), std::string("btn -") + GameButtonTable::BuiltInName(button) + ";");
        // Comparing with the earlier buttons only is enough: over the whole loop each pair is met
        // once.
        for (int32_t other = 0; other < button; ++other)
            EXPECT_NE(prefs.buttonKeys[other], key) << GameButtonTable::BuiltInName(button);
    }
}

} // namespace
