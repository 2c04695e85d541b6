#pragma once
// The small prompts every part of the game uses to tell the player something
// or ask a question: a notice with an OK button, a yes/no question, and the
// base of the lobby status screens. Each closes itself by posting application
// event 7 and then posts its answer to its owner's handle.
#include <cstdint>

#include "game/app/PromptBase.h"
#include "game/data/Str.h"
#include "ui/prompts/EPrompt.h"

class RegisteredObject;
class TwoPartList;

// An owner kept by its handle: a message to an owner that has gone is dropped.
struct PromptOwner {
    uint32_t index = 0, serial = 0;
    bool set = false;
    static PromptOwner Of(const RegisteredObject* owner);
    // Posts the code, with a copy of the data when there is any.
    void Post(uint32_t code, const void* data = nullptr, uint32_t size = 0) const;
};

inline constexpr uint32_t kPromptOkayCode = 6000;
inline constexpr uint32_t kPromptYesCode = 7000;
inline constexpr uint32_t kPromptNoCode = 7001;
inline constexpr uint32_t kStatusCancelCode = 17000;
inline constexpr const char* kPromptFont = "Baz_15pt_Lt_BLUE_Prompt";

// Posts application event 7: the top prompt closes.
void ClosePromptLater();

class OkayPrompt : public PromptBase {
public:
    OkayPrompt(const RegisteredObject* owner, const char* text, int32_t pausing, uint32_t notifyCode,
               const char* fontName);
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Draw() override;

    const char* Text() const { return text_.Text(); }
    uint32_t NotifyCode() const { return notifyCode_; }

private:
    PromptOwner owner_;
    Str text_;
    uint32_t notifyCode_;
    Str fontName_;
};

class YesNoPrompt : public PromptBase {
public:
    YesNoPrompt(const RegisteredObject* owner, const char* question, int32_t pausing, uint32_t yesCode,
                uint32_t noCode);
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Draw() override;

    const char* Question() const { return question_.Text(); }

private:
    PromptOwner owner_;
    Str question_;
    uint32_t yesCode_, noCode_;
};

class StatusPrompt : public EPrompt {
public:
    using EPrompt::EPrompt;

    void SetOwner(const RegisteredObject* owner, uint32_t finishCode, uint32_t cancelCode, uint32_t okayCode);
    // A new line of the status list; nothing without one.
    void SetText(const char* text);
    // Closes the prompt and posts the finish code with a copy of the data.
    void Finish(const void* data, uint32_t size);
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Draw() override;
    int32_t AddControl(SpriteControl* control) override;
    virtual void OnCancel() {}
    virtual void OnOkay() {}

    // The status list the control named "ctrStatus" places; null without one.
    TwoPartList* StatusList() const;

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    PromptOwner owner_;
    uint32_t finishCode_ = 0, cancelCode_ = 0, okayCode_ = 0;
};

// The image button of a prompt's button table: a two-frame front-end button
// that posts its button entry's code to the prompt.
UIElement* MakePromptButton(PromptBase& prompt, const PromptButtonSpec& spec, plat::Point at);
