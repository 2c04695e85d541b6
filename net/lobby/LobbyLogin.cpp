// The online login and the password change: both run the library's request
// on the game thread until it ends. Neither the name nor the password is
// logged; they live in the client and its login context only.
#include <mutex>

#include "game/app/PromptBase.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/SessionServices.h"
#include "online/core/AsyncOp.h"
#include "online/services/AuthContext.h"
#include "online/services/GetCertOp.h"
#include "online/services/UpdateAccountOp.h"

namespace lobby {

namespace {

// Login runs without a timeout; the password change gives up after ten seconds.
constexpr uint32_t kPasswordChangeTimeoutMs = 10000;

// Widens byte by byte, with no decoding of multi-byte text. The step through unsigned char keeps
// high bytes positive: 0xE9 becomes 0x00E9, where a signed char would give 0xFFE9. Null gives an
// empty string.
std::u16string Wide(const char* text) {
    std::u16string out;
    for (const char* p = text ? text : ""; *p; ++p)
        out.push_back(static_cast<unsigned char>(*p));
    return out;
}

} // namespace

// Blocks until the request ends. The operation stands in login_ only while it runs, so that
// KillLogin can reach it from elsewhere.
void LobbyClient::Login(const QenAPI::SmartPtr<LobbyEventQueue>& queue) {
    auth_->SetServerContext(authServers_);
    QenAPI::SmartPtr<QenAPI::GetCertOp> op(new QenAPI::GetCertOp(auth_));
    {
        std::lock_guard<plat::CriticalSection> lock(loginLock_);
        login_ = op;
    }
    // Runs outside the lock: if the lock were held here, KillLogin would wait for the very request
    // it is meant to end.
    op->Run(QenAPI::AsyncOp::ModeBlock, QenAPI::AsyncOp::NoTimeout);
    {
        std::lock_guard<plat::CriticalSection> lock(loginLock_);
        login_ = nullptr;
    }
    const QenAPI::WSStatus status = op->GetStatus();
    // A killed login posts nothing. Every other status is posted, failures included, so the
    // listener has to read the status.
    if (status != QenAPI::WS_Killed && queue) LobbyPayload().I32(status).Post(*queue, kLobbyLoggedIn);
}

// Does nothing when no login is running. The lock is held across Kill, so Login cannot clear the
// pointer in between.
void LobbyClient::KillLogin() {
    std::lock_guard<plat::CriticalSection> lock(loginLock_);
    if (login_) login_->Kill(true);
}

// The second argument is ignored; the request takes its account from auth_.
uint16_t LobbyClient::ChangePassword(const char* newPassword, const char*) {
    QenAPI::SmartPtr<QenAPI::UpdateAccountOp> op(new QenAPI::UpdateAccountOp(profileServers_, auth_));
    op->SetNewPassword(Wide(newPassword));
    op->Run(QenAPI::AsyncOp::ModeBlock, kPasswordChangeTimeoutMs);
    return PasswordChangeResult(op->GetStatus());
}

// Keeps the low 16 bits: 0x80070005 gives 5, and 0 stays 0. 0x80070000 has an empty low half and
// gives 0xFFFF.
uint16_t PasswordChangeResult(int32_t status) {
    const auto low = static_cast<uint16_t>(static_cast<uint32_t>(status) & 0xFFFF);
    // A failure never reads as success.
    return status != 0 && low == 0 ? 0xFFFF : low;
}

void LobbyClient::StartLogin(const char* userName, const char* password, const RegisteredObject* owner,
                             uint32_t successCode, uint32_t cancelCode, uint32_t failureCode) {
    SetLogin(userName, password);
    SessionServices& services = TheSessionServices();
    services.ExecuteCommand("run qenloginstatus.con");
    PromptBase* top = services.TopPrompt();
    auto* screen = dynamic_cast<LoginStatusScreen*>(top);
    if (!screen || !chatRoom_) return;
    // The login's events come through the chat room, so the screen is linked as its listener
    // before it starts.
    chatRoom_->next = top;
    screen->Start(chatRoom_, owner, successCode, cancelCode, failureCode);
}

// Follows StartLogin's path, but the client itself forwards the events, so no chat room is needed.
void LobbyClient::StartChangePassword(const char* userName, const char* password, const char* newPassword,
                                      const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode,
                                      uint32_t failureCode) {
    SetLogin(userName, password);
    SessionServices& services = TheSessionServices();
    services.ExecuteCommand("run qenchgpassstatus.con");
    PromptBase* top = services.TopPrompt();
    auto* screen = dynamic_cast<ChangePasswordStatusScreen*>(top);
    if (!screen) return;
    next = top;
    screen->Start(newPassword, this, owner, successCode, cancelCode, failureCode);
}

} // namespace lobby
