/*
 * Keeps text variables in two parallel vectors, where a name and its value share an index and the
 * search is linear and ignores case. Other code reads them through one registered console pointer,
 * or gets its own default back while none is registered.
 */
#include "game/data/ConsoleVariables.h"

#include "engine/EngineUtils.h"
#include "game/data/ConsoleInterpreter.h"

namespace {
ConsoleInterpreter* gGameConsole = nullptr;
}

void SetGameConsole(ConsoleInterpreter* console) {
    gGameConsole = console;
}

ConsoleInterpreter* GetGameConsole() {
    return gGameConsole;
}

const char* GetConsoleVariable(const char* name, const char* defaultValue) {
    if (gGameConsole) return gGameConsole->GetVariable(name, defaultValue);
    return defaultValue ? defaultValue : "";
}

int32_t ConsoleInterpreter::FindVariable(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < variableNames_.size(); ++i)
        if (StrEqualNoCase(variableNames_[i].Text(), name)) return static_cast<int32_t>(i);
    return -1;
}

const char* ConsoleInterpreter::GetVariable(const char* name, const char* defaultValue) {
    int32_t index = FindVariable(name);
    // A miss stores the default, so the first read creates the variable and a later read with a
    // different default still returns the first one.
    if (index < 0) index = SetVariable(name, defaultValue);
    return variableValues_[index].Text();
}

int32_t ConsoleInterpreter::SetVariable(const char* name, const char* value) {
    int32_t index = FindVariable(name);
    if (index < 0) {
        variableNames_.emplace_back();
        variableValues_.emplace_back();
        index = static_cast<int32_t>(variableNames_.size()) - 1;
    }
    variableNames_[index].Assign(name);
    variableValues_[index].Assign(value);
    return index;
}
