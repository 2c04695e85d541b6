#pragma once
// A VSK character on the server side, built from a fixed body data file in
// memory, for the fuzz targets that drive one character.
#include "engine/GKeyValue.h"
#include "game/characters/Char.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/tests/MemoryFiles.h"

// The data file is installed on the first call and stays for the process.
// Null when the class cannot be made; the caller releases the record.
inline Char* MakeFuzzCharacter(const char* bodyData, const char* targetName, EntityRecord*& record) {
    static InstalledFiles* files = [bodyData] {
        auto* f = new InstalledFiles;
        f->files->files["guns.dat"] = "Guns\n{\n}\n";
        f->files->files["config.dat"] = "Strings\n{\n placeholder 0\n}\n";
        f->files->files["sounds.dat"] = "Sounds\n{\n silence silence.wav\n}\n";
        f->files->files["VSK_data.dat"] = bodyData;
        return f;
    }();
    (void)files;
    static GameTables* tables = [] {
        auto* t = new GameTables;
        SetGameTables(t);
        return t;
    }();
    (void)tables;

    KeyValueList pairs;
    pairs.Append("classname", "VSK");
    pairs.Append("TargetName", targetName);
    record = new EntityRecord;
    record->side = EntityRecord::kServerSide;
    {
        CurrentRecordScope scope(record);
        if (!CreatePlugin(kPluginEntity, "VSK", 0)) {
            record->Release();
            record = nullptr;
            return nullptr;
        }
    }
    Char* c = AsChar(record->entity);
    const EntityParams params(&pairs);
    c->ParseSpawnKeys(0, 0, params);
    c->Init(0, 0, params);
    return c;
}
