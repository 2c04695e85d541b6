// The framing readers over a real loopback connection: a peer writes the
// input and closes, and our socket reads framed messages (or CR LF lines)
// until a receive fails. The first byte picks the length-field size (1, 2, 4
// or the invalid 3) and whether lines are read instead.
#include <cstdint>
#include <cstring>
#include <string>

#include "online/core/AsyncSocket.h"
#include "online/core/RecvCRMsgOp.h"
#include "online/core/RecvMsgOp.h"
#include "platform/platform.h"
#include "platform/sockets.h"

namespace {

using namespace QenAPI;

// Small enough to sit in the loopback buffers while nobody reads yet.
constexpr size_t kMaxInput = 32768;
constexpr uint32_t kTimeoutMs = 5000;

plat::SOCKET listener = plat::INVALID_SOCKET;
uint16_t port = 0;

void Listen() {
    listener = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
    plat::sockaddr_in local{};
    local.sin_family = plat::AF_INET;
    local.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
    if (plat::bind(listener, reinterpret_cast<const plat::sockaddr*>(&local), sizeof local) != 0 ||
        plat::listen(listener, 4) != 0)
        __builtin_trap();
    int size = sizeof local;
    plat::getsockname(listener, reinterpret_cast<plat::sockaddr*>(&local), &size);
    port = plat::ntohs(local.sin_port);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    Listen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const uint8_t kSizes[4] = {1, 2, 4, 3};
    const uint8_t prefixSize = kSizes[data[0] & 3];
    const bool lines = (data[0] & 4) != 0;
    ++data, --size;
    if (size > kMaxInput) size = kMaxInput;

    SmartPtr<AsyncSocket> socket(new AsyncSocket(AsyncSocket::Stream));
    if (socket->ConnectBlock(IPAddr(plat::INADDR_LOOPBACK, port), kTimeoutMs) != WS_Success) __builtin_trap();
    const plat::SOCKET peer = plat::accept(listener, nullptr, nullptr);
    if (peer == plat::INVALID_SOCKET) __builtin_trap();
    for (size_t sent = 0; sent < size;) {
        const int n = plat::send(peer, reinterpret_cast<const char*>(data) + sent, static_cast<int>(size - sent), 0);
        if (n <= 0) __builtin_trap();
        sent += static_cast<size_t>(n);
    }
    plat::closesocket(peer);
    socket->SetLengthFieldSize(prefixSize);

    // Every delivered message or line consumes at least two bytes.
    size_t consumed = 0;
    for (size_t delivered = 0;; ++delivered) {
        if (delivered > size) __builtin_trap();
        SmartPtr<ByteBuffer> result;
        const WSStatus status =
            lines ? socket->RecvCRMsgBlock(&result, kTimeoutMs) : socket->RecvMsgBlock(&result, kTimeoutMs);
        if (status == WS_TimedOut) __builtin_trap(); // the peer has closed: nothing may wait
        if (status != WS_Success) break;
        if (!result) __builtin_trap();
        const uint32_t length = result->GetLength();
        if (lines) {
            // The text, then NUL in place of CR LF.
            if (length == 0 || length > RecvCRMsgOp::kMaxLineLength || result->GetData()[length - 1] != 0)
                __builtin_trap();
            consumed += length + 1;
        } else {
            if (length == 0 || length + prefixSize >= RecvMsgOp::kMaxMessageLength) __builtin_trap();
            consumed += length + prefixSize;
        }
        if (consumed > size) __builtin_trap();
    }
    socket->Close();
    return 0;
}
