// Message 88 as a client receives it: the header (start and end, the
// ammunition type, the role byte with the effects bit) and its hit records
// through the client's shot replay, with the shipped kind of tables. Nothing
// may crash, overrun or hang, whatever the counts, types and ids say.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/data/GameTables.h"
#include "game/entity/GameEntity.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/WireBytes.h"
#include "game/entity/tests/MemoryFiles.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static InstalledFiles* files = [] {
        auto* f = new InstalledFiles;
        f->files->files["ammodefs.dat"] = "AmmoDefs\n{\n ball 1.5 40 0 0 0 1.0 100 Ball\n"
                                          " pellets 0.9 80 0 0 1 0.35 130 Pellets\n}\n"
                                          "AmmoVsMaterials\n{\n ball (90,hole,exit) (30,hole,0)\n}\n";
        f->files->files["effects.dat"] = "Effects\n{\n default MultiEffects ()\n ball_shoot MultiEffects ()\n}\n";
        f->files->files["sounds.dat"] = "Sounds\n{\n silence silence.wav\n ric0 r.wav 80 64 1400 0\n}\n";
        return f;
    }();
    (void)files;
    static GameTables* tables = [] {
        auto* t = new GameTables;
        SetGameTables(t);
        return t;
    }();
    (void)tables;
    // The peer passes on only a payload with the whole header.
    if (size < kShotTraceHeadSize) return 0;
    const std::vector<uint8_t> payload(data, data + size);
    const uint8_t* d = payload.data();
    auto at = [d](int i) { return static_cast<float>(static_cast<int16_t>(GetU16(d + 2 * i))); };
    const uint32_t count = static_cast<uint32_t>((size - kShotTraceHeadSize) / kShotTraceSize);
    ReplayShotTrace({at(0), at(1), at(2)}, {at(3), at(4), at(5)}, GetU16(d + 12), d[14], count,
                    count ? d + kShotTraceHeadSize : nullptr);
    return 0;
}
