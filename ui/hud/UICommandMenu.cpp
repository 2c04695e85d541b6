/*
 * Keeps a table of command pages in step with where the player looks, draws it as text lines and
 * turns game buttons into menu actions. Draw sets the pace: it calls Rebuild when the interval has
 * passed or forceRebuild_ is set, then paints from the table. Command buttons go to the table's
 * ExecuteMenuLine and set forceRebuild_, so their effect shows at the next Draw. The collapse and
 * comply buttons set resetPending, which the table acts on when it is next rebuilt.
 */
#include "ui/hud/UICommandMenu.h"

#include <cstdio>

#include "ai/core/AITeamStatus.h"
#include "ai/core/CommandTypes.h"
#include "game/entity/GameEntity.h"
#include "ui/hud/CommandGame.h"
#include "ui/hud/CommandMenuPainter.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/HudShellElements.h"
#include "ui/hud/Indicators.h"
#include "ui/hud/UIOrderQueue.h"

namespace {

constexpr int32_t kButtonComply = 19;
constexpr int32_t kButtonCmdMenu = 33;
constexpr int32_t kButtonCollapse = 53;
constexpr int32_t kButtonCommand0 = 55;
constexpr int32_t kButtonCommand6 = 61;
constexpr int32_t kButtonCommand9 = 64;
constexpr int32_t kModeIndicatorId = 7;
const plat::Rect kTextBox{0, 0, 150, 40};

constexpr uint32_t kHeaderFrame = 0x57e057;
constexpr int32_t kHeaderHeight = 25;
constexpr int32_t kCrumbIndent = 10;
constexpr int32_t kLinePitch = 15;
constexpr int32_t kLabelX = 25;
constexpr int32_t kHintLabelX = 35;
constexpr int32_t kHintY = 150;

constexpr const char* kBlueKey = "UI_Hel_12pt_blue-Communications";
constexpr const char* kBlueText = "UI_Hel_12pt_blue-CommText";
constexpr const char* kGoldText = "UI_Hel_12pt_gold-CommText";
constexpr const char* kGreyKey = "UI_Hel_12pt_gray-Communications";
constexpr const char* kGreyText = "UI_Hel_12pt_gray-CommText";

} // namespace

UICommandMenu::UICommandMenu(HudRoot& root, int32_t id, int32_t entry, const char* layoutFile,
                             int32_t customChatPage, int32_t team)
    : HudCommandMenuBase(root, id, entry, layoutFile, kTextBox, 0, plat::Point{0, 0}),
      team_(static_cast<uint8_t>(team)) {
    table_.Load(layoutFile, customChatPage);
    visible_ = TheCommandGame().CommandsAllowed() ? 1 : 0;
}

bool UICommandMenu::IsDynamic() const {
    // The mode indicator tells stealth from dynamic; without one the team is dynamic.
    const auto* mode = dynamic_cast<const UIModeIndicator*>(Root().FindHudElement(kModeIndicatorId));
    return !mode || mode->Mode() >= 2;
}

void UICommandMenu::MarkForReset() {
    if (!table_.Breadcrumb(1).empty()) table_.resetPending = 1;
}

// Collects the page's lines first, then has the table judge them against the current view. The
// result tells Draw whether the painter's lines must be cleared.
bool UICommandMenu::Rebuild() {
    table_.CollectPageLines();
    Root().GetCommandViewpoint(look_.eye, look_.heading, look_.pitch);
    GameEntity& player = Root().Player();
    const int32_t role = player.GetCurCharRole();
    // Roles from 5 up are side 1, so role 7 looks as side 1 and role 4 as side 0.
    look_.side = role >= 5 ? 1 : 0;
    // Commanding through an officer's helmet camera looks through that officer's eyes.
    GameEntity* viewer = &player;
    if (Root().RemoteCommand() && Root().ActiveCamera()) viewer = &Root().ActiveCamera()->Officer();
    const bool changed =
        table_.BuildCommandMenuContext(look_, IsDynamic(), role, player.IsAIFriendly() ? 1 : 0, viewer);
    lastRebuild_ = TheCommandGame().GameTime();
    return changed;
}

void UICommandMenu::Draw() {
    CommandGame& game = TheCommandGame();
    if (!game.CommandsAllowed()) return;
    bool changed = false;
    // Runs before the visibility test, so the table stays current while the menu is hidden; the
    // command buttons work then too. forceRebuild_ starts at 1, which makes the first Draw
    // rebuild.
    if (forceRebuild_ || game.GameTime() > lastRebuild_ + kRebuildInterval) changed = Rebuild();
    if (IsVisible()) {
        plat::Point p{x_, y_};
        if (team_ != kNoTeam) DrawTeamStatus(p);
        DrawMenuLines(changed, p);
    }
    forceRebuild_ = 0;
}

void UICommandMenu::DrawTeamStatus(plat::Point& p) {
    AITeamStatusService* status = TheAITeamStatus();
    // Leaves p where it was, so without a status service the menu lines start at the top.
    if (!status) return;
    int32_t command = status->GetCommand(team_);
    if (command == Cmd::None) {
        // A team without its own order shows its element's: team 1 falls back to 2, team 4 to 5.
        const int32_t element = team_ <= 2 ? 2 : 5;
        command = status->GetCommand(element);
    }
    const char* key = CommandStatusKey(command);
    text_ = command != Cmd::None && key[0] ? TheCommandGame().LookupString(key) : "";
    CommandMenuPainter& painter = TheCommandMenuPainter();
    int32_t w = 0, h = 0;
    painter.MeasureText(font_, text_.c_str(), w, h);
    painter.FrameRect({p.x - 3, p.y - 2, p.x + w, p.y + h}, kHeaderFrame);
    DrawText(p);
    // Moves on by the full height even when the text is empty, so the lines below do not jump when
    // an order comes or goes.
    p.y += kHeaderHeight;
}

void UICommandMenu::DrawMenuLines(bool changed, const plat::Point& p) {
    CommandMenuPainter& painter = TheCommandMenuPainter();
    if (changed) painter.ClearLines();
    // Slots are handed out in drawing order: breadcrumbs, then page lines, then the hint. What is
    // drawn into one slot forms one line on screen.
    int32_t slot = 0;
    int32_t x = p.x, y = p.y;
    for (int32_t i = 0; i < UICommandMenuDataTable::kBreadcrumbs; ++i) {
        const std::string& crumb = table_.Breadcrumb(i);
        if (crumb.empty()) continue;
        painter.DrawLineText(slot, kGoldText, crumb.c_str(), 0);
        painter.BlitLine(slot++, x, y);
        // Each breadcrumb steps right and down, and the page lines carry on from there: after two
        // of them the first page line is 20 to the right and 30 below p.
        x += kCrumbIndent;
        y += kLinePitch;
    }
    const MenuLineList& shown = table_.ShownLines();
    for (int32_t i = 0; i < shown.count; ++i) {
        const CommandMenuEntry* e = table_.EntryAt(shown.lines[i].entry);
        // Skipped before y moves, so a missing entry leaves no gap.
        if (!e) continue;
        const bool available = shown.lines[i].available != 0;
        char number[8];
        std::snprintf(number, sizeof number, "%d ", static_cast<int>(e->button));
        painter.DrawLineText(slot, available ? kBlueKey : kGreyKey, number, 0);
        painter.DrawLineText(slot, available ? kBlueText : kGreyText, e->label.c_str(), kLabelX);
        painter.BlitLine(slot++, x, y);
        y += kLinePitch;
    }
    if (const CommandMenuEntry* hint = table_.EntryAt(0)) {
        painter.DrawLineText(slot, kBlueKey, "!", 0);
        painter.DrawLineText(slot, kBlueText, hint->label.c_str(), kHintLabelX);
        // Placed from p and not from y, so the hint keeps its place however many lines the page
        // has.
        painter.BlitLine(slot, p.x, p.y + kHintY);
    }
}

int32_t UICommandMenu::OnGameButton(int32_t button, int32_t state) {
    if (state != 1 || !TheCommandGame().CommandsAllowed()) return 0;
    if (button == kButtonCmdMenu) {
        if (IsVisible())
            Hide();
        else
            Show();
        return 1;
    }
    if (button >= kButtonCommand0 && button <= kButtonCommand9) {
        GameEntity& player = Root().Player();
        auto* queue = dynamic_cast<UIOrderQueue*>(Root().FindHudElement(kHudOrderQueueId));
        table_.ExecuteMenuLine(button - kButtonCommand0, player.GetCharID(), queue, &player, IsDynamic());
        forceRebuild_ = 1;
    } else if (button == kButtonCollapse) {
        lastRebuild_ = 0.0f;
        forceRebuild_ = 1;
        table_.resetPending = 1;
    } else if (button == kButtonComply) {
        table_.resetPending = 1;
        // Rebuilds at once instead of waiting for Draw, because the call below must run its line
        // against the page as it stands after the reset. That call passes 61 or 55, both in the
        // command range, so it goes no deeper.
        Rebuild();
        OnGameButton(TheCommandGame().IsTeamGameType() ? kButtonCommand6 : kButtonCommand0, 1);
    }
    return 0;
}
