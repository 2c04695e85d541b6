#pragma once
// One record of a console command table. A table ends with a record whose
// name is null; lookup takes the first name that matches without regard to case.
#include <cstdint>

class ConsoleInterpreter;

// arguments is never null: at most 1000 characters, trailing white space
// removed. Non-zero: done; 0: the arguments were wrong.
using ConsoleHandler = int32_t (*)(ConsoleInterpreter& console, const char* arguments);

struct ConsoleCommand {
    const char* name;
    ConsoleHandler handler;
    const char* help;
};

// The commands that the interpreter and the key bindings provide themselves
// (run, defmacro, mapkey, genconscript), in the order of the full table, with
// its end record. The full table places these records among its own.
extern const ConsoleCommand kInterpreterCommands[];

// Handlers of the records above, for the full table.
int32_t ConsoleCmdMapKey(ConsoleInterpreter& console, const char* arguments);
int32_t ConsoleCmdDefMacro(ConsoleInterpreter& console, const char* arguments);
int32_t ConsoleCmdRun(ConsoleInterpreter& console, const char* arguments);
int32_t ConsoleCmdGenConScript(ConsoleInterpreter& console, const char* arguments);
