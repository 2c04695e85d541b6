// Incoming session messages of types 1 and 2 under a fixed key; the first
// input byte picks the type. A refused message must stay as it was.
#include <cstddef>
#include <cstdint>

#include "online/services/AuthSession.h"
#include "platform/platform.h"

using namespace QenAPI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = plat::Initialise(plat::Backend::Headless);
    (void)started;
    if (size == 0) return 0;
    static const BlowfishKey key = [] {
        BlowfishKey k;
        const uint8_t bytes[8] = {};
        k.SetKey(bytes, sizeof bytes);
        return k;
    }();
    SmartPtr<AuthSession> session(new AuthSession(data[0] & 1 ? 1 : 2, 0, key, 4));
    SmartPtr<ByteBuffer> message(new ByteBuffer(data + 1, static_cast<uint32_t>(size - 1), false));
    const ByteBuffer* before = message.get();
    if (session->Decrypt(&message) != WS_Success && message.get() != before) __builtin_trap();
    return 0;
}
