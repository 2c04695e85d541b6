/*
 * Keeps its state in one file-local pointer where null means closed. Opening truncates the file,
 * so text from before a Close is lost on reopening.
 */
#include "ai/nav/AIDebugLog.h"

#include <cstdio>

#include "platform/files.h"

namespace {
FILE* gDebugFile = nullptr;
}

void AIDebugLog::Open() {
    if (!gDebugFile) gDebugFile = plat::OpenFile("AIDebug.txt", "w+");
}

void AIDebugLog::Close() {
    if (gDebugFile) std::fclose(gDebugFile);
    gDebugFile = nullptr;
}

void AIDebugLog::Write(const char* text) {
    if (!gDebugFile || !text) return;
    std::fputs(text, gDebugFile);
    std::fflush(gDebugFile);
}

bool AIDebugLog::IsOpen() { return gDebugFile != nullptr; }
