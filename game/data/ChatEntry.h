#pragma once
// The line where the player types chat. It does not talk to the network: a
// typed line goes to the prompt that holds its control (message 200000).
#include <cstdint>
#include <memory>

#include "game/data/ChatOwner.h"
#include "game/data/GameFont.h"
#include "game/data/UIElement.h"

inline constexpr int32_t kChatEntryLimit = 256;

class ChatEntry : public UIElement {
public:
    // Definition "limit reserved channel restricted echo"; the limit is always 256.
    ChatEntry(ChatOwner* owner, const char* definition);
    ~ChatEntry() override = default;

    // Sends the typed line in the mode (0 public, 1 private, 2 action).
    void Send(int32_t mode);
    void Clear();

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    void Update() override;
    void Draw() override;

    const char* GetText() const { return buffer_; }
    int32_t Cursor() const { return cursor_; }
    int32_t FirstShown() const { return firstShown_; }
    int32_t Channel() const { return channel_; }

private:
    bool HasFocus() const { return IsVisible() && owner_ && owner_->HasKeyboardFocus(); }
    int32_t Length() const;

    ChatOwner* owner_ = nullptr;
    int32_t reserved_ = 0;
    int32_t channel_ = 0;
    int32_t restricted_ = 0;
    int32_t echo_ = 0;
    plat::Rect area_{0, 0, 0, 0};
    std::unique_ptr<Font> font_;
    Str shown_;
    char buffer_[kChatEntryLimit + 1] = {};
    int32_t limit_ = kChatEntryLimit;
    int32_t cursor_ = 0;
    int32_t firstShown_ = 0;
    int32_t caretX_ = 0, caretY_ = 0;
    uint32_t blinkTime_ = 0;
    uint8_t caretOn_ = 0;
    int32_t hover_ = 0;
    int32_t typed_ = 0;
};
