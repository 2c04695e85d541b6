// The command records that the interpreter and the key bindings provide.
#include "game/data/ConsoleCommand.h"
#include "game/data/ConsoleInterpreter.h"

// The result goes back to RunCommandWord, where 0 prints the invalid parameter message.
int32_t ConsoleCmdMapKey(ConsoleInterpreter& console, const char* arguments) {
    return console.MapKey(arguments);
}

// DefMacro returns 1 on every path, even after its usage text, so that message never follows it.
int32_t ConsoleCmdDefMacro(ConsoleInterpreter& console, const char* arguments) {
    return console.DefMacro(arguments);
}

int32_t ConsoleCmdRun(ConsoleInterpreter& console, const char* arguments) {
    return console.RunConsoleScript(arguments);
}

int32_t ConsoleCmdGenConScript(ConsoleInterpreter& console, const char* arguments) {
    return console.GenConScript(arguments);
}

// RunCommandWord walks the table until a null name, so new records must go before the last one.
const ConsoleCommand kInterpreterCommands[] = {
    {"mapkey", ConsoleCmdMapKey, "map a key to a command string. format: mapkey <key> <commandstring>"},
    {"defmacro", ConsoleCmdDefMacro, "define a console macro.format: defmacro <macroname> <commandstring>"},
    {"run", ConsoleCmdRun, "run a console script"},
    {"genconscript", ConsoleCmdGenConScript, "generate a console script based on current configuration"},
    {nullptr, nullptr, nullptr},
};
