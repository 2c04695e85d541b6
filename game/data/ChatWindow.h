#pragma once
// The scrolling list of coloured chat lines of the session and lobby screens.
// Two shared windows exist at most; each is re-attached to the control that
// shows it next, so the conversation survives screen changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/PtrArray.h"
#include "game/data/ChatOwner.h"
#include "game/data/GameFont.h"
#include "game/data/UIElement.h"

struct ChatLine {
    Str name;
    Str text;
    int32_t kind = 0; // 0 ordinary, 1 whisper received, 2 action, 3 system notice, 4 whisper echo
    int32_t continuation = 0;
};

inline constexpr int32_t kChatMostLines = 256;
inline constexpr int32_t kChatNameChars = 32;

class ChatWindow : public UIElement {
public:
    // Without a window yet one is made; with an owner the window is attached
    // to it (and a definition "row height, margin x, margin y" applies) and
    // shows the newest lines; without an owner it is returned as it stands.
    static ChatWindow* GetSessionChat(ChatOwner* owner, const char* definition);
    static ChatWindow* GetLobbyChat(ChatOwner* owner, const char* definition);
    // Deletes both shared windows.
    static void DeleteShared();
    // The shared window as it stands; null when there is none (none is made).
    static ChatWindow* FindShared(bool lobby);

    ChatWindow(ChatOwner* owner, const char* definition, bool lobby);
    ~ChatWindow() override;

    void Attach(ChatOwner* owner, const char* definition);
    // The owner goes away; the window waits for the next one.
    void Detach() { owner_ = nullptr; }
    void AddLine(const char* name, const char* text, int32_t whisper, int32_t echo);
    void AddEnterRoomLine(const char* room);
    void ScrollBy(int32_t delta);

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Show() override;
    void Draw() override;

    int32_t LineCount() const { return lines_.Count(); }
    const ChatLine* LineAt(int32_t i) const { return lines_.At(i); }
    int32_t FirstLine() const { return firstLine_; }
    int32_t VisibleLines() const { return visibleLines_; }
    const char* Separator() const { return separator_.Text(); }

private:
    // A line as it came, kept to be wrapped again by another layout.
    struct Message {
        std::string name, text;
        int32_t kind = 0;
    };
    // The width of the kind's name part in its font, the start of the row's text.
    int32_t NamePartWidth(const ChatLine& line);
    // The rows of a line in the present layout.
    std::vector<std::unique_ptr<ChatLine>> Wrap(const Message& message);
    // The rows again from the kept lines, once the layout they were wrapped by is no longer the drawn one.
    void Rewrap();
    void ClampView(int32_t first);
    Font& FontOf(int32_t n) { return *fonts_[n - 1]; }

    int32_t marginX_ = 0, marginY_ = 0;
    plat::Rect area_{0, 0, 1, 1};
    // The layout the rows were wrapped by.
    int32_t wrappedLeft_ = 0, wrappedRight_ = 1, wrappedMarginX_ = 0;
    std::vector<Message> messages_;
    ChatOwner* owner_ = nullptr;
    ObjectPtrArray<ChatLine> lines_{20};
    int32_t visibleLines_ = 10;
    int32_t rowHeight_ = 10;
    int32_t firstLine_ = 0;
    std::unique_ptr<Font> fonts_[6];
    Str separator_;
    bool lobby_ = false;
};

// Measures a text as the chat does: each character's advance and the pair spacing with the one before.
int32_t ChatTextWidth(Font& font, const char* text, uint8_t before = 0);
