/*
 * Builds a complete small game for a test, with a server and one or more clients in one process,
 * and tears it down again. SetUp puts the engine, files, tables and services behind the program's
 * globals. LoadScene then loads a scene, whose entities reach SpawnFromScene through the engine.
 * From there Step drives each frame: the server's entities update, Replicate packs their changes,
 * ApplyUpdate reads them into each client's lists, and the clients update last. The two sides are
 * matched by slot and serial, and TearDown must release the entities before the tables and engine
 * they use.
 */
#include "TestWorld.h"

#include <algorithm>
#include <cstring>

#include "MemoryFiles.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GKeyValue.h"
#include "engine/render/GTexture.h"
#include "engine/scene/tests/SceneTestSupport.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/EntityUpdateReader.h"
#include "game/entity/Movement.h"
#include "game/entity/PendingUpdates.h"
#include "game/entity/UpdateStream.h"
#include "tools/figgen/Figure.h"
#include "tools/figgen/FigureFiles.h"

namespace testworld {

namespace {

// Returns the first match in slot order. A null name accepts any entity of the class. The class
// and name must match exactly, including case.
GameEntity* FindIn(const EntityList& list, const char* className, const char* name) {
    for (int32_t slot = 0; slot < list.Count(); ++slot) {
        EntityRecord* record = list.At(slot);
        if (!record || !record->entity || std::strcmp(record->entity->GetClassName(), className) != 0) continue;
        if (!name || std::strcmp(record->name, name) == 0) return record->entity;
    }
    return nullptr;
}

} // namespace

// Passes a scene's entity on to the world under test. An engine with no world attached drops it.
void WorldEngine::SpawnSceneEntity(uint32_t scene, PtrArray* pairs, int tagPlusOne, int lightPlusOne, int server) {
    if (world) world->SpawnFromScene(scene, pairs, tagPlusOne, lightPlusOne, server != 0);
}

// The base goes first because it provides the globals that are changed here. The file manager is
// in place before the tables are made.
void TestWorld::SetUp() {
    CharacterTest::SetUp();
    // The scene's own geometry answers the traces and the sweep.
    SetWorldCollision(nullptr);
    // The engine made by the base is replaced. From here the new one belongs to the base's
    // TearDown, which deletes it.
    delete gEngineGlobals->game;
    engine = new WorldEngine;
    engine->world = this;
    gEngineGlobals->game = engine;
    files = new FileManagerList;
    // The made figure ("figure" in the skin table) before the build's content.
    auto* made = new MemoryFiles;
    const std::vector<uint8_t> mesh = figgen::WriteGsm(figgen::FigureMesh());
    const std::vector<uint8_t> texture = figgen::FigureTextureBmp();
    made->files["figure.gsm"] = std::string(mesh.begin(), mesh.end());
    made->files["figure.bmp"] = std::string(texture.begin(), texture.end());
    // A figure held by its root bone, for the skins linked to a grip ("held").
    figgen::MeshDesc held = figgen::FigureMesh();
    // The grip sits exactly on bone 0: the first nine numbers are a unit matrix and the last three
    // a zero offset.
    held.grippers = {figgen::GripDesc{"grip1", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 0}};
    const std::vector<uint8_t> heldMesh = figgen::WriteGsm(held);
    made->files["held.gsm"] = std::string(heldMesh.begin(), heldMesh.end());
    // The build's own skin table is read whole so that the two made figures can be added to it.
    // The result is kept in memory under the same file name and stands in for the one on disk.
    std::ifstream skins(std::string(VESK_DATA_DIR) + "/skins.dat");
    std::string table((std::istreambuf_iterator<char>(skins)), std::istreambuf_iterator<char>());
    // The rows must go inside the table, so they are put in front of the last closing brace.
    // Without a brace, as when the file could not be read, the text is left as it is.
    const size_t end = table.rfind('}');
    if (end != std::string::npos)
        table.insert(end, "    figure      figure          0   0   0\n    held        held            0   0   0\n");
    made->files["skins.dat"] = table;
    // The memory files are added before the folder, so that the changed skins.dat is the one
    // found.
    files->Add(made);
    files->Add(new FolderFiles(VESK_DATA_DIR));
    gEngineGlobals->fileManager = files;
    tables = std::make_unique<GameTables>();
    SetGameTables(tables.get());
    // Solids and skins lock their textures as they load; the tests draw nothing, so these count as loaded.
    for (const char* texture : {"default", "plaster_cream", "tiles_checker", "ceiling_panels", "concrete_bare",
                                "concrete_floor", "frame_painted", "door_oak", "figure"})
        engine->GetTexture(engine->FindOrCreateTexture(texture, false))->loaded = 1;
    // These globals point at members of this object, so TearDown has to clear them before the
    // object goes.
    SetVarServices(&services);
    SetGameStateSource(&state);
    SetEntityClientGame(&client);
    console = std::make_unique<TestConsole>();
}

// Takes things down in the reverse of their dependence: entities first, then the services and
// tables, then the engine, and the files last.
void TestWorld::TearDown() {
    console.reset();
    // The function stored here captures this world and uses its engine, so it must not outlive
    // either.
    app.sceneCell = nullptr;
    SetEntityClientGame(nullptr);
    client.main.ReleaseAll();
    server.main.ReleaseAll();
    SetGameStateSource(nullptr);
    SetVarServices(nullptr);
    SetGameTables(nullptr);
    tables.reset();
    CharacterTest::TearDown(); // deletes the engine, and the scene with it
    engine = nullptr;
    // The global is cleared before the list is deleted, so it does not point at freed memory for
    // the next test.
    gEngineGlobals->fileManager = nullptr;
    delete files;
    files = nullptr;
}

// Does for the officers' body what SetUp does for the room textures and the made figure. Call it
// before spawning an officer with that skin, since textures are locked while a skin loads.
void TestWorld::MarkOfficerTexturesLoaded() {
    for (const char* name : {"vsk_body", "vsk_nameplate"})
        engine->GetTexture(engine->FindOrCreateTexture(name, false))->loaded = 1;
}

// False means that no scene was found or that it has no world. The room lookup is then not
// installed, so callers should assert on the result.
bool TestWorld::LoadScene(const char* name) {
    scene = engine->FindOrCreateScene(name, 1, 1);
    services.scene = state.scene = scene;
    if (scene == 0 || engine->GetSceneWorld(scene) == nullptr) return false;
    // Points find their rooms in the loaded scene, as the program's do.
    app.sceneCell = [this](const GVector& p) { return static_cast<int32_t>(engine->FindSceneCell(scene, p)); };
    return true;
}

// The scene handle is stored on every call rather than only in LoadScene, because entities already
// ask for it while they spawn.
void TestWorld::SpawnFromScene(ResourceHandle sceneHandle, PtrArray* pairs, int tagPlusOne, int lightPlusOne,
                               bool serverSide) {
    // The entities read the scene they come from (its cells, its solids) as they spawn.
    services.scene = state.scene = sceneHandle;
    const EntityParams params(pairs);
    if (serverSide) {
        // PostSpawn runs only when a record was made; an entity the server refused is passed over.
        if (EntityRecord* record = server.SpawnEntity(tagPlusOne, lightPlusOne, params)) record->PostSpawn();
        return;
    }
    // As the client game spawns a map entity: its own serials, in the scene's
    // order, so they meet the server's.
    const char* className = params.GetString("classname");
    auto* record = new EntityRecord;
    record->side = EntityRecord::kClientSide;
    GameEntity* entity = nullptr;
    {
        // The scope makes the new record the current one while the entity is constructed, and a
        // second scope does so while its keys are parsed. Both steps need it.
        CurrentRecordScope scope(record);
        entity = static_cast<GameEntity*>(CreatePlugin(kPluginEntity, className, 0));
    }
    // An unknown class gives the record back before a serial or a slot has been used for it.
    if (!entity) {
        record->Release();
        return;
    }
    record->serial = clientSerial++;
    // The record's own index must equal its slot in the list, because updates find their copy by
    // that index. Kind 1000 is also entered in the actors list under the same index.
    record->listIndex = static_cast<uint16_t>(client.main.Add(record));
    if (entity->IsKindOfId(1000)) client.actors.SetAt(record->listIndex, record);
    {
        CurrentRecordScope scope(record);
        record->ParseSpawnKeys(tagPlusOne, lightPlusOne, params);
    }
    // Comes last, when the record has its serial, its slot and its parsed keys.
    record->ClientStart();
}

// Spawns on the server alone; the client gets its copy at the next Step. PostSpawn is run here as
// it is for scene entities. Returns null when nothing was made.
GameEntity* TestWorld::SpawnServer(const char* className, Keys keys) {
    GameEntity* entity = server.Spawn(className, std::move(keys));
    if (entity) entity->Record()->PostSpawn();
    return entity;
}

// The order within a frame matters: clock, due messages, server updates, collisions, replication,
// deletions, then the clients, which therefore work with this frame's state.
void TestWorld::Step(int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        app.gameTime += kFrame;
        actor::LoadGravitySetting();
        // As the server game's frame: the entity messages that are due come first.
        server.queue.DeliverDue();
        // A loop of its own, so every record has stored its position before any entity or the
        // test's hook can move something.
        for (int32_t slot = 0; slot < server.main.Count(); ++slot)
            if (EntityRecord* record = server.main.At(slot)) record->StoreLastPosition();
        if (beforeUpdates) beforeUpdates();
        // Count() is read again on each pass, so an entity spawned during the updates into a later
        // slot is still updated in this frame.
        for (int32_t slot = 0; slot < server.main.Count(); ++slot)
            if (EntityRecord* record = server.main.At(slot)) record->Update(kFrame);
        ServerCollisionPass();
        // The frame's deletions travel with its update, as a link sends them.
        Replicate();
        server.EndTick();
        for (int32_t slot = 0; slot < client.main.Count(); ++slot)
            if (EntityRecord* record = client.main.At(slot)) record->ClientUpdate(kFrame);
        // The client game is a global, so it is switched for each further client while its
        // entities update and then set back to the first.
        EntityClientGame* const first = TheClientGame();
        for (const OtherClient& other : otherClients) {
            SetEntityClientGame(other.game);
            for (int32_t slot = 0; slot < other.lists->main.Count(); ++slot)
                if (EntityRecord* record = other.lists->main.At(slot)) record->ClientUpdate(kFrame);
        }
        if (!otherClients.empty()) SetEntityClientGame(first);
    }
}

// The changed server records packed for each client (the first at destination
// 0, the others after it) and read back as that client reads an update.
void TestWorld::Replicate() {
    // The first client's game is the one the test installed.
    EntityClientGame* const first = TheClientGame();
    // Destination 0 is the first client, and entry i of otherClients is destination i + 1. The
    // subtraction further down undoes this.
    std::vector<std::pair<TestClient*, int>> targets{{&client, 0}};
    for (size_t i = 0; i < otherClients.size(); ++i)
        targets.emplace_back(otherClients[i].lists, static_cast<int>(i + 1));
    // An entity a client has no copy of yet gets its whole state, as a joining client's first update does.
    for (const auto& [target, destination] : targets) {
        for (int32_t slot = 0; slot < server.main.Count(); ++slot) {
            EntityRecord* record = server.main.At(slot);
            if (!record || record->deleted) continue;
            const EntityRecord* copy = target->main.At(slot);
            // The serial is compared as well as the slot, because a slot can be reused. A copy
            // with another serial belongs to a different entity and counts as missing.
            if (copy && copy->serial == record->serial) continue;
            for (int32_t i = 0; i < record->variables.Count(); ++i)
                if (NetVar* var = record->variables.At(i); var->Mode() == kModeServerToClient) var->ForceResend();
            // Adds the record only if it is not in the list yet. A second entry would pack its
            // changes twice.
            if (std::find(server.changed.begin(), server.changed.end(), record) == server.changed.end())
                server.changed.push_back(record);
        }
    }
    // Runs once per record before any packing, so that all clients are packed from the same set of
    // changes.
    for (EntityRecord* record : server.changed)
        record->CheckChanged();
    for (const auto& [target, destination] : targets) {
        EntityUpdateList pending;
        for (EntityRecord* record : server.changed)
            record->PackForClient(sequence, destination, pending);
        EntityUpdateBuffer buffer(sequence, 0, 0, false);
        pending.WriteChanges(sequence, buffer, server.main);
        if (destination > 0) SetEntityClientGame(otherClients[static_cast<size_t>(destination - 1)].game);
        ApplyUpdate(buffer.Data(), buffer.Size(), *target);
    }
    if (!otherClients.empty()) SetEntityClientGame(first);
    // Cleared only after the last client has been packed. Doing it inside the loop would lose the
    // changes for the clients still to come.
    for (EntityRecord* record : server.changed)
        record->ClearChangedList();
    server.changed.clear();
    ++sequence;
}

void TestWorld::ApplyUpdate(const uint8_t* data, uint32_t size, TestClient& target) {
    EntityUpdateReader reader(data, size, false);
    // Data without a header changes nothing.
    if (!reader.HasHeader()) return;
    EntityEntryHead head;
    while (reader.NextEntry(head)) {
        if (reader.IsDeletionEntry()) {
            EntityRecord* gone = target.main.At(head.listIndex);
            // The serial must match, so that a late deletion cannot remove a newer entity that has
            // taken the slot. The entry is consumed either way.
            if (gone && gone->serial == head.serial) target.RemoveEntity(*gone);
            reader.Consume(2);
            continue;
        }
        EntityRecord* record = target.main.At(head.listIndex);
        if (!record || record->serial != head.serial) {
            const EntityRecord* original = server.main.At(head.listIndex);
            // Stops if the slot still holds another entity or the server has none to copy from. An
            // entry's length is known only once its record has read it, so the entries after it
            // cannot be reached and the rest of the update is dropped.
            if (record || !original || !original->entity) break;
            // The entry brings only the slot and serial, so the class name is looked up in the
            // server's own list.
            record = target.CreateFromUpdate(head.listIndex, head.serial, original->entity->GetClassName());
            if (!record) break;
        }
        const int32_t used = record->ClientApplyUpdate(reader.Variables(), reader.Remaining());
        // Besides marking an error, zero would leave the reader at the same entry and the loop
        // would not end.
        if (used <= 0) break;
        reader.Consume(static_cast<uint32_t>(used));
    }
}

// Null when the client has no copy yet, or when the slot holds an entity with another serial.
GameEntity* TestWorld::ClientCopy(const GameEntity& serverEntity) const {
    const EntityRecord* original = serverEntity.Record();
    EntityRecord* copy = original ? client.main.At(original->listIndex) : nullptr;
    return copy && copy->serial == original->serial ? copy->entity : nullptr;
}

GameEntity* TestWorld::FindServer(const char* className, const char* name) const {
    return FindIn(server.main, className, name);
}

GameEntity* TestWorld::FindClient(const char* className, const char* name) const {
    return FindIn(client.main, className, name);
}

// The program's lines come first and the test console's after them, so the result is not in the
// order of time across the two.
std::vector<std::string> TestWorld::ConsoleLines() const {
    std::vector<std::string> lines = app.console;
    if (console) lines.insert(lines.end(), console->lines.begin(), console->lines.end());
    return lines;
}

} // namespace testworld
