#pragma once
// The brains' small timers: the move timer, the reaction timer and the speech
// throttle.
#include <cstdint>

class AITimer {};

class AISpeechTimer {};
