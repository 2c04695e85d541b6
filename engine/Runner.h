#pragma once
// The process's spine on the engine side: the window, the message loop and
// the frame tick, and the window procedure that feeds the game's slots.
#include <cstdint>

#include "platform/types.h"

class GEngine;
class FileManagerList;

// Builds the game object from the command-line words; the words stay valid for the whole run.
using GameFactory = GEngine* (*)(char** words, int count);

// Registers the class (unless a previous instance is given), creates the
// window, the engine services and the game object, and runs the loop until
// the quit message, then returns 0. A class or window that cannot be made ends
// the process with its text on standard error and in a box, and exit code 1.
int RunApplication(uintptr_t instance, uintptr_t previousInstance, const char* commandLine, int showCommand,
                   GameFactory factory, int menuId, int acceleratorId, int titleStringId, int iconId,
                   const char* className);

// The machine information, then an empty message dispatcher, into the engine globals.
void CreateEngineServices();
void SetFileManager(FileManagerList* fileManager);

intptr_t AppWindowProc(plat::HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Screen coordinates to game coordinates, in place.
void ScreenToGamePoint(plat::HWND window, plat::Point& point);

// One frame: the game's update, presentation, the sound update, posted messages.
void FrameTick(GEngine* game);

// The emergency step after the runner returns or throws: ends a game object
// that still exists and destroys its window. Never throws.
void ShutdownApplication();

// The command line as words: at most kMaxCommandLineWords, the list ending in a null entry.
inline constexpr int kMaxCommandLineWords = 19;
inline constexpr int kCommandLineBufferSize = 1000;
struct CommandWords {
    char** words;
    int count;
};
// Copies the line (999 characters at most) into the process's one buffer and
// splits it there at blanks and tabs; words past the limit are ignored. A
// later call reuses the buffer.
CommandWords SplitCommandLine(const char* commandLine);

// The key remap of the European layouts (the low word of the keyboard layout);
// the character variant differs for the German layout's key 191 only.
uint32_t RemapKey(uint16_t layout, uint32_t code, bool character);

// The last cursor position the loop handed to the game (game coordinates).
plat::Point LastPolledCursor();
