/*
 * Shows the tutorial's choices as checkboxes and turns their states into flag bits for the game.
 * Mouse events go to the boxes before the prompt's other controls, and the boxes are built with
 * messages addressed to this prompt. HandleMessage stores the flags, keeps the officers box
 * exclusive with the other two, and on kOkay closes the prompt and tells the owner.
 */
#include "ui/prompts/TutorialOptionsPrompt.h"

#include "engine/GameMessage.h"
#include "game/data/StringLookup.h"
#include "platform/constants.h"
#include "ui/prompts/FixedPromptGame.h"

namespace {

constexpr PromptButtonSpec kButtons[] = {{TutorialOptionsPrompt::kOkay, "prompt_okay", 114, 127}};
constexpr uint32_t kPanelColour = 0x808080;

} // namespace

TutorialOptionsPrompt::TutorialOptionsPrompt(const RegisteredObject* owner)
    : PromptBase(kButtons, 1, "Okay_prompt", GameSize{0, 0}, kPanelColour, 0), owner_(PromptOwner::Of(owner)) {
    // A network game offers only the zappers box. The other two pointers stay null, which is why
    // HandleMessage tests them before use.
    if (TheFixedPromptGame().IsNetworkGame()) {
        zappersBox_ = AddBox(kZappers, "Tut_bottom_check", "prompt_tutorial_Zappers", 22, 48, Checkbox::kChecked);
        return;
    }
    aiBox_ = AddBox(kOfficers, "Tut_top_check", "prompt_tutorial_AI", 22, 14, Checkbox::kClear);
    messagesBox_ = AddBox(kMessages, "Tut_middle_check", "prompt_tutorial_Msgs", 22, 48, Checkbox::kClear);
    zappersBox_ = AddBox(kZappers, "Tut_bottom_check", "prompt_tutorial_Zappers", 22, 82, Checkbox::kChecked);
}

Checkbox* TutorialOptionsPrompt::AddBox(uint32_t code, const char* sprite, const char* labelKey, int32_t x, int32_t y,
                                        uint32_t state) {
    // The registry index and serial address the message to this prompt, and code tells
    // HandleMessage which box it came from.
    auto* message = new GameMessage(RegistryIndex(), Serial(), code, 0, 0, 0);
    auto box = std::make_unique<Checkbox>(sprite, plat::Point{x_ + x, y_ + y}, LookupString(labelKey), message);
    box->SetState(state);
    box->Show();
    checkboxes_.push_back(std::move(box));
    // The vector owns the box. The raw pointer stays good when the vector grows, because only the
    // unique_ptr moves.
    return checkboxes_.back().get();
}

void TutorialOptionsPrompt::HandleMessage(uint32_t code, uintptr_t, uintptr_t) {
    auto on = [](const Checkbox* box) { return box && box->GetState() == Checkbox::kChecked; };
    // Rebuilt from the boxes on every message, so kOkay stores the final choice before closing.
    // The starting boxes give 1 + 4 = 5; officers alone give 1 + 8 = 9.
    uint32_t flags = kTutorialBit;
    if (on(messagesBox_)) flags |= kMessagesBit;
    if (on(zappersBox_)) flags |= kZappersBit;
    if (on(aiBox_)) flags |= kOfficersBit;
    TheFixedPromptGame().SetTutorialFlags(flags);
    switch (code) {
    case kOkay:
        ClosePromptLater();
        owner_.Post(kOkay);
        break;
    case kOfficers:
        // Only ticking a box clears its rivals; unticking changes no other box, so all may be
        // clear.
        if (on(aiBox_)) {
            if (zappersBox_) zappersBox_->SetState(Checkbox::kClear);
            if (messagesBox_) messagesBox_->SetState(Checkbox::kClear);
        }
        break;
    case kMessages:
    case kZappers:
        if ((code == kMessages ? on(messagesBox_) : on(zappersBox_)) && aiBox_) aiBox_->SetState(Checkbox::kClear);
        break;
    default:
        break;
    }
}

int32_t TutorialOptionsPrompt::OnKeyDown(uint32_t key, uint32_t) {
    if (key != plat::VK_RETURN && key != plat::VK_SPACE && key != plat::VK_ESCAPE) return 0;
    // Posts kOkay to this prompt instead of closing here, so the keys take the same path through
    // HandleMessage as that code. Escape accepts as well.
    PromptOwner::Of(this).Post(kOkay);
    return 1;
}

int32_t TutorialOptionsPrompt::Offer(PointOperation operation, const plat::Point* point) {
    if (!IsVisible()) return 0;
    // The first box that returns nonzero ends the search. The call through the member pointer is
    // virtual, so Checkbox's own handler runs.
    for (auto& box : checkboxes_)
        if ((box.get()->*operation)(point)) return 1;
    return DispatchToControls(operation, point);
}

int32_t TutorialOptionsPrompt::OnLButtonDown(const plat::Point* point) {
    return Offer(&UIElement::OnLButtonDown, point);
}
int32_t TutorialOptionsPrompt::OnLButtonUp(const plat::Point* point) {
    return Offer(&UIElement::OnLButtonUp, point);
}
int32_t TutorialOptionsPrompt::OnMouseMove(const plat::Point* point) {
    return Offer(&UIElement::OnMouseMove, point);
}

void TutorialOptionsPrompt::Draw() {
    if (!IsVisible()) return;
    PromptBase::Draw();
    for (auto& box : checkboxes_)
        box->Draw();
}
