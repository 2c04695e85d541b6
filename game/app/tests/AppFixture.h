#pragma once
// The application on a headless window over a small game folder of its own
// (vesk.ini and an empty console.con before the build's content), started as the
// program starts it, with the debug print and the pauses recorded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/MachineInfo.h"
#include "engine/MessageDispatcher.h"
#include "engine/Runner.h"
#include "engine/render/RasterizerHooks.h"
#include "engine/sound/SoundStartup.h"
#include "engine/world/WorldRender.h"
#include "game/app/GameApp.h"
#include "game/app/tests/HeadlessAppSetup.h"
#include "platform/constants.h"
#include "platform/device3d.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/process.h"
#include "platform/window.h"

// Counts the pauses of sounds and movies instead of making them.
class RecordingApp : public GameApp {
public:
    using GameApp::GameApp;
    int mediaPauses = 0;
    int mediaResumes = 0;

protected:
    void PauseAllMedia() override { ++mediaPauses; }
    void ResumeAllMedia() override { ++mediaResumes; }
};

// A layer that takes what it is told to and counts what it got.
class ProbeLayer : public UIElement {
public:
    int32_t OnKeyDown(uint32_t key, uint32_t) override {
        keys.push_back(key);
        return takeKeys;
    }
    int32_t OnLButtonDown(const plat::Point*) override {
        ++buttons;
        return takeButtons;
    }
    void Update() override { ++updates; }
    void Draw() override { ++draws; }
    std::vector<uint32_t> keys;
    int buttons = 0, updates = 0, draws = 0;
    int32_t takeKeys = 0, takeButtons = 0;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareHeadlessApp([this](const char* line) {
            debug.emplace_back(line);
            if (std::getenv("APP_TEST_ECHO")) std::fprintf(stderr, "%s\n", line);
        });
        folder = std::filesystem::temp_directory_path() / ("vesk-app-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder / "data");
        // The folder's own files first, then the build's content.
        Write("vesk.ini", std::string("[VESK]\nPaths=data;") + VESK_DATA_DIR + "\n");
        Write("data/console.con", "");
        previousDirectory = plat::GetCurrentDirectory();
        plat::SetCurrentDirectory(folder.string());
    }

    void TearDown() override {
        if (gEngineGlobals->game) delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
        delete gEngineGlobals->dispatcher;
        gEngineGlobals->dispatcher = nullptr;
        delete gEngineGlobals->machineInfo;
        gEngineGlobals->machineInfo = nullptr;
        SetDebugSink(nullptr);
        plat::SetCurrentDirectory(previousDirectory);
        std::filesystem::remove_all(folder);
        ResetEngineGlobals();
        ResetAppSwitches();
        plat::headless::Reset();
        plat::refdevice::Reset();
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
    }

    // Made as the runner makes it: the window, the words, the object, then Init.
    RecordingApp& Start(const std::vector<std::string>& commandWords = {"-nointro"}) {
        wordText = commandWords;
        wordPointers.clear();
        for (std::string& w : wordText)
            wordPointers.push_back(w.data());
        wordPointers.push_back(nullptr);
        window = plat::CreateWindowEx(plat::WS_EX_TOPMOST, "Vesk3Window", "VESK", plat::WS_POPUP, 0, 0, 2048, 1536, 0);
        auto* app = new RecordingApp(wordPointers.data(), static_cast<int>(wordText.size()));
        gEngineGlobals->game = app;
        app->Init(window, 0);
        return *app;
    }

    // One frame as the runner runs it, the clock moved first.
    void Frame(uint32_t ms = 40) {
        plat::headless::AdvanceTime(ms);
        if (GEngine* game = gEngineGlobals->game) FrameTick(game);
        gEngineGlobals->frameNumber += 1;
    }

    bool Logged(const std::string& line) const {
        for (const std::string& l : debug)
            if (l == line) return true;
        return false;
    }

    std::filesystem::path folder;
    std::string previousDirectory;
    std::vector<std::string> debug;
    std::vector<std::string> wordText;
    std::vector<char*> wordPointers;
    plat::HWND window = nullptr;
};
