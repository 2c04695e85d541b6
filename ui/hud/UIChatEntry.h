#pragma once
// Element 16, the chat box of a multiplayer game: a line of at most 104
// characters with a blinking cursor, a picture of the addressee (red team,
// blue team, element, everybody), editing keys and the last five lines sent
// as its history. Enter sends the line as message 26; a line that starts with
// "/" is a chat command instead. The command menu sends its prepared lines
// through it too.
#include <cstdint>

#include "ui/hud/UIDialogText.h"

class UIChatEntry : public UIDialogText {
public:
    static constexpr int32_t kMaxText = 104;
    static constexpr int32_t kTypedLine = 5;
    // The font of a chat command's answer.
    static constexpr int32_t kAnswerFont = 2;
    static constexpr uint32_t kCursorColour = 0x05B5FF;

    UIChatEntry(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
    ~UIChatEntry() override;

    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    void Draw() override;
    int32_t OnGameButton(int32_t button, int32_t state) override;

    // Text null: the typed line; else a prepared line with its sound and send mode.
    void Send(const char* text, const char* sound, int32_t mode);
    // The command after the "/".
    void RunChatCommand(const char* command);

    const char* Typed() const { return typed_; }
    int32_t Cursor() const { return cursor_; }
    int32_t Scroll() const { return scroll_; }
    int32_t HistoryIndex() const { return historyIndex_; }
    int32_t SendMode() const { return currentSprite_; }
    bool Swallowing() const { return swallow_ != 0; }
    int32_t CursorX() const { return cursorX_; }
    bool BlinkOn() const { return blinkOn_ != 0; }

private:
    class KeyLayer;
    void LeaveLayers();

    int32_t Length() const;
    int32_t EverybodyMode() const { return spriteCount_ > 0 ? spriteCount_ - 1 : 0; }
    void SetText(const char* text);
    void RefreshCursor();
    void Close(bool empty);
    void Answer(const char* text);

    char typed_[kMaxText + 4] = {};
    int32_t cursor_ = 0;
    int32_t scroll_ = 0;
    int32_t historyIndex_ = kTypedLine;
    uint32_t swallow_ = 0;
    int32_t cursorX_ = 0;
    int32_t cursorY_ = 0;
    float blinkTime_ = 0.0f;
    uint32_t blinkOn_ = 0;
    // While the box is open, a layer of the application that hands it the keys
    // first; the layer is the application's, the box stays the root's.
    KeyLayer* keyLayer_ = nullptr;
};
