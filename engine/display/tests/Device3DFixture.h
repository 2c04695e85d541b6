#pragma once
// A game whose debug notes are kept, started on a window of 640x480 through the
// real display set-up; the reference device's options are reset around each test.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/display/tests/DisplayFixture.h"
#include "platform/device3d.h"

class NotingGame : public RecordingGame {
public:
    using RecordingGame::RecordingGame;
    void Print(const char* format, ...) override {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        notes.emplace_back(text);
    }
    bool Noted(const std::string& text) const {
        for (const std::string& n : notes)
            if (n == text) return true;
        return false;
    }
    std::vector<std::string> notes;
};

class Device3DTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        plat::refdevice::Reset();
    }
    void TearDown() override {
        DisplayTest::TearDown();
        plat::refdevice::Reset();
    }

    // Init on a windowed 640x480 window; threeD asks the first window size with a 3-D device.
    NotingGame* StartGame(int threeD = 1) {
        MakeWindow(false);
        auto* game = new NotingGame(journal);
        gEngineGlobals->game = game;
        game->onInit = [game, threeD] { return game->SetWindowSize(640, 480, threeD, 0); };
        game->Init(window, 0);
        return game;
    }
    // The set-up again, now with the options (and notes) of the test.
    static int SetUpAgain(NotingGame* game, const plat::refdevice::Options& options) {
        plat::refdevice::Set(options);
        game->notes.clear();
        return game->SetWindowSize(640, 480, 1, 1);
    }
};
