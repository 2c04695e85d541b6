/*
 * Implements the small server and client games, the actor and door classes and the fixture on
 * which the entity tests run. Both sides create an entity alike: a new record is made current, the
 * plugin registry builds the entity, and the record then gets its serial and its place in the
 * lists. Deletion on the server takes two steps, a mark in DeleteEntity and the removal in
 * EndTick, while the client removes at once. SetUp installs the games, the application and the log
 * sink for the entity layer, and TearDown takes them out again.
 */
#include "EntityTestSupport.h"

#include <algorithm>
#include <cstring>

#include "game/data/PluginRegistry.h"
#include "game/entity/EntityMessage.h"
#include "platform/headless.h"
#include "platform/process.h"

namespace {

void CaptureLog(const GameEntity&, const char* line) {
    LogLines().emplace_back(line);
}

} // namespace

// The lines outlive a single test because the sink is a plain function without a fixture to write
// to; SetUp empties them.
std::vector<std::string>& LogLines() {
    static std::vector<std::string> lines;
    return lines;
}

TestActor::TestActor() {
    // The four fields match the count in EntityClass<4>, which has to follow when a field is
    // added. Their order matters too, since tests address the health as index 0.
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&TestActor::mHealth>(*this, "mHealth", kModeServerToClient, 0);
        f.Add<&TestActor::mPos>(*this, "mPos", kModeServerToClient, 0);
        f.Add<&TestActor::mCollideActors>(*this, "mCollideActors", kModeServerToClient, 0);
        f.Add<&TestActor::mLabel>(*this, "mLabel", kModeServerToClient, 1);
    });
    mHealth.value = 100;
}

int32_t TestActor::ClientHandleMessage(uint32_t code, const void* data, uint32_t length) {
    // The length includes the closing zero, which is dropped: "hi" with length 3 is kept as
    // "42:hi". Length 0 needs its own case because 0 - 1 would wrap to a huge unsigned number.
    clientMessages.push_back(std::to_string(code) + ":" +
                             std::string(static_cast<const char*>(data), length ? length - 1 : 0));
    return 1;
}

void TestActor::OnEntityMessage(const EntityMessage& message) {
    messageSerials.push_back(message.serial);
}

int TestActor::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    std::string joined;
    for (int i = 0; i < count; ++i)
        joined += (i ? " " : "") + std::string(words[i]);
    // The command is noted before the base class handles it, so commands the base does not accept
    // are recorded as well.
    commands.push_back(joined);
    return GameEntity::HandleCommand(words, count, reply);
}

TestDoor::TestDoor() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&TestDoor::mLocked>(*this, "mLocked", kModeServerToClient, 0);
        f.Add<&TestDoor::mOpening>(*this, "mOpening", kModeServerToClient, 0);
    });
}

void TestServer::QueueChangedEntity(EntityRecord& record) {
    // Deleted records are turned away here; DeleteEntity queues them itself. Apart from that a
    // record may be queued more than once.
    if (!record.deleted) changed.push_back(&record);
}

void TestServer::DeleteEntity(EntityRecord& record) {
    // A second deletion must do nothing, or EndTick would try to remove the same record twice.
    if (std::find(pendingDeletion.begin(), pendingDeletion.end(), &record) != pendingDeletion.end()) return;
    record.deleted = 1;
    // The record is pushed directly because QueueChangedEntity refuses one already marked deleted.
    if (std::find(changed.begin(), changed.end(), &record) == changed.end()) changed.push_back(&record);
    pendingDeletion.push_back(&record);
    actors.RemoveRecord(&record);
}

EntityRecord* TestServer::SpawnEntity(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) {
    auto* record = new EntityRecord;
    record->side = EntityRecord::kServerSide;
    // The scope must open before the plugin is created: the entity's constructor ties itself to
    // the current record, which is how record->entity gets set.
    CurrentRecordScope scope(record);
    auto* entity = static_cast<GameEntity*>(CreatePlugin(kPluginEntity, params.GetString("classname"), 0));
    if (!entity) {
        // No list holds the record yet, so it has to be released here.
        record->Release();
        return nullptr;
    }
    // The test is by kind, so doors enter the actor list too.
    if (entity->IsKindOfId(1000)) actors.Add(record);
    record->serial = nextSerial++;
    record->listIndex = static_cast<uint16_t>(main.Add(record));
    // Serial and slot are set before the keys are parsed and the entity is initialised, so both
    // steps see a record already in its place.
    record->ParseSpawnKeys(sceneEntity, lightIndex, params);
    record->InitEntity(sceneEntity, lightIndex, params);
    return record;
}

GameEntity* TestServer::FindCellEntity(int32_t cellNumber) {
    for (auto& [number, entity] : cells)
        if (cellNumber != 0 && number == cellNumber) return entity;
    return nullptr;
}

GameEntity* TestServer::Spawn(const char* className, std::vector<std::pair<std::string, std::string>> keys) {
    KeyValueList pairs;
    // The class name goes in first, and since the first pair of a key wins, a "classname" among
    // the given keys cannot replace it.
    pairs.Append("classname", className);
    for (auto& [key, value] : keys)
        pairs.Append(key.c_str(), value.c_str());
    EntityRecord* record = SpawnEntity(0, 0, EntityParams(&pairs));
    return record ? record->entity : nullptr;
}

void TestServer::EndTick() {
    for (EntityRecord* record : pendingDeletion) {
        // Every copy of the pointer is taken out of the queue and the actor list before the main
        // list lets go of the record.
        changed.erase(std::remove(changed.begin(), changed.end(), record), changed.end());
        actors.RemoveRecord(record);
        main.RemoveAt(main.IndexOf(record));
    }
    pendingDeletion.clear();
}

void TestClient::RemoveEntity(EntityRecord& record) {
    changed.erase(std::remove(changed.begin(), changed.end(), &record), changed.end());
    actors.RemoveRecord(&record);
    main.RemoveAt(main.IndexOf(&record));
}

GameEntity* TestClient::FindCellEntity(int32_t cellNumber) {
    if (cellNumber == 0) return nullptr;
    for (int32_t i = 0; i < main.Count(); ++i) {
        EntityRecord* record = main.At(i);
        // Slots can be empty, because CreateFromUpdate places records at the server's slot numbers
        // and may leave gaps.
        if (record && record->entity && record->entity->IsKindOf("cell") &&
            record->entity->GetCellNumber() == cellNumber)
            return record->entity;
    }
    return nullptr;
}

EntityRecord* TestClient::CreateFromUpdate(uint16_t listIndex, uint16_t serial, const char* className) {
    auto* record = new EntityRecord;
    record->side = EntityRecord::kClientSide;
    CurrentRecordScope scope(record);
    auto* entity = static_cast<GameEntity*>(CreatePlugin(kPluginEntity, className, 0));
    if (!entity) {
        record->Release();
        return nullptr;
    }
    record->serial = serial;
    record->listIndex = listIndex;
    main.SetAt(listIndex, record);
    // Unlike on the server, the actor list uses the same slot as the main list.
    if (entity->IsKindOfId(1000)) actors.SetAt(listIndex, record);
    return record;
}

void EntityTest::SetUp() {
    plat::headless::ClearMessageBoxes();
    gEngineGlobals->game = new QuietGame;
    SetEntityApp(&app);
    SetEntityServerGame(&server);
    SetEntityClientGame(nullptr);
    SetEntityLogSink(&CaptureLog);
    LogLines().clear();
}

void EntityTest::TearDown() {
    // The games and the application are members of the fixture, so the global pointers to them
    // must be cleared before it is destroyed.
    SetEntityServerGame(nullptr);
    SetEntityClientGame(nullptr);
    SetEntityApp(nullptr);
    SetEntityPhysics(nullptr);
    SetEntityLogSink(nullptr);
    SetCurrentRecord(nullptr);
    delete gEngineGlobals->game;
    gEngineGlobals->game = nullptr;
}

std::string EntityTest::FatalTextOf(const std::function<void()>& call) {
    if (!gEngineGlobals->game) gEngineGlobals->game = new QuietGame;
    // Boxes from earlier errors are dropped so that the last box belongs to this call.
    plat::headless::ClearMessageBoxes();
    try {
        call();
    } catch (const plat::ProcessExit&) {
        // The game object takes fatal errors, so a fresh one is installed for whatever the test
        // does next.
        gEngineGlobals->game = new QuietGame;
        auto boxes = plat::headless::MessageBoxes();
        return boxes.empty() ? std::string("(no box)") : boxes.back().text;
    }
    // Reached only if the call returned normally, which fails the test.
    ADD_FAILURE() << "no fatal error";
    return {};
}

EntityRecord* EntityTest::NewServerRecord() {
    // The record takes the next serial and a slot as a spawned one does, but gets no entity and is
    // not initialised.
    auto* record = new EntityRecord;
    record->side = EntityRecord::kServerSide;
    record->serial = server.nextSerial++;
    record->listIndex = static_cast<uint16_t>(server.main.Add(record));
    return record;
}
