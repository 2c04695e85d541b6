#include <cstring>

#include "engine/Runner.h"

namespace {
// Split in place and kept for the whole run: the factory holds on to the words.
char sCommandLine[kCommandLineBufferSize];
char* sWords[kMaxCommandLineWords + 1];

bool IsSeparator(char c) {
    return c == ' ' || c == '\t';
}
} // namespace

CommandWords SplitCommandLine(const char* commandLine) {
    std::memset(sCommandLine, 0, sizeof sCommandLine);
    if (commandLine) std::strncpy(sCommandLine, commandLine, sizeof sCommandLine - 1);
    int count = 0;
    char* p = sCommandLine;
    while (count < kMaxCommandLineWords) {
        while (IsSeparator(*p))
            ++p;
        if (!*p) break;
        sWords[count++] = p;
        while (*p && !IsSeparator(*p))
            ++p;
        if (*p) *p++ = '\0';
    }
    for (int i = count; i <= kMaxCommandLineWords; ++i)
        sWords[i] = nullptr;
    return CommandWords{sWords, count};
}
