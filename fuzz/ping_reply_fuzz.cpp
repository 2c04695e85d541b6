// Ping answers: the TCP ping's reply check, and the multi-ping's answer check
// on the same bytes as a datagram.
#include <cstddef>
#include <cstdint>

#include "online/core/ReadBuffer.h"
#include "online/services/MultiPingOp.h"
#include "online/services/PingOp.h"
#include "platform/platform.h"

using namespace QenAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A function-local static, so the platform starts once, on the first input.
    static const bool started = plat::Initialise(plat::Backend::Headless);
    (void)started;
    if (size > 1 << 16) return 0;
    SmartPtr<ByteBuffer> bytes(new ByteBuffer(data, static_cast<uint32_t>(size), false));
    SmartPtr<PingOp> ping(new PingOp(IPAddr(0x7F000001u, 1), 2, true));
    ping->SetReply(bytes);
    // Running out of bytes is an expected outcome for a short reply; any other exception still
    // ends the run.
    try {
        ping->CheckResponse();
    } catch (const ReadBufferException&) {
    }
    SmartPtr<MultiPingOp> multi(new MultiPingOp);
    MultiPingStruct record(IPAddr(0x7F000001u, 1));
    multi->BuildPingRequest(record);
    // Takes the id from bytes 3 to 6, low byte first, so the answer can match the record: 1, 2, 0,
    // 0 gives 513. Set after the request is built, so that this id stands.
    if (size >= 7) record.PingId = data[3] | data[4] << 8 | data[5] << 16 | uint32_t(data[6]) << 24;
    multi->HandlePingReply(record, *bytes);
    return 0;
}
