// Spawn keys and commands of the sound source and the dialog player on the
// server: a line "@soundent" or "@DialogPlayer" begins an entity,
// "key=value" lines give its keys, "> text" runs a command on it and "*"
// triggers it; each entity then runs a few server frames and its client
// side a frame. Nothing may crash, overrun or hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/GKeyValue.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/tests/MemoryFiles.h"
#include "platform/platform.h"

namespace {

// Collects a class name, spawn keys and commands from the text into a Built, which Finish turns
// into a live entity, runs and releases before the next one is collected. The keys reach the
// entity before its first command, wherever they stand in its block. App answers the entities'
// questions with fixed values; its clock stays at 1.0 while each update passes 0.04 seconds.
class App : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return true; }
    float GameTime() override { return time; }
    void ConsoleText(const char*) override {}
    bool AreCheatsOn() override { return false; }
    bool IsHostOwnClient(int32_t) override { return false; }
    int32_t FindSceneCell(const GVector&) override { return 0; }
    void ApplyModOverride(DataTable&, const char*) override {}
    float time = 1.0f;
};

App gApp;

struct Built {
    EntityRecord* record = nullptr;
    KeyValueList keys;
    std::string className;
};

void Finish(Built& b, const std::string& commands) {
    // The class name is empty for the Built that stands before the first header, so keys and
    // commands above that header are dropped.
    if (b.className.empty()) return;
    b.record = new EntityRecord;
    b.record->side = EntityRecord::kServerSide;
    {
        // CreatePlugin is not handed the record; the new entity finds it through this scope, and
        // is read back from the record afterwards.
        CurrentRecordScope scope(b.record);
        if (!CreatePlugin(kPluginEntity, b.className.c_str(), 0)) {
            b.record->Release();
            b.record = nullptr;
            return;
        }
    }
    GameEntity* entity = b.record->entity;
    const EntityParams params(&b.keys);
    entity->ParseSpawnKeys(0, 0, params);
    size_t start = 0;
    while (start < commands.size()) {
        size_t end = commands.find('\n', start);
        if (end == std::string::npos) end = commands.size();
        const std::string line = commands.substr(start, end - start);
        start = end + 1;
        // A ">*" line is stored as "*" too, so it triggers the entity; "> *" keeps its space and
        // runs as a command.
        if (line == "*")
            entity->Triggered();
        else
            entity->RunCommandText(line.c_str(), nullptr);
        entity->Update(0.04f);
    }
    for (int i = 0; i < 4; ++i)
        entity->Update(0.04f);
    entity->ClientStart();
    entity->UpdateRenderObject(0.04f);
    b.record->Release();
    b.record = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    static InstalledFiles files;
    files.files->files["sounds.dat"] = "Sounds\n{\n silence silence.wav\n shot shot.wav 100 64 1800 0\n}\n";
    files.files->files["config.dat"] = "Strings\n{\n placeholder 0\n}\n";
    SetGameTables(new GameTables);
    SetEntityApp(&gApp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto current = std::make_unique<Built>();
    std::string commands;
    int entities = 0;
    size_t start = 0;
    // The sixteenth header ends the loop at once, so that entity gets only its classname key and
    // no commands.
    while (start < text.size() && entities < 16) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line == "@soundent" || line == "@DialogPlayer") {
            Finish(*current, commands);
            current = std::make_unique<Built>();
            commands.clear();
            current->className = line.substr(1);
            current->keys.Append("classname", current->className.c_str());
            ++entities;
        } else if (line.size() > 1 && line[0] == '>') {
            commands += line.substr(1) + "\n";
        } else if (line == "*") {
            commands += "*\n";
        } else if (const size_t eq = line.find('='); eq != std::string::npos) {
            // The split is at the first '=', so "a=b=c" gives the key "a" and the value "b=c".
            current->keys.Append(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str());
        }
    }
    // The last block has no header after it to finish it.
    Finish(*current, commands);
    return 0;
}
