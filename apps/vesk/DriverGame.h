#pragma once
// A small game object that exercises the engine's spine and display: it clears
// the back buffer to a slowly changing colour every frame, writes a line of
// text on it, and the engine presents it.
#include <cstdint>

#include "engine/GEngine.h"

class DriverGame : public GEngine {
public:
    // frameLimit above 0: the window is asked to close after that many frames.
    explicit DriverGame(int frameLimit);

    void HandleMessage(uint32_t, uintptr_t, uintptr_t) override {}
    bool IsChecksummedFile(const char*) override { return false; }
    void Print(const char*, ...) override {}
    int OnInit() override;
    void OnChar(uint32_t, intptr_t) override {}
    void OnKeyDown(uint32_t key, intptr_t keyData) override;
    void OnKeyUp(uint32_t, intptr_t) override {}
    int OnSysChar(uint32_t, intptr_t) override { return 0; }
    int OnSysKeyDown(uint32_t, intptr_t) override { return 0; }
    int OnSysKeyUp(uint32_t, intptr_t) override { return 0; }
    void OnLButtonDown(const GamePoint&) override {}
    void OnLButtonUp(const GamePoint&) override {}
    void OnMButtonDown(const GamePoint&) override {}
    void OnMButtonUp(const GamePoint&) override {}
    void OnXButton2Down(const GamePoint&) override {}
    void OnXButton2Up(const GamePoint&) override {}
    void OnXButtonFlagsDown(const GamePoint&) override {}
    void OnXButtonFlagsUp(const GamePoint&) override {}
    void OnMouseMove(const GamePoint&) override {}
    void OnWheelUp(const GamePoint&) override {}
    void OnWheelDown(const GamePoint&) override {}
    void OnRButtonDown(const GamePoint&) override {}
    void OnRButtonUp(const GamePoint&) override {}
    void Update(uint32_t timeMs) override;
    void OnPause() override {}
    void OnResume() override {}

private:
    int frameLimit_;
    int frames_ = 0;
};
