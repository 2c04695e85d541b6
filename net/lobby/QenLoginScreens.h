#pragma once
// The way into the online service: the login screen, which logs in with the
// name and password kept in the preferences, starts the account tool or opens
// the change-password screen; and that screen, which checks the new password
// twice typed before the lobby client changes it. The work itself runs in the
// lobby client and its status screens; on a good login the hub opens.
#include <cstdint>

#include "game/data/Str.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/OpsSetupScreen.h"

class EditTextControl;

namespace lobby {

// The login screen's codes.
inline constexpr uint32_t kLoginBack = 14000;
inline constexpr uint32_t kLoginSubmit = 14001;
inline constexpr uint32_t kLoginNothing = 14002;
inline constexpr uint32_t kLoginChangePassword = 14003;
inline constexpr uint32_t kLoginNewAccount = 14004;
inline constexpr uint32_t kLoginSucceeded = 14005;
inline constexpr uint32_t kLoginCancelled = 14006;
inline constexpr uint32_t kLoginFailed = 14007;
// What the change-password screen tells the login screen; the login screen does nothing with them.
inline constexpr uint32_t kLoginPasswordChanged = 14008;
inline constexpr uint32_t kLoginPasswordUnchanged = 14009;
// The change-password screen's codes.
inline constexpr uint32_t kChgPassCancel = 14017;
inline constexpr uint32_t kChgPassChanged = 14019;
inline constexpr uint32_t kChgPassStatusCancelled = 14020;
inline constexpr uint32_t kChgPassStatusFailed = 14021;
// A new password shorter than this is refused.
inline constexpr size_t kMinPasswordLength = 3;

class QenLoginPrompt : public EPrompt, public SubmittingPrompt {
public:
    QenLoginPrompt(const char* background, GameSize size, uint32_t fillColour);
    const char* GetClassName() const override { return "QenLoginPrompt"; }
    // Posts the login code to the screen itself.
    void Submit() override;
    // Online play from here on, also when the screen was reached from the LAN entrance.
    void OnPushed() override;

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    void LogIn();
    void OpenChangePassword(const char* line);
};

class QenChgPassPrompt : public EPrompt, public SubmittingPrompt {
public:
    QenChgPassPrompt(const char* background, GameSize size, uint32_t fillColour);
    const char* GetClassName() const override { return "QenChgPassPrompt"; }
    int32_t AddControl(SpriteControl* control) override;

    // The screen to tell, its two codes, and the account the fields start with (the old password masked).
    void Setup(const RegisteredObject* owner, uint32_t successCode, uint32_t failureCode, const char* userName,
               const char* oldPassword);
    // The check of the typed passwords; a good pair starts the change.
    void Submit() override;

    const char* UserName() const { return userName_.Text(); }
    bool HasAllFields() const { return user_ && oldPass_ && newPass_ && verify_; }

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    PromptOwner owner_;
    uint32_t successCode_ = 0, failureCode_ = 0;
    Str userName_, oldPassword_, newPassword_;
    EditTextControl* user_ = nullptr;
    EditTextControl* oldPass_ = nullptr;
    EditTextControl* newPass_ = nullptr;
    EditTextControl* verify_ = nullptr;
};

// Puts the text into the entry field as if typed and committed.
void SetEditText(EditTextControl& field, const char* text);
void RegisterQenLoginScreens();

} // namespace lobby
