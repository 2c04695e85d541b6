#pragma once
// The game's console command table, in its fixed order, ending with a
// null-named record. Commands that reach the application find it through
// TheGameApp() and do nothing without one.
#include "game/data/ConsoleCommand.h"

extern const ConsoleCommand kConsoleCommandTable[];

int32_t ConsoleCmdStats(ConsoleInterpreter& console, const char* arguments);
int32_t ConsoleCmdQuit(ConsoleInterpreter& console, const char* arguments);
int32_t ConsoleCmdStart(ConsoleInterpreter& console, const char* arguments);
int32_t ConsoleCmdSingle(ConsoleInterpreter& console, const char* arguments);
int32_t ConsoleCmdShowConsole(ConsoleInterpreter& console, const char* arguments);
