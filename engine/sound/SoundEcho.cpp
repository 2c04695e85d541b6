#include "engine/sound/SoundEcho.h"

#include <algorithm>
#include <cstring>

#include "engine/GMemStream.h"
#include "engine/Memory.h"

std::unique_ptr<GMemStream> BuildEchoStream(std::span<const int16_t> samples, const SoundEnvironment& echo) {
    if (echo.echoCount == 0) return nullptr;
    const uint64_t n = samples.size();
    const uint64_t total = n + static_cast<uint64_t>(echo.echoCount) * echo.echoDelay;
    if (2 * total > kMaxEchoedBytes) return nullptr;
    const auto bytes = static_cast<uint32_t>(2 * total);
    auto* out = static_cast<int16_t*>(TrackedNew(std::max<uint32_t>(bytes, 2)));
    std::fill(out, out + total, int16_t{0});
    std::copy(samples.begin(), samples.end(), out);
    // Shifts outside 0..15 would be undefined or wrong for 16-bit samples: a shift of 15 or
    // more leaves at most the sign, and a record whose boost outweighs its step plays at full level.
    int32_t shift = static_cast<int32_t>(echo.echoStep) - echo.echoBoost + 4;
    uint64_t position = echo.echoDelay;
    for (uint32_t e = 0; e < echo.echoCount; ++e) {
        const int32_t s = std::clamp(shift, 0, 31);
        for (uint64_t i = 0; i < n; ++i) {
            const int32_t added = static_cast<int32_t>(samples[i]) >> s;
            int16_t& o = out[position + i];
            o = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(o) + static_cast<uint16_t>(added)));
        }
        shift += echo.echoStep;
        position += echo.echoDelay;
    }
    auto stream = std::make_unique<GMemStream>();
    stream->OpenOnBuffer(out, bytes, true, GStream::kRead);
    return stream;
}
