/*
 * Carries a typed password from the edit control to the join request. AddControl picks out the
 * field, Setup supplies the request, owner and codes, and HandleNotify does the work when okay or
 * cancel arrives. Submit posts the okay code to the prompt itself, so it takes that same path.
 */
#include "ui/prompts/PasswordPrompt.h"

#include <strings.h>

#include "ui/prompts/TextControl.h"

PasswordPrompt::PasswordPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 1) {}

int32_t PasswordPrompt::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index >= 0 && control && strcasecmp(control->name.Text(), "txtPassword") == 0)
        passwordField_ = dynamic_cast<EditTextControl*>(control);
    return index;
}

void PasswordPrompt::Setup(PasswordRequest* request, const RegisteredObject* owner, uint32_t okayCode,
                           uint32_t cancelCode) {
    request_ = request;
    owner_ = PromptOwner::Of(owner);
    okayCode_ = okayCode;
    cancelCode_ = cancelCode;
}

void PasswordPrompt::Submit() {
    PromptOwner::Of(this).Post(kPasswordOkay);
}

void PasswordPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code == kPasswordOkay) {
        // Without a password field okay does nothing and the prompt stays open. The request is
        // filled before the owner's code is posted, so the owner finds it complete; a null request
        // is skipped, but the prompt still closes and notifies.
        if (!passwordField_) return;
        if (request_) {
            request_->password.Assign(passwordField_->Buffer());
            request_->passwordGiven = request_->password.IsEmpty() ? 0 : 1;
        }
        ClosePromptLater();
        owner_.Post(okayCode_);
    } else if (code == kPasswordCancel) {
        ClosePromptLater();
        owner_.Post(cancelCode_);
    } else {
        EPrompt::HandleNotify(code, argument1, argument2);
    }
}
