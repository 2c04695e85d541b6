#pragma once
// Spoken dialog in the test building: the shipped dialog table with its
// recordings' real lengths, a client game that keeps the dialog records it
// sends and hands them to its own dialog player, the sounds the speech
// queues start with their placement and volume, and the subtitles shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestWorld.h"
#include "game/characters/Char.h"
#include "game/data/DialogDataTable.h"
#include "game/data/TableAssets.h"
#include "game/entity/HudService.h"
#include "game/level/DialogPlayer.h"

namespace dialogtest {

// Only the dialog recordings resolve: by the engine's sound resources, with their files' lengths.
class RecordingAssets : public TableAssets {
public:
    ResourceHandle FindSkelAnim(const char*) override { return 0; }
    ResourceHandle FindTexture(const char*, bool) override { return 0; }
    const char* TextureName(ResourceHandle) override { return ""; }
    bool TextureHasAlpha(ResourceHandle) override { return false; }
    void ConvertTextureToAlpha(ResourceHandle, bool) override {}
    void LockTexture(ResourceHandle) override {}
    void UnlockTexture(ResourceHandle) override {}
    bool BlendSpritesNeedAlpha() override { return false; }
    bool AddSpritesNeedAlpha() override { return false; }
    ResourceHandle FindSprite(const char*) override { return 0; }
    ResourceHandle FindSound(const char*, bool) override { return 0; }
    void LockSound(ResourceHandle) override {}
    void UnlockSound(ResourceHandle) override {}
    ResourceHandle FindSoundRes(const char* name) override;
    void ReleaseSoundRes(ResourceHandle) override {}
    float SoundResLength(ResourceHandle sound) override;
};

// A sound a queue started: its data, where and how loud.
struct Played {
    ResourceHandle data; // the sound resource
    bool positioned;
    GVector position;
    float inner, outer, volume;
    bool noEnvironment;
    uint32_t category;
};

class RecordingVarServices : public testworld::WorldServices {
public:
    void PlaySoundInstance(ResourceHandle sound, const GVector* position, float inner, float outer, int loop,
                           float volume, int noEnvironment) override;
    std::vector<Played> played;
};

class RecordingHud : public HudService {
public:
    void AddChatLine(const char* text, int32_t senderSlot, int32_t) override {
        lines.emplace_back(std::string(text) + " @" + std::to_string(senderSlot));
    }
    std::vector<std::string> lines;
};

class DialogQueries : public FakeMissionQueries {
public:
    int32_t GetDisplayDialogSetting() override { return subtitles; }
    bool IsPaintballGame() override { return paintball; }
    bool IsTutorial() override { return tutorial; }
    int32_t subtitles = 0;
    bool paintball = false;
    bool tutorial = false;
};

// The test building's client lists, with a local player, the dialog player
// as its standard entity and the dialog records it sends kept.
class DialogClient : public EntityClientGame {
public:
    explicit DialogClient(TestClient& lists) : lists_(lists) {}
    EntityList& MainList() override { return lists_.main; }
    EntityList& ActorList() override { return lists_.actors; }
    void QueueChangedEntity(EntityRecord& record) override { lists_.QueueChangedEntity(record); }
    void RemoveEntity(EntityRecord& record) override { lists_.RemoveEntity(record); }
    GameEntity* FindCellEntity(int32_t) override { return nullptr; }
    int32_t CellNumberOf(const GameEntity& cell) override { return lists_.CellNumberOf(cell); }
    GameEntity* FindCharBySlot(int32_t slot) override;
    GameEntity* GetLocalPlayerChar() override { return localPlayer; }
    GameEntity* GetStandardEntity(StandardEntity kind) override {
        return kind == StandardEntity::kDialogPlayer ? player : nullptr;
    }
    int SendMessage(int32_t type, const void* data, uint32_t length, const void*, uint32_t, int) override;
    // Every record is heard here; the audience rule is the client game's.
    float HandleDialogRecord(const uint8_t* record, uint32_t length) override;

    GameEntity* localPlayer = nullptr;
    DialogPlayer* player = nullptr;
    std::vector<std::vector<uint8_t>> sent;

private:
    TestClient& lists_;
};

class DialogWorld : public testworld::TestWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // A client character of the figure's skin at the place, with its slot.
    Char* Person(const char* body, uint8_t id, const GVector& at, const char* skin = "figure");
    // The client's dialog player, made as a client game makes its copy.
    DialogPlayer* ClientDialogPlayer();
    // The table's index of the key; 0 when absent.
    int32_t IndexOf(const char* noun, const char* verb, const char* dialogCase) const;
    const DialogLine& LineOf(const char* noun, const char* verb, const char* dialogCase) const;
    // Advances the game time by the frames and runs the dialog player and the faces.
    void Frames(int count, float step = testworld::kFrame);

    RecordingAssets assets;
    RecordingVarServices sounds;
    RecordingHud hud;
    DialogQueries dialogQueries;
    DialogClient* dialogClient = nullptr;
    std::vector<Char*> people;
};

} // namespace dialogtest
