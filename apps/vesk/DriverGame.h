#pragma once
// A small game object that exercises the engine's spine: it clears the screen
// to a slowly changing colour every frame and presents it.
#include <cstdint>
#include <vector>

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
    void PresentFrame() override;

private:
    int frameLimit_;
    int frames_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint16_t> pixels_;
};
