#pragma once
// The test building ("testworld", compiled from data/src by the build) loaded
// on both sides of one headless process: the server's entities step on the
// frozen clock, their changes reach the client copies through the same update
// blocks a link carries, and what the games tell the player is kept.
//
// The building: the hall (floor 0, x 0..256) and, through a doorway in its east
// wall, the back room (floor 8, x 272..528), both z 0..256; a shut door solid
// ("hall_door", a movable solid at x 262..266, z 96..160); `worldspawn` with the
// music "cannery_hum"; the cells "hall" ("music" "none", "hallway") and
// "backroom" (no music, "warehouse"); the sprite "hall_glow". The skin table
// holds the build's skins and two made figures: "figure" (grips "grip1" to
// "grip3", head part 0x000040) and "held" (held at "grip1" by its root bone).
#include <functional>
#include <string>
#include <vector>

#include "CharacterTestSupport.h"
#include "engine/GEngine.h"
#include "engine/NullGame.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/app/Preferences.h"
#include "game/data/GameTables.h"
#include "game/entity/VarServices.h"

class FileManagerList;

namespace testworld {

inline constexpr float kFrame = 0.04f;
inline constexpr float kHallFloor = 0.0f;
inline constexpr float kBackRoomFloor = 8.0f;

// The engine's game object: the scene's entities go to the server and the client.
class WorldEngine : public NullGame {
public:
    void SpawnSceneEntity(uint32_t scene, PtrArray* pairs, int tagPlusOne, int lightPlusOne, int server) override;
    class TestWorld* world = nullptr;
};

// The scene the entity layer asks for traces, solids and cells; the sounds it plays are kept.
class WorldServices : public VarServices {
public:
    struct Sound {
        ResourceHandle sound;
        bool positioned;
        GVector position;
        int loop;
        float outer;
    };
    ResourceHandle CurrentScene() override { return scene; }
    void PlaySoundInstance(ResourceHandle sound, const GVector* position, float, float outer, int loop, float,
                           int) override {
        sounds.push_back({sound, position != nullptr, position ? *position : GVector{0, 0, 0}, loop, outer});
    }
    ResourceHandle scene = 0;
    std::vector<Sound> sounds;
};

// The game's state as the level's queries see it: the loaded scene, a fresh set-up.
class WorldState : public GameStateSource {
public:
    const GameSetup& GetQuerySetup() const override { return setup; }
    const Preferences& GetQueryPrefs() const override { return prefs; }
    int32_t GetDisplayDevice() const override { return 2; }
    bool IsChangeTrackingOn() const override { return true; }
    bool IsCustomCampaignPlaying() const override { return false; }
    ResourceHandle GetQuerySceneHandle() const override { return scene; }
    GameSetup setup;
    Preferences prefs;
    ResourceHandle scene = 0;
};

class TestWorld : public CharacterTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the building on both sides; false when it cannot be found or read.
    bool LoadScene(const char* name = "testworld");
    // Nothing is drawn: the officers' own textures count as loaded.
    void MarkOfficerTexturesLoaded();
    // A server entity from key=value pairs, as the server spawns one at run time.
    GameEntity* SpawnServer(const char* className, Keys keys);
    // The frames: the due entity messages are delivered, every server entity steps and the collision sweep runs, the
    // changes reach the client, and every client copy updates.
    void Step(int frames = 1);
    // Run in each frame of Step once the server's entities have kept their last places, before they
    // update: a test moves things here as the frame's own motion.
    std::function<void()> beforeUpdates;
    // The client's copy of a server entity; null until an update made it.
    GameEntity* ClientCopy(const GameEntity& serverEntity) const;
    // The first entity of the class (and name, when given) on either side.
    GameEntity* FindServer(const char* className, const char* name = nullptr) const;
    GameEntity* FindClient(const char* className, const char* name = nullptr) const;
    // Console lines so far: the games' texts, then the console's own lines.
    std::vector<std::string> ConsoleLines() const;
    // Sounds played so far.
    const std::vector<WorldServices::Sound>& Sounds() const { return services.sounds; }

    // Spawns the scene's entity on one side (the engine's hook).
    friend class WorldEngine;
    void SpawnFromScene(ResourceHandle sceneHandle, PtrArray* pairs, int tagPlusOne, int lightPlusOne, bool serverSide);
    void Replicate();
    void ApplyUpdate(const uint8_t* data, uint32_t size, TestClient& target);

    WorldEngine* engine = nullptr;
    WorldServices services;
    WorldState state;
    std::unique_ptr<GameTables> tables;
    FileManagerList* files = nullptr;
    ResourceHandle scene = 0;
    uint32_t sequence = 2;
    uint16_t clientSerial = 1825;
    // The game console: its variables ("Gravity", "Friction") and its lines.
    std::unique_ptr<TestConsole> console;

    // Further clients of the same server (owned by the test), at the update
    // destinations after the first client's: each receives the updates and
    // runs its frame after the first, its game installed as the client game
    // meanwhile. They get no map entities of their own: their copies come by
    // update.
    struct OtherClient {
        TestClient* lists;
        EntityClientGame* game;
    };
    std::vector<OtherClient> otherClients;
};

} // namespace testworld
