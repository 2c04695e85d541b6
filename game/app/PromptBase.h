#pragma once
// The base of every prompt on the application's prompt stack: a panel centred
// on the screen with an optional background or tinted panel, a private
// backdrop that freezes the screen behind it from its first showing, an
// optional row of image buttons that post their codes to the prompt, and the
// four notifications of its life on the stack.
#include <cstdint>
#include <vector>

#include "engine/GEngine.h"
#include "engine/GResource.h"
#include "game/data/Str.h"
#include "game/data/UIElement.h"

class RegisteredObject;
class PromptBase;

// The prompts' colours are 0xRRGGBB words; the engine's fills take 0x00BBGGRR.
inline uint32_t EngineColour(uint32_t rgb) {
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// One button of the table handed to the constructor; x, y from the panel's top-left corner.
struct PromptButtonSpec {
    int32_t code = 0;
    const char* spriteName = nullptr;
    int32_t x = 0, y = 0;
};

// Makes the image button of a table entry at its screen position; installed by the
// prompt screens (the buttons are the front end's). Without one a prompt has no buttons.
using PromptButtonMaker = UIElement* (*)(PromptBase& prompt, const PromptButtonSpec& spec, plat::Point at);
void SetPromptButtonMaker(PromptButtonMaker maker);

class PromptBase : public UIElement {
public:
    using PointOperation = int32_t (UIElement::*)(const plat::Point*);

    // The background's size is the panel's; without a background the size is.
    PromptBase(const PromptButtonSpec* buttons, int32_t buttonCount, const char* background, GameSize size,
               uint32_t fillColour, int32_t pausesGame);
    // A prompt that draws itself: no panel of its own, only a name and the pausing flag.
    PromptBase(const char* name, bool pausing);
    ~PromptBase() override;
    PromptBase(const PromptBase&) = delete;
    PromptBase& operator=(const PromptBase&) = delete;

    int32_t OnLButtonDown(const plat::Point* point) override {
        return DispatchToControls(&UIElement::OnLButtonDown, point);
    }
    int32_t OnLButtonUp(const plat::Point* point) override {
        return DispatchToControls(&UIElement::OnLButtonUp, point);
    }
    int32_t OnMouseMove(const plat::Point* point) override {
        return DispatchToControls(&UIElement::OnMouseMove, point);
    }
    void Update() override;
    void Show() override;
    void Draw() override;

    // Called by the application after the push, before the pop; by the stack
    // for the new top and for the prompt it covers.
    virtual void OnPushed() {}
    virtual void OnClose() {}
    virtual int32_t OnActivate() { return 0; }
    virtual void OnDeactivate() {}
    // The name "popprompts" matches; empty for prompts that have none.
    virtual const char* GetName() const { return standInName_.Text(); }

    // Hidden: 0; visible: offered to the controls, and 1 whatever they answered.
    int32_t DispatchToControls(PointOperation operation, const plat::Point* point);

    bool IsPausing() const { return pausesGame != 0; }
    int32_t ControlCount() const { return static_cast<int32_t>(controls.size()); }
    UIElement* ControlAt(int32_t index) const { return controls[static_cast<size_t>(index)]; }
    int32_t IndexOfControl(const UIElement* control) const;
    // Takes the element out of the list (nothing when absent).
    void RemoveControl(const UIElement* control);

    ResourceHandle Background() const { return background; }
    ResourceHandle Backdrop() const { return backdrop; }
    const plat::Rect& Panel() const { return panel; }
    uint32_t FillColour() const { return fillColour; }

    // While one of the prompt's own operations runs, popping it only takes it
    // off the stack; it is deleted when that operation returns.
    class BusyScope {
    public:
        explicit BusyScope(PromptBase& prompt) : prompt_(prompt) { ++prompt_.busy_; }
        ~BusyScope() { --prompt_.busy_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        PromptBase& prompt_;
    };
    bool IsBusy() const { return busy_ > 0; }
    void DeleteWhenIdle() { deleteWhenIdle_ = true; }
    // Deletes the prompt when a pop came while it was busy and it is idle now;
    // true when it did (the caller must not touch it again).
    bool FinishPendingDelete();

    // Posts the code without data to the object's handle; nothing for a null owner.
    static void PostTo(const RegisteredObject* owner, uint32_t code);
    // The counter of the backdrop names; for tests.
    static void ResetBackdropCounter();

protected:
    // Index 0 is the front: offered input first, drawn last.
    std::vector<UIElement*> controls;
    int32_t ownsControls = 0;
    ResourceHandle background = 0;
    ResourceHandle backdrop = 0;
    plat::Rect panel{0, 0, 0, 0};
    uint32_t fillColour = 0;
    int32_t pausesGame = 0;

    void DeleteOwnedControls();

private:
    Str standInName_;
    int32_t busy_ = 0;
    bool deleteWhenIdle_ = false;
};
