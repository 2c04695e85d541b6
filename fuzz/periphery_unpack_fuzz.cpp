// The client copies of the level's periphery from arbitrary received bytes:
// the first byte picks one of the eleven classes, the rest is applied as its
// variable block, as an update message would; then the copy's start, frames
// and render objects. A fault must drop the link, never end the process, read
// past the data or index past a table.
#include <cstddef>
#include <cstdint>

#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/ReceiveLink.h"
#include "game/entity/tests/MemoryFiles.h"
#include "platform/platform.h"

namespace {

const char* const kClasses[] = {"light", "light_spot", "LitActor",    "InfoDecal", "fan",    "discoball",
                                "Rain",  "Launcher",   "securitycam", "rat",       "Zapper", "Target"};

class FuzzLink : public ReceiveLink {
public:
    bool IsRemote() const override { return true; }
    void Drop(const char*) override { dropped = true; }
    bool dropped = false;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    static InstalledFiles files;
    files.files->files["sprites.dat"] = "Sprites\n{\n default spr 0 facing 0 0 8 8 1.0 255 normal\n"
                                        " corona_med spr 0 corona 0 0 16 16 1.0 255 corona\n"
                                        " poster spr 2 facing 0.1 0 32 32 1.0 255 normal\n}\n";
    files.files->files["sounds.dat"] = "Sounds\n{\n silence silence.wav\n SecCamServo hum.wav 40 32 600 1\n}\n";
    files.files->files["effects.dat"] = "Effects\n{\n default MultiEffects ()\n decal DecalEffect ()\n}\n";
    static GameTables tables;
    SetGameTables(&tables);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const char* className = kClasses[data[0] % (sizeof kClasses / sizeof kClasses[0])];
    auto* record = new EntityRecord;
    record->side = EntityRecord::kClientSide;
    {
        CurrentRecordScope scope(record);
        if (!CreatePlugin(kPluginEntity, className, 0)) {
            record->Release();
            return 0;
        }
    }
    const auto length = static_cast<uint32_t>(size - 1);
    FuzzLink link;
    const UnpackResult read = record->variables.Unpack(data + 1, length, &link);
    if (read.bytesRead > length) __builtin_trap();
    GameEntity* entity = record->entity;
    if (entity && !link.dropped) {
        entity->ClientStart();
        GRenderable* out[64];
        for (int frame = 0; frame < 10; ++frame) {
            entity->UpdateRenderObject(0.04f);
            (void)entity->GetRenderObjects(out, frame % 2 ? 64 : 1);
        }
    }
    record->Release();
    return 0;
}
