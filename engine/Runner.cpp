/*
 * Brings up the window and the game object, then alternates between emptying the message queue and
 * running one frame until a quit message arrives. The engine services come first, then the window,
 * then the game, whose Init needs the window handle. The loop and the window procedure share the
 * game through gEngineGlobals, and a handler may delete it and null that pointer, so the loop
 * reads it again on each pass. The loop also polls the cursor itself, once per running frame, and
 * keeps the result for messages that carry no point.
 */
#include "engine/Runner.h"

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "engine/MachineInfo.h"
#include "engine/MessageDispatcher.h"
#include "engine/SoundHooks.h"
#include "platform/clock.h"
#include "platform/constants.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

// Written only by passes that run a frame, so it keeps its old value while the game is inactive or
// paused.
plat::Point sLastCursor;

// Without a window there is nothing to run: the text is shown and the process ends
// with 1 (there is no game object yet for the engine's fatal path).
[[noreturn]] void FailStart(const char* text) {
    plat::WriteFatalText(text);
    plat::MessageBox(nullptr, text, "", plat::MB_OK | plat::MB_ICONERROR);
    plat::ExitProcess(1);
}

plat::HWND CreateGameWindow(int menuId, const char* className, const char* title) {
    EngineGlobals& g = *gEngineGlobals;
    int screenWidth = plat::GetSystemMetrics(plat::SM_CXSCREEN);
    int screenHeight = plat::GetSystemMetrics(plat::SM_CYSCREEN);
    if (g.fullScreen) {
        g.windowWidth = screenWidth;
        g.windowHeight = screenHeight;
        uint32_t style = plat::WS_POPUP | (menuId ? plat::WS_CAPTION : 0);
        return plat::CreateWindowEx(plat::WS_EX_TOPMOST, className, title, style, 0, 0, screenWidth, screenHeight,
                                    menuId);
    }
    int x = plat::CW_USEDEFAULT;
    int y = plat::CW_USEDEFAULT;
    // The frame, caption and menu are added so that the client area comes out at the game's size,
    // and the window is centred. With a 1920 wide screen, an 800 wide game and 4 pixel frames, the
    // width is 808 and x is 960 - 404 = 556.
    if (screenWidth > g.gameWidth) {
        g.windowWidth = g.gameWidth + 2 * plat::GetSystemMetrics(plat::SM_CXFRAME);
        g.windowHeight = g.gameHeight + 2 * plat::GetSystemMetrics(plat::SM_CYFRAME) +
                         plat::GetSystemMetrics(plat::SM_CYCAPTION) +
                         (menuId ? plat::GetSystemMetrics(plat::SM_CYMENU) : 0);
        x = screenWidth / 2 - g.windowWidth / 2;
        y = screenHeight / 2 - g.windowHeight / 2;
    } else {
        g.windowWidth = g.gameWidth;
        g.windowHeight = g.gameHeight;
    }
    return plat::CreateWindowEx(0, className, title, plat::WS_OVERLAPPEDWINDOW, x, y, g.windowWidth, g.windowHeight,
                                menuId);
}

void RunMessageLoop(plat::HWND window) {
    EngineGlobals& g = *gEngineGlobals;
    bool quit = false;
    while (!quit) {
        plat::Msg msg;
        while (plat::PeekMessage(&msg, true)) {
            // Later messages stay queued; this pass still runs its frame.
            if (msg.message == plat::WM_QUIT) {
                quit = true;
                break;
            }
            plat::TranslateMessage(&msg);
            plat::DispatchMessage(&msg);
        }
        // Must be read after the queue is drained: a WM_CLOSE dispatched above deletes the game
        // and leaves null here.
        GEngine* game = g.game;
        if (!game) continue;
        if (!game->active) {
            // Sleeps until the next message instead of spinning. The window procedure sets active
            // again on WM_ACTIVATEAPP.
            plat::WaitMessage();
        } else if (game->pauseCount <= 0) {
            plat::Point cursor;
            plat::GetCursorPos(&cursor);
            ScreenToGamePoint(window, cursor);
            sLastCursor = cursor;
            game->OnMouseMove(cursor);
            if (g.game != game) continue; // the move ended the game object
            FrameTick(game);
            // Both counters move after the tick: when frame 7 ends, the previous number is 7 and
            // the current one is 8.
            g.previousFrameNumber = g.frameNumber;
            g.frameNumber += 1;
        }
    }
}

} // namespace

void CreateEngineServices() {
    EngineGlobals& g = *gEngineGlobals;
    // A repeated call replaces both services; on the first one the pointers are null and the
    // deletes do nothing.
    delete g.machineInfo;
    g.machineInfo = new MachineInfo();
    delete g.dispatcher;
    g.dispatcher = new MessageDispatcher();
}

void SetFileManager(FileManagerList* fileManager) {
    gEngineGlobals->fileManager = fileManager;
}

plat::Point LastPolledCursor() {
    return sLastCursor;
}

int RunApplication(uintptr_t instance, uintptr_t previousInstance, const char* commandLine, int /*showCommand*/,
                   GameFactory factory, int menuId, int /*acceleratorId*/, int titleStringId, int iconId,
                   const char* className) {
    EngineGlobals& g = *gEngineGlobals;
    plat::HICON icon = plat::LoadIcon(iconId ? iconId : plat::IDI_APPLICATION);

    if (!previousInstance) {
        plat::WndClass wc;
        wc.style = plat::CS_HREDRAW | plat::CS_VREDRAW;
        wc.proc = AppWindowProc;
        wc.iconId = iconId ? iconId : plat::IDI_APPLICATION;
        wc.cursorId = plat::IDC_ARROW;
        wc.brush = plat::BLACK_BRUSH;
        wc.menuId = menuId;
        wc.className = className;
        if (!plat::RegisterClass(wc)) FailStart("Unable to register the window class");
    }

    char title[100];
    plat::LoadString(titleStringId, title, sizeof title);
    SafeStrCopy(g.appName, title, sizeof g.appName);

    CreateEngineServices();

    // CreateWindowEx calls AppWindowProc before it returns. The game is still null then, so none
    // of those messages reaches a game slot.
    plat::HWND window = CreateGameWindow(menuId, className, g.appName);
    if (!window) FailStart("Unable to create the game window");
    if (icon) {
        // WM_SETICON takes 1 for the large icon and 0 for the small one; both get the same handle.
        plat::SendMessage(window, plat::WM_SETICON, 1, static_cast<intptr_t>(icon));
        plat::SendMessage(window, plat::WM_SETICON, 0, static_cast<intptr_t>(icon));
    }
    plat::ShowWindow(window, plat::SW_SHOWNORMAL);
    plat::UpdateWindow(window);
    plat::SetFocus(window);
    if (g.fullScreen)
        plat::SetWindowPos(window, plat::HWND_TOPMOST_VALUE, 0, 0, 0, 0, plat::SWP_NOSIZE | plat::SWP_NOMOVE);

    CommandWords words = SplitCommandLine(commandLine);
    g.game = factory ? factory(words.words, words.count) : nullptr;
    // The loop starts whatever the game's initialisation answers.
    if (g.game) g.game->Init(window, instance);

    RunMessageLoop(window);

    // Null already when WM_CLOSE ended the game; after a quit message posted another way, the game
    // is deleted here.
    delete g.game;
    g.game = nullptr;
    delete g.dispatcher;
    g.dispatcher = nullptr;
    return 0;
}

void FrameTick(GEngine* game) {
    game->Update(plat::timeGetTime());
    game->PresentFrame();
    if (auto updateSound = GetSoundHooks().update) updateSound(*game);
    if (MessageDispatcher* dispatcher = gEngineGlobals->dispatcher) dispatcher->DispatchObjectMessages();
}

// Does nothing once the game pointer is null, so it may follow a normal end. The window handle is
// copied before the delete because it lives in the game object, and IsWindow skips a window that
// is already gone. The pointer is cleared before DestroyWindow, whose messages re-enter
// AppWindowProc and must not reach the deleted game.
void ShutdownApplication() {
    EngineGlobals& g = *gEngineGlobals;
    GEngine* game = g.game;
    if (!game) return;
    try {
        // In full-screen mode the desktop surface is made visible first, once the display objects exist.
        plat::HWND window = game->window;
        delete game;
        g.game = nullptr;
        if (window && plat::IsWindow(window)) plat::DestroyWindow(window);
    } catch (...) {
        // Nothing more can be done this late.
    }
}
