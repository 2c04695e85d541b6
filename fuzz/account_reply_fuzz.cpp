// Account-update replies on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "online/core/ReadBuffer.h"
#include "online/services/UpdateAccountOp.h"
#include "platform/platform.h"

using namespace QenAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static starts the platform once per process, not once per input.
    static const bool started = plat::Initialise(plat::Backend::Headless);
    (void)started;
    SmartPtr<UpdateAccountOp> op(new UpdateAccountOp(SmartPtr<ServerContext>(new ServerContext), nullptr));
    op->SetReply(SmartPtr<ByteBuffer>(new ByteBuffer(data, static_cast<uint32_t>(size), false)));
    // A reply that is cut short or malformed may end in ReadBufferException; any other exception
    // leaves the function and ends the run as a failure.
    try {
        op->CheckResponse();
    } catch (const ReadBufferException&) {
    }
    return 0;
}
