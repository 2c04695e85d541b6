// User macros: defmacro, their storage and running them.
#include <cstring>
#include <string>

#include "engine/EngineUtils.h"
#include "game/data/ConsoleInterpreter.h"
#include "game/data/ConsoleOutput.h"

int32_t ConsoleInterpreter::FindMacroIndex(const char* name) const {
    for (size_t i = 0; i < macros_.size(); ++i)
        if (StrEqualNoCase(macros_[i]->name.Text(), name)) return static_cast<int32_t>(i);
    return -1;
}

const ConsoleMacro* ConsoleInterpreter::FindMacro(const char* name) const {
    const int32_t index = FindMacroIndex(name);
    return index < 0 ? nullptr : macros_[index].get();
}

// Compares addresses only, so it may be asked about a macro that has been destroyed.
bool ConsoleInterpreter::HasMacro(const ConsoleMacro* macro) const {
    for (const auto& entry : macros_)
        if (entry.get() == macro) return true;
    return false;
}

void ConsoleInterpreter::SetMacro(const char* name, const char* body) {
    const bool hasBody = body && *body;
    const int32_t index = FindMacroIndex(name);
    if (index >= 0) {
        if (hasBody) {
            ConsoleMacro& macro = *macros_[index];
            macro.name.Assign(name);
            macro.body.Assign(body);
            macro.running = 0;
        } else {
            // Destroys the macro even while its body runs, which is why RunMacro asks HasMacro
            // before it clears the mark.
            macros_.erase(macros_.begin() + index);
        }
    } else if (hasBody) {
        auto macro = std::make_unique<ConsoleMacro>();
        macro->name.Assign(name);
        macro->body.Assign(body);
        // The vector holds pointers, so its growth moves no macro and the reference held by a
        // running RunMacro stays valid.
        macros_.push_back(std::move(macro));
    }
}

int32_t ConsoleInterpreter::DefMacro(const char* arguments) {
    if (!arguments || !*arguments) {
        Print("Useage: defmacro <macroname> <commandstring>");
        return 1;
    }
    char text[kMaxLineLength + 1];
    SafeStrCopy(text, arguments, sizeof text);
    char* name = text + std::strspn(text, " \t");
    char* end = name + std::strcspn(name, " \t");
    const char* body = "";
    if (*end) {
        *end = '\0';
        body = SkipSpaces(end + 1);
    }
    // "go run a" stores "run a" under "go"; "go" alone prints the stored body and removes nothing.
    if (*body) {
        SetMacro(name, body);
    } else if (const ConsoleMacro* macro = FindMacro(name)) {
        Print("%s is currently mapped to:", name);
        output_.PrintLine(macro->body.Text());
    } else {
        Print("%s is not defined.", name);
    }
    return 1;
}

void ConsoleInterpreter::RunMacro(ConsoleMacro& macro, const char* word, const char* arguments) {
    // The mark stays set through nested lines, so a macro that calls itself by way of another is
    // stopped too.
    if (macro.running) {
        Print("Macro %s attempted to call itself.", word);
        return;
    }
    macro.running = 1;
    // The body may redefine or remove the macro while it runs, so work on a copy.
    const char* body = macro.body.Text();
    std::string line;
    if (const char* mark = std::strstr(body, "%s")) {
        // "run %s" becomes "run" and the arguments: the character before the
        // mark gives way to one blank.
        const size_t keep = mark > body ? static_cast<size_t>(mark - body) - 1 : 0;
        // In "run %s" the mark is at 4, so keep is 3 and the line becomes "run", a blank and the
        // arguments. Body text behind the mark is left out.
        line.assign(body, keep);
        line += ' ';
        line += arguments;
    } else {
        // Without a mark in the body the arguments are dropped.
        line = body;
    }
    // A destructor clears the mark, so this also happens when an exception leaves ExecuteCommand.
    struct ClearRunning {
        ConsoleInterpreter& console;
        ConsoleMacro* macro;
        ~ClearRunning() {
            if (console.HasMacro(macro)) macro->running = 0;
        }
    } clear{*this, &macro};
    ExecuteCommand(line.c_str());
}
