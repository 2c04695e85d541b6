#pragma once
// The waiter of a certificate refresh: it does nothing itself and stays
// pending until the refresh hands it the new peer data and finishes it.
#include "online/core/AsyncOp.h"
#include "online/core/SmartPtr.h"
#include "online/services/AuthPeerData.h"

namespace QenAPI {

class LightGetCertOp : public AsyncOp {
public:
    // None when the refresh failed.
    const SmartPtr<AuthPeerData>& GetResult() const { return result_; }
    void SetResult(SmartPtr<AuthPeerData> result) { result_ = std::move(result); }

private:
    SmartPtr<AuthPeerData> result_;
};

} // namespace QenAPI
