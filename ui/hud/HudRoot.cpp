#include "ui/hud/HudRoot.h"

#include <algorithm>

#include "game/app/GameApp.h"
#include "game/characters/Char.h"
#include "game/data/TextLabel.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/PlayerControl.h"
#include "ui/hud/UIViewControl.h"
#include "ui/hud/UIViewElement.h"

namespace {

constexpr int32_t kButtonRemoteView = 34;
constexpr int32_t kButtonRemoteCommand = 47;
constexpr int32_t kButtonDmRespawn = 52;
constexpr uint32_t kAutoRepeatBit = 1u << 30;
// A character's eye height above its feet when it has no body data of its own.
constexpr float kDefaultEyeHeight = 24.0f;

HudRoot* sCurrent = nullptr;

void ShowCursorLabel(bool show) {
    GameApp* app = TheGameApp();
    if (!app || !app->statusLabel) return;
    if (show)
        app->statusLabel->Show();
    else
        app->statusLabel->Hide();
}

} // namespace

HudRoot::HudRoot(GameEntity& player) : player_(player), char_(dynamic_cast<Char*>(&player)) {
    ShowCursorLabel(false);
    const float heading = char_ ? static_cast<float>(char_->mAimHeading.value) : player.GetCharHeading();
    role_ = promptRole_ = static_cast<uint32_t>(player.GetCurCharRole());
    HudGame& game = TheHudGame();
    const plat::Rect screen{0, 0, game.ScreenWidth(), game.ScreenHeight()};
    AddElement(new UIViewElement(*this, 0, screen, true));
    AddElement(new UIViewControl(*this, 1, heading));
    AddElement(new PlayerControl(*this, kPlayerControlElement));
    sCurrent = this;
}

HudRoot::~HudRoot() {
    if (sCurrent == this) sCurrent = nullptr;
    elements_.clear();
    ShowCursorLabel(true);
}

HudRoot* HudRoot::Current() {
    return sCurrent;
}

HudElement* HudRoot::FindHudElement(int32_t id) const {
    for (const auto& element : elements_)
        if (element->ElementId() == id) return element.get();
    return nullptr;
}

void HudRoot::AddElement(HudElement* element) {
    if (!element) return;
    RemoveElement(element->ElementId());
    elements_.emplace_back(element);
}

void HudRoot::DeleteElement(HudElement* element) {
    auto found = std::find_if(elements_.begin(), elements_.end(), [&](const auto& e) { return e.get() == element; });
    if (found != elements_.end()) elements_.erase(found);
}

void HudRoot::RemoveElement(int32_t id) {
    DeleteElement(FindHudElement(id));
}

bool HudRoot::PlayerIsDown() const {
    const int32_t state = player_.GetViewState();
    return state == kCharDowned || state == kCharDead;
}

GVector HudRoot::PlayerEyePoint() const {
    if (char_) return char_->GetEyePoint();
    const GVector p = player_.GetPos();
    return {p.x, p.y + kDefaultEyeHeight + player_.GetViewOffset().y, p.z};
}

void HudRoot::ViewAngles(float& heading, float& pitch) const {
    if (auto* control = dynamic_cast<UIViewControl*>(FindHudElement(1))) {
        control->GetViewAngles(heading, pitch);
        return;
    }
    if (!char_) {
        heading = player_.GetCharHeading();
        pitch = 0.0f;
        return;
    }
    heading = char_->mNextAimHeading.value;
    pitch = char_->mNextAimPitch.value;
}

int32_t HudRoot::Binding(uint32_t key, bool down) {
    if (!IsVisible()) return 0;
    TheHudGame().RunBinding(key, 0, down);
    return 1;
}

int32_t HudRoot::OnKeyDown(uint32_t key, uint32_t flags) {
    if (!IsVisible()) return 0;
    for (size_t i = 0; i < elements_.size(); ++i)
        elements_[i]->OnKeyDown(key, flags);
    // An auto-repeated key runs its binding once, on the first press.
    if (!(flags & kAutoRepeatBit)) TheHudGame().RunBinding(key, flags, true);
    return 1;
}

int32_t HudRoot::OnKeyUp(uint32_t key, uint32_t flags) {
    if (!IsVisible()) return 0;
    for (size_t i = 0; i < elements_.size(); ++i)
        elements_[i]->OnKeyUp(key, flags);
    TheHudGame().RunBinding(key, flags, false);
    return 1;
}

int32_t HudRoot::HandleGameButton(int32_t button, int32_t state) {
    if (!IsVisible()) return 0;
    if (button == kButtonRemoteCommand) remoteCommand_ = state == 1 ? 1 : 0;
    if (button == kButtonRemoteView && state == 1) selectedSide_ ^= 1;
    for (size_t i = 0; i < elements_.size(); ++i)
        elements_[i]->OnGameButton(button, state);
    if (char_ && button == kButtonDmRespawn && state == 1 && TheHudGame().IsDeathmatchGame()) {
        ++char_->mKillMeNow.value;
        char_->mKillMeNow.MarkChanged();
    }
    return 0;
}

void HudRoot::Update() {
    float heading = 0, pitch = 0;
    ViewAngles(heading, pitch);
    GameEntity* room = nullptr;
    GVector eye{0, 0, 0};
    if (!PlayerIsDown()) {
        const auto* view = dynamic_cast<UIViewElement*>(FindHudElement(0));
        eye = view ? view->Eye() : (char_ ? char_->GetViewPoint() : PlayerEyePoint());
        room = view ? TheHudGame().FindRoomAt(eye) : nullptr;
    }
    for (size_t i = 0; i < elements_.size(); ++i) {
        HudElement* element = elements_[i].get();
        if (IsVisible()) {
            element->UpdateView(room, eye, heading, pitch, 0, 0, 0);
            element->AfterViewUpdate();
        }
        element->Update();
    }
}

void HudRoot::Draw() {
    if (!IsVisible()) return;
    for (size_t i = 0; i < elements_.size(); ++i)
        elements_[i]->Draw();
}

void HudRoot::Refresh() {
    for (auto& element : elements_)
        element->Refresh();
}

void HudRoot::UpdateLayout() {
    for (auto& element : elements_)
        element->UpdateLayout();
}

int32_t HudRoot::GetRenderObjects(GRenderable** out, int32_t room) {
    if (!IsVisible()) return 0;
    int32_t total = 0;
    for (size_t i = 0; i < elements_.size() && total < room; ++i)
        total += std::clamp(elements_[i]->GetRenderObjects(out + total, room - total), 0, room - total);
    return total;
}

void HudRoot::GetCommandViewpoint(GVector& eye, float& heading, float& pitch) const {
    if (PlayerIsDown()) return;
    const auto* view = dynamic_cast<UIViewElement*>(FindHudElement(0));
    eye = view ? view->Eye() : (char_ ? char_->GetViewPoint() : PlayerEyePoint());
    ViewAngles(heading, pitch);
}
