#pragma once
// The debug print of engine and game code: notes nobody reads in play, such as
// "GEngine initialization complete" or "Cannot unload %s -- it's locked". They
// go nowhere unless the environment variable VESK_DEBUG_LOG names a file; that
// file, made afresh by the first note of the run, then gets them line by line,
// each flushed at once so a run that ends in a fatal error keeps them.
#include <cstdarg>
#include <functional>

void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrintV(const char* format, va_list args);
// One finished text; one trailing line end is dropped, since every note is a line.
void DebugPrintLine(const char* text);
// Whether a note now goes anywhere: a caller on a hot path skips gathering its arguments.
bool DebugNotesListened();

// Receives every line in place of the file (tests capture the notes so); null
// gives the lines back to the file the environment names.
using DebugSink = std::function<void(const char* line)>;
void SetDebugSink(DebugSink sink);
// Closes the file and reads VESK_DEBUG_LOG again at the next line.
void ReopenDebugLog();
