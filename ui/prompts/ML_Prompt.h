#pragma once
// The loading prompt of a network game, built by "mp_loading.con" once this machine has loaded the mission:
// each player's loading line, the host's reject button of each other human player, and cancel, which takes
// every machine of the game back to its lobby. The controls are told apart by their names as they are added.
#include <array>
#include <cstdint>

#include "ui/prompts/EPrompt.h"

class MissionLoader;
class ProgressControl;

class ML_Prompt : public EPrompt {
public:
    static constexpr uint32_t kCancel = 23000;
    // 23001 to 23010 reject the human player of slot 0 to 9.
    static constexpr uint32_t kRejectSlot0 = 23001;
    static constexpr int32_t kSlots = 10;

    using EPrompt::EPrompt;
    const char* GetClassName() const override { return "ML_Prompt"; }
    int32_t AddControl(SpriteControl* control) override;
    void Update() override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

    ProgressControl* ProgressOf(int32_t slot) const { return slot >= 0 && slot < kSlots ? progress_[slot] : nullptr; }
    SpriteControl* RejectOf(int32_t slot) const { return slot >= 0 && slot < kSlots ? reject_[slot] : nullptr; }
    SpriteControl* Cancel() const { return cancel_; }

private:
    std::array<ProgressControl*, kSlots> progress_{};
    std::array<SpriteControl*, kSlots> reject_{};
    SpriteControl* cancel_ = nullptr;
};

// Registers the class by its name; the program's prompt installation calls it.
void RegisterMLPrompt();
