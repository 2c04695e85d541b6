/*
 * Formats fatal errors and debug lines into fixed stack buffers, handing the former to the engine
 * and the latter to an optional sink.
 */
#include "game/entity/GameError.h"

#include <cstdarg>
#include <cstdio>

namespace {

EntityTextSink gDebugSink = nullptr;

} // namespace

void GameError(const char* format, ...) {
    char text[kGameErrorBufferSize];
    // Leaves a valid empty text should vsnprintf fail without writing.
    text[0] = '\0';
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    GEngine::Error(nullptr, "%s", text);
}

void SetEntityDebugSink(EntityTextSink sink) {
    gDebugSink = sink;
}

void EntityDebugPrint(const char* format, ...) {
    if (!gDebugSink) return;
    char text[kGameErrorBufferSize];
    text[0] = '\0';
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gDebugSink(text);
}
