#pragma once
// The in-mission HUD of the local player: one layer of the application that
// owns every HUD element, picks the layout file by game type and role and
// creates the elements from it, hands them the player's view each frame,
// updates and draws them, sends the action bits they gather to the server
// through the player's character, and passes the keys it does not use to the
// console's key bindings.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/data/UIElement.h"
#include "ui/hud/HudElement.h"
#include "ui/hud/HudLayout.h"
#include "ui/hud/ItemHudTable.h"

class Char;
class GameEntity;
class GPolySprite;
class UIOfficerCamera;

// Input word bits the root resolves before it sends.
inline constexpr uint32_t kInputStand = 0x1000;
inline constexpr uint32_t kInputCrouch = 0x2000;
inline constexpr uint32_t kInputItemUse = 0x20000;
inline constexpr uint32_t kInputLeanLeft = 0x1000000;
inline constexpr uint32_t kInputLeanRight = 0x2000000;
inline constexpr uint32_t kInputNoLean = 0x4000000;
// A change in these forces a send.
inline constexpr uint32_t kInputForcingBits = 0x6003F;

class HudRoot : public UIElement {
public:
    // The player is a Char in a full mission; any character entity is drawn from.
    explicit HudRoot(GameEntity& player);
    ~HudRoot() override;

    // The root made last while it lives, else null.
    static HudRoot* Current();

    HudElement* FindHudElement(int32_t id) const;
    int32_t ElementCount() const { return static_cast<int32_t>(elements_.size()); }
    HudElement* ElementAt(int32_t i) const { return elements_[static_cast<size_t>(i)].get(); }
    // Replaces (and deletes) the element that holds the same id.
    void AddElement(HudElement* element);
    void DeleteElement(HudElement* element);
    void RemoveElement(int32_t id);

    // 1 pressed, 0 released; always 0.
    int32_t HandleGameButton(int32_t button, int32_t state);
    void GetCommandViewpoint(GVector& eye, float& heading, float& pitch) const;
    // A line of chat or a game message; sender is an mCharID or -1.
    void AddChatLine(const char* text, int32_t sender, uint8_t force);
    // The player's hurt line.
    void PlayShotSpeech();
    // The player's own viewer mask again, after the hands-up flag changed.
    void UpdateOwnBodyMask();
    // Sends the input word when due (every frame while the player is up).
    void SendPlayerInput();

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
    int32_t GetRenderObjects(GPolySprite** out, int32_t room);
    // Draws every element's quads over the picture.
    void RenderQuads();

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
    uint32_t LastSentActions() const { return lastSentActions_; }
    uint32_t LastSendTime() const { return lastSendTime_; }
    const HudLayoutChoice& Layout() const { return layout_; }
    const ItemHudTable& Items() const { return items_; }
    UIOfficerCamera* ActiveCamera() const { return activeCamera_; }
    void SetActiveCamera(UIOfficerCamera* camera) { activeCamera_ = camera; }
    bool PlayerIsDown() const;
    // Element 1's view angles, else the player's next aim.
    void ViewAngles(float& heading, float& pitch) const;

private:
    // Calls the function on each element in list order. An element may delete others (or
    // itself) from inside the call: the walk goes over the elements present when it began
    // and skips those gone since, so none is visited twice or after its deletion.
    template <typename Function> void ForEachElement(Function&& function);
    bool Holds(const HudElement* element) const;

    int32_t Binding(uint32_t key, bool down);
    void CreateElements();
    void CreateOfficerCameras();
    void ShotCheck();
    void ResolveConflicts();

    std::vector<std::unique_ptr<HudElement>> elements_;
    GameEntity& player_;
    Char* char_;
    ItemHudTable items_;
    HudLayoutChoice layout_{};
    uint32_t inputWord_ = 0;
    uint32_t lastSentActions_ = 0;
    uint32_t lastSendTime_ = 0;
    uint32_t lastChangeTime_ = 0;
    UIOfficerCamera* activeCamera_ = nullptr;
    uint8_t remoteCommand_ = 0;
    uint32_t role_ = 0;
    uint32_t promptRole_ = 0;
    uint8_t viewedOfficerConscious_ = 1;
    float zoom_ = 1.0f;
    uint8_t selectedSide_ = 0;
};
