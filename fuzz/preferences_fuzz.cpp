// The preferences file through both of its reads (adapter-only, then full)
// over an engine with no display, and every option's text afterwards.
#include <cstdint>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/NullGame.h"
#include "fuzz/FuzzScratch.h"
#include "game/app/Preferences.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/secret.h"

namespace {

// A fixed clock: the real measurement busy-waits half a second.
class FuzzHost : public PreferencesHost {
public:
    int32_t MeasureCpuMhz() override { return 300; }
};

FuzzHost gHost;
NullGame* gEngine = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    plat::SetGameFolder(FuzzScratchFolder());
    plat::SetSecretKeyFolder(FuzzScratchFolder() + "/keys");
    std::string sealed;
    plat::ProtectSecret("seed", sealed); // so that marked values meet a real key
    // With a profile on file the full read writes nothing back.
    const char profiles[] = "v2\nJo\nJoey\nLee\n20:0\n0\n10:10\n0\n10:10\n10:10:10\n0\n0\n\n";
    WriteFuzzFile("mpofc.dat", profiles, sizeof profiles - 1);
    gEngine = new NullGame;
    gEngineGlobals->game = gEngine;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzFile("fuzz.cfg", data, size);
    // Modes read from one input must not pile up over the run.
    gEngine->displayModes.Clear(true);
    gEngine->SetPrimary3DName(size > 0 && (data[0] & 1) ? "primary" : nullptr);
    Preferences prefs;
    prefs.host = &gHost;
    prefs.Load("fuzz.cfg", true);
    prefs.Load("fuzz.cfg", false);
    for (int32_t option = -1; option <= 13; ++option) {
        prefs.IncreaseOption(option);
        (void)prefs.GetOptionText(option);
    }
    return 0;
}
