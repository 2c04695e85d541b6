/*
 * Handles the password change request of the profile service. The connection's user comes from its
 * session or from the record of a handshake without one, so a peer handshake has to come first.
 * The change goes to the shared user store and is counted in AuthState.
 */
#include "online/testservice/Auth.h"
#include "online/testservice/Service.h"
#include "online/testservice/State.h"

namespace testservice {

namespace {

constexpr uint16_t kProfileService = 14;
constexpr uint16_t kUpdateAccount = 1002;
constexpr uint16_t kRequestKind = 4;
constexpr uint16_t kReplyKind = 5;

void Answer(Exchange& ex, int16_t status, const std::string& text) {
    ex.Reply(ByteWriter()
                 .U8(5)
                 .U16(kProfileService)
                 .U16(kUpdateAccount)
                 .U16(kReplyKind)
                 .I16(status)
                 .Narrow(text, 2)
                 .U8(0)
                 .Take());
}

// The user the connection authenticated as: its session's, or the one of a handshake without session.
uint32_t Authenticated(Exchange& ex) {
    // The session takes precedence; clearUsers is consulted for connections without one, and 0
    // means that neither names a user.
    if (ex.InSession()) return ex.InSession()->userId;
    const AuthState& auth = Auth(ex.Service());
    auto it = auth.clearUsers.find(ex.Connection());
    return it == auth.clearUsers.end() ? 0 : it->second;
}

void OnUpdateAccount(Exchange& ex) {
    ByteReader r(ex.Message());
    uint16_t kind = 0, fields = 0;
    std::u16string password;
    std::string second;
    // The second text and the field count are read to check that the message is complete; their
    // values are not used.
    r.Skip(5), r.U16(kind), r.Wide16(password), r.Narrow(second, 2), r.U16(fields);
    if (!r.Ok() || kind != kRequestKind) return ex.Close();
    if (const auto forced = ex.ForcedStatus()) return Answer(ex, *forced, "");
    User* user = ex.State().users.FindById(Authenticated(ex));
    // Authentication is checked before the password, so an unknown user with an empty password
    // gets kNotAuthenticated.
    if (!user) return Answer(ex, kNotAuthenticated, "not authenticated");
    if (password.empty()) return Answer(ex, kEmptyPassword, "empty password");
    ex.State().users.SetPassword(*user, Narrow(password));
    ++Auth(ex.Service()).passwordChanges;
    ex.Service().Log("password of " + user->name + " changed");
    Answer(ex, 0, "");
}

} // namespace

void RegisterProfile(TestService& service, int instance) {
    auto lock = service.Lock();
    service.Register(instance, Form::Request, kProfileService, kUpdateAccount, OnUpdateAccount);
}

} // namespace testservice
