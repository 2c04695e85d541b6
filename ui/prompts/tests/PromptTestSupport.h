#pragma once
// A display-initialised game with the prompt screens' host faked: a real
// prompt stack the fake pushes on and pops from, the application events and
// console lines it was asked for, and a recorder of posted codes. The screen
// size is the test's; the clock is frozen and moved by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UIElementTestSupport.h"
#include "engine/2d/tests/BmpBuilder.h"
#include "engine/EngineGlobals.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "engine/RegisteredObject.h"
#include "game/app/PromptMusic.h"
#include "game/app/PromptStack.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "ui/menus/tests/MenuTestSupport.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/PromptVars.h"
#include "ui/prompts/SpriteControl.h"

namespace prompt_test {

// Keeps every code posted to it, and the text of those that carry one.
class Recorder : public RegisteredObject {
public:
    void HandleMessage(uint32_t code, uintptr_t a, uintptr_t b) override {
        codes.push_back(code);
        texts.push_back(a && b ? std::string(reinterpret_cast<const char*>(a)) : std::string());
    }
    std::vector<uint32_t> codes;
    std::vector<std::string> texts;
};

class FakeHost : public PromptHost {
public:
    PromptBase* TopPrompt() override { return stack.Top(); }
    int32_t AppScreen() override { return screen; }
    bool HasClientGame() override { return clientGame; }
    void RunAppEvent(uint32_t code) override { ranEvents.push_back(code); }
    // Posted to the recorder, so that its order with the owners' codes shows.
    void PostAppEvent(uint32_t code) override {
        gEngineGlobals->dispatcher->PostObjectMessage(
            new GameMessage(app->RegistryIndex(), app->Serial(), code, 0, 0, 0));
    }
    void PushPrompt(PromptBase* prompt) override {
        stack.Push(prompt);
        stack.Show();
    }
    void ExecuteCommand(const char* line) override {
        lines.emplace_back(line);
        if (std::string(line) == "popprompts") stack.Pop(false);
    }
    void SetStatusLabelText(const char* text) override { label = text ? text : ""; }
    void PrintLine(const char* text) override { printed.emplace_back(text); }
    Str MenuString(const char* key) override {
        auto it = strings.find(key);
        return Str(it == strings.end() ? "" : it->second.c_str());
    }

    PromptStack stack;
    Recorder* app = nullptr;
    int32_t screen = 1;
    bool clientGame = false;
    std::vector<uint32_t> ranEvents;
    std::vector<std::string> lines;
    std::vector<std::string> printed;
    std::string label;
    std::map<std::string, std::string> strings;
};

class PromptTest : public ui_test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        plat::headless::FreezeClock(100000);
        ResetPromptState();
        SetPromptVarExchange(nullptr);
        gEngineGlobals->fileManager->Add(new menu_test::RegionFiles(files));
        recorder = std::make_unique<Recorder>();
        fake = std::make_unique<FakeHost>();
        fake->app = recorder.get();
        SetPromptHost(fake.get());
        SetPromptScreenSource([] { return ThePromptHost().AppScreen(); });
        // What a missing image or sound loads instead.
        Sprite("default", 8, 8, 0x00404040);
        UseBuilt("default.wav");
    }
    void TearDown() override {
        while (fake->stack.Top())
            fake->stack.Pop(false);
        Deliver();
        SetPromptHost(nullptr);
        SetPromptScreenSource(nullptr);
        SetPromptVarExchange(nullptr);
        fake.reset();
        recorder.reset();
        ResetPromptState();
        UITest::TearDown();
    }
    // A new screen of that size (it must be a display mode).
    void Screen(int width, int height) {
        SetUIElementHost(nullptr);
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
        StartGame(width, height);
        host.screen = game->screenSprite;
        SetUIElementHost(&host);
    }
    void Deliver() { gEngineGlobals->dispatcher->DispatchObjectMessages(); }
    void Advance(uint32_t ms) { plat::headless::FreezeClock(plat::timeGetTime() + ms); }
    // A solid sprite file.
    void Sprite(const std::string& name, int width, int height, uint32_t colour = 0x00808080) {
        bmptest::Spec spec;
        spec.width = width;
        spec.height = height;
        files[name + ".bmp"] = bmptest::Make(spec, [&](int, int) { return colour; });
    }
    // A strip whose frame n is filled with colours[n].
    void Strip(const std::string& name, int frameWidth, int height, const std::vector<uint32_t>& colours) {
        bmptest::Spec spec;
        spec.width = frameWidth * static_cast<int>(colours.size());
        spec.height = height;
        files[name + ".bmp"] = bmptest::Make(spec, [&](int x, int) { return colours[x / frameWidth]; });
    }
    // A file the build made, loadable by its name.
    void UseBuilt(const std::string& name) {
        std::ifstream in(std::string(VESK_DATA_DIR) + "/" + name, std::ios::binary);
        files[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(files[name].empty()) << "the build did not make " << name;
    }
    uint32_t Pixel(int x, int y) { return game->GetSpritePixel(game->screenSprite, x, y); }
    // The 0xRRGGBB colour as the 16-bit screen keeps it, read back as the engine's 0x00BBGGRR.
    static uint32_t Q(uint32_t rgb) { return EngineColour(rgb) & 0xF8FCF8; }
    // A pixel of a test image as the screen keeps it.
    static uint32_t Image(uint32_t pixel) { return pixel & 0xF8FCF8; }
    void ClearScreen() { game->FillSprite(game->screenSprite, 0, nullptr, 1.0f); }

    // A generic prompt from a "prompt" line, pushed on the stack.
    EPrompt* Open(const char* line) {
        EPrompt* prompt = PromptFactory(line);
        if (prompt) fake->PushPrompt(prompt);
        return prompt;
    }
    // A control line added to the prompt as "promptctrl" adds it.
    SpriteControl* Add(EPrompt* prompt, const char* line) {
        SpriteControl* control = ControlFactory(line);
        if (!control) return nullptr;
        if (prompt->AddControl(control) < 0) {
            delete control;
            return nullptr;
        }
        control->OnAdded();
        return control;
    }
    static plat::Point P(int x, int y) { return {x, y}; }

    // The application's and the owners' codes: made once the dispatcher exists.
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<FakeHost> fake;
};

} // namespace prompt_test
