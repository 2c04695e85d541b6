#pragma once
// The console's text variables as the rest of the program reads them.
class ConsoleInterpreter;

// The application registers its console here (null when it goes).
void SetGameConsole(ConsoleInterpreter* console);
ConsoleInterpreter* GetGameConsole();

// ConsoleInterpreter::GetVariable on the game's console; the default itself
// while there is no console. Never null.
const char* GetConsoleVariable(const char* name, const char* defaultValue);
