/*
 * Lets a test follow a spoken line from its table key to the sound it starts. A queued line leaves
 * as a record that DialogClient keeps and hands to the dialog player, which passes it to a voice's
 * speech queue; the sound service then notes what that queue plays. DialogWorld installs these
 * recording services over the test world, makes the characters and the player, and drives them
 * with Frames. The client dialog player must be made before records can be heard, and entities are
 * released before the client they belong to.
 */
#include "DialogTestSupport.h"

#include <cstdio>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/scene/tests/SceneTestSupport.h"
#include "engine/sound/GSound.h"
#include "engine/sound/GSoundRes.h"
#include "game/app/MissionQueries.h"
#include "game/characters/CharBody.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/WireBytes.h"

namespace dialogtest {

namespace {

// The build's data folder, its files also opened as regions, as sounds are.
class SoundFolderFiles : public FolderFiles {
public:
    SoundFolderFiles() : FolderFiles(VESK_DATA_DIR) {}
    GStream* OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int) override {
        GMemStream* stream = Open(name);
        if (!stream) return nullptr;
        // Each recording is a file of its own, so its region starts at 0 and spans the whole
        // stream.
        if (offset) *offset = 0;
        if (size) *size = stream->Size();
        return stream;
    }
};

} // namespace

ResourceHandle RecordingAssets::FindSoundRes(const char* name) {
    GEngine* engine = gEngineGlobals->game;
    return engine && name && *name ? engine->FindOrCreateSoundRes(name, false) : 0;
}

float RecordingAssets::SoundResLength(ResourceHandle sound) {
    GEngine* engine = gEngineGlobals->game;
    return engine ? engine->GetSoundResLength(sound) : 0.0f;
}

void RecordingVarServices::PlaySoundInstance(ResourceHandle sound, const GVector* position, float inner, float outer,
                                             int, float volume, int noEnvironment) {
    GEngine* engine = gEngineGlobals->game;
    GSound* instance = engine ? engine->GetSound(sound) : nullptr;
    GSoundRes* data = instance ? instance->SoundRes() : nullptr;
    // The queue passes a sound instance, while the tests compare with the resource handle of a
    // DialogLine. Looking the resource up again by its name gives that handle, or 0 if the
    // instance has no data.
    played.push_back({data ? engine->FindOrCreateSoundRes(data->name, false) : 0, position != nullptr,
                      position ? *position : GVector{0, 0, 0}, inner, outer, volume, noEnvironment != 0,
                      instance ? instance->Category() : 0});
}

GameEntity* DialogClient::FindCharBySlot(int32_t slot) {
    for (int32_t i = 0; i < lists_.actors.Count(); ++i) {
        EntityRecord* record = lists_.actors.At(i);
        GameEntity* entity = record ? record->entity : nullptr;
        if (entity && entity->IsCharacter() && entity->GetRosterSlot() == slot) return entity;
    }
    return nullptr;
}

int DialogClient::SendMessage(int32_t type, const void* data, uint32_t length, const void*, uint32_t, int) {
    // Keeps a copy of the bytes, so the record can be read after the caller's buffer is gone.
    // Other message types are answered with 1 too, but not kept.
    if (type == 23) sent.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return 1;
}

float DialogClient::HandleDialogRecord(const uint8_t* record, uint32_t length) {
    // The length is checked before any field is read. A short record, or one that comes before the
    // player exists, gives 0, as a refused line does.
    if (!player || length < 12) return 0.0f;
    return player->Enqueue(GetU32(record), record[9], GetU32(record + 4));
}

void DialogWorld::SetUp() {
    TestWorld::SetUp();
    files->Add(new SoundFolderFiles);
    SetTableAssets(&assets);
    SetVarServices(&sounds);
    SetHudService(&hud);
    SetMissionQueries(&dialogQueries);
    dialogClient = new DialogClient(client);
    SetEntityClientGame(dialogClient);
    DialogPlayer::SeedRandom(1);
}

void DialogWorld::TearDown() {
    people.clear();
    // The plain client takes over again before dialogClient is deleted, so that releasing the
    // entities does not go through an object about to disappear.
    SetEntityClientGame(&client);
    client.main.ReleaseAll();
    server.main.ReleaseAll();
    delete dialogClient;
    dialogClient = nullptr;
    SetMissionQueries(nullptr);
    SetHudService(nullptr);
    SetTableAssets(nullptr);
    TestWorld::TearDown();
}

Char* DialogWorld::Person(const char* body, uint8_t id, const GVector& at, const char* skin) {
    char name[32], origin[64];
    std::snprintf(name, sizeof name, "person%u", id);
    std::snprintf(origin, sizeof origin, "%g %g %g", at.x, at.y, at.z);
    Char* server = AsChar(SpawnServer(body, {{"TargetName", name}, {"Origin", origin}, {"Skin", skin}}));
    if (!server) return nullptr;
    // The step brings the new entity to the client; until then there is no copy to find.
    Step();
    Char* copy = AsChar(ClientCopy(*server));
    if (!copy) return nullptr;
    // The slot is set on the client's copy alone, which is the one FindCharBySlot searches for a
    // speaker.
    copy->mCharID.value = id;
    copy->mPos.value = at;
    people.push_back(copy);
    return copy;
}

DialogPlayer* DialogWorld::ClientDialogPlayer() {
    GameEntity* server = SpawnServer("DialogPlayer", {{"TargetName", "DialogPlayer"}});
    if (!server) return nullptr;
    Step();
    dialogClient->player = dynamic_cast<DialogPlayer*>(ClientCopy(*server));
    return dialogClient->player;
}

int32_t DialogWorld::IndexOf(const char* noun, const char* verb, const char* dialogCase) const {
    // Starts at 0 so that a key Find does not know reads as "no entry".
    int32_t index = 0;
    GetDialogTable()->Find(noun, verb, dialogCase, &index);
    return index;
}

const DialogLine& DialogWorld::LineOf(const char* noun, const char* verb, const char* dialogCase) const {
    // The key must exist and have at least one line, as nothing is checked here; IndexOf serves
    // for keys that may be absent.
    return *GetDialogTable()->Find(noun, verb, dialogCase)->lines[0];
}

void DialogWorld::Frames(int count, float step) {
    for (int i = 0; i < count; ++i) {
        app.gameTime += step;
        // The player runs before the faces, so a line it hands to a character can start within the
        // same frame. The server is not stepped.
        if (dialogClient->player) dialogClient->player->UpdateRenderObject(step);
        for (Char* c : people)
            c->Body().Face().ClientUpdate(step);
    }
}

} // namespace dialogtest
