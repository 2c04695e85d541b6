// Each client effect class started from arbitrary parameter text: the first
// byte picks the class, the next three give the start direction, the rest is
// the "key=value, ..." text; then 100 frames of updates and render
// collection. Nothing may crash, hang, divide by zero or read past the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/GKeyValue.h"
#include "engine/math/GVector.h"
#include "game/data/EffectDataTable.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/Effect.h"
#include "game/entity/EntityParams.h"
#include "game/entity/tests/MemoryFiles.h"
#include "platform/platform.h"

namespace {

// The first input byte picks an entry modulo the table's length, so a byte of 13 wraps to index 0
// and class 1001. Adding or reordering entries changes which class a saved input starts.
constexpr uint32_t kClassIds[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1010, 1011, 1015, 3000, 3001};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A function static, so the files are installed on the first input and kept for every later
    // one.
    static InstalledFiles* files = [] {
        auto* f = new InstalledFiles;
        f->files->files["sprites.dat"] = "Sprites\n{\n default spr 0 facing 0 0 8 8 1.0 255 normal\n"
                                         " spark0 spr 4 facing 0.1 0 2 2 1.0 255 add\n"
                                         " tracer spr 0 xform 0 0 40 2 1.0 220 add\n"
                                         " cs_smoke spr 0 volume 0 0 2 2 1.0 120 blend\n}\n";
        f->files->files["sounds.dat"] = "Sounds\n{\n silence silence.wav\n loop hum.wav 40 128 900 1\n"
                                        " clink1 c.wav 40 16 400 0\n clink2 c.wav 40 16 400 0\n}\n";
        return f;
    }();
    (void)files;
    static GameTables* tables = [] {
        auto* t = new GameTables;
        SetGameTables(t);
        return t;
    }();
    (void)tables;
    // Four bytes go to the class and direction. A shorter input would make size - 4 wrap round,
    // while exactly four bytes leave an empty text.
    if (size < 4) return 0;
    const uint32_t id = kClassIds[data[0] % (sizeof kClassIds / sizeof kClassIds[0])];
    // Bytes are taken as signed, so 0xFF gives -1 and each component lies in -128 to 127. The
    // vector is not normalised and may be all zero.
    const GVector direction{static_cast<float>(static_cast<int8_t>(data[1])),
                            static_cast<float>(static_cast<int8_t>(data[2])),
                            static_cast<float>(static_cast<int8_t>(data[3]))};
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    KeyValueList pairs;
    // Text that fails to parse does not end the run: the list is cleared and the effect starts
    // with that.
    if (!ParseKeyValueList(text.c_str(), pairs)) pairs.Clear(false);
    const EntityParams params(&pairs);
    auto* effect = static_cast<Effect*>(CreatePlugin(kPluginEffect, nullptr, id));
    if (!effect) return 0;
    const GVector position{1, 2, 3};
    effect->Start(&position, &direction, &params);
    GRenderable* out[1024];
    for (int frame = 0; frame < 100; ++frame) {
        if (!effect->Update(0.04f)) break;
        (void)effect->GetRenderObjects(out, frame % 2 ? 1024 : 3);
    }
    (void)effect->LastingKind();
    delete effect;
    return 0;
}
