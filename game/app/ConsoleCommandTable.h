#pragma once
// The game's console command table, in its fixed order, ending with a
// null-named record. Commands that reach the application find it through
// TheGameApp() and do nothing without one.
#include <cstddef>
#include <vector>

#include "engine/math/ScreenVertex.h"
#include "game/data/ConsoleCommand.h"

extern const ConsoleCommand kConsoleCommandTable[];

int32_t ConsoleCmdStats(ConsoleInterpreter& console, const char* arguments);
int32_t ConsoleCmdQuit(ConsoleInterpreter& console, const char* arguments);
int32_t ConsoleCmdStart(ConsoleInterpreter& console, const char* arguments);
int32_t ConsoleCmdSingle(ConsoleInterpreter& console, const char* arguments);
int32_t ConsoleCmdShowConsole(ConsoleInterpreter& console, const char* arguments);

// The point file reader of "ptfile": up to kMaxPointFilePoints points "%f %f %f", stopping at the
// first line that does not give three numbers; y and z swap (the file is z-up). False when the
// file cannot be opened.
inline constexpr size_t kMaxPointFilePoints = 1024;
// Words of "spawn" after the class name; the origin word comes on top.
inline constexpr size_t kMaxSpawnWords = 100;
bool ReadPointFile(const char* fileName, std::vector<GScreenVertex>& points);
