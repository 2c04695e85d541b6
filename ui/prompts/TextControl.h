#pragma once
// The control kinds that show text: "text" draws a text word-wrapped in its
// rectangle with a bitmap font (optionally rich text, masked, scrollable by
// commands), from a literal, a menu string key ("$") or a prompt variable
// ("#"); "edittext" is a one-line entry field built on it that hands its
// typed text to prompt variables on "commit".
#include <memory>
#include <vector>

#include "game/data/GameFont.h"
#include "ui/prompts/SpriteControl.h"

class TextControl : public SpriteControl {
public:
    explicit TextControl(const plat::Point& position);
    ~TextControl() override = default;

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    void Update() override;
    void Draw() override;
    const char* GetKind() const override { return "text"; }
    void SaveProps(Str& out) override;
    int32_t LoadProps(const char* properties, int32_t version) override;
    virtual void SetTextFromSource();
    void ApplyFont();
    void Layout();
    // The property words after the enclosed sprite part, written back.
    void SaveTextProps(Str& out);

    std::unique_ptr<Font> font;
    Str fontName;
    int32_t alignment = 0;
    int32_t wrapMode = 0;
    Str text;
    Str source;
    plat::Point textOffset{0, 0};
    int32_t scrollLine = 0;
    int32_t maxScroll = 1;
    int32_t masked = 0;
    int32_t markup = 0;

protected:
    bool RunTextCommand(const char* command);
    // The menu string of a "$" key, its variables filled in.
    static Str MenuText(const char* key);
};

class EditTextControl : public TextControl {
public:
    static constexpr uint32_t kCursorColour = 0xFAFAFA;
    static constexpr uint32_t kFocusBorder = 0x1E7FCD;
    static constexpr uint32_t kHoverBorder = 0xA07862;

    explicit EditTextControl(const plat::Point& position);

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    void Update() override;
    void Draw() override;
    const char* GetKind() const override { return "edittext"; }
    void SaveProps(Str& out) override;
    int32_t LoadProps(const char* properties, int32_t version) override;
    void SetTextFromSource() override;

    // A capacity below 1 counts as 1 (an empty field).
    void SetCapacity(int32_t n);
    void UpdateWindow();
    const char* Buffer() const { return buffer.data(); }

    int32_t capacity = 10;
    int32_t cursor = 0;
    int32_t firstVisible = 0;
    std::vector<char> buffer;
    int32_t cursorOn = 0;
    uint32_t nextBlink = 0;
    int32_t cursorX = 0;
    int32_t mouseOver = 0;
    int32_t active = 0;
    Str bindingWord;
    Str committedText;
    Str boundText;

private:
    bool Typing() const;
    int32_t Length() const;
    int32_t Measure(int32_t index) const;
};
