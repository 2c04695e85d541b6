/*
 * A single-line edit box for chat. The key and character handlers change buffer_, cursor_ and
 * firstShown_, the first character in view; Update turns these into a caret position and scrolls,
 * and Draw paints the result, so Update has to run before Draw for the caret to be right. Send
 * interprets the slash commands, echoes the line and passes it to the owner. It leaves the buffer
 * alone, and its callers clear it afterwards.
 */
#include "game/data/ChatEntry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/SortedIndex.h"
#include "game/data/ChatWindow.h"
#include "game/data/StringLookup.h"
#include "game/data/UIControlsChars.h"
#include "game/data/UIElementHost.h"
#include "platform/clock.h"
#include "platform/constants.h"

namespace {

constexpr uint32_t kControlCommand = 100004;
constexpr uint32_t kBlinkMs = 500;
constexpr uint32_t kCaretColour = 0xFAFAFA; // (250, 250, 250)
constexpr uint32_t kFocusColour = 0xCD7F1E; // (30, 127, 205) as 0x00BBGGRR
constexpr uint32_t kHoverColour = 0x6278A0; // (160, 120, 98)

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.size() >= n && CompareNoCase(text.substr(0, n).c_str(), prefix) == 0;
}

// Channel 0 is the lobby; any other number means the session window.
ChatWindow* WindowOf(int32_t channel) {
    return channel == 0 ? ChatWindow::GetLobbyChat(nullptr, nullptr) : ChatWindow::GetSessionChat(nullptr, nullptr);
}

} // namespace

ChatEntry::ChatEntry(ChatOwner* owner, const char* definition)
    : owner_(owner), font_(std::make_unique<Font>("Hel_11pt_gold")), blinkTime_(plat::GetTickCount()) {
    int32_t limit = 0;
    // The first number just holds its place, as the limit comes from kChatEntryLimit. With fewer
    // than five numbers sscanf leaves the remaining members at their initial values.
    if (definition) std::sscanf(definition, "%d %d %d %d %d", &limit, &reserved_, &channel_, &restricted_, &echo_);
    limit_ = kChatEntryLimit;
    if (owner_) {
        area_ = owner_->GetArea();
        const plat::Point corner{area_.left, area_.top};
        SetPosition(&corner);
    }
}

int32_t ChatEntry::Length() const {
    return static_cast<int32_t>(std::strlen(buffer_));
}

void ChatEntry::Clear() {
    buffer_[0] = '\0';
    cursor_ = 0;
    firstShown_ = 0;
}

void ChatEntry::Send(int32_t mode) {
    std::string text = buffer_;
    if (text.empty()) return;
    // The command must be the whole line and works in the lobby alone; on another channel "/sys"
    // is sent as ordinary text.
    if (channel_ == 0 && CompareNoCase(text.c_str(), "/sys") == 0) {
        SetChatSystemMessages(!ChatSystemMessagesOn());
        const bool on = ChatSystemMessagesOn();
        // The notice shows even when the switch has just gone off.
        SetChatSystemMessages(true);
        WindowOf(0)->AddLine("", LookupString(on ? "SysMsgsEnabled" : "SysMsgsDisabled"), 0, 0);
        SetChatSystemMessages(on);
        return;
    }
    bool privateLine = false;
    // The prefix overrides the mode passed in: "/pvt hello" goes out as "hello" with mode 1. The 5
    // erased characters include the blank.
    if (StartsWithNoCase(text, "/pvt ")) {
        if (channel_ != 0 || restricted_) {
            WindowOf(channel_)->AddLine("", LookupString("WhisperNotSupported"), 0, 0);
            return;
        }
        mode = 1;
        text.erase(0, 5);
        privateLine = true;
    }
    // An action "waves" becomes "/me  waves"; a line already typed with "/me " is not given a
    // second prefix.
    if (!privateLine && mode == 2 && !StartsWithNoCase(text, "/me ")) text = "/me  " + text;
    if (echo_) WindowOf(channel_)->AddLine(ChatLocalName(restricted_ ? 1 : 0), text.c_str(), 0, 0);
    // The record passes into the owner's hands. Without an owner the line can still be echoed but
    // goes nowhere else.
    if (owner_) {
        auto record = std::make_unique<ChatSendRecord>();
        record->text.Assign(text.c_str());
        record->mode = mode;
        record->channel = channel_;
        owner_->PostChatLine(std::move(record));
    }
}

void ChatEntry::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code != kControlCommand || !argument1) {
        UIElement::HandleMessage(code, argument1, argument2);
        return;
    }
    // For this code argument1 carries the address of the command text.
    const char* command = reinterpret_cast<const char*>(argument1);
    // The position in the list is the mode given to Send: 0 public, 1 private, 2 action.
    const char* const kCommands[] = {"sendpublicchat", "sendprivatechat", "sendaction"};
    for (int32_t mode = 0; mode < 3; ++mode)
        if (CompareNoCase(command, kCommands[mode]) == 0) {
            Send(mode);
            Clear();
        }
}

int32_t ChatEntry::OnKeyDown(uint32_t key, uint32_t) {
    if (!HasFocus()) return 0;
    const int32_t length = Length();
    switch (key) {
    case plat::VK_BACK:
        if (cursor_ > 0) {
            // The + 1 moves the terminator as well: in "abc" with the cursor at 2, the two bytes
            // "c" and 0 move down and leave "ac".
            std::memmove(buffer_ + cursor_ - 1, buffer_ + cursor_, static_cast<size_t>(length - cursor_ + 1));
            --cursor_;
        }
        break;
    case plat::VK_DELETE:
        if (cursor_ < length)
            std::memmove(buffer_ + cursor_, buffer_ + cursor_ + 1, static_cast<size_t>(length - cursor_));
        break;
    case plat::VK_RETURN:
        Send(0);
        Clear();
        break;
    case plat::VK_ESCAPE:
        Clear();
        break;
    case plat::VK_END:
        cursor_ = length;
        break;
    case plat::VK_HOME:
        cursor_ = firstShown_ = 0;
        break;
    case plat::VK_LEFT:
        if (cursor_ > 0) --cursor_;
        // Moving left past the first character in view scrolls the text along; moving right leaves
        // the scrolling to Update.
        if (cursor_ < firstShown_) firstShown_ = cursor_;
        break;
    case plat::VK_RIGHT:
        if (cursor_ < length) ++cursor_;
        break;
    default:
        // Unhandled, so that other keys are not swallowed here.
        return 0;
    }
    return 1;
}

int32_t ChatEntry::OnChar(uint32_t character, uint32_t) {
    if (!HasFocus() || character > 0xFF) return 0;
    const auto c = static_cast<uint8_t>(character);
    // Codes from 0xA0 up are accepted whatever the two helpers say.
    if (!IsWindowsAlphaNumeric(c) && !IsPrintableAscii(c) && c < 0xA0) return 0;
    // Clear doesn't reset this, so the prompt in Draw stays away once something has been typed.
    typed_ = 1;
    const int32_t length = Length();
    // In a full line the character is dropped but still counts as handled. The shift includes the
    // terminator, so buffer_ needs room for limit_ + 1 bytes.
    if (length < limit_) {
        std::memmove(buffer_ + cursor_ + 1, buffer_ + cursor_, static_cast<size_t>(length - cursor_ + 1));
        buffer_[cursor_++] = static_cast<char>(c);
    }
    Update();
    Draw();
    return 1;
}

int32_t ChatEntry::OnMouseMove(const plat::Point* point) {
    hover_ = owner_ && point && owner_->IsPointOver(*point) ? 1 : 0;
    return 0;
}

void ChatEntry::Update() {
    caretX_ = area_.left;
    caretY_ = area_.top;
    // Keeps the width of a "w" free at the right. With left 0, right 100 and all characters 10
    // wide, the edge is 90: the ninth character brings the caret there, one character scrolls off
    // and the caret goes back to 80. With the cursor at 12 firstShown_ ends at 4.
    const int32_t edge = area_.right - font_->GetCharWidth('w');
    for (int32_t i = firstShown_; i < cursor_; ++i) {
        caretX_ += font_->GetCharWidth(static_cast<uint8_t>(buffer_[i]));
        if (caretX_ >= edge && firstShown_ < cursor_) {
            caretX_ -= font_->GetCharWidth(static_cast<uint8_t>(buffer_[firstShown_]));
            ++firstShown_;
        }
    }
    // After deleting back to the left edge this brings the character before the cursor into view:
    // with both at 5, firstShown_ becomes 4.
    if (firstShown_ >= cursor_) firstShown_ = std::max(cursor_ - 1, 0);
}

void ChatEntry::Draw() {
    GEngine* engine = gEngineGlobals ? gEngineGlobals->game : nullptr;
    UIElementHost* host = GetUIElementHost();
    if (!IsVisible() || !engine || !host) return;
    const ResourceHandle screen = host->GetScreenSprite();
    // Deleting can leave firstShown_ beyond the end of the text until the next Update, hence the
    // min.
    shown_.Assign(buffer_ + std::min(firstShown_, Length()));
    const plat::Point origin{2, 0};
    if (HasFocus()) {
        font_->DrawTextBox(shown_.Text(), screen, &origin, &area_, Font::kLeft, 0, Font::kCutLine, nullptr);
        const uint32_t now = plat::GetTickCount();
        // The second test catches the tick count starting again from 0.
        if (now - blinkTime_ >= kBlinkMs || now < blinkTime_) {
            caretOn_ = !caretOn_;
            blinkTime_ = now;
        }
        if (caretOn_) {
            // The 2 added to caretX_ matches the text origin, so the caret stands where the next
            // character goes.
            const plat::Rect caret{caretX_ + 2, caretY_ + 3, caretX_ + 3, caretY_ + font_->GetHeight() + 1};
            engine->FillSprite(screen, kCaretColour, &caret, 1.0f);
        }
        engine->FrameSpriteRect(screen, kFocusColour, &area_);
    } else if (hover_ && owner_ && !owner_->OtherControlHoldsMouse()) {
        engine->FrameSpriteRect(screen, kHoverColour, &area_);
    }
    // Shown with or without focus, until the first character is typed.
    if (!typed_ && shown_.Length() == 0)
        font_->DrawTextBox(LookupString("ENTER_CHAT_HERE"), screen, &origin, &area_, Font::kLeft, 0, Font::kCutLine,
                           nullptr);
}
