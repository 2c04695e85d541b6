// The account tool the login screen opens: a program of the game folder,
// started with its argument list and no shell, or a web address. Nothing
// else is started, whatever the INI file says.
#include <strings.h>

#include <string>
#include <vector>

#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/IniFilePath.h"
#include "game/app/GameApp.h"
#include "game/data/ConsoleWindow.h"
#include "net/lobby/LobbyClient.h"
#include "platform/constants.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/program.h"
#include "platform/system.h"
#include "platform/window.h"

namespace lobby {

namespace {

constexpr const char* kDefaultAccountTool = "Enlistor.exe";
constexpr uintptr_t kSizeMinimized = 1;

// Words split at blanks; double quotes keep blanks inside a word.
std::vector<std::string> SplitCommand(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

void ConsoleLine(const std::string& line) {
    GameApp* app = TheGameApp();
    if (ConsoleWindow* console = app ? app->GetConsole() : nullptr) console->PrintLine(line.c_str());
    DebugPrintLine(line.c_str());
}

// The game pauses as when the player minimises it.
void MinimiseGame() {
    GEngine* game = gEngineGlobals ? gEngineGlobals->game : nullptr;
    if (game && game->window) plat::SendMessage(game->window, plat::WM_SIZE, kSizeMinimized, 0);
}

} // namespace

void LobbyClient::LaunchAccountTool() {
    char setting[1024] = {};
    const IniFilePath ini("vesk.ini");
    plat::GetPrivateProfileString(gEngineGlobals->appName, "RegisterApp", "", setting, sizeof setting, ini.Path());
    const std::string text = setting[0] ? setting : kDefaultAccountTool;
    if (strncasecmp(text.c_str(), "http://", 7) == 0 || strncasecmp(text.c_str(), "https://", 8) == 0) {
        if (text.find_first_of(" \t") != std::string::npos) {
            ConsoleLine("Account tool refused: " + text);
            return;
        }
        MinimiseGame();
        plat::OpenTarget(text.c_str());
        return;
    }
    std::vector<std::string> words = SplitCommand(text);
    const std::string program = words.empty() ? std::string() : words.front();
    if (program.empty() || !plat::IsContainedPath(program) || !plat::FileExists(program)) {
        ConsoleLine("Account tool refused: " + text + " is not a program in the game folder");
        return;
    }
    words.erase(words.begin());
    MinimiseGame();
    if (!plat::StartProgram(program, words)) ConsoleLine("Account tool could not be started: " + program);
}

} // namespace lobby
