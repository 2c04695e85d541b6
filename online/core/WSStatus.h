#pragma once
// Status codes every operation of the library ends with, and their names.
#include <cstdint>

namespace QenAPI {

using WSStatus = int32_t;

constexpr WSStatus WS_Success = 0;
constexpr WSStatus WS_Pending = 100000;
constexpr WSStatus WS_TimedOut = 100001;
constexpr WSStatus WS_Killed = 100002;
constexpr WSStatus WS_Incomplete = 100003;
constexpr WSStatus WS_None = 100004;
constexpr WSStatus WS_AwaitingCompletion = 100005;

// The code's name; an unnamed code gives its number as text, in a buffer of
// the calling thread that its next unnamed code overwrites.
const char* WSStatusToString(WSStatus status);

} // namespace QenAPI
