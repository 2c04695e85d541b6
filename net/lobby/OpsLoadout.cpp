// The set-up screen's control refresh and its loadout pages: which player is shown, which controls show and
// may be used, the page commands and the rules that copy a loadout and the element's camouflage.
#include <cstring>
#include <string>
#include <strings.h>

#include "game/app/GameSetup.h"
#include "net/lobby/OpsPrompt.h"
#include "net/lobby/SessionServices.h"
#include "ui/prompts/PulldownMenuControl.h"
#include "ui/prompts/SpriteControl.h"

namespace {

// Slots 0 to 4 are element 1 and slots from 5 up are element 2. A negative slot also counts as
// element 1.
int32_t ElementOf(const PlayerInfo& player) {
    return player.slot >= 5 ? 2 : 1;
}

// The leader of the player's element.
const PlayerInfo* LeaderOf(const GameSetup& setup, const PlayerInfo& player) {
    // The result is null when the element has no leader. Callers that compare it with the local
    // player must first know that the local player is not null, or two nulls would match.
    PlayerInfo *first = nullptr, *second = nullptr;
    setup.GetTeamLeaders(first, second);
    return ElementOf(player) == 1 ? first : second;
}

// A case-sensitive search anywhere in the name, unlike the whole-name comparisons below, which
// ignore case.
bool Has(const SpriteControl& control, const char* text) {
    return std::strstr(control.name.Text(), text) != nullptr;
}

// The "shown only" and "hidden" tags of the three gear pages.
constexpr const char* kOnlyTag[3] = {"_prionly", "_seconly", "_taconly"};
// Both tables are indexed by page number, so their order must match the kGear values.
constexpr const char* kHiddenTag[3] = {"_notpri", "_notsec", "_nottac"};

// Any unknown value becomes the secondary page, so the result can index the tag tables.
int32_t PageOf(int32_t page) {
    return page == kGearPrimary || page == kGearTacAids ? page : kGearSecondary;
}

// True only for a pulldown menu, which is what lets UpdateGearControls use a static_cast
// afterwards.
bool IsListControl(SpriteControl& control) {
    if (!dynamic_cast<PulldownMenuControl*>(&control) || Has(control, "_taconly")) return false;
    return Has(control, "listGuns") || Has(control, "listSkins") || Has(control, "listCamos");
}

// A command item's name: the text before its "(", trimmed; the rest follows its matching ")".
std::string ItemName(const std::string& text, size_t& rest) {
    const size_t open = text.find('(');
    std::string name = text.substr(0, open);
    const size_t first = name.find_first_not_of(" \t\r\n");
    const size_t last = name.find_last_not_of(" \t\r\n");
    name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
    // Without a bracket the whole text is the name, and nothing is left to scan.
    if (open == std::string::npos) {
        rest = text.size();
        return name;
    }
    // Counts nested brackets to find the one that closes the first. In "foo(a(b))bar" the depth
    // returns to 0 at index 8, so rest is 9, the start of "bar". If no bracket closes it, rest is
    // the end of the text.
    int32_t depth = 0;
    size_t i = open;
    for (; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        if (text[i] == ')' && --depth == 0) break;
    }
    rest = i < text.size() ? i + 1 : text.size();
    return name;
}

} // namespace

// Control refresh ---------------------------------------------------------------

void OpsPrompt::ComputeTagContext() {
    const GameSetup& setup = Setup();
    // Built afresh and assigned whole at the end, so nothing from an earlier refresh survives.
    // With no local player, the leader and element fields keep their defaults.
    OpsTagContext c;
    c.gameType = setup.gameType;
    c.scenarioKind = OpsScenarioKind(setup.scenarioIndex);
    c.host = host_ ? 1 : 0;
    if (const PlayerInfo* local = setup.GetLocalPlayer()) {
        PlayerInfo *first = nullptr, *second = nullptr;
        setup.GetTeamLeaders(first, second);
        c.leader1 = local == first ? 1 : 0;
        c.leader2 = local == second ? 1 : 0;
        // Slots 0 to 4 give 1, 5 to 9 give 2, and anything else gives 0, so an unplaced player
        // belongs to neither element here, unlike in ElementOf.
        c.localElement = local->slot >= 0 && local->slot <= 4 ? 1 : local->slot >= 5 && local->slot <= 9 ? 2 : 0;
    }
    c.network = lan_ ? 1 : 2;
    tags_ = c;
}

// Applies the name tags first, then rules that only take away, then the gear page and the ready
// button. With `only` set, the other controls are left alone, but the tag context and the ready
// button are still refreshed.
void OpsPrompt::RefreshControls(SpriteControl* only) {
    ComputeTagContext();
    SessionServices& services = TheSessionServices();
    const bool customCareer = services.IsCustomCareer();
    const bool single = singlePlayer_ || Setup().singlePlayerMode;
    for (int32_t i = 0; i < ControlCount(); ++i) {
        auto* control = dynamic_cast<SpriteControl*>(ControlAt(i));
        if (!control || (only && control != only) || !control->saveWithPrompt) continue;
        const char* name = control->name.Text();
        if (OpsTagDecides(name, tags_)) {
            // A control with "disable" in its name is not hidden when its tag applies; it stays in
            // view, greyed by the next line.
            if (!std::strstr(name, "disable") && control->IsVisible()) control->Hide();
            if (control->IsEnabled()) control->Disable();
        } else {
            if (!control->IsVisible()) control->Show();
            if (!control->IsEnabled()) control->Enable();
        }
        // This and the rules below must follow the tag step, which would otherwise enable the
        // control again.
        if (!host_ && std::strstr(name, "clientdisable")) control->Disable();
        if (customCareer)
            for (const char* subtype : {"pull_hostonly_Subtype", "btn_hostonly_OpenSubtype", "pull_Subtype",
                                        "btn_OpenSubtype"})
                if (strcasecmp(name, subtype) == 0) control->Disable();
        // Hidden outside a custom career. Within one, it is usable only by the host, and only
        // after the first mission.
        if (strcasecmp(name, "SaveCareerButton") == 0) {
            if (!customCareer)
                control->Hide();
            else if (!host_ || !services.CampaignPastFirstMission())
                control->Disable();
        }
        if (single && customCareer && std::strstr(name, "Callup")) control->Disable();
    }
    // Has to come after the loop, which may have shown controls that belong to another gear page.
    UpdateGearControls(only, false);
    RefreshReadyButton();
}

// Gear pages --------------------------------------------------------------------

bool OpsPrompt::MayEditShown() const {
    const GameSetup& setup = TheSessionServices().Setup();
    const PlayerInfo* local = setup.GetLocalPlayer();
    const PlayerInfo* shown = setup.PlayerAt(shownPlayer_);
    if (!local || !shown) return false;
    if (shown == local) return true;
    const int32_t type = setup.gameType;
    // Outside co-op, client 0 may edit anyone. Otherwise a player needs to lead the element, and
    // may then edit only its computer players: in a team deathmatch, the leader of element 2 may
    // edit a computer player in slot 7 but not a human there.
    if (type != kGameCoop && local->clientId == 0) return true;
    return (type == kGameCoop || type == kGameTeamDeathmatch) && shown->computer && LeaderOf(setup, *shown) == local;
}

// The first pass shows or hides controls by gear page; the second enables them by the right to
// edit the shown player. `forced` makes the lists drop their choice text even when their enabled
// state is about to change.
void OpsPrompt::UpdateGearControls(SpriteControl* only, bool forced) {
    const int32_t page = PageOf(gearPage_);
    for (int32_t i = 0; i < ControlCount(); ++i) {
        auto* control = dynamic_cast<SpriteControl*>(ControlAt(i));
        if (!control || (only && control != only)) continue;
        // On the primary page, "_prionly", "_notsec" and "_nottac" show a control, while
        // "_notpri", "_seconly" and "_taconly" hide it. Showing wins when a name has both kinds,
        // and a name with neither is left as it is.
        bool show = Has(*control, kOnlyTag[page]), hide = Has(*control, kHiddenTag[page]);
        for (int32_t other = 0; other < 3; ++other) {
            if (other == page) continue;
            show = show || Has(*control, kHiddenTag[other]);
            hide = hide || Has(*control, kOnlyTag[other]);
        }
        if (show) {
            if (!control->IsVisible() && control->saveWithPrompt) control->Show();
        } else if (hide && control->IsVisible()) {
            control->Hide();
        }
    }
    GameSetup& setup = Setup();
    const PlayerInfo* shown = setup.PlayerAt(shownPlayer_);
    // The page pass above needs no player, but the rights below do.
    if (!shown) return;
    const PlayerInfo* local = setup.GetLocalPlayer();
    const bool mayEdit = MayEditShown();
    const bool teams = setup.gameType == kGameCoop || setup.gameType == kGameTeamDeathmatch;
    for (int32_t i = 0; i < ControlCount(); ++i) {
        auto* control = dynamic_cast<SpriteControl*>(ControlAt(i));
        if (!control || (only && control != only) || !control->saveWithPrompt) continue;
        bool enable = mayEdit;
        // Camouflage is shared by the element, so in team games only its leader may choose it.
        // This replaces the general rule even when the player shown is the local one.
        if (teams && strcasecmp(control->name.Text(), "listCamos") == 0)
            enable = local && LeaderOf(setup, *shown) == local;
        const bool list = IsListControl(*control);
        if (list) {
            auto* menu = static_cast<PulldownMenuControl*>(control);
            // Must come before the next line, which drops the choice text this test depends on.
            if (Has(*control, "listGuns") && menu->choiceText.Text()[0]) SetOpsHighlightedGun(menu->firstVisible);
            if (forced || menu->IsEnabled() == enable) menu->choiceText.Assign(nullptr);
        }
        // Only lists and "pgear" controls follow the right to edit; the others keep the state
        // RefreshControls gave them.
        if (list || Has(*control, "pgear")) {
            if (enable && !control->IsEnabled())
                control->Enable();
            else if (!enable && control->IsEnabled())
                control->Disable();
        }
    }
}

// Only the prompts with "gear2" in their name restrict the choice. Elsewhere any existing player
// may be shown, and MayEditShown decides what can be changed.
void OpsPrompt::SelectPlayer(int32_t index) {
    GameSetup& setup = Setup();
    if (index == shownPlayer_ || !setup.PlayerAt(index)) return;
    const PlayerInfo* local = setup.GetLocalPlayer();
    const int32_t localIndex = [&] {
        for (int32_t i = 0; local && i < setup.GetPlayerListSize(); ++i)
            if (setup.PlayerAt(i) == local) return i;
        return -1;
    }();
    int32_t choice = index;
    if (strstr(name.Text(), "gear2") || strstr(name.Text(), "Gear2")) {
        const PlayerInfo* chosen = setup.PlayerAt(index);
        if (setup.gameType == kGameFreeForAll || setup.gameType == kGameLastManStanding) {
            // Without teams, only client 0 may look at another player, and only at a computer one.
            // Any other choice falls back to the local player.
            if (!(chosen->computer && local && local->clientId == 0)) choice = localIndex;
        } else if (setup.gameType == kGameTeamDeathmatch) {
            auto allowed = [&](const PlayerInfo* p) {
                if (!p) return false;
                const int32_t a = setup.GetPlayerTeam(p), b = setup.GetPlayerTeam(local);
                // Team 0 never counts as a shared team, so two players without one are not taken
                // for team mates.
                return (a != 0 && a == b) || (local && LeaderOf(setup, *p) == local);
            };
            // A refused choice keeps the present player if that one is still allowed. With team
            // mate 3 shown, picking opponent 7 leaves 3 in place.
            if (!allowed(chosen)) choice = allowed(setup.PlayerAt(shownPlayer_)) ? shownPlayer_ : localIndex;
        }
    }
    const int32_t before = shownPlayer_;
    // The choice can be -1 when there is no local player; it then ends at index 0.
    shownPlayer_ = setup.PlayerAt(choice) ? choice : localIndex >= 0 ? localIndex : 0;
    if (shownPlayer_ != before) UpdateGearControls(nullptr, true);
}

// Looks through the items for the first command of this screen. That one runs and ends the whole
// call: in "foo() incammo1() bar()" only incammo1 runs. If no item matches, the base class gets
// the complete text, not just the unread part.
void OpsPrompt::RunControlCommand(const char* text) {
    if (!text || !*text) return;
    const std::string all = text;
    size_t at = 0;
    while (at < all.size()) {
        size_t rest = 0;
        const std::string remaining = all.substr(at);
        const std::string item = ItemName(remaining, rest);
        struct Command {
            const char* name;
            void (OpsPrompt::*run)();
        };
        static constexpr Command kCommands[] = {
            {"selectprimary", &OpsPrompt::SelectPrimaryPage}, {"selectsecondary", &OpsPrompt::SelectSecondaryPage},
            {"selecttacaids", &OpsPrompt::SelectTacAidsPage}, {"incammo1", &OpsPrompt::IncAmmo1},
            {"decammo1", &OpsPrompt::DecAmmo1},               {"incammo2", &OpsPrompt::IncAmmo2},
            {"decammo2", &OpsPrompt::DecAmmo2},               {"applytoall", &OpsPrompt::ApplyToAll},
            {"applyskintoall", &OpsPrompt::ApplySkinToAll},
        };
        for (const Command& command : kCommands)
            if (strcasecmp(item.c_str(), command.name) == 0) {
                (this->*command.run)();
                // The page commands only store the page number; this update is what makes the
                // change visible.
                UpdateGearControls(nullptr, true);
                return;
            }
        if (rest == 0) break;
        at += rest;
    }
    SessionPrompt::RunControlCommand(text);
}

void OpsPrompt::SelectPrimaryPage() {
    gearPage_ = kGearPrimary;
}
void OpsPrompt::SelectSecondaryPage() {
    gearPage_ = kGearSecondary;
}
void OpsPrompt::SelectTacAidsPage() {
    gearPage_ = kGearTacAids;
}
void OpsPrompt::IncAmmo1() {
    ChangeAmmo(1, 1);
}
void OpsPrompt::DecAmmo1() {
    ChangeAmmo(1, -1);
}
void OpsPrompt::IncAmmo2() {
    ChangeAmmo(2, 1);
}
void OpsPrompt::DecAmmo2() {
    ChangeAmmo(2, -1);
}
void OpsPrompt::ApplyToAll() {
    CopyLoadoutToLedPlayers(false);
}
void OpsPrompt::ApplySkinToAll() {
    CopyLoadoutToLedPlayers(true);
}

void OpsPrompt::ChangeAmmo(int32_t which, int32_t step) {
    GameSetup& setup = Setup();
    PlayerInfo* shown = setup.PlayerAt(shownPlayer_);
    const PlayerInfo* local = setup.GetLocalPlayer();
    // Narrower than MayEditShown: client 0 has no special right here. Only the local player and
    // computer players in an element he leads can be changed.
    if (shown && local && (shown == local || (shown->computer && LeaderOf(setup, *shown) == local))) {
        const int32_t page = PageOf(gearPage_);
        // The cast to a signed type comes before the step, so 0 with a step of -1 gives the setter
        // -1 and not a huge unsigned number.
        const auto value = [&](int32_t word) { return static_cast<int32_t>(shown->loadout[word]) + step; };
        if (page == kGearPrimary) {
            if (which == 1) shown->SetPrimaryAmmo1(value(kPrimaryAmmo1));
            else shown->SetPrimaryAmmo2(value(kPrimaryAmmo2));
        } else if (page == kGearSecondary) {
            if (which == 1) shown->SetSecondaryAmmo1(value(kSecondaryAmmo1));
            else shown->SetSecondaryAmmo2(value(kSecondaryAmmo2));
        } else if (which == 1) {
            if (tacticalAid_ == kTacAidC2) shown->SetC2Count(value(kC2Charges));
            else if (tacticalAid_ == kTacAidCSGas) shown->SetGasGrenades(value(kGasGrenades));
            else shown->SetFlashbangs(value(kFlashbangs));
        }
        // Only the local player's own loadout is written to the preferences.
        if (shown == local) TheSessionServices().SavePreferences();
    }
    SyncElementCamouflage();
}

// Copies from the shown player, or from the local player when none is shown. Receivers must be led
// by the local player and be either computer players or himself.
void OpsPrompt::CopyLoadoutToLedPlayers(bool modelOnly) {
    GameSetup& setup = Setup();
    const PlayerInfo* local = setup.GetLocalPlayer();
    if (!local) return;
    const PlayerInfo* source = setup.PlayerAt(shownPlayer_);
    if (!source) source = local;
    const bool teamDm = setup.gameType == kGameTeamDeathmatch;
    for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
        PlayerInfo* target = setup.PlayerAt(i);
        if (target == source || (!target->computer && target != local)) continue;
        if (LeaderOf(setup, *target) != local) continue;
        // In a team deathmatch a skin stays within its element: from slot 2 it is not copied to
        // slot 7. Weapons and ammunition are not held back this way.
        if (teamDm && modelOnly && ElementOf(*target) != ElementOf(*source)) continue;
        if (modelOnly) {
            target->SetModel(source->loadout[kModel]);
            continue;
        }
        target->SetPrimaryGun(source->loadout[kPrimaryGun]);
        target->SetPrimaryAmmo1(source->loadout[kPrimaryAmmo1]);
        target->SetPrimaryAmmo2(source->loadout[kPrimaryAmmo2]);
        target->SetSecondaryGun(source->loadout[kSecondaryGun]);
        target->SetSecondaryAmmo1(source->loadout[kSecondaryAmmo1]);
        target->SetSecondaryAmmo2(source->loadout[kSecondaryAmmo2]);
        target->SetC2Count(source->loadout[kC2Charges]);
        target->SetGasGrenades(source->loadout[kGasGrenades]);
        target->SetFlashbangs(source->loadout[kFlashbangs]);
    }
    // The copy above leaves camouflage out; in team games it is brought into line here.
    SyncElementCamouflage();
}

void OpsPrompt::SyncElementCamouflage() {
    GameSetup& setup = Setup();
    if (setup.gameType == kGameCoop || setup.gameType == kGameTeamDeathmatch) {
        PlayerInfo *first = nullptr, *second = nullptr;
        setup.GetTeamLeaders(first, second);
        // A leader sets the camouflage only when his slot lies in his own element; otherwise the
        // element is treated as having no leader.
        const PlayerInfo* sources[2] = {first && first->slot >= 0 && first->slot <= 4 ? first : nullptr,
                                        second && second->slot >= 5 && second->slot <= 9 ? second : nullptr};
        const PlayerInfo* fixed[2] = {sources[0], sources[1]};
        for (int32_t slot = 0; slot < kRosterSlots; ++slot) {
            PlayerInfo* player = setup.FindPlayerBySlot(slot);
            if (!player || player == fixed[0] || player == fixed[1]) continue;
            const int32_t element = slot < 5 ? 0 : 1;
            // Without a leader, the first player found in slot order becomes the source and keeps
            // his own camouflage. With players in slots 6 and 8 only, 8 takes that of 6.
            if (!sources[element])
                sources[element] = player;
            else
                player->SetCamo(sources[element]->loadout[kCamo]);
        }
    }
    // Set in every game type, even when no camouflage was copied, because ChangeAmmo and
    // CopyLoadoutToLedPlayers rely on this call to mark their own changes.
    changed_ = 1;
}
