#pragma once
// The fatal error of the game code and the entity layer's debug print.
#include "engine/GEngine.h"

// Longest formatted game error, terminator included; longer texts are cut.
inline constexpr int kGameErrorBufferSize = 2000;

// Formats the message and raises the engine's fatal error with it as plain
// text (it is never used as a format again). Returns only when no game object
// exists or an error is already being reported, so callers stop what they do.
void GameError(const char* format, ...) VESK_PRINTF_LIKE(1, 2);

// The debug print discards its text unless a sink is installed (tests, a log).
using EntityTextSink = void (*)(const char* line);
void SetEntityDebugSink(EntityTextSink sink);
void EntityDebugPrint(const char* format, ...) VESK_PRINTF_LIKE(1, 2);
