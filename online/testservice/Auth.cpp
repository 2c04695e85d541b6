/*
 * Plays the server's part of a login: it hands out the key block, decrypts and checks the login
 * request, may ask for answers to challenges, and replies with certificates and the user's key. A
 * login that waits for an answer is kept in AuthState under its connection number until the
 * answer, a new request or the end of the connection removes it. Tests steer all this through the
 * login options in the same state. The handlers take no lock themselves, while RegisterAuth holds
 * the service's lock as it ties them to their message types.
 */
#include "online/testservice/Auth.h"

#include <algorithm>
#include <cstdint>

#include "online/testservice/Blobs.h"
#include "online/testservice/Service.h"
#include "online/testservice/State.h"
#include "platform/system.h"

namespace testservice {

namespace {

constexpr uint16_t kAuthService = 12;

// One byte and two 16-bit numbers make five bytes, which is why the handlers begin reading a
// message with Skip(5).
Bytes Header(uint16_t type) {
    ByteWriter w;
    w.U8(5).U16(kAuthService).U16(type);
    return w.Take();
}

uint32_t Now() {
    return static_cast<uint32_t>(plat::WallClockSeconds());
}

// Only ASCII letters, digits, '_', '-' and '.' pass, so Narrow loses nothing of a name that got
// through. A name with a space is refused, and so is an empty one.
bool ValidUserName(const std::u16string& name) {
    if (name.empty() || name.size() > kMaxUserName) return false;
    return std::all_of(name.begin(), name.end(), [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'-' || c == u'.';
    });
}

// The login data block: communities and the login secrets item.
bool ReadLoginData(ByteReader& r, LoginRecord& record) {
    // The block holds a lead byte that is read and ignored, a count of communities with their
    // names, and a 16-bit count of items, each a type byte and a sized content.
    uint8_t lead = 0, communities = 0;
    uint16_t items = 0;
    if (!r.U8(lead) || !r.U8(communities)) return false;
    for (uint8_t i = 0; i < communities; ++i) {
        std::u16string name;
        if (!r.Wide16(name)) return false;
        record.communities.push_back(name);
    }
    if (!r.U16(items)) return false;
    for (uint16_t i = 0; i < items; ++i) {
        uint8_t type = 0;
        Bytes content;
        if (!r.U8(type) || !r.Blob16(content)) return false;
        // The content has already been read in full, so an item of another type can be passed over
        // without losing the place.
        if (type != 6) continue;
        ByteReader c(content);
        uint8_t n = 0;
        // A count, then eight bytes for each secret. Failed reads are caught by the Ok() after the
        // loop: a count of 3 over 16 bytes refuses the block, though two secrets are in the record
        // by then.
        c.U8(n);
        for (uint8_t k = 0; k < n; ++k) {
            Bytes secret;
            if (c.Raw(8, secret)) record.secrets.push_back(secret);
        }
        if (!c.Ok()) return false;
    }
    return true;
}

void Item(ByteWriter& w, uint8_t type, const Bytes& content) {
    w.U8(type).Blob16(content);
}

Bytes Certificates(SharedState& state, const User& user, const LoginOptions& o, uint8_t& items) {
    const uint32_t now = Now();
    // Added in 64 bits and then capped, so a very long lifetime ends at 0x7FFFFFFF instead of
    // wrapping to a time in the past.
    const uint32_t expires = static_cast<uint32_t>(std::min<int64_t>(int64_t{now} + o.certLifetime, 0x7FFFFFFF));
    ByteWriter w;
    items = 0;
    if (o.certificate1) {
        Certificate1 cert;
        cert.header = {1, now, expires};
        cert.userId = user.id;
        cert.communityId = o.communityId;
        cert.trust = o.trust;
        cert.publicKey = user.key.PublicDer();
        // The comma keeps the count in the same step as the item. The client reads as many items
        // as the count says, so the two must not drift apart.
        Item(w, 1, SignBlob(PackCertificate(cert), state.keys.block.at(0))), ++items;
    }
    if (o.certificate2) {
        Certificate2 cert;
        cert.header = {2, now, expires};
        cert.userId = user.id;
        cert.publicKey = user.key.PublicDer();
        cert.userName = Widen(user.name);
        cert.trusts = {{o.communityId, o.trust}};
        // The second block key signs this form, so both keys of the block are in use.
        Item(w, 6, SignBlob(PackCertificate(cert), state.keys.block.at(1))), ++items;
    }
    if (o.keyBlockItem) Item(w, 3, state.keys.keyBlock), ++items;
    return w.Take();
}

// Only when asked: a record holds the password in clear. Bounded, so that a
// long run does not grow without end; the oldest half goes when it is full.
size_t RecordLogin(AuthState& auth, LoginRecord record) {
    // SIZE_MAX stands for "no record". It is never below logins.size(), so the bounds checks of
    // the callers skip it without a special case.
    if (!auth.recordLogins) return SIZE_MAX;
    if (auth.logins.size() >= kMaxLoginRecords) {
        const size_t dropped = auth.logins.size() / 2;
        auth.logins.erase(auth.logins.begin(), auth.logins.begin() + static_cast<ptrdiff_t>(dropped));
        // Waiting logins refer to their record by index, so the indexes move with the erase. With
        // 100 records 50 go: index 70 becomes 20, and index 30, whose record is gone, becomes
        // SIZE_MAX.
        for (auto& [connection, pending] : auth.pendingLogins)
            pending.record =
                pending.record >= dropped && pending.record != SIZE_MAX ? pending.record - dropped : SIZE_MAX;
    }
    auth.logins.push_back(std::move(record));
    return auth.logins.size() - 1;
}

// pending is null when the request did not decrypt and there is no session key to answer with. In
// that case, or with a negative status, the reply is the header and the status alone.
void SendLoginReply(Exchange& ex, int16_t status, AuthState::PendingLogin* pending) {
    AuthState& auth = Auth(ex.Service());
    ByteWriter w;
    w.Raw(Header(6)).I16(status);
    if (pending && pending->record < auth.logins.size()) auth.logins[pending->record].status = status;
    if (status < 0 || !pending) {
        ex.Reply(w.Take());
        ex.Service().Log("login reply " + std::to_string(status));
        return;
    }
    SharedState& state = ex.State();
    const LoginOptions& o = auth.login;
    // The waiting login keeps only the user's id, so the user is looked up again here. If there is
    // no user or no private key, a fresh writer is needed for the failure, because w already holds
    // the good status.
    User* user = state.users.FindById(pending->userId);
    if (!user || !user->key.HasPrivate()) {
        ex.Reply(ByteWriter().Raw(Header(6)).I16(kCommFailure).Take());
        return;
    }
    uint8_t items = 0;
    // Has to run before the next line, as it fills in the item count that is written in front of
    // the items.
    const Bytes certificates = Certificates(state, *user, o, items);
    w.U8(0).U8(items).Raw(certificates);
    ByteWriter inner;
    uint8_t innerItems = 0;
    ByteWriter innerBody;
    // The private key and the confirmation go into an inner block encrypted with the session key;
    // the certificates before it are sent in clear.
    if (o.privateKey) Item(innerBody, 2, user->key.PrivateDer()), ++innerItems;
    if (o.confirmation != Confirmation::Missing) {
        // Two bytes the client does not compare, then the session key.
        ByteWriter confirmation;
        confirmation.U16(0).Raw(pending->sessionKey);
        Bytes confirm = confirmation.Take();
        // The last byte belongs to the session key, the part that the client compares, and the XOR
        // is sure to change it.
        if (o.confirmation == Confirmation::Wrong) confirm.back() ^= 0x5A;
        Item(innerBody, 4, confirm), ++innerItems;
    }
    inner.U8(innerItems).Raw(innerBody.Data());
    w.Raw(pending->key.Encrypt(inner.Data()));
    ex.Reply(w.Take());
    ex.Service().Log("login of " + user->name + ": accepted");
}

// Writes the new challenge and the lower count into pending, so the caller must pass the entry
// kept in pendingLogins. With a local copy the answer would later find no challenge.
void SendChallenge(Exchange& ex, AuthState::PendingLogin& pending) {
    pending.challenge = RandomBytes(16);
    --pending.challengesLeft;
    AuthState& auth = Auth(ex.Service());
    if (pending.record < auth.logins.size()) ++auth.logins[pending.record].challenges;
    ex.Reply(ByteWriter().Raw(Header(4)).Blob16(pending.key.Encrypt(pending.challenge)).Take());
}

void OnKeyBlockRequest(Exchange& ex) {
    SharedState& state = ex.State();
    ByteWriter w;
    w.Raw(Header(2));
    // A forced status is sent alone, without a key block behind it.
    if (const auto forced = ex.ForcedStatus()) {
        w.I16(*forced);
    } else {
        w.I16(0).Blob16(state.keys.keyBlock);
    }
    ex.Reply(w.Take());
}

// The user's login checks in the order a server makes them.
int16_t CheckLogin(SharedState& state, const LoginOptions& o, const std::u16string& name,
                   const std::u16string& password, const LoginRecord& record, uint32_t& userId) {
    if (!ValidUserName(name)) return kInvalidUserName;
    const std::string narrowName = Narrow(name);
    // An unknown name is refused here only while registration is closed. With open registration it
    // goes on to Login.
    if (!state.users.Find(narrowName) && !state.users.OpenRegistration()) return kUserNotFound;
    User* user = state.users.Login(narrowName, Narrow(password));
    if (!user) return kBadPassword;
    // Tested after the password, so a login with a wrong password gets kBadPassword whatever
    // communities it names.
    if (std::find(record.communities.begin(), record.communities.end(), o.community) == record.communities.end())
        return kNotInCommunity;
    // A user without a key gets one at the first accepted login. If there is no user domain the
    // login still passes here, and SendLoginReply turns it into kCommFailure.
    if (!user->key.HasPrivate() && state.keys.userDomain.HasPublic())
        user->key = state.keys.userDomain.NewKeyInDomain();
    userId = user->id;
    return 0;
}

void OnLoginRequest(Exchange& ex) {
    SharedState& state = ex.State();
    AuthState& auth = Auth(ex.Service());
    // A new request ends an unfinished login on the same connection, so an answer to its old
    // challenge no longer counts.
    auth.pendingLogins.erase(ex.Connection());
    ByteReader r(ex.Message());
    Bytes encryptedKey, encryptedBlock;
    uint16_t blockId = 0;
    r.Skip(5), r.U16(blockId), r.Blob16(encryptedKey), r.Blob16(encryptedBlock);
    Bytes sessionKey, block;
    AuthState::PendingLogin pending;
    // The order matters: block must not be empty before block[0] is used, and the session key must
    // be decrypted and set before it can open the login block. The reads above are not checked
    // singly; Ok() stands for all of them.
    if (!r.Ok() || blockId != state.keys.keyBlockId || state.keys.block.empty() ||
        !state.keys.block[0].Decrypt(encryptedKey, sessionKey) || !pending.key.SetKey(sessionKey) ||
        !pending.key.Decrypt(encryptedBlock.data(), encryptedBlock.size(), block)) {
        ex.Service().Log("login request refused: it does not decrypt with the key block");
        return SendLoginReply(ex, kCommFailure, nullptr);
    }
    LoginRecord record;
    record.blockId = blockId;
    record.block = block;
    ByteReader b(block);
    uint16_t echo = 0, innerId = 0;
    uint32_t kind = 0;
    std::u16string name, password, newPassword;
    b.U16(echo), b.U16(innerId), b.U32(kind), b.Wide16(name), b.Wide16(password), b.Wide16(newPassword);
    const bool read = b.Ok() && ReadLoginData(b, record);
    record.user = Narrow(name);
    // The client repeats the first two bytes of the session key, low byte first: a key starting
    // 0x34, 0x12 needs the echo 0x1234.
    const bool echoes = sessionKey.size() >= 2 && echo == (sessionKey[0] | sessionKey[1] << 8);
    pending.sessionKey = sessionKey;
    // Recorded before the checks, so refused logins are kept too. SendLoginReply writes the status
    // into the record later.
    pending.record = RecordLogin(auth, record);
    if (!read || !echoes || innerId != blockId || kind != kLoginKind) {
        ex.Service().Log("login request refused: a malformed login block");
        return SendLoginReply(ex, kCommFailure, &pending);
    }
    if (const auto forced = ex.ForcedStatus()) return SendLoginReply(ex, *forced, &pending);
    const int16_t status = CheckLogin(state, auth.login, name, password, record, pending.userId);
    ex.Service().Log("login of " + record.user + ": status " + std::to_string(status));
    if (status != 0) return SendLoginReply(ex, status, &pending);
    // A setting of 100 gives 16 rounds and a negative one gives none, in which case the login is
    // accepted at once.
    pending.challengesLeft = std::clamp(auth.login.challenges, 0, 16);
    if (pending.challengesLeft == 0) return SendLoginReply(ex, 0, &pending);
    AuthState::PendingLogin& kept = auth.pendingLogins[ex.Connection()] = pending;
    SendChallenge(ex, kept);
}

void OnChallengeAnswer(Exchange& ex) {
    AuthState& auth = Auth(ex.Service());
    auto it = auth.pendingLogins.find(ex.Connection());
    if (it == auth.pendingLogins.end() || it->second.challenge.empty()) {
        ex.Service().Log("challenge answer without a challenge");
        return ex.Close();
    }
    // Copied and taken out first, so every refusal below leaves no waiting login behind. The entry
    // is put back only when another challenge follows.
    AuthState::PendingLogin pending = it->second;
    auth.pendingLogins.erase(it);
    ByteReader r(ex.Message());
    Bytes encrypted, answer;
    r.Skip(5), r.Blob16(encrypted);
    if (!r.Ok() || !pending.key.Decrypt(encrypted.data(), encrypted.size(), answer))
        return SendLoginReply(ex, kCommFailure, &pending);
    if (const auto forced = ex.ForcedStatus()) return SendLoginReply(ex, *forced, &pending);
    // Without file digests in the options, an answer only has to decrypt; its content is not
    // compared.
    if (!auth.login.fileDigests.empty()) {
        Bytes expected = pending.challenge;
        for (const Bytes& digest : auth.login.fileDigests)
            expected.insert(expected.end(), digest.begin(), digest.end());
        // The expected answer is the MD5 of the challenge followed by the digests in their order.
        // A longer answer passes as long as its first 16 bytes match.
        const Bytes want = Md5(expected);
        if (answer.size() < want.size() || !std::equal(want.begin(), want.end(), answer.begin()))
            return SendLoginReply(ex, kBadChallengeAnswer, &pending);
    }
    // The count falls when a challenge is sent. With two rounds, one is left at the first answer,
    // which brings the second challenge, and none at the second answer, which brings the reply.
    if (pending.challengesLeft > 0) {
        AuthState::PendingLogin& kept = auth.pendingLogins[ex.Connection()] = pending;
        return SendChallenge(ex, kept);
    }
    SendLoginReply(ex, 0, &pending);
}

void Observe(TestService& service) {
    AuthState& auth = Auth(service);
    // RegisterAuth may run for several instances of one service; the flag keeps it at one
    // observer.
    if (auth.observing) return;
    auth.observing = true;
    service.AddCloseObserver([&service](int, uint32_t connection) {
        AuthState& a = Auth(service);
        // All three tables are keyed by connection number, so what a closed connection leaves
        // there would stay without an owner.
        a.pendingLogins.erase(connection);
        a.pendingPeers.erase(connection);
        a.clearUsers.erase(connection);
    });
}

} // namespace

AuthState& Auth(TestService& service) {
    return service.State().Get<AuthState>();
}

void ObserveAuthConnections(TestService& service) {
    Observe(service);
}

void RegisterAuth(TestService& service, int instance) {
    // Held across both steps, since Observe reads and sets the shared flag.
    auto lock = service.Lock();
    Observe(service);
    service.Register(instance, Form::Request, kAuthService, 1, OnKeyBlockRequest);
    service.Register(instance, Form::Request, kAuthService, 3, OnLoginRequest);
    service.Register(instance, Form::Request, kAuthService, 5, OnChallengeAnswer);
}

} // namespace testservice
