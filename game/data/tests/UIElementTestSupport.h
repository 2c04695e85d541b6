#pragma once
// A display-initialised game on a 640 x 480 screen, with an element host that
// records what the elements ask of it and a font cache over the font sprites
// the build renders.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/2d/tests/SpriteFixture.h"
#include "game/data/GameFont.h"
#include "game/data/UIElementHost.h"

namespace ui_test {

class RecordingHost : public UIElementHost {
public:
    ResourceHandle GetScreenSprite() override { return screen; }
    Font* GetFont(const char* name) override {
        auto& font = fonts[name];
        if (!font) font = std::make_unique<Font>(name);
        return font.get();
    }
    void SetMouseCapture(UIElement* element) override { capture = element; }
    void ReleaseMouseCapture() override { capture = nullptr; }
    UIElement* GetMouseCapture() override { return capture; }
    void HideConsole() override { ++hideConsoleCalls; }
    void PlayUISound(const char* name) override { sounds.emplace_back(name); }

    ResourceHandle screen = 0;
    std::map<std::string, std::unique_ptr<Font>> fonts;
    UIElement* capture = nullptr;
    int hideConsoleCalls = 0;
    std::vector<std::string> sounds;
};

class UITest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        StartGame(640, 480);
        host.screen = game->screenSprite;
        SetUIElementHost(&host);
    }
    void TearDown() override {
        SetUIElementHost(nullptr);
        host.fonts.clear();
        SpriteTest::TearDown();
    }
    // Makes the rendered font sprite of that name loadable.
    void UseGeneratedFont(const std::string& name) {
        std::ifstream in(std::string(VESK_FONT_DIR) + "/" + name + ".bmp", std::ios::binary);
        files[name + ".bmp"] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(files[name + ".bmp"].empty()) << "the build did not render " << name;
    }

    RecordingHost host;
};

} // namespace ui_test
