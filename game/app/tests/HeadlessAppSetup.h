#pragma once
// The headless machine the application's tests and its console fuzz target start it on: engine
// services and hooks, a 2048x1536 screen with the game's modes, a frozen clock, the game's window
// class, and full screen at the front end's size, as the game starts by default.
#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/MachineInfo.h"
#include "engine/Runner.h"
#include "engine/render/RasterizerHooks.h"
#include "engine/sound/SoundStartup.h"
#include "engine/world/WorldRender.h"
#include "game/app/AppSwitches.h"
#include "platform/device3d.h"
#include "platform/headless.h"
#include "platform/window.h"

inline void PrepareHeadlessApp(DebugSink debug) {
    plat::headless::Reset();
    plat::refdevice::Reset();
    ResetEngineGlobals();
    ResetAppSwitches();
    CreateEngineServices();
    InstallRasterizerHooks();
    InstallWorldRenderHooks();
    InstallSoundHooks();
    SafeStrCopy(gEngineGlobals->appName, "VESK", sizeof gEngineGlobals->appName);
    plat::headless::SetScreenSize(2048, 1536);
    plat::headless::SetDisplayModes({{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}, {1920, 1080, 16}});
    plat::headless::FreezeClock(1000);
    SetDebugSink(std::move(debug));
    plat::WndClass wc;
    wc.proc = AppWindowProc;
    wc.className = "Vesk3Window";
    plat::RegisterClass(wc);
    gEngineGlobals->fullScreen = 1;
    gEngineGlobals->gameWidth = menuModeSize.width;
    gEngineGlobals->gameHeight = menuModeSize.height;
}
