#pragma once
// The in-mission HUD of the local player: one layer of the application that
// owns every HUD element, hands them the player's view each frame, updates
// and draws them, and passes the keys it does not use to the console's key
// bindings.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/data/UIElement.h"
#include "ui/hud/HudElement.h"

class Char;
class GameEntity;

class HudRoot : public UIElement {
public:
    // The player is a Char in a full mission; any character entity is drawn from.
    explicit HudRoot(GameEntity& player);
    ~HudRoot() override;

    // The root made last while it lives, else null.
    static HudRoot* Current();

    HudElement* FindHudElement(int32_t id) const;
    // Replaces (and deletes) the element that holds the same id.
    void AddElement(HudElement* element);
    void DeleteElement(HudElement* element);
    void RemoveElement(int32_t id);

    // 1 pressed, 0 released; always 0.
    int32_t HandleGameButton(int32_t button, int32_t state);
    void GetCommandViewpoint(GVector& eye, float& heading, float& pitch) const;

    int32_t OnLButtonDown(const plat::Point*) override { return Binding(1, true); }
    int32_t OnMButtonDown(const plat::Point*) override { return Binding(4, true); }
    int32_t OnRButtonDown(const plat::Point*) override { return Binding(2, true); }
    int32_t OnXButton1Down(const plat::Point*) override { return Binding(5, true); }
    int32_t OnXButton2Down(const plat::Point*) override { return Binding(6, true); }
    int32_t OnLButtonUp(const plat::Point*) override { return Binding(1, false); }
    int32_t OnMButtonUp(const plat::Point*) override { return Binding(4, false); }
    int32_t OnRButtonUp(const plat::Point*) override { return Binding(2, false); }
    int32_t OnXButton1Up(const plat::Point*) override { return Binding(5, false); }
    int32_t OnXButton2Up(const plat::Point*) override { return Binding(6, false); }
    int32_t OnMouseMove(const plat::Point*) override { return IsVisible() ? 1 : 0; }
    int32_t OnWheelUp(const plat::Point*) override { return 0; }
    int32_t OnWheelDown(const plat::Point*) override { return 0; }
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override;
    int32_t OnChar(uint32_t, uint32_t) override { return 0; }
    void Update() override;
    void Draw() override;
    int32_t Reserved(uintptr_t, uintptr_t) override { return 0; }
    void Refresh();
    void UpdateLayout();
    // Hidden: 0; else every element's objects in turn, within room.
    int32_t GetRenderObjects(GRenderable** out, int32_t room);

    GameEntity& Player() const { return player_; }
    // Null when the player is no Char.
    Char* PlayerChar() const { return char_; }
    // Where the player's eyes are on this machine.
    GVector PlayerEyePoint() const;
    // The player's mCurCharRole when the root was built.
    uint32_t Role() const { return role_; }
    uint32_t PromptRole() const { return promptRole_; }
    float ZoomFactor() const { return zoom_; }
    void SetZoomFactor(float zoom) { zoom_ = zoom; }
    uint8_t RemoteCommand() const { return remoteCommand_; }
    uint8_t SelectedSide() const { return selectedSide_; }
    uint8_t ViewedOfficerConscious() const { return viewedOfficerConscious_; }
    void SetViewedOfficerConscious(uint8_t flag) { viewedOfficerConscious_ = flag; }
    // Action bits the elements gather during the frame.
    uint32_t& InputWord() { return inputWord_; }

private:
    int32_t Binding(uint32_t key, bool down);
    bool PlayerIsDown() const;
    void ViewAngles(float& heading, float& pitch) const;

    std::vector<std::unique_ptr<HudElement>> elements_;
    GameEntity& player_;
    Char* char_;
    uint32_t inputWord_ = 0;
    uint8_t remoteCommand_ = 0;
    uint32_t role_ = 0;
    uint32_t promptRole_ = 0;
    uint8_t viewedOfficerConscious_ = 1;
    float zoom_ = 1.0f;
    uint8_t selectedSide_ = 0;
};
