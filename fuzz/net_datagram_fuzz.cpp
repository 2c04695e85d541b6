// Received datagrams from arbitrary bytes: the frame checks of the datagram
// receiver, then the message through a game peer's sequence window and the
// handler of its type, as a message from another machine.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "game/entity/NetInbox.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetPeer.h"
#include "game/entity/UdpServerTransport.h"
#include "platform/platform.h"

namespace {

NetPeer* gPeer = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    gPeer = new NetPeer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const auto length = static_cast<uint32_t>(size);
    std::unique_ptr<NetMessage> message = MessageFromDatagram(data, length, 0x0100007F, 5000);
    if (!message) {
        if (IsUsableDatagram(data, length)) __builtin_trap();
        return 0;
    }
    if (message->FrameSize() > length) __builtin_trap();
    gPeer->Connect(3, nullptr, nullptr);
    gPeer->Inbox().Add(std::move(message));
    gPeer->Inbox().Dispatch();
    return 0;
}
