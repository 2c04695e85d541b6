#pragma once
// The one-line input field of the menus: it shows a menu variable's value,
// frames itself under the mouse and while focused, blinks a cursor, and hands
// a changed value to the screen handler. In key-capture mode it records one
// key press instead of text.
#include <cstdint>
#include <memory>

#include "game/data/GameFont.h"
#include "game/data/Str.h"
#include "game/data/UIElement.h"
#include "ui/menus/MenuEntries.h"
#include "ui/menus/MenuMessages.h"

class MenuTextEntry : public UIElement {
public:
    static constexpr size_t kMaxLength = 15;
    static constexpr uint32_t kShownMs = 650;
    static constexpr uint32_t kHiddenMs = 350;

    MenuTextEntry(const char* font1, const char* font2, const char* font3, const plat::Point& position,
                  const MenuBox& box, uint8_t alignment, const char* subject, const char* attribute,
                  uint32_t focusColour, uint32_t hoverColour, uint8_t keyCapture);

    void SetFocusAction(uintptr_t target, int32_t code, MenuCommand* record);
    void SetCommitAction(uintptr_t target, int32_t code, MenuCommand* record);

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    void Update() override;
    void Hide() override {}
    void Show() override;
    void Draw() override;

    void Commit();
    void CommitKey(uint32_t key);
    void RequestFocus();

    bool IsFocused() const { return focused_ != 0; }
    bool IsHovered() const { return hover_ != 0; }
    bool CursorShown() const { return cursorShown_ != 0; }
    const char* EditText() const { return editText_.Text(); }
    const char* Value() const { return value_.Text(); }
    // What Draw writes: the edit text and, while it blinks on, the cursor.
    Str ShownText() const;

private:
    void ReadValue();
    void DrawFrame(uint32_t colour);
    bool Inside(const plat::Point& p) const;

    std::unique_ptr<Font> normalFont_, hoverFont_, focusFont_;
    MenuBox box_;
    int32_t alignment_;
    Str value_, editText_, subject_, attribute_;
    uint8_t focused_ = 0, hover_ = 0, replaceOnType_ = 1;
    uint32_t focusColour_, hoverColour_;
    uint8_t cursorShown_ = 1;
    uint32_t nextBlink_;
    MenuAction focusAction_, commitAction_;
    uint8_t changed_ = 0;
    uint8_t keyCapture_;
};
