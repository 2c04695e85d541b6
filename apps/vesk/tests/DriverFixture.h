#pragma once
// The driver's game object on a headless 640x480 window over the build's
// content folder, initialised as the program does it.
#include <gtest/gtest.h>

#include <string>

#include "DriverGame.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/MachineInfo.h"
#include "engine/MessageDispatcher.h"
#include "engine/Runner.h"
#include "engine/render/RasterizerHooks.h"
#include "engine/resources/GFileSystem.h"
#include "engine/world/WorldRender.h"
#include "platform/constants.h"
#include "platform/device3d.h"
#include "platform/headless.h"
#include "platform/window.h"

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset();
        plat::refdevice::Reset();
        ResetEngineGlobals();
        CreateEngineServices();
        InstallRasterizerHooks();
        InstallWorldRenderHooks();
        plat::WndClass wc;
        wc.proc = AppWindowProc;
        wc.className = "DriverTestWindow";
        plat::RegisterClass(wc);
        gEngineGlobals->fullScreen = 0;
        window = plat::CreateWindowEx(0, wc.className, "test", plat::WS_OVERLAPPEDWINDOW, 10, 20,
                                      gEngineGlobals->gameWidth + 8, gEngineGlobals->gameHeight + 8 + 19, 0);
    }
    void TearDown() override {
        // The game first: unloading the scene deletes its scratch copy of the lightmaps.
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
        gEngineGlobals->fileManager = nullptr;
        delete files;
        files = nullptr;
        delete gEngineGlobals->dispatcher;
        delete gEngineGlobals->machineInfo;
        ResetEngineGlobals();
        plat::headless::Reset();
        plat::refdevice::Reset();
    }
    // The driver on the given content folder (by default the build's).
    DriverGame* Start(bool software, const std::string& folder = VESK_DATA_DIR) {
        auto* disk = new GFileSystem;
        disk->IndexDirectory(folder.c_str(), 1, nullptr, 0);
        files = new FileManagerList;
        files->Add(disk);
        gEngineGlobals->fileManager = files;
        auto* game = new DriverGame(0, software);
        gEngineGlobals->game = game;
        game->Init(window, 0);
        return game;
    }

    plat::HWND window = nullptr;
    FileManagerList* files = nullptr;
};
