/*
 * Decides when the small HUD indicators show and turns game buttons into input bits, a quit prompt
 * or a change of mode. Some follow the flags or the room passed to UpdateView; others look at the
 * player or the AI status in Update, then run the base class's Update. The mode indicator holds
 * the only lasting state, mode_. Outside team games its buttons change that directly, while in
 * team games a button only files a request and Update follows what the AI status service reports.
 */
#include "ui/hud/Indicators.h"

#include <cmath>

#include "game/characters/Char.h"
#include "game/entity/AIServices.h"
#include "ui/hud/HudCommandElements.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"

namespace {

constexpr int32_t kButtonMoveFast = 1;
constexpr int32_t kButtonUseGeneric = 2;
constexpr int32_t kButtonDynamic = 16;
constexpr int32_t kButtonStealth = 17;
constexpr uint32_t kInputGenericUse = 0x40000;
constexpr uint32_t kInteractMask = 0x310088;
constexpr uint32_t kInteractFlags = 3;

const plat::Rect kTextBox{0, 0, 150, 21};
const plat::Point kNoOffset{0, 0};

bool IsTeamGame() {
    const int32_t type = TheHudGame().GameType();
    return type == 0 || type == 2;
}

} // namespace

UIGenericUseIndicator::UIGenericUseIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIIndicator(root, id, kind, layoutFile, kTextBox, 2, kNoOffset) {}

void UIGenericUseIndicator::UpdateView(GameEntity*, const GVector&, float, float, int32_t, int32_t use, int32_t) {
    use ? Show() : Hide();
}

int32_t UIGenericUseIndicator::OnGameButton(int32_t button, int32_t state) {
    // A press counts only while the last view left the indicator visible. The bit is ORed in
    // because the elements share one input word.
    if (button == kButtonUseGeneric && state == 1 && IsVisible()) Root().InputWord() |= kInputGenericUse;
    return 0;
}

UIExitIndicator::UIExitIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIIndicator(root, id, kind, layoutFile, kTextBox, 2, kNoOffset) {}

void UIExitIndicator::UpdateView(GameEntity*, const GVector&, float, float, int32_t, int32_t, int32_t exit) {
    exit ? Show() : Hide();
}

int32_t UIExitIndicator::OnGameButton(int32_t button, int32_t state) {
    if (button == kButtonUseGeneric && state == 1 && IsVisible()) TheHudGame().ShowQuitPrompt();
    return 0;
}

UIInteractTick::UIInteractTick(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIIndicator(root, id, kind, layoutFile, kTextBox, 2, kNoOffset) {}

void UIInteractTick::Update() {
    Char* player = Root().PlayerChar();
    if (!player) {
        Hide();
        return;
    }
    const GVector start = player->GetViewPoint();
    const float heading = player->mNextAimHeading.value, pitch = player->mNextAimPitch.value;
    const float flat = std::cos(pitch);
    // Positive pitch lowers y, and heading 0 points along +z: with both at 0 the line ends 120
    // units further along z.
    const GVector end{start.x + kReach * flat * std::sin(heading), start.y - kReach * std::sin(pitch),
                      start.z + kReach * flat * std::cos(heading)};
    GameEntity* hit = TheHudGame().Trace(start, end, kInteractMask, kInteractFlags, player);
    if (!hit || !hit->IsCharacter()) {
        Hide();
        return;
    }
    if (!IsVisible()) {
        // Rewinds only on the change from hidden to shown; doing it on each hit would keep setting
        // the animation back to frame 0.
        if (frameCount_ > 0) currentFrame_ = 0;
        Show();
    }
    UIIndicator::Update();
}

UINoxiousGasIndicator::UINoxiousGasIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIIndicator(root, id, kind, layoutFile, kTextBox, 2, kNoOffset) {}

void UINoxiousGasIndicator::Update() {
    const Char* player = Root().PlayerChar();
    player && player->mCSGasLevel.value > 0.0f ? Show() : Hide();
    UIIndicator::Update();
}

UIFlammableGasIndicator::UIFlammableGasIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIIndicator(root, id, kind, layoutFile, kTextBox, 2, kNoOffset) {}

void UIFlammableGasIndicator::UpdateView(GameEntity* room, const GVector&, float, float, int32_t, int32_t,
                                         int32_t) {
    // A view without a room hides the indicator.
    room && room->GetAtmosphere() == 1 ? Show() : Hide();
}

UIModeIndicator::UIModeIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIIndicator(root, id, kind, layoutFile, kTextBox, 2, kNoOffset) {
    HudGame& game = TheHudGame();
    AIStatusService* status = TheAIStatusService();
    const int32_t side = Side();
    // Stealth needs the game's stealth setting for this side, a game type other than 1, and an AI
    // status that is absent or not dynamic. Otherwise the indicator starts at mode 2 and tells the
    // status service so.
    const bool stealth =
        game.StealthOn(side) && game.GameType() != 1 && (!status || status->GetAIDynamicMode(side) == 0);
    if (!stealth) {
        mode_ = 2;
        MarkCommandMenu();
        if (status) status->SetDynamicMode(1, side);
    }
    Show();
}

int32_t UIModeIndicator::Side() const {
    return Root().Role() >= 5 ? 1 : 0;
}

// Reads the player's current role, so leadership can change during play, whereas Side keeps to the
// role the root was built with. Without a Char it falls back to that role too.
bool UIModeIndicator::IsLeader() const {
    const Char* player = Root().PlayerChar();
    const int32_t role = player ? player->mCurCharRole.value : static_cast<int32_t>(Root().Role());
    return role == 0 || role == 5;
}

void UIModeIndicator::MarkCommandMenu() {
    // The cast yields null when the element is absent or of another type, and then nothing is
    // marked.
    if (auto* menu = dynamic_cast<HudCommandMenuBase*>(Root().FindHudElement(kHudCommandMenuId))) menu->MarkForReset();
}

void UIModeIndicator::RadioMode(bool dynamic) {
    const Char* player = Root().PlayerChar();
    const int32_t side = Side();
    TheHudGame().PlayDialog("PLAYER", dynamic ? "DYNAMIC" : "STEALTH", dynamic ? "STEALTH" : "DYNAMIC",
                            player ? player->mCharID.value : 0, 0, 0, side == 0 ? 2 : 7,
                            player && player->mAIFriendly.value == 1);
}

int32_t UIModeIndicator::OnGameButton(int32_t button, int32_t state) {
    if (button == kButtonMoveFast) {
        // The low bit of mode_ means moving fast. The checks make a repeated press or release
        // harmless: 2 becomes 3 on a press, and a second press leaves it at 3.
        if (state == 1 && (mode_ == 0 || mode_ == 2)) ++mode_;
        if (state == 0 && (mode_ == 1 || mode_ == 3)) --mode_;
        return 0;
    }
    if (state != 1) return 0;
    const bool team = IsTeamGame();
    if (team && !IsLeader()) return 0;
    const bool goDynamic = button == kButtonDynamic && mode_ < 2;
    const bool goStealth = button == kButtonStealth && mode_ >= 2;
    if (!goDynamic && !goStealth) return 0;
    if (!team) {
        // A step of 2 keeps the moving-fast bit: 1 becomes 3, and 3 goes back to 1.
        mode_ += goDynamic ? 2 : -2;
        MarkCommandMenu();
        return 0;
    }
    // mode_ stays as it is here; Update moves it once GetAIDynamicMode reports the new mode.
    RadioMode(goDynamic);
    if (AIStatusService* status = TheAIStatusService()) status->SetDynamicMode(goDynamic ? 1 : 0, Side());
    return 0;
}

void UIModeIndicator::Update() {
    AIStatusService* status = TheAIStatusService();
    const int32_t side = Side();
    if (IsTeamGame() && status) {
        const bool aiDynamic = status->GetAIDynamicMode(side) != 0;
        if (!aiDynamic && mode_ >= 2) {
            mode_ -= 2;
            MarkCommandMenu();
            status->SetDynamicMode(0, side);
        } else if (aiDynamic && mode_ < 2) {
            // A zero means dynamic mode was not already requested, for instance by the button, so
            // the leader radios it now. This has to be read before SetDynamicMode below overwrites
            // it.
            if (status->GetDynamicMode(side) == 0 && IsLeader()) RadioMode(true);
            mode_ += 2;
            MarkCommandMenu();
            status->SetDynamicMode(1, side);
        }
    }
    // Moving fast gives 0x20 and dynamic 0x10, so mode 3 sends 0x30. Both bits are in
    // kInputForcingBits, so a change of mode forces a send.
    static constexpr uint32_t kModeBits[4] = {0, 0x20, 0x10, 0x30};
    Root().InputWord() |= kModeBits[mode_ & 3];
    // A mode without a sprite of its own keeps the sprite shown before.
    if (mode_ < spriteCount_ && sprites_[mode_]) currentSprite_ = static_cast<int16_t>(mode_);
    UIIndicator::Update();
}

// Leaves mode_ alone; Update still brings it into line with the AI status.
void UIModeIndicator::RestoreDynamic() {
    AIStatusService* status = TheAIStatusService();
    if (IsTeamGame() && status) status->SetDynamicMode(1, Side());
}
