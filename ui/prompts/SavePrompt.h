#pragma once
// The career save screen: the saved careers in two columns, a name entry,
// save and cancel, two arrows that scroll the list. Saving over an existing
// name (in any letter case) asks first; a saved career shows a confirmation
// for 1.5 s and then reports the success code to the owner.
#include <cstdint>
#include <vector>

#include "game/app/Career.h"
#include "game/app/PromptBase.h"
#include "ui/prompts/MessagePrompts.h"

class TextEntry;

class SavePrompt : public PromptBase {
public:
    static constexpr int32_t kRows = 16;
    static constexpr uint32_t kConfirmMs = 1500;

    SavePrompt(const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode);
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    void Update() override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    void Draw() override;
    const char* GetName() const override { return "SavePrompt"; }

    const std::vector<SavedCareer>& Saves() const { return saves_; }
    int32_t FirstShown() const { return firstShown_; }
    int32_t MatchRow() const { return matchRow_; }
    int32_t HoverRow() const { return hoverRow_; }
    bool Saved() const { return saved_ != 0; }
    TextEntry& NameEntry() const { return *nameEntry_; }

private:
    void SaveNow();
    // The list row under the point, or -1.
    int32_t RowAt(const plat::Point* point) const;

    PromptOwner owner_;
    uint32_t successCode_, cancelCode_;
    std::vector<SavedCareer> saves_;
    int32_t firstShown_ = 0;
    int32_t matchRow_ = -1;
    int32_t hoverRow_ = -1;
    TextEntry* nameEntry_ = nullptr; // one of the controls
    uint32_t saved_ = 0;
    uint32_t closeAt_ = 0;
};
