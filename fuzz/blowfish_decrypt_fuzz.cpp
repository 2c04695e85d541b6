// Message decryption under a fixed key: any length word in any frame.
#include <cstddef>
#include <cstdint>

#include "online/services/BlowfishKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QenAPI::BlowfishKey key = [] {
        QenAPI::BlowfishKey k;
        const uint8_t bytes[8] = {};
        k.SetKey(bytes, sizeof bytes);
        return k;
    }();
    const QenAPI::SmartPtr<QenAPI::ByteBuffer> out = key.Decrypt(data, static_cast<uint32_t>(size));
    if (out && out->GetLength() + 4 > size) __builtin_trap();
    return 0;
}
