/*
 * Edits one line of chat, turns it into a message header plus text for the game to send, and runs
 * a line that begins with a slash as a command instead. A game button opens the box and adds a key
 * layer, which passes keys to OnKeyDown and characters to OnChar; Enter and Escape take that layer
 * away again. Editing changes typed_, cursor_ and scroll_, after which RefreshCursor works out the
 * cursor place and the scroll that Draw uses. Send also takes prepared lines and picks their
 * addressee from a mode instead of the current picture.
 */
#include "ui/hud/UIChatEntry.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ai/core/AITeamStatus.h"
#include "ai/core/CommandTypes.h"
#include "engine/GEngine.h"
#include "game/app/ChatMessage.h"
#include "game/app/PromptBase.h"
#include "game/data/CheckedFormat.h"
#include "game/data/GameFont.h"
#include "game/entity/GameEntity.h"
#include "platform/constants.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"

namespace {

const plat::Rect kEntryBox{0, 0, 385, 21};
const plat::Point kEntryOffset{5, 6};
constexpr int32_t kButtonChat = 42;
constexpr int32_t kButtonToggleDialog = 45;
// Indices of the addressee pictures, compared with currentSprite_. The everybody picture has no
// constant because it is the last one, whatever the count: with four pictures it is 3.
constexpr int32_t kModeRed = 0, kModeBlue = 1, kModeElement = 2;
constexpr float kBlinkTime = 0.5f;
constexpr int32_t kCursorWidth = 1, kCursorHeight = 11;
constexpr size_t kMaxCommandText = 255;
// Teams as the AI status numbers them: red and blue of side 0, orange and green of side 1.
constexpr int32_t kTeamRed = 0, kTeamBlue = 1, kTeamOrange = 3, kTeamGreen = 4;

// Roles 5 to 9 are side 1. Its recipient numbers are those of side 0 plus 5, except for recipient
// 1, which both sides share.
bool SecondElement(int32_t role) {
    return role >= 5 && role <= 9;
}

// Without a status service no team counts as having an order, so OwnTeamRecipient then falls back
// to recipient 5 or 10.
bool TeamHasCommand(int32_t team) {
    AITeamStatusService* status = TheAITeamStatus();
    return status && status->GetCommand(team) != Cmd::None;
}

// Mode 3, the sender's own team.
void OwnTeamRecipient(int32_t role, ChatHeader& header) {
    header.teamOnly = 1;
    // Roles 0 and 5 are in none of the four teams tested below, so their line goes to recipient 1
    // with teamOnly cleared again.
    if (role == 0 || role == 5) {
        header.recipient = 1;
        header.teamOnly = 0;
    } else if ((role == 1 || role == 2) && TeamHasCommand(kTeamRed)) {
        header.recipient = 3;
    } else if ((role == 3 || role == 4) && TeamHasCommand(kTeamBlue)) {
        header.recipient = 4;
    } else if ((role == 6 || role == 7) && TeamHasCommand(kTeamOrange)) {
        header.recipient = 8;
    } else if ((role == 8 || role == 9) && TeamHasCommand(kTeamGreen)) {
        header.recipient = 9;
    } else {
        // Reached when the sender's team has no order: role 2 with an idle red team gets 5, role 7
        // with an idle orange team gets 10.
        header.recipient = SecondElement(role) ? 10 : 5;
    }
}

// A prepared line's send mode.
void ModeRecipient(int32_t mode, int32_t role, bool coop, ChatHeader& header) {
    const bool second = SecondElement(role);
    header.teamOnly = 1;
    switch (mode) {
    case 1: header.recipient = 1, header.teamOnly = coop ? 1 : 0; break;
    case 2: header.recipient = second ? 7 : 2; break;
    case 3: OwnTeamRecipient(role, header); break;
    case 4: header.recipient = second ? 10 : 5; break;
    // For example, mode 5 gives recipient 3 for role 2 and 8 for role 7.
    case 5: header.recipient = second ? 8 : 3; break;
    case 6: header.recipient = second ? 9 : 4; break;
    case 7: header.recipient = second ? 11 : 6; break;
    // An unlisted mode is addressed as mode 1 is outside coop.
    default: header.recipient = 1, header.teamOnly = 0; break;
    }
}

} // namespace

// The layer and the box point at each other and either may go first: the layer's destructor clears
// the box's keyLayer_, and LeaveLayers clears entry_ before it deletes the layer. With entry_ null
// the layer takes no key.
class UIChatEntry::KeyLayer : public UIElement {
public:
    explicit KeyLayer(UIChatEntry* entry) : entry_(entry) {}
    // The application deletes its layers at its end, the box may still hold this one.
    ~KeyLayer() override {
        if (entry_) entry_->keyLayer_ = nullptr;
    }
    // Enter and Escape reach Close, which deletes this layer while the call is still running, so
    // nothing here may touch a member after the box's OnKeyDown returns.
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override { return entry_ ? entry_->OnKeyDown(key, flags) : 0; }
    int32_t OnChar(uint32_t character, uint32_t flags) override {
        return entry_ ? entry_->OnChar(character, flags) : 0;
    }
    int32_t Reserved(uintptr_t, uintptr_t) override { return 0; }
    void Release() { entry_ = nullptr; }

private:
    UIChatEntry* entry_;
};

UIChatEntry::UIChatEntry(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIDialogText(root, id, kind, layoutFile, kEntryBox, 0, kEntryOffset) {
    for (int32_t i = 0; i < kLineCount; ++i) {
        // Send treats a single space as blank, so recalling an unused history slot and pressing
        // Enter sends nothing.
        lines_[i] = " ";
        fonts_[i] = kDefaultFont;
    }
    Hide();
    if (!TheHudGame().IsTeamGameType() && spriteCount_ > 0) currentSprite_ = static_cast<int16_t>(EverybodyMode());
}

UIChatEntry::~UIChatEntry() {
    LeaveLayers();
}

// Does nothing without a layer, so both Close and the destructor can call it. The layer is taken
// out of the application's list before the delete; otherwise the list would keep a pointer to
// freed memory.
void UIChatEntry::LeaveLayers() {
    KeyLayer* layer = keyLayer_;
    if (!layer) return;
    keyLayer_ = nullptr;
    layer->Release();
    TheHudGame().RemoveLayer(layer);
    delete layer;
}

int32_t UIChatEntry::Length() const {
    return static_cast<int32_t>(std::strlen(typed_));
}

void UIChatEntry::SetText(const char* text) {
    std::strncpy(typed_, text ? text : "", kMaxText);
    // strncpy writes no terminator when the source has 104 characters or more, so the zero at
    // index 104 is set by hand.
    typed_[kMaxText] = 0;
    cursor_ = Length();
    scroll_ = 0;
}

// Enter passes false because Send has already cleared a line it accepted; Escape passes true to
// drop the line.
void UIChatEntry::Close(bool empty) {
    Hide();
    if (empty) SetText("");
    LeaveLayers();
}

int32_t UIChatEntry::OnGameButton(int32_t button, int32_t state) {
    HudGame& game = TheHudGame();
    // While the box is open this button is not taken and the method returns 0.
    if (button == kButtonChat && state == 1 && !IsVisible() && game.IsMultiplayer()) {
        if (Root().PlayerIsDown()) currentSprite_ = static_cast<int16_t>(EverybodyMode());
        // Show has to come before RefreshCursor, which returns at once while the box is hidden.
        Show();
        RefreshCursor();
        // The next key or character event is dropped and clears this mark, so the key press that
        // opened the box does not end up in the line.
        swallow_ = 1;
        if (!keyLayer_) {
            keyLayer_ = new KeyLayer(this);
            game.AddLayer(keyLayer_);
        }
        return 1;
    }
    if (button == kButtonToggleDialog && state == 1) {
        game.ToggleDisplayDialog();
        return 1;
    }
    return 0;
}

int32_t UIChatEntry::OnKeyDown(uint32_t key, uint32_t) {
    // Backspace is 8 and Delete is 46, so the editing keys all lie in this range. A letter key
    // returns 0 here and arrives as text through OnChar.
    if (!IsVisible() || swallow_ || key < 8 || key > 46) {
        swallow_ = 0;
        return 0;
    }
    HudGame& game = TheHudGame();
    const int32_t length = Length();
    switch (key) {
    case plat::VK_BACK:
        if (cursor_ > 0) {
            // The count includes the terminator: in "abc" with the cursor at 2, two bytes move
            // down (the c and the zero), which leaves "ac".
            std::memmove(typed_ + cursor_ - 1, typed_ + cursor_, static_cast<size_t>(length - cursor_ + 1));
            --cursor_;
            if (scroll_ > 0) --scroll_;
        }
        break;
    case plat::VK_TAB:
        if (game.IsTeamGameType() && !Root().PlayerIsDown()) {
            const int32_t last = spriteCount_ - 1;
            int32_t next = game.IsShiftDown() ? (currentSprite_ == 0 ? last : currentSprite_ - 1)
                                              : (currentSprite_ >= last ? 0 : currentSprite_ + 1);
            // Without pictures last is -1, and this test then keeps currentSprite_ unchanged.
            if (next >= 0 && next < spriteCount_) currentSprite_ = static_cast<int16_t>(next);
        } else if (spriteCount_ > 0) {
            currentSprite_ = static_cast<int16_t>(EverybodyMode());
        }
        break;
    case plat::VK_RETURN:
        // Send reads typed_, so it runs before the box closes.
        Send(nullptr, nullptr, 1);
        Close(false);
        break;
    case plat::VK_ESCAPE:
        Close(true);
        break;
    case plat::VK_END:
        cursor_ = length;
        break;
    case plat::VK_HOME:
        cursor_ = scroll_ = 0;
        break;
    case plat::VK_LEFT:
        if (cursor_ > 0) --cursor_;
        if (cursor_ < scroll_) scroll_ = cursor_;
        break;
    case plat::VK_RIGHT:
        if (cursor_ < length) ++cursor_;
        // No scrolling is needed here, since RefreshCursor moves scroll_ on when the cursor passes
        // the right edge.
        break;
    case plat::VK_UP:
        // The index runs from 0 to kTypedLine, where kTypedLine (5) means the line being typed and
        // is no slot of lines_. The first Up therefore recalls lines_[4]. A recalled line
        // overwrites typed_, so going back down to 5 gives an empty line.
        if (historyIndex_ > 0) {
            --historyIndex_;
            SetText(lines_[historyIndex_].c_str());
        }
        break;
    case plat::VK_DOWN:
        if (historyIndex_ < kTypedLine) {
            ++historyIndex_;
            SetText(historyIndex_ == kTypedLine ? "" : lines_[historyIndex_].c_str());
        }
        break;
    case plat::VK_DELETE:
        if (cursor_ < length) std::memmove(typed_ + cursor_, typed_ + cursor_ + 1, static_cast<size_t>(length - cursor_));
        if (scroll_ > 0) --scroll_;
        break;
    default:
        return 0;
    }
    RefreshCursor();
    swallow_ = 0;
    return 1;
}

int32_t UIChatEntry::OnChar(uint32_t character, uint32_t) {
    // Text is in code page 1252: everything from the blank up is printable but DEL.
    const bool printable = character >= 0x20 && character <= 0xFF && character != 0x7F;
    if (!IsVisible() || swallow_ || !printable) {
        swallow_ = 0;
        return 0;
    }
    const int32_t length = Length();
    // A full line still takes the character and returns 1, but leaves the text as it is.
    if (length < kMaxText) {
        std::memmove(typed_ + cursor_ + 1, typed_ + cursor_, static_cast<size_t>(length - cursor_ + 1));
        typed_[cursor_++] = static_cast<char>(character);
    }
    RefreshCursor();
    return 1;
}

void UIChatEntry::RefreshCursor() {
    if (!IsVisible()) return;
    cursorX_ = textBox_.left;
    cursorY_ = textBox_.top;
    // Characters above 0x7F are negative where char is signed; the cast keeps the code between 0
    // and 255.
    auto width = [&](char c) { return font_ ? font_->GetCharWidth(static_cast<uint8_t>(c)) : 0; };
    const int32_t limit = textBox_.right - width('W');
    // Sums the widths from scroll_ to the cursor and drops characters on the left once the limit
    // is reached. With left 0, limit 88 and characters 8 wide, the eleventh brings cursorX_ to 88,
    // so one is dropped and it goes back to 80.
    for (int32_t i = scroll_; i < cursor_; ++i) {
        cursorX_ += width(typed_[i]);
        while (cursorX_ >= limit && scroll_ < i) {
            cursorX_ -= width(typed_[scroll_]);
            ++scroll_;
        }
    }
    if (scroll_ >= cursor_) scroll_ = cursor_ > 0 ? cursor_ - 1 : 0;
}

void UIChatEntry::Draw() {
    if (!IsVisible()) return;
    // The min keeps the start inside the string if the text has become shorter than scroll_.
    text_.assign(typed_ + std::min(scroll_, Length()));
    UIIndicator::Draw();
    HudGame& game = TheHudGame();
    const float now = game.GameTime();
    // Flips at most once a call, so after a long frame the cursor changes state once and does not
    // catch up.
    if (now > blinkTime_ + kBlinkTime) {
        blinkTime_ = now;
        blinkOn_ ^= 1;
    }
    GEngine* engine = game.Engine();
    if (!blinkOn_ || !engine) return;
    const plat::Point at = GetPosition();
    const int32_t x = at.x + textOffset_.x + cursorX_ + 2, y = at.y + textOffset_.y + cursorY_ + 2;
    const plat::Rect bar{x, y, x + kCursorWidth, y + kCursorHeight};
    engine->FillSprite(engine->screenSprite, EngineColour(kCursorColour), &bar, 1.0f);
}

void UIChatEntry::Send(const char* text, const char* sound, int32_t mode) {
    HudGame& game = TheHudGame();
    GameEntity& player = Root().Player();
    const int32_t role = player.GetCurCharRole();
    ChatHeader header;
    std::string line;
    if (!text) {
        const int32_t length = Length();
        // An empty line or a lone space is ignored and left in place; two spaces do get sent.
        if (length == 0 || (length < 2 && typed_[0] == ' ')) return;
        // A copy is needed because SetText clears typed_ while the rest of the method still uses
        // the line.
        line = typed_;
        AddLine(line.c_str(), kDefaultFont);
        historyIndex_ = kTypedLine;
        SetText("");
        // A command goes into the history like any other line but is never sent as chat.
        if (line[0] == '/') {
            RunChatCommand(line.c_str() + 1);
            return;
        }
        const int32_t sendMode = currentSprite_;
        const int32_t second = SecondElement(role) ? 5 : 0;
        // Tested before the named modes because with a single picture everybody is index 0, the
        // same as kModeRed.
        if (sendMode == EverybodyMode() || sendMode > kModeElement) {
            header.recipient = 1;
            header.teamOnly = mode == 1 && game.GameType() == 0 ? 1 : 0;
        } else {
            // For example, the blue picture gives 4 for role 3 and 9 for role 8.
            header.recipient = static_cast<uint32_t>((sendMode == kModeRed ? 3 : sendMode == kModeBlue ? 4 : 2) + second);
            header.teamOnly = 1;
        }
    } else {
        line = text;
        header.sound = sound;
        ModeRecipient(mode, role, game.GameType() == 0, header);
    }
    header.senderCharId = static_cast<uint32_t>(player.GetCharID());
    header.friendly = player.IsAIFriendly() ? 1 : 0;
    header.down = Root().PlayerIsDown() ? 1 : 0;
    uint8_t bytes[kChatHeaderSize];
    WriteChatHeader(header, bytes);
    game.SendChatMessage(bytes, line.c_str());
}

void UIChatEntry::Answer(const char* text) {
    AddLine(text, kAnswerFont);
    // The player sees the answer in the message log as well.
    if (auto* log = dynamic_cast<UIDialogText*>(Root().FindHudElement(15)); log && log != this)
        log->AddLine(text, kAnswerFont);
}

void UIChatEntry::RunChatCommand(const char* command) {
    HudGame& game = TheHudGame();
    auto text = [&](const char* key) {
        const char* found = game.StringText(key);
        return found ? found : "";
    };
    const char* keyword = text("KillCmd");
    const size_t k = std::strlen(keyword);
    if (!command) command = "";
    // The test for k matters because an empty keyword would match every command. The space is
    // required too: with the keyword "kick", "/KICK Bob" gives the name "Bob", while "/kickBob"
    // falls through to the unknown-command answer. Reading command[k] stays inside the string,
    // since k characters have matched.
    if (k > 0 && strncasecmp(command, keyword, k) == 0 && command[k] == ' ') {
        if (!game.IsHost()) {
            Answer(text("KillIsServerOnly"));
            return;
        }
        const char* name = command + k + 1;
        if (!game.KickPlayer(name)) Answer(text("KillCmdUsage"));
        return;
    }
    // Cutting the command to 255 characters leaves half of the 512-byte answer for the message
    // around it.
    const std::string shown = std::string(command).substr(0, kMaxCommandText);
    char answer[512];
    CheckedFormat(answer, sizeof answer, text("UnknownCommand"), {shown.c_str()});
    Answer(answer);
}
