/*
 * Runs a command line by cutting a private copy into segments at ';', splitting each into a word
 * and its arguments, and looking the word up in the table, the macros and the cheat words in turn.
 * Macros and handlers can come back through ExecuteCommand, so nesting_ and commandsLeft_ are
 * shared by everything one outermost line starts. They bound the depth and the number of commands.
 */
#include "game/data/ConsoleInterpreter.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/EngineUtils.h"
#include "game/data/ConsoleOutput.h"

namespace {

// Restores a counter however the scope is left (a fatal error throws in tests).
class CountGuard {
public:
    explicit CountGuard(int32_t& counter) : counter_(counter) { ++counter_; }
    ~CountGuard() { --counter_; }
    CountGuard(const CountGuard&) = delete;
    CountGuard& operator=(const CountGuard&) = delete;

private:
    int32_t& counter_;
};

// The first ';' from the segment's second character on that lies outside the
// quote pair; null when there is none. With an unpaired quote a ';' counts only
// before it, so the segments ahead of the quote still run.
char* FindSeparator(char* segment, const char* open, const char* close) {
    // An empty segment, as after the last ';' of "a;", must stop here, since the loop starts one
    // character further on.
    if (*segment == '\0') return nullptr;
    for (char* p = segment + 1; *p; ++p) {
        if (*p != ';') continue;
        if (open && p > open) {
            if (!close) return nullptr;
            if (p < close) continue;
        }
        return p;
    }
    return nullptr;
}

} // namespace

ConsoleInterpreter::ConsoleInterpreter(ConsoleOutput& output, ConsoleGame& game, const KeyNameLookup& keyNames,
                                       const ConsoleCommand* commands)
    : output_(output), game_(game), keyNames_(keyNames), commands_(commands ? commands : kInterpreterCommands) {}

ConsoleInterpreter::~ConsoleInterpreter() = default;

void ConsoleInterpreter::Print(const char* format, ...) {
    char text[kPrintBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    output_.PrintLine(text);
}

void ConsoleInterpreter::ExecuteTypedLine(const char* line) {
    // A nested call leaves the flag as the outermost line set it.
    if (nesting_ > 0) {
        ExecuteCommand(line);
        return;
    }
    typedLine_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{typedLine_};
    ExecuteCommand(line);
}

void ConsoleInterpreter::ExecuteCommand(const char* line) {
    // Only the outermost line refills the budget; a refill in nested lines would lift the limit.
    if (nesting_ == 0) {
        commandsLeft_ = commandBudget_;
        budgetReported_ = false;
    }
    if (nesting_ >= kMaxCommandNesting) {
        Print("Error: command lines nested more than %d deep; the rest is not run.", kMaxCommandNesting);
    } else {
        CountGuard depth(nesting_);
        RunLine(line);
    }
    output_.EndCommandLine();
}

void ConsoleInterpreter::RunLine(const char* line) {
    if (!line) return;
    if (*line == '>') ++line;
    char buffer[kMaxLineLength + 1];
    SafeStrCopy(buffer, line, sizeof buffer);

    char* segment = buffer;
    while (segment) {
        char* open = std::strchr(segment, '"');
        char* close = open ? std::strchr(open + 1, '"') : nullptr;
        char* separator = FindSeparator(segment, open, close);
        // In the line run a; run "b the first segment still runs, and the second is refused here.
        if (open && !close && !separator) {
            Print("Error: unmatched quotes in command line.");
            return;
        }
        char* next = nullptr;
        if (separator) {
            *separator = '\0';
            next = separator + 1;
        }
        // Quotes only keep separators together; they do not group words.
        if (open && close && (!separator || close < separator)) *open = *close = ' ';

        if (commandsLeft_ <= 0) {
            if (!budgetReported_)
                Print("Error: more than %d commands from one line; the rest is not run.", commandBudget_);
            // Lines further out also find the budget spent when they go on; the flag keeps them
            // from printing the message again.
            budgetReported_ = true;
            return;
        }
        --commandsLeft_;

        char* word = SkipSpaces(segment);
        char arguments[kMaxArgumentLength + 1] = "";
        if (char* blank = std::strchr(word, ' ')) {
            *blank = '\0';
            CopyTrimRight(arguments, SkipSpaces(blank + 1), sizeof arguments);
        }
        // Word and arguments live in this call's own buffers, so a nested line cannot overwrite
        // them.
        if (*word) RunCommandWord(word, arguments);
        segment = next;
    }
}

void ConsoleInterpreter::RunCommandWord(const char* word, const char* arguments) {
    for (const ConsoleCommand* command = commands_; command->name; ++command) {
        if (!StrEqualNoCase(command->name, word)) continue;
        // A null handler counts as done.
        if (command->handler && command->handler(*this, arguments) == 0)
            Print("Invalid parameter(s): \"%s\"", arguments);
        return;
    }
    const int32_t macro = FindMacroIndex(word);
    if (macro >= 0) {
        RunMacro(*macros_[macro], word, arguments);
        return;
    }
    // The comment ends with its segment: in "// a; run b" the second command still runs.
    if (word[0] == '/' && word[1] == '/') return;
    if (ToggleCheat(word) == 0) Print("Unknown command: \"%s\"", word);
}
