#pragma once
// What the prompt variables ask of the mission set-up screen and of the
// online prompts. Those screens live above the prompt screens and implement
// these interfaces; the variables find them on the top of the prompt stack by
// their class names. Without such a top prompt the variables do nothing.
#include <cstdint>

class EPrompt;

// The codes the set-up variables post to the top prompt (no data unless noted).
inline constexpr uint32_t kOpsSlotChanged = 18003;
inline constexpr uint32_t kOpsFirstSideChanged = 18004;
inline constexpr uint32_t kOpsSecondSideChanged = 18005;
// A game option changed; the sub-type choice carries 4 bytes holding 1.
inline constexpr uint32_t kOpsOptionChanged = 18006;
// A player's loadout, model, camouflage or side changed.
inline constexpr uint32_t kOpsPlayerChanged = 18007;

// The tactical aids the set-up screen previews; any other value counts as a flashbang.
inline constexpr int32_t kTacAidFlashbang = 0;
inline constexpr int32_t kTacAidC2 = 1;
inline constexpr int32_t kTacAidCSGas = 2;

class OpsSetupScreen {
public:
    virtual ~OpsSetupScreen() = default;
    // The index in the setup's player list of the player whose set-up is shown; -1 none.
    virtual int32_t SelectedPlayer() const = 0;
    virtual int32_t SelectedTacticalAid() const = 0;
    // The remembered first shown item of the primary gun list; -1 none.
    virtual int32_t PrimaryGunScroll() const = 0;
    // Shows the set-up of the player at that index of the player list.
    virtual void SelectPlayer(int32_t index) = 0;
    // Stores the aid and shows its preview picture.
    virtual void SelectTacticalAid(int32_t aid) = 0;
    // The host's boot of the player on the roster slot (0-9); nothing on an empty slot.
    virtual void BootSlot(int32_t slot) = 0;
};

// The online prompts whose "gobtn" sends the entered values to the service.
class SubmittingPrompt {
public:
    virtual ~SubmittingPrompt() = default;
    virtual void Submit() = 0;
};

// The top prompt when it is an EPrompt of that class name (without regard to case); else null.
EPrompt* TopPromptOfClass(const char* className);
// The top prompt as the set-up screen: class "OpsPrompt" offering the interface; else null.
OpsSetupScreen* TopOpsSetupScreen();
// Submits the top prompt when it is of that class and submits; false when there was none.
bool SubmitTopPrompt(const char* className);

// Posts the code to the top prompt, with a 4-byte value when withValue is set; nothing without a top prompt.
void PostToTopPrompt(uint32_t code, bool withValue = false, int32_t value = 0);
