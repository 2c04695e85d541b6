#pragma once
// A recording game on a window of the game's size, windowed or full-screen,
// initialised through the real display set-up on the headless backend.
#include <string>
#include <vector>

#include "engine/display/DisplayMode.h"
#include "engine/tests/SpineFixture.h"
#include "platform/headless.h"

class DisplayTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        plat::WndClass wc;
        wc.proc = AppWindowProc;
        wc.className = "DisplayTestWindow";
        plat::RegisterClass(wc);
    }

    // Windowed: a captioned window whose client area is the game size (the headless frame is 4, the caption 19).
    plat::HWND MakeWindow(bool fullScreen) {
        EngineGlobals& g = *gEngineGlobals;
        g.fullScreen = fullScreen ? 1 : 0;
        if (fullScreen) {
            window = plat::CreateWindowEx(plat::WS_EX_TOPMOST, "DisplayTestWindow", "test", plat::WS_POPUP, 0, 0,
                                          plat::GetSystemMetrics(plat::SM_CXSCREEN),
                                          plat::GetSystemMetrics(plat::SM_CYSCREEN), 0);
            g.windowWidth = plat::GetSystemMetrics(plat::SM_CXSCREEN);
            g.windowHeight = plat::GetSystemMetrics(plat::SM_CYSCREEN);
        } else {
            window = plat::CreateWindowEx(0, "DisplayTestWindow", "test", plat::WS_OVERLAPPEDWINDOW, 10, 20,
                                          g.gameWidth + 8, g.gameHeight + 8 + 19, 0);
        }
        return window;
    }

    // Init with the first window size of a game (none when width is 0).
    RecordingGame* Start(bool fullScreen, int width = 640, int height = 480, int threeD = 0) {
        MakeWindow(fullScreen);
        RecordingGame* game = MakeGame();
        game->onInit = [game, width, height, threeD] {
            return width ? game->SetWindowSize(width, height, threeD, 0) : 1;
        };
        game->Init(window, 0);
        return game;
    }

    // "WxH kind 3-D flag" of every mode record, in order.
    static std::vector<std::string> Modes(const GEngine& game) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < game.displayModes.Count(); ++i) {
            auto* m = static_cast<const DisplayMode*>(game.displayModes.At(i));
            out.push_back(std::to_string(m->width) + "x" + std::to_string(m->height) + " k" + std::to_string(m->kind) +
                          " " + std::to_string(m->threeD));
        }
        return out;
    }

    static std::vector<std::string> MessageTexts() {
        std::vector<std::string> out;
        for (const auto& box : plat::headless::MessageBoxes())
            out.push_back(box.text);
        return out;
    }
};
