#pragma once
// A completion that calls a member of its owner with the finished operation.
// It holds the owner for as long as it lives, so whoever keeps the completion
// keeps the owner: drop it to break the cycle.
#include "online/core/AsyncOp.h"
#include "online/core/Completion.h"
#include "online/core/SmartPtr.h"

namespace QenAPI {

template <class Owner> class MemberCompletion : public AsyncOpCompletion {
public:
    using Member = void (Owner::*)(SmartPtr<AsyncOp>);
    MemberCompletion(Owner* owner, Member member) : owner_(owner), member_(member) {}
    void Complete(SmartPtr<AsyncOp> op) override {
        SmartPtr<Owner> owner = owner_;
        ((*owner).*member_)(std::move(op));
    }

private:
    SmartPtr<Owner> owner_;
    Member member_;
};

// Does nothing, so it ends by timing out: a timer.
class IdleOp : public AsyncOp {};

} // namespace QenAPI
