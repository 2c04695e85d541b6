// The key reader, both forms, on arbitrary bytes: it must refuse what it
// cannot use before any arithmetic grows with the input.
#include <cstddef>
#include <cstdint>

#include "online/services/DLKey.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = plat::Initialise(plat::Backend::Headless);
    (void)started;
    QenAPI::DLKey key;
    if (key.ReadPublicKey(data, size) && (key.P().BitLength() > 4096 || !key.HasPublic())) __builtin_trap();
    if (key.ReadPrivateKey(data, size) && !key.HasPrivate()) __builtin_trap();
    return 0;
}
