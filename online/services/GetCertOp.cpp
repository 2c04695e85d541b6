/*
 * Obtains certificates and a private key for a login through a short exchange. GetNextRequest
 * chooses the message from keyBlock_ and step_: a key block request, the login, or the answer to a
 * challenge. CheckResponse tests the header and passes the reply to the handler for its type,
 * which returns WS_ServerReq_Send when another request is due. The session key made for the login
 * also opens the challenges and the sealed end of the login reply, so it must stay the same from
 * the login on. The context gets new peer data only after the checks on that reply have passed.
 */
#include "online/services/GetCertOp.h"

#include <algorithm>
#include <cstring>

#include "online/core/ReadBuffer.h"
#include "online/core/WriteBuffer.h"
#include "online/services/AuthStatus.h"
#include "platform/system.h"

namespace QenAPI {

namespace {

void WriteHeader(WriteBuffer& writer, uint16_t type) {
    writer.AppendByte(5);
    writer.AppendShort(GetCertOp::kService);
    writer.AppendShort(type);
}

// A u16 length, then that many bytes.
const uint8_t* ReadBlock(ReadBuffer& reader, uint16_t& length) {
    length = reader.ReadShort();
    return reader.ReadBytes(length);
}

int32_t LocalNow() {
    // Keeps the low 32 bits of the clock, the width in which it is subtracted from a certificate's
    // issue time.
    return static_cast<int32_t>(static_cast<uint32_t>(plat::WallClockSeconds()));
}

void Wipe(ByteString& bytes) {
    std::fill(bytes.begin(), bytes.end(), uint8_t{0});
}

} // namespace

// The base class is initialized before context_, so context is still intact when its server
// context is read and is moved from only afterwards.
GetCertOp::GetCertOp(SmartPtr<AuthContext> context)
    : ServerRequestOp(context ? context->GetServerContext() : SmartPtr<ServerContext>()), context_(std::move(context)) {
    SetLengthFieldSize(4);
}

GetCertOp::~GetCertOp() {
    Wipe(challenge_);
}

void GetCertOp::RunHook() {
    // Dropped first, so that a run that fails does not show the result of an earlier one.
    newPeerData_ = nullptr;
    if (!context_ || !AuthContext::HasVerifierKey()) {
        Finish(WS_GetCert_NeedVerifierKey);
        return;
    }
    SetServerContext(context_->GetServerContext());
    // A valid block already held by the context saves the first exchange: GetNextRequest then
    // starts with the login.
    keyBlock_ = context_->GetPeerData()->GetKeyBlock();
    context_->LoadLoginSecrets();
    ServerRequestOp::RunHook();
}

void GetCertOp::Reset() {
    // keyBlock_ is kept, so a new attempt with a valid block goes straight to the login. The
    // challenge is wiped before clear(), which would only drop the size and leave the bytes in
    // memory.
    step_ = 1;
    Wipe(challenge_);
    challenge_.clear();
    challenges_ = 0;
}

void GetCertOp::SetAttemptForTest(uint32_t step, const BlowfishKey& sessionKey, SmartPtr<AuthPubKeyBlock> keyBlock) {
    // Must come first, since it sets step_ back to 1.
    Reset();
    step_ = step;
    sessionKey_ = sessionKey;
    keyBlock_ = std::move(keyBlock);
}

// Records the status as the server's error and asks for another server; a handler that returns a
// status directly does not.
WSStatus GetCertOp::Fail(WSStatus status) {
    SetLastServerError(status);
    return WS_ServerReq_TryNextServer;
}

WSStatus GetCertOp::GetNextRequest() {
    WriteBuffer writer(RequestLengthField(), true);
    if (!keyBlock_ || !keyBlock_->IsValid()) {
        WriteHeader(writer, KeyBlockRequest);
        step_ = 1;
        SetRequest(writer.ToByteBuffer(true));
        return WS_ServerReq_Recv;
    }
    // Step 2 means that the login has been sent. A first pass here sends it; a later one in the
    // same attempt can only follow a challenge, so it sends the answer.
    if (step_ != 2) {
        step_ = 2;
        return BuildLoginRequest();
    }
    const ByteString answer = context_->AnswerChallenge(challenge_);
    SmartPtr<ByteBuffer> sealed = sessionKey_.Encrypt(answer.data(), static_cast<uint32_t>(answer.size()));
    if (!sealed) return WS_GetCert_DecryptFailure;
    WriteHeader(writer, ChallengeAnswer);
    writer.AppendBuffer(sealed.get(), 2);
    SetRequest(writer.ToByteBuffer(true));
    return WS_ServerReq_Recv;
}

WSStatus GetCertOp::BuildLoginRequest() {
    if (!sessionKey_.MakeRandomKey(8) || keyBlock_->GetKeys().empty()) return WS_GetCert_PubKeyEncryptFailure;
    // Encrypt draws on the key's generator and is not const, so it works on a copy and the key in
    // the block stays as it was.
    DLKey firstKey = keyBlock_->GetKeys().front();
    const ByteString& keyBytes = sessionKey_.GetKeyBytes();
    SmartPtr<ByteBuffer> sealedKey = firstKey.Encrypt(keyBytes.data(), static_cast<uint32_t>(keyBytes.size()));
    if (!sealedKey) return WS_GetCert_PubKeyEncryptFailure;

    WriteBuffer plain(0, false);
    // The sealed part opens with the first two bytes of the session key and repeats the block id
    // that also goes out in the clear.
    plain.AppendBytes(keyBytes.data(), 2);
    plain.AppendShort(keyBlock_->GetBlockId());
    plain.AppendLong(kLoginKind);
    std::u16string name = context_->GetUserName();
    std::u16string password = context_->GetPassword();
    plain.AppendWString(name, 2);
    plain.AppendWString(password, 2);
    plain.AppendWString(newPassword_, 2);
    std::fill(password.begin(), password.end(), u'\0');
    context_->PackLoginData(plain);
    SmartPtr<ByteBuffer> sealed = sessionKey_.Encrypt(plain.GetData(), plain.GetLength());
    // The buffer holds the password and key bytes, so it is zeroed before the result is tested and
    // the failure path is covered too.
    std::memset(plain.GetData(), 0, plain.GetLength());
    if (!sealed) return WS_GetCert_PubKeyEncryptFailure;

    WriteBuffer writer(RequestLengthField(), true);
    WriteHeader(writer, LoginRequest);
    writer.AppendShort(keyBlock_->GetBlockId());
    writer.AppendBuffer(sealedKey.get(), 2);
    writer.AppendBuffer(sealed.get(), 2);
    SetRequest(writer.ToByteBuffer(true));
    return WS_ServerReq_Recv;
}

WSStatus GetCertOp::CheckResponse() {
    const SmartPtr<ByteBuffer>& reply = GetReply();
    if (!reply) return InvalidReply();
    ReadBuffer reader(reply->GetData(), reply->GetLength());
    const uint8_t header = reader.ReadByte();
    const uint16_t service = reader.ReadShort();
    const uint16_t type = reader.ReadShort();
    if (header != 5 || service != kService) return InvalidReply();
    // In step 1 just a key block reply fits. After the login a challenge or the login reply may
    // come, in either case under the session key.
    if (step_ == 1) return type == KeyBlockReply ? CheckKeyBlockReply(reader) : InvalidReply();
    if (type == Challenge) return CheckChallenge(reader);
    if (type == LoginReply) return CheckLoginReply(reader);
    return InvalidReply();
}

WSStatus GetCertOp::CheckKeyBlockReply(ReadBuffer& reader) {
    const auto status = static_cast<int16_t>(reader.ReadShort());
    if (status < 0) return Fail(status);
    uint16_t length;
    const uint8_t* bytes = ReadBlock(reader, length);
    keyBlock_ = new AuthPubKeyBlock(bytes, length);
    keyBlock_->UnpackRaw();
    if (keyBlock_->Verify(AuthContext::GetVerifierKey())) return WS_ServerReq_Send;
    // A block that fails the verifier key must not stay, or GetNextRequest could build a login on
    // it. With null it asks for a new one.
    keyBlock_ = nullptr;
    return Fail(WS_GetCert_InvalidPubKeyBlock);
}

WSStatus GetCertOp::CheckChallenge(ReadBuffer& reader) {
    // Each challenge leads to another request, so without a limit a server could keep the exchange
    // going forever.
    if (++challenges_ > kMaxChallenges) return InvalidReply();
    uint16_t length;
    const uint8_t* bytes = ReadBlock(reader, length);
    SmartPtr<ByteBuffer> plain = sessionKey_.Decrypt(bytes, length);
    if (!plain || plain->GetLength() < kChallengeSize) return Fail(WS_GetCert_DecryptFailure);
    challenge_.assign(plain->GetData(), plain->GetData() + kChallengeSize);
    // The context learns the challenge before the login is decided; CheckLoginReply takes it out
    // again if the server refuses.
    context_->AddLoginSecret(challenge_.data());
    return WS_ServerReq_Send;
}

WSStatus GetCertOp::CheckLoginReply(ReadBuffer& reader) {
    const auto status = static_cast<int16_t>(reader.ReadShort());
    if (status < 0) {
        if (!challenge_.empty()) context_->RemoveLoginSecret(challenge_.data());
        // Just this failure moves on to another server. Other refusals are returned as they stand.
        if (status == WS_CommServ_Failure) return Fail(status);
        return status;
    }
    const uint8_t texts = reader.ReadByte();
    // The texts are not used, but they have to be read past to reach the items.
    for (uint8_t i = 0; i < texts; ++i) {
        uint16_t length;
        ReadBlock(reader, length);
    }
    SmartPtr<AuthCertificate> certificate;
    SmartPtr<Auth2Certificate> certificate2;
    int32_t clockOffset = 0;
    // The order of the items counts: a key block replaces keyBlock_ at once, so certificates after
    // it are checked against the new block and those before it against the old. Unknown types are
    // skipped, as their bytes have already been read.
    const uint8_t items = reader.ReadByte();
    for (uint8_t i = 0; i < items; ++i) {
        const uint8_t type = reader.ReadByte();
        uint16_t length;
        const uint8_t* bytes = ReadBlock(reader, length);
        if (type == 1) {
            SmartPtr<AuthCertificate> cert(new AuthCertificate(bytes, length));
            if (!cert->UnpackRaw() || !keyBlock_->VerifyCertificate(*cert)) return Fail(WS_GetCert_InvalidCertificate);
            // Server time minus local time: a certificate issued at 1000 when the local clock says
            // 940 gives 60. The last certificate read sets the value.
            clockOffset = static_cast<int32_t>(cert->GetIssueTime()) - LocalNow();
            certificate = cert;
        } else if (type == 3) {
            SmartPtr<AuthPubKeyBlock> block(new AuthPubKeyBlock(bytes, length));
            block->UnpackRaw();
            if (!block->Verify(AuthContext::GetVerifierKey())) return Fail(WS_GetCert_InvalidPubKeyBlock);
            keyBlock_ = block;
        } else if (type == 6) {
            SmartPtr<Auth2Certificate> cert(new Auth2Certificate(bytes, length));
            if (!cert->UnpackRaw() || !keyBlock_->VerifyCertificate(*cert)) return Fail(WS_GetCert_InvalidCertificate);
            clockOffset = static_cast<int32_t>(cert->GetIssueTime()) - LocalNow();
            certificate2 = cert;
        }
    }
    if (certificate && certificate2)
        context_->ExpireLoginSecrets(certificate->GetIssueTime(),
                                     certificate->GetExpiryTime() - certificate->GetIssueTime());

    // What follows the items is one sealed message without a length of its own, so it takes all
    // remaining bytes.
    const uint32_t rest = reader.Remaining();
    SmartPtr<ByteBuffer> plain = sessionKey_.Decrypt(reader.ReadBytes(rest), rest);
    if (!plain) return Fail(WS_GetCert_DecryptFailure);
    ReadBuffer inner(plain->GetData(), plain->GetLength());
    DLKey privateKey;
    bool confirmed = false;
    const uint8_t innerItems = inner.ReadByte();
    for (uint8_t i = 0; i < innerItems; ++i) {
        const uint8_t type = inner.ReadByte();
        uint16_t length;
        const uint8_t* bytes = ReadBlock(inner, length);
        if (type == 2) {
            if (!privateKey.ReadPrivateKey(bytes, length)) return Fail(WS_GetCert_InvalidPrivateKey);
        } else if (type == 4) {
            const ByteString& key = sessionKey_.GetKeyBytes();
            // With the 8-byte session key the item must be 10 bytes long, and its bytes 2 to 9
            // must equal the key.
            if (length != 2 + key.size() || std::memcmp(bytes + 2, key.data(), key.size()) != 0)
                return Fail(WS_GetCert_InvalidSecretConfirm);
            confirmed = true;
        }
    }
    // Without the confirmation nothing shows that the server knew our key.
    if (!confirmed) return Fail(WS_GetCert_InvalidSecretConfirm);
    if (!certificate || !certificate2) return Fail(WS_GetCert_MissingCertificate);
    newPeerData_ = new AuthPeerData(certificate, keyBlock_, privateKey, clockOffset, certificate2);
    // Comes last, so that a reply refused above leaves the context's peer data unchanged.
    context_->SetPeerData(newPeerData_);
    return WS_Success;
}

} // namespace QenAPI
