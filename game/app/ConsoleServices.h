#pragma once
// What the console commands ask of the running games and of the system beyond
// the application. The client and server games install a CommandGames while a
// game runs; without one every command that needs a game reports that none runs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/GVector.h"

class PromptBase;
class UIElement;

class CommandGames {
public:
    virtual ~CommandGames() = default;

    virtual bool HasClientGame() = 0;
    virtual bool HasServerGame() = 0;
    // The client game's user interface (its HUD and menus) is up.
    virtual bool HasUserInterface() = 0;
    virtual bool HasAIEntity() = 0;
    // A joined machine, not the host.
    virtual bool IsClientMachine() = 0;
    // The entity-command network message; size counts the terminating zero.
    virtual void SendEntityCommand(const char* text, uint32_t size) = 0;
    // Class name and target name of every entity of the server's table.
    virtual std::vector<std::pair<std::string, std::string>> ServerEntities() = 0;
    // False without a local player.
    virtual bool LocalPlayerPosition(GVector& out) = 0;
    // Runs the local player's "dump" command; false without a local player.
    virtual bool DumpLocalPlayer() = 0;
    virtual void CreateEntity(const char* className, const std::vector<std::string>& words) = 0;
    virtual void SetButtonState(int32_t button, bool pressed) = 0;
    // The speaker code of the first "Char" with the target name; -1 when none has it.
    virtual int32_t FindSpeakerCode(const char* targetName) = 0;
    virtual void PlayDialog(const char* noun, const char* verb, const char* caseName, int32_t speaker) = 0;
    // The entity model's segment trace.
    virtual void TraceSegment(const GVector& from, const GVector& to, uint32_t flags) = 0;
    // The client game's view of the scene, into the current frame.
    virtual void DrawClientView() = 0;
    // False without a HUD; otherwise shows or hides the local player's hands.
    virtual bool ApplyHands(bool shown) = 0;
};

// Null while no game runs.
void SetCommandGames(CommandGames* games);
CommandGames* TheCommandGames();
// The application's own, over whatever games it runs at the time.
void InstallAppCommandGames();

// Prompt and control factories; null when nothing could be built.
using PromptMaker = std::function<PromptBase*(const char* name)>;
void SetPromptMaker(PromptMaker prompt);

// Builds the controls that "promptctrl" adds to the top prompt.
class ControlFactory {
public:
    virtual ~ControlFactory() = default;
    // Null when nothing could be built.
    virtual UIElement* Build(const char* definition) = 0;
    // Negative when the prompt refuses the control (the caller then deletes it).
    virtual int32_t AddToPrompt(PromptBase& prompt, UIElement* control) = 0;
    // The control's own completion step once the prompt took it.
    virtual void Complete(UIElement* control) = 0;
};
void SetControlFactory(ControlFactory* factory);

// Hands a target (an http(s) address or a path inside the game folder) to the
// system as one argument: to the installed opener (tests), else the
// platform's. Callers check what may be opened. Every target is recorded.
using SystemOpener = std::function<void(const std::string& target)>;
void SetSystemOpener(SystemOpener opener);
void OpenSystemTarget(const std::string& target);
const std::vector<std::string>& OpenedTargets();
