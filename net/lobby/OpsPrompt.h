#pragma once
// The mission set-up screen as far as the session needs it until the full
// screen exists: a bare session screen. Escape, 18000 and an acknowledged
// message leave the session; 18002 (also Enter) toggles the local player's
// readiness; the host starts the game once every human player is ready.
#include "net/lobby/SessionPrompt.h"
#include "ui/prompts/OpsSetupScreen.h"

inline constexpr uint32_t kOpsLeave = 18000;
inline constexpr uint32_t kOpsToggleReady = 18002;

class OpsPrompt : public SessionPrompt, public OpsSetupScreen {
public:
    using SessionPrompt::SessionPrompt;
    const char* GetClassName() const override { return "OpsPrompt"; }

    // What the set-up variables ask of the screen: until the full screen exists it
    // shows the local player's set-up and previews the chosen aid without a picture.
    int32_t SelectedPlayer() const override;
    int32_t SelectedTacticalAid() const override { return tacticalAid_; }
    int32_t PrimaryGunScroll() const override { return -1; }
    void SelectPlayer(int32_t index) override { selectedPlayer_ = index; }
    void SelectTacticalAid(int32_t aid) override { tacticalAid_ = aid; }
    void BootSlot(int32_t slot) override;

    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Update() override;
    void OnClientReady(const uint8_t* payload) override;
    void OnStartGame() override;

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    void Leave();
    void ToggleReady();
    // Every human player is ready: StartGame to everyone, then the game starts here.
    void StartWhenAllReady();
    int32_t selectedPlayer_ = -1;
    int32_t tacticalAid_ = 0;
    bool leaving_ = false;
    bool starting_ = false;
};
