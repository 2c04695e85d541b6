#pragma once
// What the door and trigger tests share: a probe that keeps the commands the
// target lists send it, a sound sender that keeps what the server plays, and
// doors spawned from a standard set of keys.
#include <cstring>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "game/data/SoundDataTable.h"
#include "game/data/TableAssets.h"
#include "game/level/Door.h"
#include "game/level/Trigger.h"

namespace doortest {

// Every command a probe received, as "name:command".
std::vector<std::string>& ProbeLog();

// How many commands the probe of that name received.
int ProbeCount(const char* name);

class SoundRecorder : public GameEntity {
public:
    void PostSound(int32_t soundIndex, const GVector*) override { played.push_back(soundIndex); }
    int Count(const char* name) const {
        int32_t index = 0;
        GetSoundData(name, &index);
        int n = 0;
        for (int32_t p : played)
            n += p == index ? 1 : 0;
        return n;
    }
    std::vector<int32_t> played;
};

// The engine's sound data behind the sound table's rows and textures behind
// the sprites, never loaded: a client's sounds then name their files and its
// decals have a texture to show.
class NamedSoundAssets : public TableAssets {
public:
    explicit NamedSoundAssets(GEngine& engine) : engine_(engine) {}
    ResourceHandle FindSkelAnim(const char*) override { return 0; }
    // Counted as loaded: the tests draw nothing.
    ResourceHandle FindTexture(const char* name, bool) override;
    const char* TextureName(ResourceHandle) override { return ""; }
    bool TextureHasAlpha(ResourceHandle) override { return false; }
    void ConvertTextureToAlpha(ResourceHandle, bool) override {}
    void LockTexture(ResourceHandle) override {}
    void UnlockTexture(ResourceHandle) override {}
    bool BlendSpritesNeedAlpha() override { return false; }
    bool AddSpritesNeedAlpha() override { return false; }
    ResourceHandle FindSprite(const char*) override { return 0; }
    ResourceHandle FindSound(const char* name, bool) override { return engine_.FindOrCreateSoundRes(name, false); }
    void LockSound(ResourceHandle) override {}
    void UnlockSound(ResourceHandle) override {}
    ResourceHandle FindSoundRes(const char*) override { return 0; }
    void ReleaseSoundRes(ResourceHandle) override {}
    float SoundResLength(ResourceHandle) override { return 0.0f; }

private:
    GEngine& engine_;
};

// The test world's services, naming each sound's file as it starts (a
// channel's instance handle is used again by its next sound).
class NamingServices : public testworld::WorldServices {
public:
    explicit NamingServices(testworld::WorldServices& base) : base_(base) {}
    ResourceHandle CurrentScene() override { return base_.scene; }
    // A door's solid takes its charge's decal.
    int32_t RenderKindOf(GameEntity& entity) override;
    NetVarSolid* SolidOf(GameEntity& entity) override;
    void PlaySoundInstance(ResourceHandle sound, const GVector* position, float inner, float outer, int loop,
                           float volume, int noEnvironment) override;
    std::vector<std::string> files;

private:
    testworld::WorldServices& base_;
};

class DoorWorld : public testworld::TestWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // The keys of a shut door spawned at run time (so without a solid, hinged at
    // the origin), 64 wide towards +z, opening 90 degrees at 90 degrees a second;
    // a change with an empty value drops the key.
    static Keys DoorKeys(Keys changes);
    door* SpawnDoor(Keys changes = {});
    GameEntity* SpawnProbe(const char* name);
    // Steps until the server's door has that state; false after three seconds.
    bool StepUntil(const door& d, uint8_t state);
    // The file names of the sounds the client played, in order.
    std::vector<std::string> ClientSoundFiles() const;

    SoundRecorder serverSounds;
    std::unique_ptr<NamingServices> naming;
    std::unique_ptr<NamedSoundAssets> assets;
};

} // namespace doortest
