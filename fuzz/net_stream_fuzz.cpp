// Framed messages read off a stream connection from arbitrary bytes, arriving
// in pieces of varying size. The reader must never take a payload above the
// stream limit, read past what arrived, or keep the caller waiting.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "game/entity/NetMessage.h"
#include "game/entity/StreamFrameReader.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    // The first byte sets the size of the pieces the connection hands over.
    const uint32_t piece = data[0] % 64 + 1;
    const uint8_t* bytes = data + 1;
    const size_t total = size - 1;
    size_t position = 0;
    bool closed = false;
    StreamFrameReader reader;
    const StreamFrameReader::Source source = [&](uint8_t* buffer, uint32_t wanted) -> int {
        if (position == total) {
            if (!closed) return StreamFrameReader::kWouldBlock;
            return 0;
        }
        uint32_t n = wanted < piece ? wanted : piece;
        if (n > total - position) n = static_cast<uint32_t>(total - position);
        for (uint32_t i = 0; i < n; ++i)
            buffer[i] = bytes[position + i];
        position += n;
        return static_cast<int>(n);
    };
    // Bounded: each round either completes a frame (at least 10 bytes) or stops.
    for (size_t round = 0; round <= total / kFrameHeaderSize + 2; ++round) {
        std::unique_ptr<NetMessage> message;
        const StreamFrameReader::Result result = reader.Read(source, message);
        if (result == StreamFrameReader::Result::Message) {
            if (!message || message->payload.Size() > kMaxStreamFrame) __builtin_trap();
            if (message->sequence != kUnsequenced) __builtin_trap();
            continue;
        }
        if (result == StreamFrameReader::Result::Lost) break;
        if (closed) break;
        closed = true; // the far end hangs up after what it sent
    }
    return 0;
}
