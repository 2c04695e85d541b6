/*
 * Takes the player from the stored name and password to the hub, and lets the password be changed
 * on the way. Both screens start the work on the shared LobbyClient and get its outcome as codes
 * in HandleNotify. The login screen opens the password screen by script and hands it an owner and
 * two codes. That screen answers with one of them when it closes, and on success the login screen
 * reloads its password field.
 */
#include "net/lobby/QenLoginScreens.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/app/GameSetup.h"
#include "game/data/ChatOwner.h"
#include "game/data/StringLookup.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/OnlineFrontEnd.h"
#include "net/lobby/QenLobbyChatPrompt.h"
#include "net/lobby/SessionServices.h"
#include "ui/prompts/MessagePrompts.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/TextControl.h"

namespace lobby {

namespace {

constexpr uint32_t kCloseTopPrompt = 7;

} // namespace

// Replaces a field's content as if it had been there from the start. Text that is too long is cut
// to the buffer size less one, so the zero fill leaves a terminator: a buffer of 8 keeps "passwor"
// of "password". A null text empties the field.
void SetEditText(EditTextControl& field, const char* text) {
    std::fill(field.buffer.begin(), field.buffer.end(), '\0');
    if (!field.buffer.empty() && text) std::strncpy(field.buffer.data(), text, field.buffer.size() - 1);
    // Taken from the buffer and not from the argument, so the three copies agree with the text as
    // it was cut.
    field.text.Assign(field.buffer.data());
    field.committedText = field.text;
    field.boundText = field.text;
    field.cursor = static_cast<int32_t>(std::strlen(field.buffer.data()));
    field.firstVisible = 0;
    // Comes last, once the text, cursor and first visible position are all set.
    field.UpdateWindow();
}

// The login screen.

QenLoginPrompt::QenLoginPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 0) {}

void QenLoginPrompt::Submit() {
    // Posts the button's own code, so this way of submitting goes through the same case in
    // HandleNotify as the button.
    PromptOwner::Of(this).Post(kLoginSubmit);
}

void QenLoginPrompt::OnPushed() {
    EPrompt::OnPushed();
    // The setup is shared by the whole program, so the flags an earlier single-player or LAN game
    // may have left are overwritten as soon as the screen is pushed.
    GameSetup& setup = TheSessionServices().Setup();
    setup.singlePlayerMode = 0;
    setup.multiplayer = 1;
    setup.lan = 0;
}

void QenLoginPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    switch (code) {
    case kLoginBack:
        // Leaving the login also gives up the client; LogIn creates it again when needed.
        LobbyClient::ReleaseInstance();
        TheSessionServices().PostAppEvent(kCloseTopPrompt);
        return;
    case kLoginSubmit:
        LogIn();
        return;
    // Taken here so that it does not reach the base handler.
    case kLoginNothing:
        return;
    case kLoginChangePassword: {
        const char* line = ButtonLineText(argument1, argument2);
        OpenChangePassword(line ? line : "");
        return;
    }
    case kLoginNewAccount:
        TheOnlineFrontEnd().LaunchAccountTool();
        return;
    case kLoginPasswordChanged:
        // The field still holds the old password, which its commit at the next Log In would put back.
        for (int32_t i = 0; i < ControlCount(); ++i) {
            auto* field = dynamic_cast<EditTextControl*>(Control(i));
            // The field is found by the setting it is bound to, not by its control name, and each
            // field with that binding is refreshed.
            if (field && strcasecmp(field->source.Text(), "#gameprefs.qenpassword.out") == 0)
                SetEditText(*field, TheOnlineFrontEnd().OnlinePassword().c_str());
        }
        return;
    // The pop may end this screen, so the steps after it use locals and global services and no
    // members. Keep it that way when adding to them.
    case kLoginSucceeded: {
        // At once, so that the hub's script opens over the menu rather than over this screen.
        TheOnlineFrontEnd().PopPromptNow();
        // The hub's own typed lines are echoed under the name the service knows the player by.
        const std::string second = ChatLocalName(1);
        // Both names are set together, so the second is read first and passed back unchanged. The
        // std::string keeps its own copy while the names are being replaced.
        SetChatLocalNames(TheSessionServices().OnlineUserName().c_str(), second.c_str());
        TheSessionServices().ExecuteCommand("run qenhq.con");
        // The room the login entered is announced in the hub's chat, as a room joined from the list is.
        if (auto* hub = dynamic_cast<QenLobbyChatPrompt*>(TheSessionServices().TopPrompt()))
            PromptOwner::Of(hub).Post(kHubAnnounceRoom);
        return;
    }
    default:
        EPrompt::HandleNotify(code, argument1, argument2);
    }
}

// Name and password are read from the stored settings, not from the edit fields, so an edit must
// have been committed before this runs.
void QenLoginPrompt::LogIn() {
    LobbyClient::CreateInstance();
    LobbyClient* client = LobbyClient::Instance();
    if (!client) return;
    const std::string name = TheSessionServices().OnlineUserName();
    const std::string password = TheOnlineFrontEnd().OnlinePassword();
    client->StartLogin(name.c_str(), password.c_str(), this, kLoginSucceeded, kLoginCancelled, kLoginFailed);
}

void QenLoginPrompt::OpenChangePassword(const char* line) {
    SessionServices& services = TheSessionServices();
    services.ExecuteCommand(line);
    // Looked up after the script has run; if another screen is on top, there is nothing to set up.
    auto* screen = dynamic_cast<QenChgPassPrompt*>(services.TopPrompt());
    if (!screen) return;
    std::string name = services.OnlineUserName();
    // A player without an online name yet is offered the LAN name to start from.
    if (name.empty()) name = services.LanUserName();
    const std::string password = TheOnlineFrontEnd().OnlinePassword();
    screen->Setup(this, kLoginPasswordChanged, kLoginPasswordUnchanged, name.c_str(), password.c_str());
}

// The change-password screen.

QenChgPassPrompt::QenChgPassPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 0) {}

// Fields are recognised by name, ignoring case, and must be edit controls. One that the script
// lacks stays null, which is why Submit asks HasAllFields before it uses them.
int32_t QenChgPassPrompt::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index < 0 || !control) return index;
    auto* field = dynamic_cast<EditTextControl*>(control);
    if (!field) return index;
    const char* name = control->name.Text();
    if (strcasecmp(name, "etxtQenUser") == 0)
        user_ = field;
    else if (strcasecmp(name, "etxtOldPass") == 0)
        oldPass_ = field;
    else if (strcasecmp(name, "etxtNewPass") == 0)
        newPass_ = field;
    else if (strcasecmp(name, "etxtNewPassVer") == 0)
        verify_ = field;
    // Whatever the script says, the password fields never show their text.
    if (field == oldPass_ || field == newPass_ || field == verify_) field->masked = 1;
    return index;
}

// Call it after the controls have been added: the texts go into the fields that exist at that
// time, and a field added later would stay unfilled.
void QenChgPassPrompt::Setup(const RegisteredObject* owner, uint32_t successCode, uint32_t failureCode,
                             const char* userName, const char* oldPassword) {
    owner_ = PromptOwner::Of(owner);
    successCode_ = successCode;
    failureCode_ = failureCode;
    userName_ = Str(userName);
    oldPassword_ = Str(oldPassword);
    if (user_) SetEditText(*user_, userName_.Text());
    if (oldPass_) SetEditText(*oldPass_, oldPassword_.Text());
}

// Checks the new password locally and starts the change on the client only when it passes. "abc"
// against "abd" reports the mismatch even if both are too short, and a length equal to
// kMinPasswordLength is accepted. Each refusal leaves the screen open with its fields as they are.
void QenChgPassPrompt::Submit() {
    if (!HasAllFields()) return;
    SessionServices& services = TheSessionServices();
    // The mismatch is told first: a short pair that differs is a typing slip, not a short password.
    if (std::strcmp(newPass_->Buffer(), verify_->Buffer()) != 0) {
        services.OpenOkayPrompt(this, LookupString("PasswordsDontMatch"));
        return;
    }
    if (std::strlen(newPass_->Buffer()) < kMinPasswordLength) {
        services.OpenOkayPrompt(this, LookupString("PasswordTooShort"));
        return;
    }
    // Read back from the fields, since the player may have edited the name and old password that
    // Setup put there.
    userName_ = Str(user_->Buffer());
    oldPassword_ = Str(oldPass_->Buffer());
    newPassword_ = Str(newPass_->Buffer());
    // The screen can be reached before any login was tried, so the client may not exist yet.
    LobbyClient::CreateInstance();
    if (LobbyClient* client = LobbyClient::Instance())
        client->StartChangePassword(userName_.Text(), oldPassword_.Text(), newPassword_.Text(), this, kChgPassChanged,
                                    kChgPassStatusCancelled, kChgPassStatusFailed);
}

void QenChgPassPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    switch (code) {
    case kChgPassCancel:
        TheSessionServices().PostAppEvent(kCloseTopPrompt);
        // The owner hears of a failure here, on Cancel, and not after each attempt that goes
        // wrong.
        owner_.Post(failureCode_);
        return;
    case kChgPassChanged:
        TheSessionServices().PostAppEvent(kCloseTopPrompt);
        // For the login screen this is the code that makes it reload its password field.
        owner_.Post(successCode_);
        return;
    // The screen stays open after a cancelled or failed attempt, so the player can correct the
    // fields and submit again.
    case kChgPassStatusCancelled:
    case kChgPassStatusFailed:
        return;
    default:
        EPrompt::HandleNotify(code, argument1, argument2);
    }
}

void RegisterQenLoginScreens() {
    RegisterPromptClass("QenLoginPrompt", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new QenLoginPrompt(background, size, fill);
    });
    RegisterPromptClass("QenChgPassPrompt", [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
        return new QenChgPassPrompt(background, size, fill);
    });
}

} // namespace lobby
