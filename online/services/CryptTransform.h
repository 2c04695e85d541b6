#pragma once
// Plugs an encrypted session into a socket: every framed message sent or
// received passes through the session.
#include "online/core/MsgTransform.h"
#include "online/services/AuthSession.h"

namespace QenAPI {

class CryptTransform : public MsgTransform {
public:
    explicit CryptTransform(SmartPtr<AuthSession> session) : session_(std::move(session)) {}

    WSStatus TransformOutgoing(SmartPtr<ByteBuffer>* message) override {
        return session_ ? session_->Encrypt(message) : WS_Success;
    }
    WSStatus TransformIncoming(SmartPtr<ByteBuffer>* message) override {
        return session_ ? session_->Decrypt(message) : WS_Success;
    }
    const SmartPtr<AuthSession>& GetSession() const { return session_; }

private:
    SmartPtr<AuthSession> session_;
};

} // namespace QenAPI
