// The check that tells a received message is the notice of an expired session.
#include <cstddef>
#include <cstdint>

#include "online/services/ServerRequestOp.h"
#include "platform/platform.h"

using namespace QenAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = plat::Initialise(plat::Backend::Headless);
    (void)started;
    if (size > 1 << 16) return 0;
    SmartPtr<ByteBuffer> message(new ByteBuffer(data, static_cast<uint32_t>(size), false));
    const bool notice = ServerRequestOp::IsSessionExpiredNotice(message.get());
    if (notice && (size < 10 || data[0] != 1 || data[4] != 15)) __builtin_trap();
    return 0;
}
