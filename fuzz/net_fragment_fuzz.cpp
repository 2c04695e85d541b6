// Fragments from arbitrary bytes: a run of type-0 messages (each a u16
// length, then that many bytes of fragment header and part) handed to a game
// peer, which reassembles them, walks the records of every completed stream
// and hands each record to the handler of its type.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "game/entity/FragmentReassembler.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetPeer.h"
#include "game/entity/WireBytes.h"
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
    if (size > (1u << 20)) return 0;
    gPeer->Connect(3, nullptr, nullptr);
    size_t position = 0;
    while (size - position >= 2) {
        const uint32_t length = GetU16(data + position);
        position += 2;
        if (length > size - position) break;
        auto message = std::make_unique<NetMessage>();
        message->Set(kUnsequenced, 3, 10, 0, data + position, length);
        message->originAddress = 0x0100007F;
        gPeer->Inbox().Add(std::move(message));
        position += length;
    }
    gPeer->Inbox().Dispatch();
    if (gPeer->Reassembler().BufferedBytes() > kMaxReassembledBytes) __builtin_trap();
    return 0;
}
