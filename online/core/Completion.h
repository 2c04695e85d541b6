#pragma once
// Completion objects: what an operation calls once it has finished.
#include "online/core/RefCount.h"
#include "online/core/SmartPtr.h"

namespace QenAPI {

class AsyncOp;

template <class OpPtr> class CompletionBase : public RefCount {
public:
    // The finished operation, by value: the callee owns that reference.
    virtual void Complete(OpPtr op) = 0;
};

using AsyncOpCompletion = CompletionBase<SmartPtr<AsyncOp>>;

// Calls a plain function with the operation and a parameter fixed at creation.
template <class OpPtr, class ParamPtr> class ParamCompletion : public CompletionBase<OpPtr> {
public:
    using Callback = void (*)(OpPtr op, ParamPtr param);

    ParamCompletion(Callback callback, ParamPtr param) : callback_(callback), param_(std::move(param)) {}

    void Complete(OpPtr op) override {
        if (callback_) callback_(std::move(op), param_);
    }

private:
    Callback callback_;
    ParamPtr param_;
};

using AsyncOpParamCompletion = ParamCompletion<SmartPtr<AsyncOp>, SmartPtr<RefCount>>;

} // namespace QenAPI
