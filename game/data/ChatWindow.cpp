/*
 * Holds conversations as unwrapped messages and as the rows they wrap into, and draws a scrollable
 * window of those rows. AddLine sorts a line into a kind, stores it, and appends the rows that
 * Wrap makes from it; Draw paints rows from firstLine_ on. Attach takes over an owner's area and
 * has Rewrap rebuild the rows when the horizontal layout differs. While detached, a window draws
 * nothing but still takes lines, wrapped by its last area. The two shared windows live in
 * file-level slots that the destructor empties.
 */
#include "game/data/ChatWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/SortedIndex.h"
#include "game/data/CheckedFormat.h"
#include "game/data/StringLookup.h"
#include "game/data/UIElementHost.h"
#include "platform/constants.h"

namespace {

constexpr uint32_t kControlCommand = 100004;
// An area this wide or narrower yields no rows, and AddLine drops its lines.
constexpr int32_t kNarrowest = 30;
constexpr int32_t kContinuationIndent = 50;

// FontOf counts from 1, so font 2 is the second entry here. NameFont and TextFont return numbers
// in that same counting.
const char* const kFontNames[6] = {"Hel_11pt_blue_general_text", "Hel_11pt_gold",
                                   "Hel_11pt_blue_general_text", "Hel_11pt_gray_general_text",
                                   "Hel_11pt_red_general_text",  "Hel_11pt_green_general_text"};

// The chat-prefix table: a prefix and the send mode it stands for.
struct ChatPrefix {
    const char* text;
    int32_t mode;
};
// The mode is stored as the line's kind, so it must also be valid as a ChatLine kind; 2 means an
// action in both.
const ChatPrefix kPrefixes[] = {{"/me ", 2}};

ChatWindow* gSession = nullptr;
ChatWindow* gLobby = nullptr;
bool gSystemMessages = true;
Str gLocalNames[2];

// The fonts of a kind's name part and text.
int32_t NameFont(int32_t kind) {
    static const int32_t kFonts[] = {1, 3, 5, 6, 3};
    return kind >= 0 && kind <= 4 ? kFonts[kind] : 1;
}
int32_t TextFont(int32_t kind) {
    static const int32_t kFonts[] = {2, 4, 5, 6, 4};
    return kind >= 0 && kind <= 4 ? kFonts[kind] : 2;
}

// The string-table text formatted with the name only.
std::string WithName(const char* key, const char* name) {
    char out[512];
    // The result is ignored on purpose of display: a refused conversion stays visible as written,
    // and a text over 511 characters is cut but still terminated.
    CheckedFormat(out, sizeof out, LookupString(key), {name});
    return out;
}

// The slot is taken by reference so that a new window is stored in it. An existing window is
// attached again only when an owner is given; otherwise it comes back with its view untouched.
ChatWindow* Shared(ChatWindow*& slot, ChatOwner* owner, const char* definition, bool lobby) {
    if (!slot)
        slot = new ChatWindow(owner, definition, lobby);
    else if (owner)
        slot->Attach(owner, definition);
    return slot;
}

} // namespace

bool ChatSystemMessagesOn() {
    return gSystemMessages;
}
void SetChatSystemMessages(bool on) {
    gSystemMessages = on;
}
void SetChatLocalNames(const char* first, const char* second) {
    gLocalNames[0].Assign(first);
    gLocalNames[1].Assign(second);
}
const char* ChatLocalName(int32_t which) {
    return gLocalNames[which ? 1 : 0].Text();
}

int32_t ChatTextWidth(Font& font, const char* text, uint8_t before) {
    int32_t width = 0;
    for (const char* p = text; p && *p; ++p) {
        // Bytes above 127 would be negative in a signed char, so each is made unsigned before the
        // font sees it.
        const auto c = static_cast<uint8_t>(*p);
        width += font.GetCharWidth(c) + font.GetPairAdvance(before, c);
        before = c;
    }
    return width;
}

ChatWindow* ChatWindow::GetSessionChat(ChatOwner* owner, const char* definition) {
    return Shared(gSession, owner, definition, false);
}
ChatWindow* ChatWindow::GetLobbyChat(ChatOwner* owner, const char* definition) {
    return Shared(gLobby, owner, definition, true);
}
ChatWindow* ChatWindow::FindShared(bool lobby) {
    return lobby ? gLobby : gSession;
}
void ChatWindow::DeleteShared() {
    // The destructor sets the matching slot to null, so a later Get call makes a new window
    // instead of returning a deleted one.
    delete gSession;
    delete gLobby;
}

ChatWindow::ChatWindow(ChatOwner* owner, const char* definition, bool lobby) : lobby_(lobby) {
    lines_.SetOwnsElements(true);
    for (int i = 0; i < 6; ++i)
        fonts_[i] = std::make_unique<Font>(kFontNames[i]);
    Attach(owner, definition);
}

ChatWindow::~ChatWindow() {
    if (gSession == this) gSession = nullptr;
    if (gLobby == this) gLobby = nullptr;
}

void ChatWindow::Attach(ChatOwner* owner, const char* definition) {
    if (owner) {
        owner_ = owner;
        area_ = owner->GetArea();
        int32_t height = 0, mx = 0, my = 0;
        // All three numbers must parse, or the earlier row height and margins stay. An area 100
        // high with margin 5 and row height 15 shows (100 - 10) / 15 = 6 rows.
        if (definition && std::sscanf(definition, "%d %d %d", &height, &mx, &my) == 3) {
            rowHeight_ = height;
            marginX_ = mx;
            marginY_ = my;
            visibleLines_ = rowHeight_ > 0 ? (area_.bottom - area_.top - 2 * marginY_) / rowHeight_ : 0;
            const plat::Point corner{area_.left, area_.top};
            SetPosition(&corner);
        }
        // Drawn by this layout from now on, so wrapped by it too.
        if (wrappedLeft_ != area_.left || wrappedRight_ != area_.right || wrappedMarginX_ != marginX_) Rewrap();
    }
    // Every attach ends at the newest rows, wherever the view stood before.
    firstLine_ = std::max(lines_.Count() - visibleLines_, 0);
}

// Keeps the view within the rows: with 20 rows and 6 visible, firstLine_ stays in 0 to 14. When
// all rows fit it is 0.
void ChatWindow::ClampView(int32_t first) {
    const int32_t most = lines_.Count() - visibleLines_;
    firstLine_ = most <= 0 ? 0 : std::clamp(first, 0, most);
}

void ChatWindow::ScrollBy(int32_t delta) {
    ClampView(firstLine_ + delta);
}

int32_t ChatWindow::NamePartWidth(const ChatLine& line) {
    std::string part = line.name.Text();
    switch (line.kind) {
    case 0:
        part += ": ";
        break;
    case 1:
        part += LookupString("Whispers");
        part += "  ";
        break;
    case 2:
        part += "*   *";
        break;
    case 3:
        // Draw puts both brackets on each notice row, so their full width is reserved before the
        // text is measured. The two stars of an action are reserved in the same way.
        part += "<<<>>>";
        break;
    case 4:
        part += LookupString("WhisperEcho");
        part += "  ";
        break;
    default:
        break;
    }
    return ChatTextWidth(FontOf(NameFont(line.kind)), part.c_str());
}

// Measures the body character by character, cuts off one row, and repeats with the rest. Even an
// empty body gives one row, so a message with only a name still shows.
std::vector<std::unique_ptr<ChatLine>> ChatWindow::Wrap(const Message& message) {
    std::vector<std::unique_ptr<ChatLine>> rows;
    if (area_.right <= area_.left + kNarrowest) return rows;
    std::string body = message.text;
    int32_t continuation = 0;
    for (;;) {
        auto line = std::make_unique<ChatLine>();
        line->name.Assign(message.name.c_str());
        line->kind = message.kind;
        line->continuation = continuation;
        // Where the row's text ends: the last blank before the right edge, else the character that reaches it.
        Font& font = FontOf(TextFont(message.kind));
        // Continuation rows also start after the name part, because Draw indents them to where the
        // name ended.
        int32_t x = area_.left + marginX_ + NamePartWidth(*line);
        const int32_t right = area_.right - marginX_;
        size_t cut = body.size(), restAt = body.size();
        size_t blank = std::string::npos;
        uint8_t before = 0;
        for (size_t i = 0; i < body.size(); ++i) {
            const auto c = static_cast<uint8_t>(body[i]);
            if (c == ' ') blank = i;
            x += font.GetCharWidth(c) + font.GetPairAdvance(before, c);
            before = c;
            if (x < right) continue;
            // The blank at the cut is dropped. If "hello world" reaches the edge at the 'r', the
            // row is "hello" and the rest "world"; "abcdef" reaching it at the 'e' has no blank
            // and splits into "abcd" and "ef".
            if (blank != std::string::npos) {
                cut = blank;
                restAt = blank + 1;
            } else {
                // A row must hold at least one character, or the rest would never shrink.
                cut = restAt = std::max<size_t>(i, 1);
            }
            break;
        }
        line->text.Assign(body.substr(0, cut).c_str());
        rows.push_back(std::move(line));
        if (restAt >= body.size()) return rows;
        body.erase(0, restAt);
        continuation = 1;
    }
}

void ChatWindow::Rewrap() {
    wrappedLeft_ = area_.left;
    wrappedRight_ = area_.right;
    wrappedMarginX_ = marginX_;
    const bool following = firstLine_ + visibleLines_ >= lines_.Count();
    // Counted from the end, because rewrapping changes the number of rows and an index from the
    // start would lose its meaning.
    const int32_t belowFirst = lines_.Count() - firstLine_;
    while (lines_.Count() > 0) {
        delete lines_.At(0);
        lines_.RemoveAt(0);
    }
    std::vector<std::unique_ptr<ChatLine>> rows;
    for (const Message& message : messages_)
        for (auto& row : Wrap(message))
            rows.push_back(std::move(row));
    // Keeps the newest rows only: of 300, the first 44 are skipped and freed with the local
    // vector.
    const size_t first = rows.size() > static_cast<size_t>(kChatMostLines) ? rows.size() - kChatMostLines : 0;
    for (size_t i = first; i < rows.size(); ++i)
        lines_.Add(rows[i].release());
    ClampView(following ? lines_.Count() : lines_.Count() - belowFirst);
}

void ChatWindow::AddLine(const char* name, const char* text, int32_t whisper, int32_t echo) {
    if (area_.right <= area_.left + kNarrowest) return;
    Message message;
    message.text = text ? text : "";
    message.name = name ? name : "";
    if (message.name.empty()) {
        message.kind = 3;
        // Returns before the message is stored, so a suppressed notice does not appear after a
        // later rewrap either. The session window ignores the switch.
        if (lobby_ && !gSystemMessages) return;
    } else if (whisper) {
        message.kind = 1;
    } else if (echo) {
        message.kind = 4;
    } else {
        // Only ordinary lines are searched for prefixes; a whisper or echo keeps its text whole.
        // "/me waves" becomes kind 2 with the text "waves".
        for (const ChatPrefix& prefix : kPrefixes) {
            const size_t n = std::strlen(prefix.text);
            if (message.text.size() >= n && CompareNoCase(message.text.substr(0, n).c_str(), prefix.text) == 0) {
                message.kind = prefix.mode;
                message.text.erase(0, n);
                break;
            }
        }
    }
    if (message.name.size() > static_cast<size_t>(kChatNameChars)) message.name.resize(kChatNameChars);
    // Every kept line has a row at least, so the newest rows' lines are among these.
    messages_.push_back(message);
    if (messages_.size() > static_cast<size_t>(kChatMostLines)) messages_.erase(messages_.begin());
    const bool full = lines_.Count() >= kChatMostLines;
    // Read before any row goes in, since an added row would make a view at the end look scrolled
    // up.
    const bool following = firstLine_ + visibleLines_ >= lines_.Count();
    for (auto& row : Wrap(message)) {
        if (full && lines_.Count() > 0) {
            delete lines_.At(0);
            lines_.RemoveAt(0);
        }
        lines_.Add(row.release());
        // When full, dropping the oldest row shifts the others down by one index, so a scrolled-up
        // view moves back one to keep its text. When not full, a view at the end moves on with the
        // new row. In the other two cases the index already fits.
        if (full && !following)
            ClampView(firstLine_ - 1);
        else if (!full && following)
            ClampView(firstLine_ + 1);
    }
}

void ChatWindow::AddEnterRoomLine(const char* room) {
    // The empty name makes this a system notice, so the lobby's switch applies to it.
    AddLine("", WithName("NET_ME_ENTER_ROOM", room ? room : "").c_str(), 0, 0);
}

void ChatWindow::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code != kControlCommand || !argument1) {
        UIElement::HandleMessage(code, argument1, argument2);
        return;
    }
    // For this code the argument is a pointer to the command text; an unknown command is ignored.
    const char* command = reinterpret_cast<const char*>(argument1);
    if (CompareNoCase(command, "chatscrollup") == 0)
        ScrollBy(-1);
    else if (CompareNoCase(command, "chatscrolldown") == 0)
        ScrollBy(1);
    else if (CompareNoCase(command, "chatpageup") == 0)
        ScrollBy(-visibleLines_);
    else if (CompareNoCase(command, "chatpagedown") == 0)
        ScrollBy(visibleLines_);
}

int32_t ChatWindow::OnKeyDown(uint32_t key, uint32_t) {
    if (!IsVisible()) return 0;
    switch (key) {
    case plat::VK_PRIOR:
        ScrollBy(-visibleLines_);
        break;
    case plat::VK_NEXT:
        ScrollBy(visibleLines_);
        break;
    case plat::VK_END:
        // The row count is past the last valid start, and ClampView brings it back to the newest
        // view.
        ClampView(lines_.Count());
        break;
    case plat::VK_HOME:
        ClampView(0);
        break;
    case plat::VK_UP:
        ScrollBy(-1);
        break;
    case plat::VK_DOWN:
        ScrollBy(1);
        break;
    default:
        break;
    }
    return 0; // the screen may use the key too
}

// Builds the separator from the present area width, so it is renewed at each Show and not by
// Attach.
void ChatWindow::Show() {
    UIElement::Show();
    Font& font = FontOf(6);
    std::string separator;
    int32_t width = 0;
    const int32_t areaWidth = area_.right - area_.left;
    // Capped by the characters the width could hold, for a font whose caret has no width.
    while (width < areaWidth && separator.size() < static_cast<size_t>(std::max(areaWidth, 0))) {
        width += font.GetCharWidth('^') + font.GetPairAdvance(separator.empty() ? 0 : '^', '^');
        separator += '^';
    }
    separator_.Assign(separator.c_str());
}

void ChatWindow::Draw() {
    UIElementHost* host = GetUIElementHost();
    if (!IsVisible() || !owner_ || !host) return;
    const ResourceHandle screen = host->GetScreenSprite();
    int32_t continuationX = marginX_ + kContinuationIndent;
    // Draws one piece and moves the position to the end that the draw call reports, so the next
    // piece follows it on the row.
    const auto piece = [&](int32_t font, const std::string& text, plat::Point& at) {
        plat::Point end = at;
        FontOf(font).DrawTextBox(text.c_str(), screen, &at, &area_, Font::kLeft, 0, Font::kCutLine, &end);
        at = end;
    };
    for (int32_t i = 0; i < visibleLines_ && firstLine_ + i < lines_.Count(); ++i) {
        plat::Point at{marginX_, marginY_ + i * rowHeight_};
        // While newer rows lie below, the last visible row gives way to the separator. With 20
        // rows, 6 visible and a start of 10, row 15 is replaced; at 14 the last row is drawn
        // itself.
        if (i == visibleLines_ - 1 && firstLine_ + i + 1 < lines_.Count()) {
            piece(6, separator_.Text(), at);
            continue;
        }
        const ChatLine& line = *lines_.At(firstLine_ + i);
        const std::string name = line.name.Text(), text = line.text.Text();
        // A continuation at the top of the view has lost its first row from sight, so it is drawn
        // with the name again.
        const bool continued = line.continuation == 1 && i > 0;
        if (line.kind == 3) {
            piece(6, "<<<" + text + ">>>", at);
            continue;
        }
        if (line.kind > 4 || line.kind < 0) continue;
        if (continued) {
            at.x = continuationX;
            if (line.kind == 2)
                piece(5, "* " + text + " *", at);
            else
                piece(TextFont(line.kind), text, at);
            continue;
        }
        if (line.kind == 0)
            piece(1, name + ":  ", at);
        else if (line.kind == 1)
            piece(3, WithName("Whispers", name.c_str()) + "  ", at);
        else if (line.kind == 4)
            piece(3, WithName("WhisperEcho", name.c_str()) + "  ", at);
        else
            piece(5, "* " + name + " ", at);
        // Remembers where the name part ended, for the continuation rows below.
        continuationX = at.x;
        piece(TextFont(line.kind), line.kind == 2 ? text + " *" : text, at);
    }
}
