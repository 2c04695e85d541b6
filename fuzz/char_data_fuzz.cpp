// A character data file of arbitrary text (its four sections) loaded
// through the body, the state machine and the inventory of a spawned
// character, which then plays, dispatches and updates a little. Only the
// readers' own error texts may stop it; nothing may crash or overrun.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/GKeyValue.h"
#include "game/characters/Char.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/tests/MemoryFiles.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InstalledFiles files;
    files.files->files["guns.dat"] = "Guns\n{\n}\n";
    files.files->files["config.dat"] = "Strings\n{\n placeholder 0\n}\n";
    files.files->files["sounds.dat"] = "Sounds\n{\n silence silence.wav\n}\n";
    files.files->files["VSK_data.dat"] = std::string(reinterpret_cast<const char*>(data), size);
    auto tables = std::make_unique<GameTables>();
    SetGameTables(tables.get());

    KeyValueList pairs;
    pairs.Append("classname", "VSK");
    pairs.Append("TargetName", "fuzzed");
    auto* record = new EntityRecord;
    record->side = EntityRecord::kServerSide;
    {
        CurrentRecordScope scope(record);
        if (!CreatePlugin(kPluginEntity, "VSK", 0)) {
            record->Release();
            SetGameTables(nullptr);
            return 0;
        }
    }
    Char* c = AsChar(record->entity);
    const EntityParams params(&pairs);
    c->ParseSpawnKeys(0, 0, params);
    c->Init(0, 0, params);
    for (const char* event : {"move", "stand", "itemtrans", "itemuse", "itemreload", "comply", "hide", "timer"})
        c->DispatchCharEvent(event);
    c->Body().PlayByName("stand", nullptr, 0.0f);
    for (int32_t i = 0; i < c->Inventory().Count(); ++i)
        c->Inventory().TransitionTo(i);
    c->Update(0.04f);
    c->ClientStart();
    c->UpdateRenderObject(0.04f);
    record->Release();
    SetGameTables(nullptr);
    return 0;
}
