#pragma once
// A game object whose every slot does nothing: what tools, tests and benchmarks
// stand on when they need an engine but no game. Override only what matters.
// Its debug print is the engine's: nowhere unless VESK_DEBUG_LOG names a file.
#include "engine/GEngine.h"

class NullGame : public GEngine {
public:
    bool IsChecksummedFile(const char*) override { return false; }
    int OnInit() override { return 1; }
    void OnChar(uint32_t, intptr_t) override {}
    void OnKeyDown(uint32_t, intptr_t) override {}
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
    void Update(uint32_t) override {}
    void OnPause() override {}
    void OnResume() override {}
    void HandleMessage(uint32_t, uintptr_t, uintptr_t) override {}
};
