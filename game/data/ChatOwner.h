#pragma once
// What the chat window and entry ask of the prompt control that embeds them
// and of the application: the control's area, the keyboard focus and hover of
// the prompt screens, and the prompt that takes a typed line.
#include <cstdint>
#include <memory>

#include "game/data/Str.h"
#include "platform/types.h"

// The typed line the entry hands to its prompt (message 200000); the receiver sends it.
struct ChatSendRecord {
    Str text;
    int32_t mode = 0; // 0 public, 1 private, 2 action
    int32_t channel = 0;
};

class ChatOwner {
public:
    virtual ~ChatOwner() = default;
    virtual plat::Rect GetArea() const = 0;
    virtual bool HasKeyboardFocus() const { return false; }
    virtual bool IsPointOver(const plat::Point& /*point*/) const { return false; }
    // Another control holds the mouse.
    virtual bool OtherControlHoldsMouse() const { return false; }
    // Posts message 200000 to the prompt holding this control; the prompt owns the record.
    virtual void PostChatLine(std::unique_ptr<ChatSendRecord> /*record*/) {}
};

inline constexpr uint32_t kChatLineMessage = 200000;

// The program-wide system-messages switch: on at start.
bool ChatSystemMessagesOn();
void SetChatSystemMessages(bool on);
// The application's two local player names; the restricted entries echo under the second.
void SetChatLocalNames(const char* first, const char* second);
const char* ChatLocalName(int32_t which);
