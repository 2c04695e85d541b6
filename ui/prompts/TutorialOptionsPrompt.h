#pragma once
// Asked while the tutorial loads: which parts of it run (computer officers,
// tutorial messages, zappers). The officers exclude the other two and either
// of those the officers; the choice becomes the set-up's tutorial flags, and
// OK tells the owner.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/app/PromptBase.h"
#include "game/data/Checkbox.h"
#include "ui/prompts/MessagePrompts.h"

class TutorialOptionsPrompt : public PromptBase {
public:
    static constexpr uint32_t kOkay = 10000, kOfficers = 10001, kMessages = 10002, kZappers = 10003;
    static constexpr uint32_t kTutorialBit = 1, kMessagesBit = 2, kZappersBit = 4, kOfficersBit = 8;

    explicit TutorialOptionsPrompt(const RegisteredObject* owner);
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnLButtonUp(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    void Draw() override;
    const char* GetName() const override { return "TutorialOptionsPrompt"; }

    Checkbox* OfficersBox() const { return aiBox_; }
    Checkbox* MessagesBox() const { return messagesBox_; }
    Checkbox* ZappersBox() const { return zappersBox_; }

private:
    using PointOperation = int32_t (UIElement::*)(const plat::Point*);
    int32_t Offer(PointOperation operation, const plat::Point* point);
    Checkbox* AddBox(uint32_t code, const char* sprite, const char* labelKey, int32_t x, int32_t y, uint32_t state);

    PromptOwner owner_;
    std::vector<std::unique_ptr<Checkbox>> checkboxes_;
    Checkbox* aiBox_ = nullptr;
    Checkbox* messagesBox_ = nullptr;
    Checkbox* zappersBox_ = nullptr;
};
