// genconscript: the key bindings and the macros written as a console script
// that sets them again when it runs.
#include <cstring>
#include <string>

#include "game/data/ConsoleInterpreter.h"
#include "platform/files.h"

namespace {

// "<command> <word> \"<text>;\";". The quotes keep the separators of the text
// together and turn into blanks when the line runs, so the stored text comes
// back followed by ";". A word holding ';' goes inside the quotes as well, or
// reading the line back would cut it at that ';' and run the text instead.
void AppendScriptLine(std::string& script, const char* command, const std::string& word, const char* text) {
    script += command;
    script += ' ';
    if (word.find(';') == std::string::npos) {
        script += word;
        script += " \"";
    } else {
        script += '"';
        script += word;
        script += ' ';
    }
    script += text;
    script += ";\";\n";
}

} // namespace

int32_t ConsoleInterpreter::GenConScript(const char* arguments) {
    if (!arguments || !*arguments) {
        Print("Useage: genconscript <filename>");
        return 1;
    }
    if (!plat::IsContainedPath(arguments)) {
        Print("Invalid path %s", arguments);
        return 1;
    }
    std::string script;
    for (uint32_t key = 0; key < static_cast<uint32_t>(kKeyCodeCount); ++key) {
        for (uint32_t isDown : {1u, 0u}) {
            const char* binding = GetKeyBinding(key, isDown);
            if (!*binding) continue;
            const std::string word = std::string(1, isDown ? '+' : '-') + keyNames_.KeyShortName(key);
            AppendScriptLine(script, "mapkey", word, binding);
        }
    }
    for (const auto& macro : macros_)
        if (!macro->body.IsEmpty()) AppendScriptLine(script, "defmacro", macro->name.Text(), macro->body.Text());

    // A temporary file renamed over the old one: a failed write keeps the old script.
    if (!plat::WriteFileAtomic(arguments, script.data(), script.size())) {
        Print("%s - could not open file.", arguments);
        return 1;
    }
    Print("writing script %s.", arguments);
    return 1;
}
