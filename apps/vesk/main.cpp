// The game's program: the command line as one text, as the entry expects it.
#include <string>

#include "ai/core/OrderDispatch.h"
#include "ai/nav/NavGameWorld.h"
#include "game/app/GameApp.h"
#include "game/app/GameServer.h"
#include "game/characters/Actor.h"
#include "game/characters/ClientCharacterRoll.h"
#include "net/lobby/LobbyInstall.h"
#include "platform/platform.h"
#include "ui/hud/HeadlessOrderDriver.h"
#include "ui/hud/HudInstall.h"
#include "ui/hud/UICommandMenu.h"
#include "ui/menus/MenuDialog.h"
#include "ui/prompts/PromptInstall.h"

int main(int argc, char** argv) {
    plat::Initialise();
    // The installers and the gravity reader run before WinMain, so what they register is in place
    // when the game starts.
    InstallMenus();
    InstallPrompts();
    InstallHud();
    InstallHeadlessOrderDriver();
    InstallCommandInterface();
    InstallNavigationServices();
    InstallTeamOrderDispatch();
    InstallLobby();
    InstallClientCharacterRoll();
    SetGravitySettingReader(&actor::LoadGravitySetting);
    std::string commandLine;
    // Skips the program's own name and puts one space between arguments: "-map" and "demo" become
    // "-map demo". With no arguments the text is empty.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    // The result is kept so that the platform can be shut down before it becomes the exit code.
    const int result = WinMain(1, 0, commandLine.c_str(), 1);
    plat::Shutdown();
    return result;
}
