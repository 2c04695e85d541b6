#pragma once
// The driver's game object on a headless 640x480 window over the build's
// content folder, initialised as the program does it, with the program's
// headless clock: frozen, moved by one frame's time before each frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "DriverGame.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/MachineInfo.h"
#include "engine/MessageDispatcher.h"
#include "engine/Runner.h"
#include "engine/render/RasterizerHooks.h"
#include "engine/resources/GFileSystem.h"
#include "engine/world/WorldRender.h"
#include "platform/clock.h"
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
        log.clear();
        if (!scratch.empty()) std::filesystem::remove_all(scratch);
        scratch.clear();
    }
    // The driver on the given content folder (by default the build's); its log lines are kept.
    DriverGame* Start(bool software, const std::string& folder = VESK_DATA_DIR) {
        plat::headless::FreezeClock(0);
        auto* disk = new GFileSystem;
        disk->IndexDirectory(folder.c_str(), 1, nullptr, 0);
        files = new FileManagerList;
        files->Add(disk);
        gEngineGlobals->fileManager = files;
        auto* game = new DriverGame(0, software);
        game->SetLog([this](const char* line) { log.emplace_back(line); });
        gEngineGlobals->game = game;
        game->Init(window, 0);
        return game;
    }
    // Frames as the program runs them headless: the clock moved, the frame drawn and presented,
    // the engine's frame number counted on.
    static void RunFrames(DriverGame& game, int count) {
        for (int i = 0; i < count; ++i) {
            plat::headless::AdvanceTime(DriverGame::kHeadlessFrameMs);
            FrameTick(&game);
            NextFrameNumber();
        }
    }
    static void NextFrameNumber() {
        gEngineGlobals->previousFrameNumber = gEngineGlobals->frameNumber;
        gEngineGlobals->frameNumber += 1;
    }
    // A scratch copy of the build's content folder without the named files; removed at tear-down.
    std::string ContentWithout(const std::vector<std::string>& left) {
        scratch = std::filesystem::temp_directory_path() / ("vesk-content-" + std::to_string(std::random_device{}()));
        std::filesystem::copy(VESK_DATA_DIR, scratch, std::filesystem::copy_options::recursive);
        for (const std::string& name : left)
            std::filesystem::remove(scratch / name);
        return scratch.string();
    }
    bool Logged(const std::string& line) const {
        for (const std::string& l : log)
            if (l == line) return true;
        return false;
    }

    plat::HWND window = nullptr;
    FileManagerList* files = nullptr;
    std::vector<std::string> log;
    std::filesystem::path scratch;
};
