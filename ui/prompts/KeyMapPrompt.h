#pragma once
// The key map: a page of command buttons (each named "keymap_btn_key_" plus
// the command's name). Clicking one makes it wait; the next key or mouse
// button is bound to its command and the outcome is shown at the bottom.
#include <cstdint>

#include "game/data/Str.h"
#include "ui/prompts/EPrompt.h"

class Font;

inline constexpr uint32_t kKeyMapClose = 21000;
inline constexpr uint32_t kKeyMapPage1 = 21001;
inline constexpr uint32_t kKeyMapPage2 = 21002;
inline constexpr uint32_t kKeyMapReset = 21003;
inline constexpr uint32_t kKeyMapFirstCommand = 21004;
inline constexpr uint32_t kKeyMapLastCommand = 21056;

class KeyMapPrompt : public EPrompt {
public:
    KeyMapPrompt(const char* background, GameSize size, uint32_t fillColour);

    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMButtonDown(const plat::Point* point) override;
    int32_t OnRButtonDown(const plat::Point* point) override;
    int32_t OnXButton1Down(const plat::Point* point) override;
    int32_t OnXButton2Down(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnLButtonUp(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    void Update() override;
    void Draw() override;
    const char* GetClassName() const override { return "KeyMapPrompt"; }
    int32_t AddControl(SpriteControl* control) override;

    int32_t AwaitedCode() const { return awaitedCode_; }
    const char* BindMessage() const { return bindMessage_.Text(); }

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    // Binds the input code (a key, or 1, 2, 4, 5, 6 for the mouse buttons) to the waiting command.
    void BindAwaited(int32_t input);
    // The control name of the waiting command's button.
    Str AwaitedButtonName() const;
    int32_t awaitedCode_ = -1;
    uint32_t swallowButtonUp_ = 0;
    Str bindMessage_;
    Font* messageFont_ = nullptr;
};
