#pragma once
// The login to the authentication servers: fetches and verifies the servers'
// key block when there is no valid one, sends the login under a fresh
// Blowfish session key (itself under the key block's first key), answers the
// servers' challenges and takes what the reply carries: both certificates,
// perhaps a newer key block, the private key. On success the context holds
// the new peer data.
#include <cstdint>
#include <string>

#include "online/core/SmartPtr.h"
#include "online/services/AuthContext.h"
#include "online/services/AuthPeerData.h"
#include "online/services/BlowfishKey.h"
#include "online/services/ServerRequestOp.h"

namespace QenAPI {

class GetCertOp : public ServerRequestOp {
public:
    static constexpr uint16_t kService = 12;
    // Messages of the exchange.
    enum : uint16_t { KeyBlockRequest = 1, KeyBlockReply, LoginRequest, Challenge, ChallengeAnswer, LoginReply };
    static constexpr uint32_t kLoginKind = 14;
    static constexpr size_t kChallengeSize = 16;
    // More challenges than this in one attempt is no login a server means.
    static constexpr int kMaxChallenges = 16;

    explicit GetCertOp(SmartPtr<AuthContext> context);
    ~GetCertOp() override;

    const SmartPtr<AuthPeerData>& GetNewPeerData() const { return newPeerData_; }
    uint32_t GetStep() const { return step_; }

    // Judges GetReply(); public so that the reply readers can be driven alone.
    WSStatus CheckResponse() override;
    // Tests: the state of an attempt in its step, without a server.
    void SetAttemptForTest(uint32_t step, const BlowfishKey& sessionKey, SmartPtr<AuthPubKeyBlock> keyBlock);

protected:
    void RunHook() override;
    WSStatus GetNextRequest() override;
    void Reset() override;

private:
    WSStatus Fail(WSStatus status);
    WSStatus BuildLoginRequest();
    WSStatus CheckKeyBlockReply(ReadBuffer& reader);
    WSStatus CheckChallenge(ReadBuffer& reader);
    WSStatus CheckLoginReply(ReadBuffer& reader);

    SmartPtr<AuthContext> context_;
    BlowfishKey sessionKey_;
    SmartPtr<AuthPubKeyBlock> keyBlock_;
    SmartPtr<AuthPeerData> newPeerData_;
    ByteString challenge_;
    std::u16string newPassword_;
    uint32_t step_ = 1;
    int challenges_ = 0;
};

} // namespace QenAPI
