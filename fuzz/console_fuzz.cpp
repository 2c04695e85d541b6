// Console lines and .con scripts from outside: the first line of the input is
// run as a typed command line, the whole input as a script from the game
// folder and as one from the resources. Then the bindings and macros are
// written with genconscript and read back by a fresh console, which must bind
// the same commands whenever none of them holds a quote or a line end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "fuzz/FuzzScratch.h"
#include "game/data/ConsoleGame.h"
#include "game/data/ConsoleInterpreter.h"
#include "game/data/ConsoleOutput.h"
#include "game/data/KeyNames.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

class CheckedOutput : public ConsoleOutput {
public:
    void PrintLine(const char* line) override {
        if (std::strlen(line) >= ConsoleInterpreter::kPrintBufferSize) __builtin_trap();
    }
    void EndCommandLine() override {}
};

class FuzzGame : public ConsoleGame {
public:
    bool IsMultiplayer() const override { return multiplayer; }
    uint32_t GetCheatFlags() const override { return flags; }
    void SetCheatFlags(uint32_t value) override { flags = value; }
    bool IsSoftwareRenderer() const override { return false; }
    int32_t GetLightingMode() const override { return lighting; }
    void SetLightingMode(int32_t mode) override { lighting = mode; }
    void SetTimeDivisor(float) override {}

    bool multiplayer = false;
    uint32_t flags = 0;
    int32_t lighting = 4;
};

// The resource side: one script, "res.con".
class ScriptResource : public FileManager {
public:
    GMemStream* Open(const char* name) override {
        if (!StrEqualNoCase(name, "res.con")) return nullptr;
        auto* stream = new GMemStream;
        stream->OpenOnBuffer(nullptr, static_cast<uint32_t>(text.size()), true, GStream::kReadWrite);
        stream->Write(text.data(), static_cast<uint32_t>(text.size()));
        stream->Seek(0);
        return stream;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        if (size) buffer[0] = '\0';
        return StrEqualNoCase(name, "res.con");
    }
    std::string text;
};

ScriptResource* gResource = nullptr;

// True when genconscript's line "<command> <word> \"<text>;\";" reads back as the text itself.
bool WritesFaithfully(const char* command, size_t wordLength, const char* text) {
    const size_t lineLength = std::strlen(command) + 1 + wordLength + 2 + std::strlen(text) + 3;
    return !std::strpbrk(text, "\"\r\n") && lineLength <= ConsoleInterpreter::kMaxLineLength;
}

void CheckRoundTrip(ConsoleInterpreter& console, ConsoleOutput& output, ConsoleGame& game) {
    for (uint32_t key = 0; key < static_cast<uint32_t>(kKeyCodeCount); ++key)
        for (uint32_t isDown = 0; isDown < 2; ++isDown) {
            const char* binding = console.GetKeyBinding(key, isDown);
            if (*binding && !WritesFaithfully("mapkey", 1 + std::strlen(StandardKeyShortName(key)), binding)) return;
        }
    for (int32_t i = 0; i < console.MacroCount(); ++i) {
        const ConsoleMacro& macro = console.MacroAt(i);
        if (std::strpbrk(macro.name.Text(), "\"\r\n") ||
            !WritesFaithfully("defmacro", macro.name.Length(), macro.body.Text()))
            return;
    }
    console.GenConScript("roundtrip.con");
    if (!plat::FileExists("roundtrip.con")) return;

    ConsoleInterpreter reread(output, game, GetStandardKeyNames());
    reread.RunConsoleScript("roundtrip.con");
    for (uint32_t key = 0; key < static_cast<uint32_t>(kKeyCodeCount); ++key)
        for (uint32_t isDown = 0; isDown < 2; ++isDown) {
            const char* binding = console.GetKeyBinding(key, isDown);
            const std::string expected = *binding ? std::string(SkipSpaces(binding)) + ";" : std::string();
            if (expected != reread.GetKeyBinding(key, isDown)) __builtin_trap();
        }
    for (int32_t i = 0; i < console.MacroCount(); ++i) {
        const ConsoleMacro& macro = console.MacroAt(i);
        const ConsoleMacro* back = reread.FindMacro(macro.name.Text());
        if (!back || std::string(SkipSpaces(macro.body.Text())) + ";" != back->body.Text()) __builtin_trap();
    }
    plat::DeleteFile("roundtrip.con");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    if (!plat::SetCurrentDirectory(FuzzScratchFolder())) std::abort();
    auto* files = new FileManagerList;
    gResource = new ScriptResource;
    files->Add(gResource);
    gEngineGlobals->fileManager = files;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    gResource->text = input;
    WriteFuzzFile("fuzz.con", data, size);

    CheckedOutput output;
    FuzzGame game;
    game.multiplayer = (size & 1) != 0;
    ConsoleInterpreter console(output, game, GetStandardKeyNames());
    // Scripts that run themselves twice reach the budget on every line; keep the runs short.
    console.SetCommandBudget(2000);
    console.ExecuteTypedLine(input.substr(0, input.find('\n')).c_str());
    console.RunConsoleScript("fuzz.con");
    console.RunConsoleScript("res.con");
    for (uint32_t key = 0; key < 8; ++key) {
        console.OnBoundKey(key * 37, 0, 1);
        console.OnBoundKey(key * 37, 0, 0);
    }
    CheckRoundTrip(console, output, game);
    return 0;
}
