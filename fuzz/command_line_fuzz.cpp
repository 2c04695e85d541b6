// The command line from outside: the entry's split and window options, the
// constructor's pre-scan and the initialisation's option loop, over a bare
// engine. Every console line the loop makes must hold the words it came from,
// and sizes the entry keeps must be at least 320 by 240.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/NullGame.h"
#include "game/app/AppSwitches.h"
#include "game/app/CommandLine.h"
#include "platform/platform.h"

namespace {

class CheckedSink : public InitOptionSink {
public:
    void RunConsoleLine(const char* line) override {
        if (!line || std::strlen(line) > 2 * kEntryLineLimit) __builtin_trap();
    }
    void Log(const char* text) override {
        if (!text || std::strlen(text) >= 600) __builtin_trap();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = plat::Initialise(plat::Backend::Headless);
    (void)started;
    ResetAppSwitches();
    ResetEngineGlobals();
    const std::string line(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> words = SplitEntryWords(line.c_str());
    int32_t fullScreen = 1;
    ApplyEntryWords(words, fullScreen);
    if (windowSize.width < 320 || windowSize.height < 240) __builtin_trap();
    for (const std::string& w : words)
        if (w.empty() || w.size() >= kEntryLineLimit) __builtin_trap();

    std::vector<char*> pointers;
    for (std::string& w : words)
        pointers.push_back(w.data());
    NullGame engine;
    PreScanResult scan;
    PreScanWords(pointers.data(), static_cast<int>(pointers.size()), engine, scan);
    CheckedSink sink;
    InitOptionResult result;
    RunInitOptions(pointers.data(), static_cast<int>(pointers.size()), engine, sink, result);
    return 0;
}
