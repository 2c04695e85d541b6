#pragma once
// The clickable control kinds: "button" shows one frame of its sprite per
// state (normal, hot, pressed, disabled), posts its codes with their texts to
// the prompt on a click and when the mouse enters or leaves it, and repeats
// its click while held when it is an arrow. "textbutton" adds a text in a
// font per state, "togglebutton" an on/off state with its own code for
// switching off, and "semaphorebutton" a flag bound to a prompt variable that
// rises one message cycle after its click.
#include <memory>
#include <string>

#include "ui/prompts/PromptState.h"
#include "ui/prompts/SpriteControl.h"
#include "ui/prompts/TextControl.h"

class ButtonControl : public SpriteControl {
public:
    enum State : int32_t { kNormal = 0, kHot = 1, kPressed = 2, kDisabled = 3 };
    static constexpr uint32_t kFirstRepeatMs = 150;
    static constexpr uint32_t kRepeatMs = 50;

    explicit ButtonControl(const plat::Point& position) : SpriteControl(position) {}
    ~ButtonControl() override;

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnLButtonUp(const plat::Point* point) override;
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    void Update() override;
    void Draw() override;
    const char* GetKind() const override { return "button"; }
    void ResolveSprite() override;
    void Enable() override;
    void Disable() override;
    bool IsEnabled() const override { return state != kDisabled; }
    void SaveProps(Str& out) override;
    int32_t LoadProps(const char* properties, int32_t version) override;
    virtual void Click();

    // Becomes the hot button unless one in front of it is.
    void SetHot();
    void LeaveHot(int32_t newState);
    // Posts the code with its own copy of the text to the prompt; nothing for code 0.
    void Post(int32_t code, const Str& message) const;

    int32_t state = kNormal;
    int32_t clickCode = 0;
    Str clickText;
    int32_t rollOnCode = 0;
    Str rollOnText;
    int32_t rollOffCode = 0;
    Str rollOffText;
    uint32_t repeatDue = 0;
    int32_t isArrow = 0;
    Str clickSound;
    Str rolloverSound;

protected:
    bool RunButtonCommand(const char* command);
    bool EditorHasIt() const { return PromptEditMode() && editable; }
    // The clamped frame of a state.
    int32_t StateFrame(int32_t s) const;
};

class TextButtonControl : public ButtonControl {
public:
    explicit TextButtonControl(const plat::Point& position);

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    void Update() override;
    void Hide() override { visible_ = 0; }
    void Show() override { visible_ = 1; }
    void SetPosition(const plat::Point* point) override;
    void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void ResizeTo(const plat::Point* point) override;
    void Draw() override;
    const char* GetKind() const override { return "textbutton"; }
    void SaveProps(Str& out) override;
    int32_t LoadProps(const char* properties, int32_t version) override;

    // "textbutton_edit_text" opens the text property sheet on the inner text.
    void EditProperty(const char* text) override;

    // The text and its sprite; drawn by the text button.
    std::unique_ptr<TextControl> inner;
    Str normalFont, hotFont, pressedFont, disabledFont;

protected:
    // The button's sprite and the text in the font of the state.
    void DrawAsButton();
};

class ToggleButtonControl : public ButtonControl {
public:
    using ButtonControl::ButtonControl;
    void Click() override;
    void Draw() override;
    const char* GetKind() const override { return "togglebutton"; }
    void SaveProps(Str& out) override;
    int32_t LoadProps(const char* properties, int32_t version) override;
    int32_t ShownFrame() const;

    int32_t isOn = 0;
    Str stateSource;
    int32_t offCode = 0;
    Str offText;

private:
    std::string stateWordBuffer_;
};

class SemaphoreButtonControl : public ButtonControl {
public:
    using ButtonControl::ButtonControl;
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    void Click() override;
    const char* GetKind() const override { return "semaphorebutton"; }
    void SaveProps(Str& out) override;
    int32_t LoadProps(const char* properties, int32_t version) override;

    Str semaphoreSource;
    int32_t semaphoreShown = 0;
    int32_t showCode = 0;
    Str showText;
    Str semaphoreCommand;
};
