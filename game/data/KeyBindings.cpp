// The key-binding table: a command line for each key going down and coming up.
#include <string>

#include "engine/EngineUtils.h"
#include "game/data/ConsoleInterpreter.h"
#include "game/data/ConsoleOutput.h"
#include "platform/constants.h"

namespace {

// Bindings for keys coming up take indexes 0 to 255 and those for keys going down 256 to 511: key
// 65 is 65 up and 321 down. Callers check the key first, since a key of 256 would run into the
// other half.
uint32_t BindingIndex(uint32_t key, uint32_t isDown) {
    return (isDown ? kKeyCodeCount : 0) + key;
}

} // namespace

void ConsoleInterpreter::OnBoundKey(uint32_t key, uint32_t flags, uint32_t isDown) {
    if (key >= static_cast<uint32_t>(kKeyCodeCount)) return;
    // Keyboard auto-repeat: a held key runs its down-binding once.
    if (isDown && (flags & plat::KF_REPEAT_BIT)) return;
    const Str& binding = bindings_[BindingIndex(key, isDown)];
    if (!binding.IsEmpty()) ExecuteCommand(binding.Text());
}

void ConsoleInterpreter::SetKeyBinding(uint32_t key, uint32_t isDown, const char* command) {
    if (key >= static_cast<uint32_t>(kKeyCodeCount)) return;
    bindings_[BindingIndex(key, isDown)].Assign(command);
}

const char* ConsoleInterpreter::GetKeyBinding(uint32_t key, uint32_t isDown) const {
    if (key >= static_cast<uint32_t>(kKeyCodeCount)) return kEmptyText;
    return bindings_[BindingIndex(key, isDown)].Text();
}

// Compares the whole stored command line, ignoring case, and returns the lowest key code when
// several keys share it.
int32_t ConsoleInterpreter::FindKeyForCommand(const char* command, uint32_t isDown) const {
    for (uint32_t key = 0; key < static_cast<uint32_t>(kKeyCodeCount); ++key)
        if (StrEqualNoCase(bindings_[BindingIndex(key, isDown)].Text(), command)) return static_cast<int32_t>(key);
    return -1;
}

// Sets a binding, or prints the current one when no command follows the key name. "-F1 say hi"
// gives isDown 0, name "F1" and command "say hi"; without a sign the key going down is meant.
int32_t ConsoleInterpreter::MapKey(const char* arguments) {
    if (!arguments || !*arguments) {
        Print("Useage: [%c=down|%c=up]<keyname> <commandstring>", '+', '-');
        return 1;
    }
    const char* name = arguments;
    uint32_t isDown = 1;
    // The sign is taken off before the name is read, so a key that is itself named "-" needs a
    // sign in front, as in "+-".
    if (*name == '+') {
        ++name;
    } else if (*name == '-') {
        isDown = 0;
        ++name;
    }
    const char* end = name;
    while (*end && !IsWhiteSpace(*end))
        ++end;
    const std::string keyName(name, end);
    const char* command = SkipSpaces(end);

    const int32_t key = keyNames_.FindKeyCode(keyName.c_str());
    // The check also protects the casts to unsigned below, where -1 would turn into a huge key
    // code.
    if (key < 0 || key >= kKeyCodeCount) {
        Print("%s is not a valid key name.", keyName.c_str());
        return 1;
    }
    if (*command) {
        SetKeyBinding(static_cast<uint32_t>(key), isDown, command);
        return 1;
    }
    Print("%s is currently mapped to:", arguments);
    output_.PrintLine(GetKeyBinding(static_cast<uint32_t>(key), isDown));
    return 1;
}
