/*
 * Implements the console's commands and the table that binds names to them. A handler gets the
 * interpreter and the argument text; as a rule it returns 1 when the line was dealt with, even if
 * only by printing a refusal, and 0 when the arguments do not fit. Handlers reach the application
 * through TheGameApp and the running games through the installed CommandGames pointer, and test
 * both for null because either can be absent. The prompt maker, the control factory and the system
 * opener are installed from outside in the same way. Answers go to the console through Print or
 * out through DebugPrint.
 */
#include "game/app/ConsoleCommandTable.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GResource.h"
#include "engine/Memory.h"
#include "engine/ResourceTable.h"
#include "engine/math/ScreenVertex.h"
#include "engine/sound/GSound.h"
#include "engine/sound/GSoundManager.h"
#include "engine/sound/GSoundRes.h"
#include "game/app/AppSwitches.h"
#include "game/app/ConsoleServices.h"
#include "game/app/GameApp.h"
#include "game/app/GameButtonTable.h"
#include "game/app/GameSetup.h"
#include "game/app/LogObject.h"
#include "game/app/PromptBase.h"
#include "game/app/PromptStack.h"
#include "game/data/ConsoleInterpreter.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/Random.h"
#include "game/data/SoundDataTable.h"
#include "platform/clock.h"
#include "platform/constants.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

// The map start goes out as an application event. The size counts the NUL, so the event carries a
// terminated name.
void PostStartSingle(const char* mapName) {
    if (GameApp* app = TheGameApp())
        app->PostAppEvent(kEventStartSingle, mapName, static_cast<uint32_t>(std::strlen(mapName) + 1));
}

// Not owned; null until SetCommandGames installs one.
CommandGames* gGames = nullptr;
PromptMaker gPromptMaker;
ControlFactory* gControls = nullptr;
SystemOpener gOpener;
// Targets handed to OpenSystemTarget, in order, as OpenedTargets returns them.
std::vector<std::string> gOpened;
// Number of the next screenshot taken without a name; it starts at 0 in each run.
int32_t gScreenshotNumber = 0;
// Counts up with each "sound start", which keeps the instance names apart.
int32_t gSoundNumber = 1;

constexpr const char* kNoSimulation = "Simulation must be running first";
constexpr const char* kNotInMultiplayer = "Command not available in multiplayer.";

// The words of the text split at any of the separators.
std::vector<std::string> SplitWords(const char* text, const char* separators) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = text;; ++c) {
        // The NUL ends the last word just as a separator does, so words are pushed in one place.
        // Text that is empty or made of separators alone gives no words.
        if (*c == '\0' || std::strchr(separators, *c)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*c == '\0') break;
        } else {
            word += *c;
        }
    }
    return words;
}

bool IsNetworkGame(ConsoleInterpreter& console) {
    return console.Game().IsMultiplayer();
}

ConsoleWindow* AppConsole() {
    GameApp* app = TheGameApp();
    return app ? app->GetConsole() : nullptr;
}

// One frame of the running game, saved from the back buffer before the present:
// after a flip the back buffer no longer holds the picture shown.
bool SaveClientFrame(GameApp& app, const char* file) {
    app.ClearViewport(0, 1, 1);
    app.BeginFrame();
    // Without installed games nothing is drawn and the cleared frame is what gets saved.
    if (gGames) gGames->DrawClientView();
    app.EndFrame();
    const bool saved = app.SaveSpriteBMP(app.screenSprite, file) != 0;
    // The frame is presented even when saving failed, which is why the result is kept in a
    // variable.
    app.PresentFrame();
    return saved;
}

// Hides an open console for the duration of a capture; shows it again unless kept hidden.
class ConsoleHidden {
public:
    explicit ConsoleHidden(GameApp& app) : app_(app) {
        // Remembers the state found, so that a console that was closed is not opened at the end.
        wasOpen_ = app.console && app.console->IsVisible();
        if (wasOpen_) app.HideConsole();
    }
    ~ConsoleHidden() {
        if (wasOpen_ && restore) app_.ShowConsole();
    }
    bool restore = true;

private:
    // A reference, so the application must outlive this object.
    GameApp& app_;
    bool wasOpen_ = false;
};

// The instances of the sound manager, muted ones first.
void ListSounds(ConsoleInterpreter& console, GameApp* app, GSoundManager* manager) {
    std::vector<GSound*> muted, audible;
    // The cast passes over slots that yield no GSound, null ones included.
    if (app)
        for (int32_t slot = 0; slot < app->sounds.SlotCount(); ++slot)
            if (auto* sound = dynamic_cast<GSound*>(app->sounds.At(slot))) {
                // A sound counts as heard when it is not waiting and either has no position or
                // lies in range. Without a manager the range cannot be tested, and a positional
                // sound then counts as heard unless it is waiting.
                const bool positional = (sound->Flags() & GSound::kPositional) != 0;
                const bool heard =
                    (sound->Flags() & GSound::kWaiting) == 0 && (!positional || !manager || sound->InRange(*manager));
                (heard ? audible : muted).push_back(sound);
            }
    const auto print = [&](GSound* sound, bool heard) {
        const char* resource = sound->SoundRes() ? sound->SoundRes()->name : "";
        const char* state = heard ? "audible" : "muted";
        // The distance needs the manager, so without one a positional sound is printed in the
        // short form.
        if ((sound->Flags() & GSound::kPositional) && manager) {
            float inner = 0, outer = 0;
            sound->GetRange(&inner, &outer);
            // The distance comes back squared and needs the root before it can stand beside the
            // two ranges.
            console.Print("    resource=%s, instance=%s, dist=%.2f, minrange=%.2f, maxrange=%.2f, state=%s", resource,
                          sound->name, std::sqrt(sound->DistanceSquaredToListener(*manager)), inner, outer, state);
        } else {
            console.Print("    resource=%s, instance=%s, audible=%s", resource, sound->name, state);
        }
    };
    const std::string dashes(37, '-');
    console.Print("%s", dashes.c_str());
    console.Print("Muted sounds:");
    for (GSound* sound : muted)
        print(sound, false);
    // The cast matches %d; passing a size_t through the variable arguments would not.
    console.Print("Total muted sounds: %d", static_cast<int>(muted.size()));
    console.Print("Audible sounds:");
    for (GSound* sound : audible)
        print(sound, true);
    console.Print("Total audible sounds: %d", static_cast<int>(audible.size()));
    console.Print("%s", dashes.c_str());
}

} // namespace

int32_t ConsoleCmdStats(ConsoleInterpreter&, const char*) {
    if (GameApp* app = TheGameApp()) app->showStats = !app->showStats;
    return 1;
}

int32_t ConsoleCmdQuit(ConsoleInterpreter&, const char*) {
    // Only posts the quit request, with exit code 0; the handler itself returns normally.
    plat::PostQuitMessage(0);
    return 1;
}

// "single <map>"; "host" and "join" are not taken here.
int32_t ConsoleCmdStart(ConsoleInterpreter&, const char* arguments) {
    const char* blank = std::strchr(arguments, ' ');
    // The first blank must stand at offset 6, right behind "single". "Single docks" passes because
    // case is ignored; "singles docks" has its blank at offset 7 and is refused, as is a word with
    // no blank behind it.
    if (!blank || blank - arguments != 6 || strncasecmp(arguments, "single", 6) != 0) return 0;
    const char* map = blank;
    // Skips further blanks too, so "single   docks" posts "docks".
    while (std::isspace(static_cast<unsigned char>(*map)))
        ++map;
    PostStartSingle(map);
    return 1;
}

int32_t ConsoleCmdSingle(ConsoleInterpreter&, const char* arguments) {
    // The whole argument is the map name, taken without trimming. The table binds this handler to
    // "+" as well.
    PostStartSingle(arguments);
    return 1;
}

// Meant for a key binding: only with Shift held.
int32_t ConsoleCmdShowConsole(ConsoleInterpreter&, const char*) {
    GameApp* app = TheGameApp();
    // The high bit of the key state is set while the key is down. The mask is needed because the
    // low bit holds a toggle state that can be set with the key up.
    const bool shift = (plat::GetKeyState(plat::VK_SHIFT) & 0x8000) != 0;
    if (app && shift && app->consoleAllowed) app->ShowConsole();
    return 1;
}

int32_t ConsoleCmdBtn(ConsoleInterpreter&, const char* arguments) {
    // A leading plus presses the named button and a leading minus releases it. Empty text has its
    // NUL in this place and is refused.
    if (arguments[0] != '+' && arguments[0] != '-') return 0;
    const bool pressed = arguments[0] == '+';
    // With no client game there is nobody to tell, so the line is accepted without effect.
    if (!gGames || !gGames->HasClientGame()) return 1;
    // The name starts behind the sign; a negative index means that no button has this name.
    const int32_t button = FindGameButton(arguments + 1);
    if (button < 0)
        DebugPrint("'%s' does not map to a button", arguments + 1);
    else
        gGames->SetButtonState(button, pressed);
    return 1;
}

int32_t ConsoleCmdSaveCon(ConsoleInterpreter& console, const char* arguments) {
    if (!*arguments) {
        console.Print("Usage: savecon <filename>");
        return 1;
    }
    ConsoleWindow* window = AppConsole();
    // The confirmation depends on the window's answer, so a save it reports as failed is not
    // announced as done.
    if (window && window->CmdSaveCon(arguments)) console.Print("Console text saved to '%s'", arguments);
    return 1;
}

int32_t ConsoleCmdStop(ConsoleInterpreter&, const char*) {
    // The stop travels as an application event, like the start in PostStartSingle.
    if (GameApp* app = TheGameApp()) app->PostAppEvent(kEventMissionOver);
    return 1;
}

int32_t ConsoleCmdClearCon(ConsoleInterpreter&, const char*) {
    if (ConsoleWindow* window = AppConsole()) window->CmdClearCon();
    return 1;
}

int32_t ConsoleCmdClearLog(ConsoleInterpreter& console, const char*) {
    GameApp* app = TheGameApp();
    // Having no log object, or below a log without a file name, means there is nothing to delete
    // and is no error.
    if (!app || !app->log) return 1;
    const char* name = app->log->fileName.Text();
    if (!name || !*name) return 1;
    // The log's own name passes the same path check as a typed one, and a name that fails it is
    // not deleted.
    if (!plat::IsContainedPath(name)) {
        console.Print("Invalid path %s", name);
        return 1;
    }
    plat::DeleteFile(name);
    return 1;
}

// The log never writes; "off" only clears its flag.
int32_t ConsoleCmdLogger(ConsoleInterpreter&, const char* arguments) {
    if (strcasecmp(arguments, "off") == 0) {
        GameApp* app = TheGameApp();
        if (app && app->log && app->log->enabled) app->log->enabled = 0;
        return 1;
    }
    // "on" is accepted without changing anything; a word other than "on" and "off" is refused.
    return strcasecmp(arguments, "on") == 0 ? 1 : 0;
}

int32_t ConsoleCmdLogMsg(ConsoleInterpreter&, const char*) {
    // The message is dropped, but the line still counts as handled.
    return 1;
}

int32_t ConsoleCmdFlat(ConsoleInterpreter& console, const char*) {
    console.Game().SetLightingMode(3);
    return 1;
}

int32_t ConsoleCmdLmaps(ConsoleInterpreter& console, const char*) {
    console.Game().SetLightingMode(4);
    return 1;
}

int32_t ConsoleCmdBlmaps(ConsoleInterpreter& console, const char* arguments) {
    GameApp* app = TheGameApp();
    ConsoleWindow* window = AppConsole();
    if (!app || !window) {
        console.Print("Scene not loaded");
        return 1;
    }
    // The window's answer is passed on as the handler's result, so this one does not always return
    // 1 itself.
    return window->CmdBuildLightmaps(arguments, app->sceneHandle);
}

int32_t ConsoleCmdHelp(ConsoleInterpreter&, const char*) {
    return 1;
}

int32_t ConsoleCmdEnt(ConsoleInterpreter& console, const char* arguments) {
    // Tested before the arguments, so in a network game even a bare "ent" gets this message.
    if (IsNetworkGame(console)) {
        console.Print("%s", kNotInMultiplayer);
        return 1;
    }
    if (!*arguments) return 0;
    if (!gGames || !gGames->HasClientGame()) {
        console.Print("%s", kNoSimulation);
        return 1;
    }
    // The length includes the NUL, so the command is sent as a terminated string.
    gGames->SendEntityCommand(arguments, static_cast<uint32_t>(std::strlen(arguments) + 1));
    return 1;
}

int32_t ConsoleCmdListEnts(ConsoleInterpreter& console, const char*) {
    if (IsNetworkGame(console)) {
        console.Print("%s", kNotInMultiplayer);
        return 1;
    }
    if (!gGames || !gGames->HasClientGame()) {
        console.Print("%s", kNoSimulation);
        return 1;
    }
    // Entity names are known on the server side only, so a client game alone is not enough here.
    if (!gGames->HasServerGame()) {
        console.Print("This command must be run from the server (client entities are unnamed)");
        return 1;
    }
    const auto entities = gGames->ServerEntities();
    console.Print("Server entities:");
    for (const auto& [className, targetName] : entities)
        console.Print("  %s: '%s'", className.c_str(), targetName.c_str());
    console.Print("%d entities total", static_cast<int>(entities.size()));
    return 1;
}

int32_t ConsoleCmdPtFile(ConsoleInterpreter& console, const char* arguments) {
    GameApp* app = TheGameApp();
    if (!*arguments) {
        // Without a file name the lines shown are cleared by passing no points.
        if (app) app->SetDebugLines(nullptr, 0, 1);
        return 1;
    }
    // The path is checked before the file is opened, so a refused name and a file that cannot be
    // opened get different messages.
    if (!plat::IsContainedPath(arguments)) {
        console.Print("Invalid path %s", arguments);
        return 1;
    }
    std::vector<GScreenVertex> points;
    if (!ReadPointFile(arguments, points)) {
        console.Print("Cannot open %s", arguments);
        return 1;
    }
    if (app) app->SetDebugLines(points.data(), static_cast<int>(points.size()), 1);
    return 1;
}

int32_t ConsoleCmdAi(ConsoleInterpreter& console, const char* arguments) {
    // Each condition has its own message and ends the command: a client game, its user interface,
    // no AI entity yet, a machine that is not a client, and last the cell map file.
    if (!gGames || !gGames->HasClientGame()) {
        console.Print("%s", kNoSimulation);
        return 1;
    }
    if (!gGames->HasUserInterface()) {
        console.Print("User Interface must be started first.");
        return 1;
    }
    if (gGames->HasAIEntity()) {
        console.Print("AI Entity already created.");
        return 1;
    }
    if (gGames->IsClientMachine()) {
        console.Print("Can't start the AI on a Client.");
        return 1;
    }
    GameApp* app = TheGameApp();
    // The file name is the current map's text with ".ccm" behind it, so "docks" looks for
    // "docks.ccm". With no application or no map text it is ".ccm" alone.
    const std::string cellMap = std::string(app && app->currentMap.Text() ? app->currentMap.Text() : "") + ".ccm";
    FileManagerList* files = gEngineGlobals ? gEngineGlobals->fileManager : nullptr;
    // "ai build" is the one form that gets past a missing cell map. Having no file manager counts
    // as a missing file.
    if ((!files || !files->Exists(cellMap.c_str())) && strcasecmp(arguments, "build") != 0) {
        console.Print("%s not found -- use 'ai build' to build.", cellMap.c_str());
        return 1;
    }
    // The check for an existing AI entity above is what keeps a second one from being made here.
    gGames->CreateEntity("AI_Entity", {"targetname=AI"});
    return 1;
}

// The usage counts are a 16 x 16 grid: row log2(height), column log2(width).
int32_t ConsoleCmdTexStats(ConsoleInterpreter&, const char*) {
    GameApp* app = TheGameApp();
    if (!app) return 1;
    // Counting must begin before the frames are drawn, because the report below reads what those
    // frames used.
    app->BeginTextureStats(1);
    const GVector* eyePointer = app->GetCameraEye();
    const GVector* targetPointer = app->GetCameraTarget();
    const bool hasCamera = eyePointer && targetPointer;
    // Values are copied, not the pointers, because the camera calls below may change what the
    // pointers refer to.
    const GVector eye = hasCamera ? *eyePointer : GVector{};
    const GVector target = hasCamera ? *targetPointer : GVector{};
    app->SetCameraPitch(0.0f, false);
    const bool consoleOpen = app->console && app->console->IsVisible();
    if (consoleOpen) app->HideConsole();
    const uint32_t start = plat::GetTickCount();
    // 72 frames of 5 degrees make one full turn: frame 0 looks along 0 degrees and frame 71 along
    // 355.
    constexpr int kFrames = 72;
    for (int frame = 0; frame < kFrames; ++frame) {
        // Turns degrees into radians: frame 18 is 90 degrees, about 1.571.
        app->SetCameraYaw(static_cast<float>(frame * 5) * 3.14159265f / 180.0f, true);
        if (!app->IsSoftwareRenderer()) app->ClearViewport(0, 1, 1);
        app->BeginFrame();
        if (gGames) gGames->DrawClientView();
        app->EndFrame();
        app->PresentFrame();
    }
    // Unsigned subtraction gives the right span even if the tick count wraps between the two
    // readings.
    uint32_t elapsed = plat::GetTickCount() - start;
    // Keeps the frame rate from dividing by zero when the tick count has not moved.
    if (elapsed == 0) elapsed = 1;
    // Puts back the view the player had. If there was no camera to read at the start, there is
    // nothing to restore.
    if (hasCamera) {
        app->SetCameraEye(eye);
        app->SetCameraTarget(target, true);
    }
    if (consoleOpen) app->ShowConsole();
    // Ends the counting before the report; the counts themselves are still read below.
    app->textureStatsOn = 0;
    DebugPrint("Texture usage:");
    uint64_t texels = 0;
    // Logarithms 2 to 8 cover sides from 4 to 256 texels; counts in other cells of the grid are
    // not listed.
    for (int heightLog = 2; heightLog <= 8; ++heightLog) {
        std::string line;
        for (int widthLog = 2; widthLog <= 8; ++widthLog) {
            // For example, index 8 * 16 + 7 = 135 holds the textures 128 wide and 256 high.
            const int count = app->textureUsage[heightLog * 16 + widthLog];
            if (!count) continue;
            char item[48];
            std::snprintf(item, sizeof item, "%dx%d=%d  ", 1 << widthLog, 1 << heightLog, count);
            line += item;
            // Shifting by both logarithms multiplies by width and height: 3 textures of 128 x 256
            // add 3 << 15 = 98304 texels. The cast comes first so that the shift is done in 64
            // bits.
            texels += static_cast<uint64_t>(count) << (widthLog + heightLog);
        }
        DebugPrint("   %s", line.c_str());
    }
    uint64_t second = 0;
    const uint64_t textureBytes = app->textures.MemorySum(second);
    // The visible figure counts two bytes a texel, so 98304 texels print as 192K.
    DebugPrint("Texture memory: visible from here=%dK, system memory used by all textures=%dK",
               static_cast<int>(texels * 2 / 1024), static_cast<int>(textureBytes / 1024));
    DebugPrint("Frame rate: %.1f fps", kFrames * 1000.0 / elapsed);
    return 1;
}

int32_t ConsoleCmdMemStats(ConsoleInterpreter&, const char*) {
    GameApp* app = TheGameApp();
    if (!app) return 1;
    // Pairs a line of text, with one %d for the kilobytes, with the table it reports. The table is
    // held by reference, so nothing is copied.
    struct Kind {
        const char* format;
        const ResourceTable& table;
    };
    const Kind kinds[] = {
        {"  Sprites (2D): %dK", app->sprites},  {"  Textures    : %dK", app->textures},
        {"  Skins         : %dK", app->skins},  {"  Skin res     : %dK", app->skinData},
        {"  Skeletons  : %dK", app->skeletons}, {"  Skel anims : %dK", app->skelAnims},
        {"  Scenes      : %dK", app->scenes},   {"  Sound res  : %dK", app->soundData},
        {"  Sounds      : %dK", app->sounds},
    };
    DebugPrint("Loaded Resources:");
    uint64_t total = 0;
    for (const Kind& kind : kinds) {
        // MemorySum needs a variable for a second figure, which the report does not use.
        uint64_t second = 0;
        const uint64_t bytes = kind.table.MemorySum(second);
        total += bytes;
        DebugPrint(kind.format, static_cast<int>(bytes / 1024));
    }
    const uint64_t allocated = GetAllocatedBytes();
    // The tables may add up to more than the allocator counts. Unsigned subtraction would then
    // wrap to a huge number, so the rest is held at 0.
    const uint64_t other = allocated > total ? allocated - total : 0;
    DebugPrint("  Total res    : %dK", static_cast<int>(total / 1024));
    DebugPrint("Other memory (app, entities, misc.): %dK", static_cast<int>(other / 1024));
    // Each line rounds down for itself, so the lines can add up to less than the total: two kinds
    // of 1536 bytes print 1K each but 3K together.
    DebugPrint("TOTAL ESTIMATED SYSTEM MEMORY USAGE: %dK", static_cast<int>((total + other) / 1024));
    return 1;
}

int32_t ConsoleCmdScreenshot(ConsoleInterpreter& console, const char* arguments) {
    GameApp* app = TheGameApp();
    if (!app) return 1;
    std::string name = arguments;
    if (name.empty()) {
        char buffer[16];
        // Names run from vesk0000.bmp to vesk9999.bmp, 12 characters and the NUL, which fits the
        // buffer.
        std::snprintf(buffer, sizeof buffer, "vesk%04d.bmp", static_cast<int>(gScreenshotNumber));
        // Going back to 0 after 9999 keeps the number at four digits. It advances before the file
        // is written, so a failed write uses up its number as well.
        gScreenshotNumber = gScreenshotNumber >= 9999 ? 0 : gScreenshotNumber + 1;
        name = buffer;
    } else if (!plat::IsContainedPath(name)) {
        console.Print("Invalid path %s", name.c_str());
        return 1;
    }
    // Made after the name check, so a refused name leaves the console alone. The destructor shows
    // the console again on return.
    ConsoleHidden hidden(*app);
    if (SaveClientFrame(*app, name.c_str()))
        DebugPrint("Saved screenshot %s.", name.c_str());
    else
        DebugPrint("Error writing %s", name.c_str());
    return 1;
}

int32_t ConsoleCmdWhereAmI(ConsoleInterpreter&, const char*) {
    // The same answer covers having no games installed and a player whose place cannot be dumped.
    if (!gGames || !gGames->DumpLocalPlayer())
        DebugPrint("You are in a maze of twisty passages, all alike (not in a valid region).");
    return 1;
}

int32_t ConsoleCmdWhichSound(ConsoleInterpreter&, const char* arguments) {
    if (!*arguments) {
        DebugPrint("Useage: whichsound <index>");
        return 1;
    }
    // The table answers an index it lacks with its first row; that is no answer here.
    const int32_t index = std::atoi(arguments);
    // Without a table each index is invalid. Text that is no number was read as 0 above, so it
    // asks for index 0.
    const SoundDataTable* table = GetSoundTable();
    const SoundData* data = table && index >= 0 && index < table->Count() ? GetSoundDataByIndex(index) : nullptr;
    if (data)
        DebugPrint("Index %d maps to %s", static_cast<int>(index), data->name.Text() ? data->name.Text() : "");
    else
        DebugPrint("Invalid sound index.");
    return 1;
}

int32_t ConsoleCmdSound(ConsoleInterpreter& console, const char* arguments) {
    GameApp* app = TheGameApp();
    GSoundManager* manager = app ? app->soundManager : nullptr;
    if (!*arguments) {
        ListSounds(console, app, manager);
        return 1;
    }
    // Compares the first 6 characters only; whatever follows "enable" is ignored. The message
    // appears only when the state really changes.
    if (strncasecmp(arguments, "enable", 6) == 0) {
        if (manager && !manager->IsEnabled()) {
            manager->SetEnabled(true);
            console.Print("Sound manager enabled");
        }
        return 1;
    }
    if (strncasecmp(arguments, "disable", 7) == 0) {
        if (manager && manager->IsEnabled()) {
            manager->SetEnabled(false);
            console.Print("Sound manager disabled");
        }
        return 1;
    }
    const std::vector<std::string> words = SplitWords(arguments, " \t");
    if (strcasecmp(words[0].c_str(), "stop") == 0) {
        if (words.size() < 2) {
            console.Print("Usage: sound stop <instance name>|all");
            return 1;
        }
        // "all" is tested before the lookup, so it is not searched for as an instance name.
        if (strcasecmp(words[1].c_str(), "all") == 0) {
            if (app) app->StopAllSounds();
            return 1;
        }
        // Keeps an unknown name from reaching the find-or-create call below, which could otherwise
        // make a new instance just to stop it.
        if (!app || !app->sounds.FindByName(words[1].c_str())) {
            console.Print("Sound instance '%s' not found", words[1].c_str());
            return 1;
        }
        app->StopSound(app->FindOrCreateSound(app->FindOrCreateSoundRes("default", false), words[1].c_str()), 0);
        return 1;
    }
    if (strcasecmp(words[0].c_str(), "start") == 0) {
        if (words.size() < 2) {
            console.Print("Usage: sound start <resource name> [loop]");
            return 1;
        }
        FileManagerList* files = gEngineGlobals ? gEngineGlobals->fileManager : nullptr;
        // The file is looked up first, so that no resource is requested for a file that is not
        // there.
        if (!app || !files || !files->Exists(words[1].c_str())) {
            console.Print("Sound resource '%s' not found (be sure to include the extension)", words[1].c_str());
            return 1;
        }
        char instance[32];
        // The number makes each start an instance of its own, StartCmdSound1, then StartCmdSound2.
        // The name printed below is the one "sound stop" takes.
        std::snprintf(instance, sizeof instance, "StartCmdSound%d", static_cast<int>(gSoundNumber++));
        const ResourceHandle sound =
            app->FindOrCreateSound(app->FindOrCreateSoundRes(words[1].c_str(), true), instance);
        // Only "loop" as the third word makes the sound repeat; another word there is ignored.
        const bool loop = words.size() > 2 && strcasecmp(words[2].c_str(), "loop") == 0;
        app->PlaySound(sound, loop ? 1 : 0, nullptr);
        console.Print("Sound started as instance %s", instance);
        return 1;
    }
    console.Print("Usage: sound [enable|disable|start|stop]");
    return 1;
}

int32_t ConsoleCmdPan(ConsoleInterpreter& console, const char* arguments) {
    GameApp* app = TheGameApp();
    const std::vector<std::string> words = SplitWords(arguments, " ");
    if (!app || words.empty()) return 1;
    const std::string& name = words[0];
    if (!plat::IsContainedPath(name)) {
        console.Print("Invalid path %s", name.c_str());
        return 1;
    }
    // By default the view is 60 degrees wide and the step is 10, which gives 36 pictures. A word
    // that is no number reads as 0 and fails the range checks below.
    const int fov = words.size() > 1 ? std::atoi(words[1].c_str()) : 60;
    const int step = words.size() > 2 ? std::atoi(words[2].c_str()) : 10;
    if (fov < 30 || fov > 120) {
        DebugPrint("Field of view must be between 30 and 120");
        return 1;
    }
    // The lower bound also keeps the loop below finite, since a step of 0 would never reach 360.
    if (step < 5 || step > 90) {
        DebugPrint("Degrees must be between 5 and 90");
        return 1;
    }
    // Stands behind the argument checks, so a refused command does not make the console flicker.
    ConsoleHidden hidden(*app);
    plat::Rect view;
    float nearPlane = 0, farPlane = 0, fieldOfView = 0;
    // The current viewport is read first, both to keep its rectangle and planes and to have the
    // old field of view for later.
    app->GetViewport(&view, &nearPlane, &farPlane, &fieldOfView);
    const GVector* eyePointer = app->GetCameraEye();
    const GVector* targetPointer = app->GetCameraTarget();
    const bool hasCamera = eyePointer && targetPointer;
    const GVector eye = hasCamera ? *eyePointer : GVector{};
    const GVector target = hasCamera ? *targetPointer : GVector{};
    constexpr float kDegrees = 3.14159265f / 180.0f;
    // Only the field of view changes, and it is given in radians: 60 degrees go in as about 1.047.
    app->SetViewport(view, nearPlane, farPlane, static_cast<float>(fov) * kDegrees);
    app->SetCameraPitch(0.0f, false);
    // A step of 90 saves yaws 0, 90, 180 and 270 as files _0 to _3. A step that does not divide
    // 360 ends short of the full turn: 50 gives eight pictures, the last at 350.
    for (int yaw = 0, frame = 0; yaw < 360; yaw += step, ++frame) {
        app->SetCameraYaw(static_cast<float>(yaw) * kDegrees, true);
        char file[1100];
        std::snprintf(file, sizeof file, "%s_%d.bmp", name.c_str(), frame);
        if (!SaveClientFrame(*app, file)) {
            DebugPrint("Error writing %s", file);
            hidden.restore = false;
            return 1;
        }
        DebugPrint("Saved screenshot %s.", file);
    }
    // The old field of view came from GetViewport, so it goes back without a conversion from
    // degrees.
    app->SetViewport(view, nearPlane, farPlane, fieldOfView);
    if (hasCamera) {
        app->SetCameraEye(eye);
        app->SetCameraTarget(target, true);
    }
    return 1;
}

int32_t ConsoleCmdDialog(ConsoleInterpreter& console, const char* arguments) {
    if (!gGames || !gGames->HasServerGame()) {
        console.Print("%s", kNoSimulation);
        return 1;
    }
    const std::vector<std::string> words = SplitWords(arguments, " ");
    // The noun, the verb and the case must all be given; the talker may be left out.
    if (words.size() < 3) return 0;
    int32_t speaker = words.size() > 3 ? gGames->FindSpeakerCode(words[3].c_str()) : -1;
    // Used both when no talker was named and when the name has no code.
    if (speaker < 0) speaker = 1002;
    gGames->PlayDialog(words[0].c_str(), words[1].c_str(), words[2].c_str(), speaker);
    return 1;
}

int32_t ConsoleCmdTestTrace(ConsoleInterpreter& console, const char*) {
    if (!gGames) {
        console.Print("%s", kNoSimulation);
        return 1;
    }
    constexpr int kRays = 500000;
    constexpr uint32_t kTraceFlags = 3211404;
    // The fixed seed makes each run trace the same rays, so that times from different runs can be
    // compared.
    GameSrand(0);
    // For example, a random number of 1234 gives 234 - 500 = -266.
    const auto coordinate = [] { return static_cast<float>(GameRand() % 1000 - 500); };
    const uint32_t start = plat::GetTickCount();
    for (int i = 0; i < kRays; ++i) {
        // Separate statements fix the order of the six draws. As arguments of one call they could
        // be evaluated in another order and give other rays.
        GVector from{}, to{};
        from.x = coordinate();
        from.y = coordinate();
        from.z = coordinate();
        to.x = coordinate();
        to.y = coordinate();
        to.z = coordinate();
        // The result is dropped, since only the time spent matters here.
        gGames->TraceSegment(from, to, kTraceFlags);
    }
    uint32_t elapsed = plat::GetTickCount() - start;
    // Without this a run of 0 ms would give an infinite rate, and converting that to int is
    // undefined.
    if (elapsed == 0) elapsed = 1;
    // 2000 ms, for example, print as 0.004 ms/ray and 250000 rays/sec.
    DebugPrint("%d rays traced in %d ms (%f ms/ray, %d rays/sec)", kRays, static_cast<int>(elapsed),
               static_cast<double>(elapsed) / kRays, static_cast<int>(kRays * 1000.0 / elapsed));
    return 1;
}

int32_t ConsoleCmdPaintball(ConsoleInterpreter&, const char*) {
    GameApp* app = TheGameApp();
    // Only sets the flag in the setup; no game is started here.
    if (app && app->setup) app->setup->paintball = 1;
    return 1;
}

int32_t ConsoleCmdSpawn(ConsoleInterpreter& console, const char* arguments) {
    if (!gGames || !gGames->HasClientGame()) {
        console.Print("%s", kNoSimulation);
        return 1;
    }
    if (!gGames->HasServerGame()) {
        console.Print("Entities can only be spawned at the server.");
        return 1;
    }
    std::vector<std::string> words = SplitWords(arguments, " ,\t");
    if (words.empty()) {
        console.Print("Must specify classname");
        return 1;
    }
    // A copy, because after the erase a reference to the first word would name the next one.
    const std::string className = words[0];
    words.erase(words.begin());
    // The cut comes before the search for targetname, so a targetname beyond the limit does not
    // count. The origin is added afterwards and is not subject to the cut.
    if (words.size() > kMaxSpawnWords) words.resize(kMaxSpawnWords);
    bool named = false;
    // Searching backwards from position 0 tests the start of the word only, so "xtargetname=a"
    // does not pass. The match is case-sensitive.
    for (const std::string& word : words)
        named = named || word.rfind("targetname=", 0) == 0;
    if (!named) {
        console.Print("Must specify targetname");
        return 1;
    }
    GVector origin{};
    // Stands when the local player's position cannot be had.
    char originWord[128] = "origin=0 0 0";
    if (gGames->LocalPlayerPosition(origin))
        std::snprintf(originWord, sizeof originWord, "origin=%.2f %.2f %.2f", origin.x, origin.y, origin.z);
    // The origin contains blanks but must stay one word, so it is added after the split, as in
    // "origin=12.00 -3.50 64.00".
    words.emplace_back(originWord);
    gGames->CreateEntity(className.c_str(), words);
    return 1;
}

int32_t ConsoleCmdPrompt(ConsoleInterpreter&, const char* arguments) {
    GameApp* app = TheGameApp();
    if (!*arguments || !gPromptMaker || !app) return 0;
    PromptBase* prompt = gPromptMaker(arguments);
    if (!prompt) return 0;
    PromptStack* stack = app->GetPromptStack();
    // The maker may hand back the prompt that is already on top; pushing it again would put it on
    // the stack twice.
    if (stack && stack->Top() == prompt) return 1;
    app->PushPrompt(prompt);
    return 1;
}

int32_t ConsoleCmdPromptCtrl(ConsoleInterpreter&, const char* arguments) {
    if (!*arguments || !gControls) return 0;
    UIElement* control = gControls->Build(arguments);
    if (!control) return 0;
    GameApp* app = TheGameApp();
    PromptStack* stack = app ? app->GetPromptStack() : nullptr;
    PromptBase* top = stack ? stack->Top() : nullptr;
    // Until AddToPrompt accepts it, the control belongs to this handler. With no prompt open, or
    // on a negative answer, nobody has taken it and it is deleted here.
    if (!top || gControls->AddToPrompt(*top, control) < 0) {
        delete control;
        return 1;
    }
    // Runs only once the control is part of the prompt, never on one that was just deleted.
    gControls->Complete(control);
    return 1;
}

int32_t ConsoleCmdPopPrompts(ConsoleInterpreter&, const char* arguments) {
    GameApp* app = TheGameApp();
    PromptStack* stack = app ? app->GetPromptStack() : nullptr;
    if (!stack) return 1;
    const std::vector<std::string> words = SplitWords(arguments, " \t");
    // With two or more words the second names the prompt to stop at, and the first is not read.
    // Prompts are popped until that one is on top, or until none is left if it is not on the
    // stack.
    if (words.size() >= 2) {
        while (stack->Top() && strcasecmp(stack->Top()->GetName(), words[1].c_str()) != 0)
            app->PopPrompt();
        return 1;
    }
    // No word pops one prompt and "3" pops three. A zero, a negative number or text that is no
    // number also pops one.
    int count = words.size() == 1 ? std::atoi(words[0].c_str()) : 1;
    if (count < 2) count = 1;
    // Asking for the top each time ends the loop early when the stack holds fewer prompts than
    // were asked for.
    for (int i = 0; i < count && stack->Top(); ++i)
        app->PopPrompt();
    return 1;
}

// Opens only what the player typed: an address on the web or a file in the game folder.
int32_t ConsoleCmdShellExecute(ConsoleInterpreter& console, const char* arguments) {
    if (!*arguments) return 0;
    // A line that was not typed is accepted without effect and without a message.
    if (!console.IsTypedCommand()) return 1;
    const std::string target = arguments;
    const bool web = strncasecmp(arguments, "http://", 7) == 0 || strncasecmp(arguments, "https://", 8) == 0;
    // A target that is no web address must pass the path check and exist as a file; otherwise
    // nothing is opened.
    if (!web && !(plat::IsContainedPath(target) && plat::FileExists(target))) {
        console.Print("Invalid path %s", arguments);
        return 1;
    }
    // A web address goes on as typed, while a file is first turned into its resolved path.
    OpenSystemTarget(web ? target : plat::ResolvePath(target));
    return 1;
}

int32_t ConsoleCmdUdpReliable(ConsoleInterpreter& console, const char* arguments) {
    // Without an argument the flag is only shown, not changed.
    if (!*arguments) {
        console.Print("UDP Reliable flag: %s", udpReliable ? "True" : "False");
        return 1;
    }
    const bool on = strcasecmp(arguments, "on") == 0;
    // A word other than "on" and "off" is refused and leaves the flag as it was.
    if (!on && strcasecmp(arguments, "off") != 0) return 0;
    udpReliable = on ? 1 : 0;
    console.Print("UDP Reliable flag set to %s", on ? "True" : "False");
    return 1;
}

int32_t ConsoleCmdHandsUp(ConsoleInterpreter&, const char*) {
    GameApp* app = TheGameApp();
    if (!app || !gGames || !gGames->HasClientGame()) return 1;
    const uint8_t shown = app->handsUp ? 0 : 1;
    // The application's flag follows only when the game accepted the change, so the two stay in
    // step.
    if (gGames->ApplyHands(shown != 0)) app->handsUp = shown;
    return 1;
}

void SetCommandGames(CommandGames* games) {
    gGames = games;
}
CommandGames* TheCommandGames() {
    return gGames;
}

void SetPromptMaker(PromptMaker prompt) {
    // An empty function uninstalls the maker, and the prompt command then returns 0.
    gPromptMaker = std::move(prompt);
}
void SetControlFactory(ControlFactory* factory) {
    // Not owned; with null the promptctrl command returns 0.
    gControls = factory;
}

void SetSystemOpener(SystemOpener opener) {
    gOpener = std::move(opener);
}
void OpenSystemTarget(const std::string& target) {
    // Recorded before the opening, so a target is listed whichever way it is then opened.
    gOpened.push_back(target);
    // An installed opener replaces the platform call completely.
    if (gOpener)
        gOpener(target);
    else
        plat::OpenTarget(target.c_str());
}
const std::vector<std::string>& OpenedTargets() {
    // A reference to the live list, which grows with later openings; copy it to keep a fixed
    // state.
    return gOpened;
}

bool ReadPointFile(const char* fileName, std::vector<GScreenVertex>& points) {
    FILE* file = plat::OpenFile(fileName, "r");
    // The one failure reported. The caller's points are cleared only after the file is open, so
    // they survive a failed open.
    if (!file) return false;
    points.clear();
    float x = 0, y = 0, z = 0;
    // Ends at the point limit, at the end of the file or at the first place that does not yield
    // three numbers. The points read up to there are kept and the call still succeeds.
    while (points.size() < kMaxPointFilePoints && std::fscanf(file, "%f %f %f", &x, &y, &z) == 3) {
        GScreenVertex point{};
        point.x = x;
        // The second and third numbers change places: "1 2 3" becomes x 1, y 3, z 2.
        point.y = z;
        point.z = y;
        point.diffuse = 0xFFFF0000u;
        points.push_back(point);
    }
    std::fclose(file);
    return true;
}

// This text and the next each serve two rows of the table, where two names share one handler.
const char* const kSingleHelp = "start a single player game.  format: single <map>";
const char* const kEntHelp = "send a command to all entities with the specified name";

// Several names may lead to the same handler, as "?" and "help" or "ent" and "entity" do. The null
// row marks the end for code that walks the table without a count, so new rows belong above it.
const ConsoleCommand kConsoleCommandTable[] = {
    {"btn", ConsoleCmdBtn, "send a game button to the client"},
    {"stats", ConsoleCmdStats, "toggles statistics on/off"},
    {"quit", ConsoleCmdQuit, "quits program"},
    {"savecon", ConsoleCmdSaveCon, "save console text to disk.  format: savecon <filename>"},
    {"start", ConsoleCmdStart, "start a game.  format: startgame <single|host|join> <map>"},
    {"single", ConsoleCmdSingle, kSingleHelp},
    {"+", ConsoleCmdSingle, kSingleHelp},
    {"stop", ConsoleCmdStop, "stop current game"},
    {"clearcon", ConsoleCmdClearCon, "clear console text"},
    {"clearlog", ConsoleCmdClearLog, "clear log file"},
    {"logger", ConsoleCmdLogger, "enable/disable logging. format: logger on|off"},
    {"logmsg", ConsoleCmdLogMsg, "log a message.  format: log <message>"},
    {"flat", ConsoleCmdFlat, "flat shading"},
    {"lmaps", ConsoleCmdLmaps, "lightmap shading"},
    {"blmaps", ConsoleCmdBlmaps, "build lightmaps for current scene"},
    {"?", ConsoleCmdHelp, "displays help"},
    {"help", ConsoleCmdHelp, "displays help"},
    {"ent", ConsoleCmdEnt, kEntHelp},
    {"entity", ConsoleCmdEnt, kEntHelp},
    {"listents", ConsoleCmdListEnts, "list all active entities"},
    {"mapkey", ConsoleCmdMapKey, "map a key to a command string. format: mapkey <key> <commandstring>"},
    {"defmacro", ConsoleCmdDefMacro, "define a console macro.format: defmacro <macroname> <commandstring>"},
    {"run", ConsoleCmdRun, "run a console script"},
    {"genconscript", ConsoleCmdGenConScript, "generate a console script based on current configuration"},
    {"ptfile", ConsoleCmdPtFile,
     "load a point file.  format: ptfile <filename>.  leave off filename to clear pointfile"},
    {"showconsole", ConsoleCmdShowConsole, "Show the console."},
    {"ai", ConsoleCmdAi, "Start the AI processor"},
    {"texstats", ConsoleCmdTexStats, "Display texture statistics for current viewpoint"},
    {"memstats", ConsoleCmdMemStats, "Display system memory usage statistics"},
    {"screenshot", ConsoleCmdScreenshot, "Save a screenshot"},
    {"whereami", ConsoleCmdWhereAmI, "Dump properties of current cell"},
    {"whichsound", ConsoleCmdWhichSound, "Display sound name for specified index"},
    {"sound", ConsoleCmdSound, "Execute sound manager command"},
    {"pan", ConsoleCmdPan, "Generate a panorama.  Format: pan <filename> [fov [deg]]"},
    {"dialog", ConsoleCmdDialog, "Play dialog.  Format: dialog <noun> <verb> <case> [talker]"},
    {"testtrace", ConsoleCmdTestTrace, "Test ray tracing performance."},
    {"paintball", ConsoleCmdPaintball, "Play a paintball game."},
    {"spawn", ConsoleCmdSpawn, "Spawn an entity.  format: spawn <classname> <parms>"},
    {"prompt", ConsoleCmdPrompt, "Load a prompt.  Format: prompt <promptname>"},
    {"promptctrl", ConsoleCmdPromptCtrl, "Internal use only."},
    {"popprompts", ConsoleCmdPopPrompts, "Internal use only."},
    {"ShellExecute", ConsoleCmdShellExecute, "Executes the specified thingy (URL, file, whatever)"},
    {"UDPReliable", ConsoleCmdUdpReliable, "Toggles the 'UDP Reliable' flag."},
    {"handsup", ConsoleCmdHandsUp, "Toggles the visibility of players hands/weapons."},
    {nullptr, nullptr, nullptr},
};
