#include "game/app/ConsoleCommandTable.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "game/app/GameApp.h"
#include "platform/constants.h"
#include "platform/window.h"

namespace {

void PostStartSingle(const char* mapName) {
    if (GameApp* app = TheGameApp())
        app->PostAppEvent(kEventStartSingle, mapName, static_cast<uint32_t>(std::strlen(mapName) + 1));
}

} // namespace

int32_t ConsoleCmdStats(ConsoleInterpreter&, const char*) {
    if (GameApp* app = TheGameApp()) app->showStats = !app->showStats;
    return 1;
}

int32_t ConsoleCmdQuit(ConsoleInterpreter&, const char*) {
    plat::PostQuitMessage(0);
    return 1;
}

// "single <map>"; "host" and "join" are not taken here.
int32_t ConsoleCmdStart(ConsoleInterpreter&, const char* arguments) {
    const char* blank = std::strchr(arguments, ' ');
    if (!blank || blank - arguments != 6 || strncasecmp(arguments, "single", 6) != 0) return 0;
    const char* map = blank;
    while (std::isspace(static_cast<unsigned char>(*map)))
        ++map;
    PostStartSingle(map);
    return 1;
}

int32_t ConsoleCmdSingle(ConsoleInterpreter&, const char* arguments) {
    PostStartSingle(arguments);
    return 1;
}

// Meant for a key binding: only with Shift held.
int32_t ConsoleCmdShowConsole(ConsoleInterpreter&, const char*) {
    GameApp* app = TheGameApp();
    const bool shift = (plat::GetKeyState(plat::VK_SHIFT) & 0x8000) != 0;
    if (app && shift && app->consoleAllowed) app->ShowConsole();
    return 1;
}

const ConsoleCommand kConsoleCommandTable[] = {
    {"stats", ConsoleCmdStats, "toggles statistics on/off"},
    {"quit", ConsoleCmdQuit, "quits program"},
    {"start", ConsoleCmdStart, "start a game.  format: startgame <single|host|join> <map>"},
    {"single", ConsoleCmdSingle, "start a single player game.  format: single <map>"},
    {"+", ConsoleCmdSingle, "start a single player game.  format: single <map>"},
    {"mapkey", ConsoleCmdMapKey, "map a key to a command string. format: mapkey <key> <commandstring>"},
    {"defmacro", ConsoleCmdDefMacro, "define a console macro.format: defmacro <macroname> <commandstring>"},
    {"run", ConsoleCmdRun, "run a console script"},
    {"genconscript", ConsoleCmdGenConScript, "generate a console script based on current configuration"},
    {"showconsole", ConsoleCmdShowConsole, "Show the console."},
    {nullptr, nullptr, nullptr},
};
