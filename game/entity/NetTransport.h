#pragma once
// The interface of every network link. Transports are reference counted on
// the game thread: each holder takes a reference when it stores one and
// releases it when it lets go; the last release deletes the transport.
#include <cstdint>
#include <utility>

#include "engine/Memory.h"
#include "platform/sockets.h"
#include "platform/threads.h"

class NetInbox;
class NetMessage;

// Send modes.
inline constexpr int kSendDatagram = 0;
inline constexpr int kSendStream = 1;

inline constexpr uint32_t kStreamThreshold = 16000;
inline constexpr uint32_t kUnlimitedSize = 999999999;
inline constexpr uint32_t kDatagramUpdateInterval = 150;

class NetTransport : public TrackedObject {
public:
    NetTransport() = default;
    virtual ~NetTransport() = default;
    NetTransport(const NetTransport&) = delete;
    NetTransport& operator=(const NetTransport&) = delete;

    void AddRef() { ++refCount_; }
    // The new count; at 0 the transport is deleted.
    int32_t Release();
    int32_t RefCount() const { return refCount_; }

    virtual int MarkOpen(int) {
        open_ = 1;
        return 1;
    }
    virtual void Close() { open_ = 0; }
    // Non-zero when the message went out (or was queued to go).
    virtual int Send(const NetMessage& message, int mode) = 0;
    // Received messages to the end of the target's incoming list; non-zero while the link lives.
    virtual int Poll(NetInbox& target) = 0;
    virtual int Broadcast(const NetMessage& message) = 0;
    virtual bool IsOpen() const { return open_ != 0; }
    virtual const char* GetName() const { return ""; }
    virtual plat::SOCKET GetSocket() const { return plat::INVALID_SOCKET; }
    // address in network order; ports in host order.
    virtual void SetSocket(plat::SOCKET, uint32_t, uint16_t, uint16_t) {}
    virtual void SetRemotePort(uint16_t) {}
    virtual uint32_t GetBytesPerSecond() const;
    virtual void SetOpen(int open) { open_ = open; }
    virtual uint32_t GetStreamThreshold() const = 0;
    virtual uint32_t MaxMessageSize() const = 0;
    virtual uint32_t MaxDatagramSize() const = 0;
    virtual bool IsReliable() const { return false; }
    virtual uint32_t GetUpdateInterval() const = 0;
    // True for the link between two games of this process.
    virtual bool IsInProcess() const { return false; }

    // The size of every frame sent or read, into the one-second traffic window.
    void CountBytes(uint32_t bytes);

private:
    int32_t open_ = 0;
    // The datagram completions count from the library's pump thread.
    mutable plat::CriticalSection countLock_;
    uint32_t bytesThisSecond_ = 0;
    uint32_t windowStart_ = 0;
    bool windowStarted_ = false;
    uint32_t bytesLastSecond_ = 0;
    int32_t refCount_ = 1;
};

// One holder's reference to a transport.
template <class T> class TransportRef {
public:
    TransportRef() = default;
    // Takes a reference of its own.
    explicit TransportRef(T* transport) : p_(transport) {
        if (p_) p_->AddRef();
    }
    // Adopts the creator's reference instead of taking one.
    static TransportRef Adopt(T* transport) {
        TransportRef ref;
        ref.p_ = transport;
        return ref;
    }
    TransportRef(const TransportRef& other) : TransportRef(other.p_) {}
    TransportRef(TransportRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    TransportRef& operator=(TransportRef other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~TransportRef() { Reset(); }

    void Reset() {
        if (T* old = std::exchange(p_, nullptr)) old->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};
