#pragma once
// The classic 15-bit pseudo-random generator (multiplier 214013, increment
// 2531011, result bits 16..30). Each user keeps its own, so no other code's
// draws disturb its sequence.
#include <cstdint>

namespace QenAPI {

class Rand15 {
public:
    explicit Rand15(uint32_t seed = 1) : state_(seed) {}
    void Seed(uint32_t seed) { state_ = seed; }
    // 0 to 32767.
    uint32_t Next() {
        state_ = state_ * 214013u + 2531011u;
        return (state_ >> 16) & 0x7FFFu;
    }

private:
    uint32_t state_;
};

} // namespace QenAPI
