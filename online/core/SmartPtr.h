#pragma once
// One-word holder of a reference to a RefCount object. The count is
// thread-safe; a holder itself is not, so each shared holder is assigned under
// its owner's lock.
#include <concepts>
#include <cstddef>
#include <utility>

namespace QenAPI {

// A holder of U converts to a holder of T.
template <class U, class T>
concept PointerConvertsTo = std::convertible_to<U*, T*>;

template <class T> class SmartPtr {
public:
    SmartPtr() = default;
    SmartPtr(std::nullptr_t) {}
    SmartPtr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    SmartPtr(const SmartPtr& other) : SmartPtr(other.p_) {}
    SmartPtr(SmartPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <PointerConvertsTo<T> U> SmartPtr(const SmartPtr<U>& other) : SmartPtr(other.get()) {}
    template <PointerConvertsTo<T> U> SmartPtr(SmartPtr<U>&& other) noexcept : p_(other.Detach()) {}
    ~SmartPtr() {
        if (p_) p_->Release();
    }

    SmartPtr& operator=(T* p) {
        if (p == p_) return *this;
        // Take the new reference first: the old object may be all that keeps
        // the new one alive. Store before releasing, since the release may
        // destroy whatever owns this holder.
        if (p) p->AddRef();
        T* old = p_;
        p_ = p;
        if (old) old->Release();
        return *this;
    }
    SmartPtr& operator=(const SmartPtr& other) { return *this = other.p_; }
    SmartPtr& operator=(SmartPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(p_, std::exchange(other.p_, nullptr));
            if (old) old->Release();
        }
        return *this;
    }
    SmartPtr& operator=(std::nullptr_t) { return *this = static_cast<T*>(nullptr); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Hands the reference to the caller without releasing it.
    T* Detach() { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

template <class T, class U> bool operator==(const SmartPtr<T>& a, const SmartPtr<U>& b) {
    return a.get() == b.get();
}
template <class T, class U> bool operator==(const SmartPtr<T>& a, const U* b) {
    return a.get() == b;
}
template <class T> bool operator==(const SmartPtr<T>& a, std::nullptr_t) {
    return a.get() == nullptr;
}

} // namespace QenAPI
