#include "ai/nav/AIDebugLog.h"

#include <cstdio>

namespace {
FILE* gDebugFile = nullptr;
}

void AIDebugLog::Open() {
    if (!gDebugFile) gDebugFile = std::fopen("AIDebug.txt", "w+");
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
