#pragma once
// The echoed copy of a short sound: the samples followed by silence, with
// each echo added in, quieter each time, echo-delay samples after the last.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/sound/SoundEnvironment.h"

class GMemStream;

// The longest echoed copy made; a record that asks for more plays without echo.
constexpr uint32_t kMaxEchoedBytes = 60 * 44100;

// A memory stream owning count + echo count x delay samples (16-bit, little-endian),
// or null when the record asks for no echo or more than kMaxEchoedBytes.
std::unique_ptr<GMemStream> BuildEchoStream(std::span<const int16_t> samples, const SoundEnvironment& echo);
