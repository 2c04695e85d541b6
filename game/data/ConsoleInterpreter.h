#pragma once
// The console's command interpreter: splits command lines into commands, runs
// them from the command table, the user's macros and the cheat words, runs
// .con scripts, and keeps the macros, the text variables and the key bindings.
// The console window owns one and implements its output; everything runs on
// the game thread and is reentrant through ExecuteCommand.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/data/ConsoleCommand.h"
#include "game/data/ConsoleMacro.h"
#include "game/data/KeyNames.h"
#include "game/data/Str.h"

class ConsoleOutput;
class ConsoleGame;

class ConsoleInterpreter {
public:
    static constexpr size_t kMaxLineLength = 999;          // a command line is cut to this
    static constexpr size_t kMaxArgumentLength = 1000;     // the argument text of a handler
    static constexpr size_t kPrintBufferSize = 6000;       // one formatted console line
    static constexpr int32_t kMaxScriptNesting = 32;       // scripts running inside scripts
    static constexpr int32_t kMaxCommandNesting = 128;     // command lines running inside command lines
    static constexpr int32_t kMaxCommandsPerLine = 100000; // default budget of one outermost line

    // The table must end with a null-named record and outlive the interpreter.
    ConsoleInterpreter(ConsoleOutput& output, ConsoleGame& game, const KeyNameLookup& keyNames,
                       const ConsoleCommand* commands = kInterpreterCommands);
    virtual ~ConsoleInterpreter();
    ConsoleInterpreter(const ConsoleInterpreter&) = delete;
    ConsoleInterpreter& operator=(const ConsoleInterpreter&) = delete;

    // Runs every command of the line. Null runs nothing.
    void ExecuteCommand(const char* line);
    // A line the user typed at the console. Its own commands (not those of the
    // macros, scripts or handlers it starts) answer true to IsTypedCommand.
    void ExecuteTypedLine(const char* line);
    // True while a handler runs straight from a typed line: what may open
    // programs and documents asks this.
    bool IsTypedCommand() const { return typedLine_ && nesting_ == 1; }

    // 1 when the word is a cheat word and its bit was toggled, else 0.
    int32_t ToggleCheat(const char* word);
    // Always 1; problems are printed.
    int32_t RunConsoleScript(const char* fileName);

    // Macros.
    int32_t DefMacro(const char* arguments);
    // Defines or replaces a macro; an empty body removes it.
    void SetMacro(const char* name, const char* body);
    const ConsoleMacro* FindMacro(const char* name) const;
    int32_t MacroCount() const { return static_cast<int32_t>(macros_.size()); }
    const ConsoleMacro& MacroAt(int32_t index) const { return *macros_[index]; }

    // Text variables. GetVariable stores the default at the first reading of a
    // name; the text lives until the variable is set again.
    const char* GetVariable(const char* name, const char* defaultValue);
    int32_t SetVariable(const char* name, const char* value);

    // Key bindings; isDown is 0 for the key-up half, anything else for key-down.
    void OnBoundKey(uint32_t key, uint32_t flags, uint32_t isDown);
    // Null or "" clears. Codes above 255 are ignored.
    void SetKeyBinding(uint32_t key, uint32_t isDown, const char* command);
    // Never null; "" for no binding or a code above 255.
    const char* GetKeyBinding(uint32_t key, uint32_t isDown) const;
    // The lowest key whose binding in the half equals the command (case
    // ignored; no binding equals ""), or -1.
    int32_t FindKeyForCommand(const char* command, uint32_t isDown) const;
    int32_t MapKey(const char* arguments);
    int32_t GenConScript(const char* arguments);

    // How many commands one outermost line, with everything it starts, may
    // run; macros and scripts can fan out beyond any useful amount of work.
    void SetCommandBudget(int32_t commands) { commandBudget_ = commands > 0 ? commands : 1; }
    int32_t CommandBudget() const { return commandBudget_; }

    // Prints one line formatted with one of the program's own formats; text
    // from outside goes in as an argument, never as the format.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const ConsoleCommand* Commands() const { return commands_; }
    ConsoleOutput& Output() { return output_; }
    ConsoleGame& Game() { return game_; }
    const KeyNameLookup& KeyNames() const { return keyNames_; }

private:
    void RunLine(const char* line);
    void RunCommandWord(const char* word, const char* arguments);
    void RunMacro(ConsoleMacro& macro, const char* word, const char* arguments);
    int32_t FindMacroIndex(const char* name) const;
    bool HasMacro(const ConsoleMacro* macro) const;
    int32_t FindVariable(const char* name) const;
    bool RunScriptFile(const std::string& name);
    bool RunScriptResource(const std::string& name);
    void RunScriptLine(char* line);

    ConsoleOutput& output_;
    ConsoleGame& game_;
    const KeyNameLookup& keyNames_;
    const ConsoleCommand* commands_;

    std::vector<std::unique_ptr<ConsoleMacro>> macros_; // definition order
    std::vector<Str> variableNames_;
    std::vector<Str> variableValues_;
    Str bindings_[2 * kKeyCodeCount]; // key-up half, then key-down half

    int32_t nesting_ = 0;
    int32_t scriptDepth_ = 0;
    int32_t commandBudget_ = kMaxCommandsPerLine;
    int32_t commandsLeft_ = 0; // what the outermost line being run has left
    bool budgetReported_ = false;
    bool typedLine_ = false;
};
