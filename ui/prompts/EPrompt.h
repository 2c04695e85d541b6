#pragma once
// The data-driven prompt: a prompt whose content is a list of controls made
// by "promptctrl" lines. It routes input to its controls and, as an overlay,
// to the prompt underneath; it runs the text commands that controls and
// scripts send it as notify messages.
#include <cstdint>

#include "game/app/PromptBase.h"
#include "game/data/Str.h"

class SpriteControl;

// The notify codes of the prompt system; argument 1 of each is the command
// text (zero-terminated), argument 2 its length.
inline constexpr uint32_t kNotifyConsoleCommand = 100000;
inline constexpr uint32_t kNotifyXEdit = 100001;
inline constexpr uint32_t kNotifyPromptCommand = 100002;
inline constexpr uint32_t kNotifyPromptCommandOwned = 100003;
inline constexpr uint32_t kNotifyControlCommand = 100004;

class EPrompt : public PromptBase {
public:
    EPrompt(const PromptButtonSpec* buttons, int32_t buttonCount, const char* background, GameSize size,
            uint32_t fillColour, int32_t pausesGame);
    ~EPrompt() override;

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) final;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMButtonDown(const plat::Point* point) override;
    int32_t OnRButtonDown(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnLButtonUp(const plat::Point* point) override;
    int32_t OnMButtonUp(const plat::Point* point) override;
    int32_t OnRButtonUp(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override;
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    void Update() override;
    void Hide() override;
    void Show() override;
    void Draw() override;
    const char* GetName() const override { return name.Text(); }

    virtual int32_t RunConsoleCommand(const char* text);
    virtual int32_t RunXEditCommand(const char* text);
    // Items "word(argument)": the editor's words; derived prompts take their
    // own words first and pass the text on.
    virtual int32_t RunPromptCommand(const char* text);
    virtual void RunControlCommand(const char* text);
    virtual int32_t Init(const char* name, const char* backgroundName, const plat::Rect& rect, uint32_t colour,
                         PromptBase* underlying);
    virtual const char* GetClassName() const { return "EPrompt"; }
    // The control's index in the list, or negative when the prompt refuses it.
    virtual int32_t AddControl(SpriteControl* control);
    virtual int32_t DispatchPointer(PointOperation operation, const plat::Point* point);

    // Mode 0 one toward the front, 1 one toward the back, 2 to the front, 3
    // to the back; 0 after a move, else the mode.
    int32_t ReorderControl(SpriteControl* control, int32_t mode);
    int32_t IsControlBefore(const SpriteControl* a, const SpriteControl* b) const;
    void FocusNextControl();
    SpriteControl* Control(int32_t index) const;
    SpriteControl* FindControl(const char* name) const;

    Str name;
    Str backgroundName;
    int32_t editable = 0;
    PromptBase* underlying = nullptr;
    int32_t keepUnderlying = 0;

protected:
    // Messages that are not the prompt system's notify codes; derived prompts
    // replace this instead of HandleMessage, so that popping stays safe.
    virtual void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2);
    // The plain notify handling and the controls' share of any other code.
    void HandlePromptMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2);
    int32_t OfferKey(int32_t (UIElement::*operation)(uint32_t, uint32_t), uint32_t code, uint32_t flags);

public:
    // The prompt editor.
    // Writes "<name>.con", the script that rebuilds the prompt, in the game
    // folder; false when nothing was written (the console says why).
    virtual bool WriteScript();

protected:
    // The editor's Alt keys on the prompt; 1 when consumed.
    int32_t OnEditorKey(uint32_t character);
};

// Posts a notify message with its own copy of the text to the prompt.
void PostPromptNotify(const PromptBase* prompt, uint32_t code, const char* text);
