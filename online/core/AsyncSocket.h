#pragma once
// One non-blocking socket, TCP or UDP, shared by every operation that uses it.
// Each call tries once and returns a status at once; waiting is the business
// of the operations and the socket threads. Hold a socket in a SmartPtr: the
// operations it creates take references of their own.
#include <cstdint>
#include <memory>
#include <vector>

#include "online/core/ByteBuffer.h"
#include "online/core/IPAddr.h"
#include "online/core/MsgTransform.h"
#include "online/core/RefCount.h"
#include "online/core/SmartPtr.h"
#include "online/core/WSStatus.h"
#include "platform/sockets.h"
#include "platform/threads.h"

namespace QenAPI {

class AsyncSocket : public RefCount {
public:
    enum Type : uint32_t { Stream = 0, Datagram = 1 };

    explicit AsyncSocket(uint32_t type);
    // Closes the OS socket without killing operations (there are none left
    // that hold this socket) and deletes the transforms.
    ~AsyncSocket() override;
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    // A new socket of the same class and type, not open.
    virtual SmartPtr<AsyncSocket> Clone();

    // Closes first when open.
    WSStatus Open();
    // Opens when closed; port 0 takes a free one.
    WSStatus Bind(uint16_t port, bool reuseAddress);
    // 0 when connected at once, WS_TimedOut while a stream connect goes on.
    // A connected stream socket first closes its old connection (without
    // killing operations).
    WSStatus Connect(const IPAddr& address);
    WSStatus Listen(int backlog);
    // Takes one waiting connection of this listening socket into the closed
    // socket given, connected and non-blocking; WS_TimedOut when none waits.
    WSStatus Accept(AsyncSocket& connection);
    // 0 connected, WS_TimedOut still connecting, else why it failed.
    WSStatus WaitForConnect(uint32_t ms);
    // Return at once with ms 0 or when closed; the lock is not held meanwhile.
    void WaitForWrite(uint32_t ms);
    void WaitForRead(uint32_t ms);

    // One try each. sent/received are set whenever bytes moved.
    WSStatus Send(const void* data, uint32_t length, uint32_t* sent);
    WSStatus Recv(void* buffer, uint32_t length, uint32_t* received);
    WSStatus SendTo(const void* data, uint32_t length, const IPAddr& to);
    WSStatus RecvFrom(void* buffer, uint32_t length, IPAddr* sender, uint32_t* received);

    // Kills the socket's operations (queued sockets), then closes the OS socket.
    void Close();
    // As Close, and drops the handlers that may hold this socket's owner.
    void CloseAndRelease();

    // Winsock's last error of this thread, "would block" and "in progress"
    // reported as WS_TimedOut.
    static WSStatus GetLastError();

    bool IsValid();
    bool IsConnected();
    uint32_t GetType() const { return type_; }
    IPAddr GetDestAddr();
    uint16_t GetLocalPort();
    plat::SOCKET GetHandle();

    // The prefix size (1, 2 or 4) of framed messages; not checked here.
    void SetLengthFieldSize(uint8_t size);
    uint8_t GetLengthFieldSize();

    void AddTransform(std::unique_ptr<MsgTransform> transform);
    // Each transform in list order; the first non-zero status stops them.
    WSStatus TransformOutgoing(SmartPtr<ByteBuffer>* message);
    WSStatus TransformIncoming(SmartPtr<ByteBuffer>* message);

    // The library's own count of Winsock starts, separate from the game's.
    static WSStatus WinsockStartup();
    static void WinsockCleanup();
    static int32_t WinsockStartCount();

    // Each runs one operation on this socket on the calling thread and
    // returns its status.
    WSStatus ConnectBlock(const IPAddr& address, uint32_t timeoutMs);
    WSStatus SendBytesBlock(SmartPtr<ByteBuffer> bytes, uint32_t timeoutMs);
    WSStatus SendToBlock(SmartPtr<ByteBuffer> bytes, const IPAddr& to, uint32_t timeoutMs);
    WSStatus RecvFromBlock(SmartPtr<ByteBuffer>* bytes, uint16_t maxSize, IPAddr* sender, uint32_t timeoutMs);
    // The message carries its length prefix already.
    WSStatus SendMsgBlock(SmartPtr<ByteBuffer> message, uint32_t timeoutMs);
    WSStatus RecvMsgBlock(SmartPtr<ByteBuffer>* message, uint32_t timeoutMs);
    // The line without its CR LF and with a NUL after the text.
    WSStatus RecvCRMsgBlock(SmartPtr<ByteBuffer>* line, uint32_t timeoutMs);

protected:
    virtual void OnOpened() {}
    // Under the socket's lock, from Close.
    virtual void KillAllOps() {}
    virtual void ReleaseHandlers() {}

    // Guards the handle, every call above and the fields of derived classes.
    plat::CriticalSection lock_;

private:
    void CloseHandle();
    void WaitFor(int kind, uint32_t ms);

    plat::SOCKET handle_ = plat::INVALID_SOCKET;
    const uint32_t type_;
    IPAddr destination_;
    uint8_t lengthFieldSize_ = 4;
    bool connected_ = false;
    std::vector<std::unique_ptr<MsgTransform>> transforms_;
};

} // namespace QenAPI
