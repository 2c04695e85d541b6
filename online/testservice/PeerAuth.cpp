/*
 * Runs a four-message handshake that ties a connection to the user id in its certificate. Request
 * 50 brings the client's certificate; answer 51 holds a fresh secret encrypted to the client's key
 * and the instance's own certificate. Request 52 must return that secret with one of the client's,
 * and 53 completes the exchange or carries a refusal status. Between the requests the state waits
 * in pendingPeers under the connection; afterwards a session or an entry in clearUsers remains.
 */
#include <algorithm>
#include <memory>

#include "online/testservice/Auth.h"
#include "online/testservice/Blobs.h"
#include "online/testservice/Service.h"
#include "online/testservice/State.h"
#include "platform/system.h"

namespace testservice {

namespace {

constexpr uint32_t kPeerService = 203;
constexpr size_t kServerSecretSize = 8;
constexpr size_t kClientSecretSize = 8;

Bytes Header(uint32_t type) {
    ByteWriter w;
    w.U32(kPeerService).U32(type);
    return w.Take();
}

// A refusal has the type of the final message, 53, even when it answers the first request; a zero
// count stands where a success has its encrypted block.
void Completion(Exchange& ex, int16_t status) {
    ex.Reply(ByteWriter().Raw(Header(53)).I16(status).U16(0).Take());
    ex.Service().Log("peer authentication refused: status " + std::to_string(status));
}

// The instance's own pair: from the key set, else made once in the verifier's domain.
const DLKeyPair* InstanceKey(Exchange& ex) {
    SharedState& state = ex.State();
    const std::string& name = ex.Service().Config(ex.Instance()).name;
    auto it = state.keys.servers.find(name);
    if (it != state.keys.servers.end()) return &it->second;
    // Without a verifier there is no domain to make a key in, and the callers treat null as a
    // failed handshake.
    if (!state.keys.verifier.HasPublic()) return nullptr;
    return &(state.keys.servers[name] = state.keys.verifier.NewKeyInDomain());
}

// The second certificate form is signed with the second block key and the first form with the
// first. OnAuthRequest has checked that both keys exist before it calls this.
Bytes ServerCertificate(Exchange& ex, const DLKeyPair& key, bool secondForm) {
    SharedState& state = ex.State();
    const AuthState& auth = Auth(ex.Service());
    const uint32_t now = static_cast<uint32_t>(plat::WallClockSeconds());
    // The sum is taken in 64 bits and capped at 0x7FFFFFFF, since a larger expiry would turn
    // negative in a signed 32-bit comparison and look long past.
    const BlobHeader header{
        static_cast<uint16_t>(secondForm ? 2 : 1), now,
        static_cast<uint32_t>(std::min<int64_t>(int64_t{now} + auth.serverCertLifetime, 0x7FFFFFFF))};
    if (secondForm) {
        Certificate2 cert;
        cert.header = header;
        cert.publicKey = key.PublicDer();
        cert.userName = Widen(ex.Service().Config(ex.Instance()).name);
        return SignBlob(PackCertificate(cert), state.keys.block.at(1));
    }
    Certificate1 cert;
    cert.header = header;
    cert.publicKey = key.PublicDer();
    return SignBlob(PackCertificate(cert), state.keys.block.at(0));
}

void OnAuthRequest(Exchange& ex) {
    SharedState& state = ex.State();
    AuthState& auth = Auth(ex.Service());
    // A new request discards an unfinished handshake, so if this one is refused, no older secret
    // stays usable.
    auth.pendingPeers.erase(ex.Connection());
    ByteReader r(ex.Message());
    uint8_t mode = 0, encryption = 0;
    uint16_t sessionFlag = 0;
    Bytes blob;
    r.Skip(8), r.U8(mode), r.U8(encryption), r.U16(sessionFlag), r.Blob16(blob);
    if (!r.Ok()) return ex.Close();
    if (const auto forced = ex.ForcedStatus()) return Completion(ex, *forced);
    AuthState::PendingPeer pending;
    // Mode 2 gives type 1 whatever the encryption byte says; otherwise encryption 1 gives type 2
    // and other values type 3. OnSecondChallenge chooses the kind of session by it.
    pending.authType = mode == 2 ? 1 : encryption == 1 ? 2 : 3;
    Certificate2 second;
    Certificate1 first;
    size_t signedLength = 0;
    BlobHeader header;
    Bytes publicKey;
    // The second form is tried first, and the server's certificate later goes out in the form that
    // matched.
    if (ReadCertificate(blob, second, signedLength)) {
        pending.secondForm = true;
        header = second.header, publicKey = second.publicKey, pending.userId = second.userId;
    } else if (ReadCertificate(blob, first, signedLength)) {
        header = first.header, publicKey = first.publicKey, pending.userId = first.userId;
    } else {
        return Completion(ex, kInvalidParameters);
    }
    if (state.keys.block.size() < 2 || !SignedByOneOf(blob, signedLength, state.keys.block))
        return Completion(ex, kInvalidParameters);
    // The comparison is signed: an expiry of 0xFFFFFFFF counts as -1 and is refused, while
    // 0x7FFFFFFF is the latest possible.
    if (static_cast<int32_t>(header.expires) <= static_cast<int32_t>(plat::WallClockSeconds()))
        return Completion(ex, kExpiredCertificate);
    const DLKeyPair* own = InstanceKey(ex);
    if (!own || !pending.clientKey.ReadPublic(publicKey)) return Completion(ex, kInvalidParameters);
    pending.serverSecret = RandomBytes(kServerSecretSize);
    const Bytes secretBlock =
        pending.clientKey.Encrypt(ByteWriter().U16(kServerSecretSize).Raw(pending.serverSecret).Take());
    const Bytes certificate = ServerCertificate(ex, *own, pending.secondForm);
    if (secretBlock.empty() || certificate.empty()) return Completion(ex, kInvalidParameters);
    ex.Reply(ByteWriter().Raw(Header(51)).Blob16(secretBlock).Blob16(certificate).Take());
    // The state is stored once both blocks are built and the reply is issued, so a refusal above
    // leaves nothing pending.
    auth.pendingPeers[ex.Connection()] = std::move(pending);
}

void OnSecondChallenge(Exchange& ex) {
    AuthState& auth = Auth(ex.Service());
    auto it = auth.pendingPeers.find(ex.Connection());
    if (it == auth.pendingPeers.end()) {
        ex.Service().Log("second challenge without a first one");
        return ex.Close();
    }
    // The entry is taken out before the answer is checked, which allows one try per challenge;
    // after a wrong one the client must start again with request 50.
    const AuthState::PendingPeer pending = std::move(it->second);
    auth.pendingPeers.erase(it);
    ByteReader r(ex.Message());
    Bytes block, plain;
    r.Skip(8), r.Blob16(block);
    const DLKeyPair* own = InstanceKey(ex);
    if (!r.Ok() || !own || !own->Decrypt(block, plain)) {
        ex.Service().Log("second challenge does not decrypt");
        return ex.Close();
    }
    ByteReader p(plain);
    Bytes echoed, clientSecret;
    // The plaintext is a u16 length with the 8-byte server secret, then 8 client bytes without a
    // length, 18 bytes together.
    p.Blob16(echoed), p.Raw(kClientSecretSize, clientSecret);
    if (!p.Ok() || echoed != pending.serverSecret) {
        ex.Service().Log("second challenge does not return the server's secret");
        return ex.Close();
    }
    ByteWriter w;
    w.Raw(Header(53)).I16(0).Blob16(pending.clientKey.Encrypt(ByteWriter().Blob16(clientSecret).Take()));
    if (pending.authType == 1) {
        const std::shared_ptr<Session> session = ex.Service().AddSession(ex.Instance(), pending.serverSecret);
        // The completion built so far is dropped here, and a refusal goes out in its place.
        if (!session) return Completion(ex, kCommFailure);
        session->userId = pending.userId;
        w.U16(session->id);
        ex.Reply(w.Take());
    } else {
        ex.Reply(w.Take()); // in the clear: the session starts after the completion
        if (pending.authType == 2) {
            auto session = std::make_shared<Session>();
            session->type = 2;
            session->key.SetKey(pending.serverSecret);
            session->userId = pending.userId;
            ex.AttachSession(session);
        } else {
            // Type 3 has no session, so the user id is kept by connection for later lookups such
            // as the profile service's.
            auth.clearUsers[ex.Connection()] = pending.userId;
        }
    }
    ++auth.handshakes[ex.Instance()];
    ex.Service().Log("peer authentication of user " + std::to_string(pending.userId) + ", type " +
                     std::to_string(pending.authType));
}

} // namespace

void RegisterPeerAuth(TestService& service, int instance) {
    auto lock = service.Lock();
    ObserveAuthConnections(service);
    service.Register(instance, Form::Peer, kPeerService, 50, OnAuthRequest);
    service.Register(instance, Form::Peer, kPeerService, 52, OnSecondChallenge);
}

} // namespace testservice
