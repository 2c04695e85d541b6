// The game buttons' keys of the preferences and the console key map that follows them.
#include <string>

#include "game/app/GameButtonTable.h"
#include "game/app/KeyNameTable.h"
#include "game/app/Preferences.h"
#include "game/data/ConsoleInterpreter.h"
#include "game/data/ConsoleVariables.h"
#include "game/data/StringLookup.h"

// Keeps two views of the controls in step: buttonKeys, which maps a button to its key, and the
// console's bindings, which map a key to a down and an up command. BindCommandKey changes the
// array first and then has RebuildKeyMap write it to the console. ResetKeyBindings goes the other
// way, running the default script and reading the keys back out of the console. Without a console
// the array still changes, and key 0 stands for no key throughout.
static_assert(kGameButtons == kGameButtonCount, "one count of game buttons");

namespace {

constexpr const char* kDefaultBindings = "pcontrol.con";

// The digits 1 to 9 pick menu entries, TAB, the Windows keys and APPS belong
// to the desktop, 42 has no key and 192 opens the console.
bool IsReservedKey(int32_t key) {
    return key == 9 || key == 42 || (key >= 49 && key <= 57) || (key >= 91 && key <= 93) || key == 192;
}

const char* KeyText(uint32_t code) {
    const KeyNameTable* keys = TheKeyNameTable();
    return keys ? keys->KeyText(code) : StandardKeyShortName(code);
}

const char* ButtonText(int32_t button) {
    const GameButtonTable* buttons = TheGameButtonTable();
    const GameButtonEntry* entry = buttons ? buttons->GetEntry(button) : nullptr;
    return entry ? entry->text.Text() : "";
}

std::string DownCommand(int32_t button) {
    return std::string("btn +") + GameButtonName(button);
}

std::string UpCommand(int32_t button) {
    return std::string("btn -") + GameButtonName(button);
}

// The lowest key whose binding in the half runs exactly the command: as set
// here, or as a script line such as "mapkey +C \"btn +crouch;\";" stores it,
// with the separator behind.
int32_t FindBoundKey(const ConsoleInterpreter& console, const std::string& command, uint32_t isDown) {
    const int32_t plain = console.FindKeyForCommand(command.c_str(), isDown);
    const int32_t separated = console.FindKeyForCommand((command + ";").c_str(), isDown);
    // A negative result means not found. With 67 for the plain form and 70 for the separated one
    // the answer is 67; with -1 and 70 it is 70.
    if (plain < 0) return separated;
    return separated < 0 || plain < separated ? plain : separated;
}

void ClearKey(ConsoleInterpreter* console, uint32_t key) {
    if (!console || key == 0) return;
    console->SetKeyBinding(key, 1, nullptr);
    console->SetKeyBinding(key, 0, nullptr);
}

Str Joined(const char* first, const char* key) {
    Str text(first);
    text.Append(" ");
    text.Append(LookupString(key));
    return text;
}

} // namespace

int32_t Preferences::GetIndexedWord(int32_t button) const {
    return button >= 0 && button < kGameButtons ? static_cast<int32_t>(buttonKeys[button]) : 0;
}

// For a button without a key outKeyText is left untouched, so the caller must set it beforehand.
Str Preferences::GetButtonBindingText(int32_t button, Str& outKeyText) const {
    const uint32_t key = static_cast<uint32_t>(GetIndexedWord(button));
    if (key != 0) outKeyText.Assign(KeyText(key));
    return Str(ButtonText(button));
}

int Preferences::BindCommandKey(int32_t key, int32_t button, Str& message) {
    // Refused before anything changes. The key's range is tested again for the message, so that a
    // code outside the table is never looked up.
    if (key < 1 || key >= kKeyCodeCount || IsReservedKey(key) || button < 0 || button >= kGameButtons) {
        message =
            Joined(key >= 0 && key < kKeyCodeCount ? KeyText(static_cast<uint32_t>(key)) : "", "prompt_keymap_invalid");
        return 0;
    }
    ConsoleInterpreter* console = GetGameConsole();
    ClearKey(console, buttonKeys[button]);
    message.Assign(nullptr);
    // The search stops at the first holder, relying on a key having one button at most. If button
    // 4 holds key 67 and button 7 asks for it, button 4 drops to 0 and is named in the message. A
    // button given its own key again loses nothing and gets no message.
    for (int32_t other = 0; other < kGameButtons; ++other) {
        if (buttonKeys[other] != static_cast<uint32_t>(key)) continue;
        ClearKey(console, static_cast<uint32_t>(key));
        buttonKeys[other] = 0;
        if (other != button) message = Joined(ButtonText(other), "prompt_keymap_lost");
        break;
    }
    buttonKeys[button] = static_cast<uint32_t>(key);
    RebuildKeyMap();
    return 1;
}

void Preferences::ResetKeyBindings() {
    ConsoleInterpreter* console = GetGameConsole();
    for (uint32_t& key : buttonKeys) {
        ClearKey(console, key);
        key = 0;
    }
    // The old keys are gone by now, so without a console the buttons all stay unbound.
    if (!console) return;
    console->RunConsoleScript(kDefaultBindings);
    for (int32_t button = 0; button < kGameButtons; ++button) {
        const int32_t key = FindBoundKey(*console, DownCommand(button), 1);
        // Key 0 is left out along with the negative not-found answer, as 0 in the array means no
        // key.
        if (key > 0) buttonKeys[button] = static_cast<uint32_t>(key);
    }
}

void Preferences::RebuildKeyMap() {
    ConsoleInterpreter* console = GetGameConsole();
    if (!console) return;
    for (int32_t button = 0; button < kGameButtons; ++button) {
        const uint32_t key = buttonKeys[button];
        if (key == 0) continue;
        // Clearing at each button's turn means that, if two buttons share a key, the later one
        // keeps it.
        ClearKey(console, key);
        const std::string down = DownCommand(button);
        const std::string up = UpCommand(button);
        // Searched after the button's own key is cleared, so a hit is a different key still
        // running this command; left alone, it would work the button too.
        const int32_t downKey = FindBoundKey(*console, down, 1);
        if (downKey >= 0) ClearKey(console, static_cast<uint32_t>(downKey));
        const int32_t upKey = FindBoundKey(*console, up, 0);
        if (upKey >= 0) ClearKey(console, static_cast<uint32_t>(upKey));
        console->SetKeyBinding(key, 1, down.c_str());
        console->SetKeyBinding(key, 0, up.c_str());
    }
}
