/*
 * Turns engine callbacks into short strings such as "KeyDown 65" that tests can compare. Send
 * passes a message to AppWindowProc, the ready game's overrides append to the journal, and
 * optional hooks let a test run its own code inside a callback. The fixture builds the globals
 * before each test and takes them down after it, and the game belongs to those globals, not to the
 * test that made it.
 */
#pragma once
// A game object that writes every slot call into a journal that outlives it
// (the code under test may delete the game), and a fixture with fresh engine
// services on a reset headless backend.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/MachineInfo.h"
#include "engine/MessageDispatcher.h"
#include "engine/Runner.h"
#include "platform/constants.h"
#include "platform/headless.h"
#include "platform/window.h"

struct Journal {
    // In the order the calls happened, so a test can check sequence as well as presence.
    std::vector<std::string> calls;
    void Add(const std::string& call) { calls.push_back(call); }
    // Matches the whole text, code or coordinates included: "KeyDown" alone does not find "KeyDown
    // 65".
    bool Has(const std::string& call) const {
        for (const std::string& c : calls)
            if (c == call) return true;
        return false;
    }
    int CountOf(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }
};

class RecordingGame : public GEngine {
public:
    // Keeps a reference, so the journal must live longer than the game; even the destructor writes
    // to it.
    explicit RecordingGame(Journal& journal) : journal_(journal) {}
    ~RecordingGame() override { journal_.Add("destroyed"); }

    // Calling an empty std::function throws, so each hook is tested before use. Without onInit,
    // initialisation returns 1.
    std::function<int()> onInit;
    std::function<void(uint32_t)> onUpdate;
    std::function<void(uint32_t, uintptr_t, uintptr_t)> onMessage;
    // Set by a test to choose what MessageFilter returns; sysResult does the same for the three
    // system key slots.
    int filterResult = 0;
    int sysResult = 0;

    void HandleMessage(uint32_t code, uintptr_t a, uintptr_t b) override {
        // Written before the hook runs, so whatever the hook sets off appears after this line in
        // the journal.
        journal_.Add("Message " + std::to_string(code));
        if (onMessage) onMessage(code, a, b);
    }
    bool IsChecksummedFile(const char*) override { return false; }
    void Print(const char*, ...) override {}
    int OnInit() override {
        journal_.Add("OnInit");
        SelectRenderer(0); // as every game does: the display object makes the window ready
        return onInit ? onInit() : 1;
    }
    void OnChar(uint32_t c, intptr_t) override { Key("Char", c); }
    void OnKeyDown(uint32_t k, intptr_t) override { Key("KeyDown", k); }
    void OnKeyUp(uint32_t k, intptr_t) override { Key("KeyUp", k); }
    // The comma operator records the key first and then returns the chosen result.
    int OnSysChar(uint32_t c, intptr_t) override { return Key("SysChar", c), sysResult; }
    int OnSysKeyDown(uint32_t k, intptr_t) override { return Key("SysKeyDown", k), sysResult; }
    int OnSysKeyUp(uint32_t k, intptr_t) override { return Key("SysKeyUp", k), sysResult; }
    void OnLButtonDown(const GamePoint& p) override { At("LButtonDown", p); }
    void OnLButtonUp(const GamePoint& p) override { At("LButtonUp", p); }
    void OnMButtonDown(const GamePoint& p) override { At("MButtonDown", p); }
    void OnMButtonUp(const GamePoint& p) override { At("MButtonUp", p); }
    void OnXButton2Down(const GamePoint& p) override { At("XButton2Down", p); }
    void OnXButton2Up(const GamePoint& p) override { At("XButton2Up", p); }
    void OnXButtonFlagsDown(const GamePoint& p) override { At("XButtonFlagsDown", p); }
    void OnXButtonFlagsUp(const GamePoint& p) override { At("XButtonFlagsUp", p); }
    // Leaves no trace in the journal, so tests cannot count mouse moves through it.
    void OnMouseMove(const GamePoint&) override {}
    void OnWheelUp(const GamePoint& p) override { At("WheelUp", p); }
    void OnWheelDown(const GamePoint& p) override { At("WheelDown", p); }
    void OnRButtonDown(const GamePoint& p) override { At("RButtonDown", p); }
    void OnRButtonUp(const GamePoint& p) override { At("RButtonUp", p); }
    void Update(uint32_t time) override {
        journal_.Add("Update");
        if (onUpdate) onUpdate(time);
    }
    int MessageFilter(uint32_t, uintptr_t, intptr_t) override { return filterResult; }
    void OnPause() override { journal_.Add("OnPause"); }
    void OnResume() override { journal_.Add("OnResume"); }
    void PresentFrame() override { journal_.Add("PresentFrame"); }

private:
    void Key(const char* slot, uint32_t code) { journal_.Add(std::string(slot) + " " + std::to_string(code)); }
    void At(const char* slot, const GamePoint& p) {
        journal_.Add(std::string(slot) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    Journal& journal_;
};

class SpineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The platform is reset before the engine services are created, so they start on a clean
        // backend.
        plat::headless::Reset();
        ResetEngineGlobals();
        CreateEngineServices();
    }
    void TearDown() override {
        // The pointers are read from the globals, so the deletes have to precede the reset. Code
        // under test that deletes the game must also clear g.game, or it would be deleted twice
        // here; deleting null does nothing.
        EngineGlobals& g = *gEngineGlobals;
        delete g.game;
        delete g.dispatcher;
        delete g.machineInfo;
        ResetEngineGlobals();
        plat::headless::Reset();
    }

    // The game object of the engine globals, not yet initialised.
    RecordingGame* MakeGame() {
        // TearDown deletes the game through the globals. A second call in one test would overwrite
        // the pointer and lose the first game.
        auto* game = new RecordingGame(journal);
        gEngineGlobals->game = game;
        return game;
    }
    // A game with a window of its own, initialised so that the window procedure routes to it.
    RecordingGame* MakeReadyGame() {
        plat::WndClass wc;
        wc.proc = AppWindowProc;
        wc.className = "SpineTestWindow";
        plat::RegisterClass(wc);
        window = plat::CreateWindowEx(0, "SpineTestWindow", "test", plat::WS_OVERLAPPEDWINDOW, 100, 50, 656, 507, 0);
        RecordingGame* game = MakeGame();
        game->Init(window, 0);
        // Drops what initialisation recorded, such as "OnInit", so a test sees only the calls it
        // causes itself.
        journal.calls.clear();
        return game;
    }
    // Calls the window procedure directly, without a message queue, so the journal is up to date
    // on return. The window is null until MakeReadyGame has run.
    intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam = 0) {
        return AppWindowProc(window, message, wParam, lParam);
    }

    Journal journal;
    plat::HWND window = nullptr;
};
