#pragma once
// The application started as the program starts it, with the menus and the
// prompt screens installed, over a copy of the build's content (VESK_DATA_DIR)
// in the fuzz scratch folder, on a headless window: what the prompt fuzz
// targets drive. The folder's "console.con" is emptied, so that nothing runs
// at start.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/GResource.h"
#include "fuzz/FuzzScratch.h"
#include "game/app/GameApp.h"
#include "game/app/tests/HeadlessAppSetup.h"
#include "platform/constants.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "ui/menus/MenuDialog.h"
#include "ui/prompts/PromptInstall.h"

// Keeps the sprites loaded now loaded for good. Without it each input's prompt
// reads its pictures again and drops them at its end, which is most of a run;
// the inputs never reach the pictures.
inline void HoldLoadedSprites(GEngine& engine) {
    static std::set<GResource*> held;
    for (int32_t slot = 0; slot < engine.sprites.SlotCount(); ++slot) {
        GResource* sprite = engine.sprites.At(slot);
        if (sprite && sprite->IsLoaded() && held.insert(sprite).second) sprite->Lock();
    }
}

// Every window message queued so far, taken and dropped.
inline void DrainMessages() {
    plat::Msg msg;
    while (plat::PeekMessage(&msg, true)) {
    }
}

inline GameApp* StartFuzzPromptApp() {
    static std::string word = "-nointro";
    static char* argv[] = {word.data(), nullptr};
    plat::Initialise(plat::Backend::Headless);
    const std::filesystem::path folder = FuzzScratchFolder();
    std::filesystem::copy(VESK_DATA_DIR, folder / "data", std::filesystem::copy_options::recursive);
    std::ofstream(folder / "vesk.ini", std::ios::binary) << "[VESK]\nPaths=data\n";
    std::ofstream(folder / "data" / "console.con", std::ios::binary | std::ios::trunc) << "";
    plat::SetCurrentDirectory(folder.string());
    InstallMenus();
    InstallPrompts();
    PrepareHeadlessApp([](const char*) {});
    plat::HWND window =
        plat::CreateWindowEx(plat::WS_EX_TOPMOST, "Vesk3Window", "VESK", plat::WS_POPUP, 0, 0, 2048, 1536, 0);
    auto* app = new GameApp(argv, 1);
    gEngineGlobals->game = app;
    app->Init(window, 0);
    DrainMessages();
    return app;
}
