#pragma once
// What the tests of the mission tables share: engine resources that only
// record what the tables ask for, and the running game's tables over files
// held in memory.
#include <map>
#include <memory>
#include <string>

#include "TableTestSupport.h"
#include "game/data/GameTables.h"
#include "game/data/TableAssets.h"

namespace tabletest {

// Handles by name, one per (kind, name) in the order asked for.
class FakeAssets : public TableAssets {
public:
    ResourceHandle FindSkelAnim(const char* name) override { return Handle("anim", name); }
    ResourceHandle FindTexture(const char* name, bool load) override;
    const char* TextureName(ResourceHandle texture) override;
    bool TextureHasAlpha(ResourceHandle texture) override;
    void ConvertTextureToAlpha(ResourceHandle texture, bool additive) override;
    void LockTexture(ResourceHandle texture) override { ++textureLocks[texture]; }
    void UnlockTexture(ResourceHandle texture) override { --textureLocks[texture]; }
    bool BlendSpritesNeedAlpha() override { return blendNeedsAlpha; }
    bool AddSpritesNeedAlpha() override { return addNeedsAlpha; }
    ResourceHandle FindSprite(const char* name) override { return Handle("sprite", name); }
    ResourceHandle FindSound(const char* name, bool) override { return Handle("sound", name); }
    void LockSound(ResourceHandle sound) override { ++soundLocks[sound]; }
    void UnlockSound(ResourceHandle sound) override { --soundLocks[sound]; }
    ResourceHandle FindSoundRes(const char* name) override { return Handle("soundres", name); }
    void ReleaseSoundRes(ResourceHandle sound) override { ++soundReleases[sound]; }
    float SoundResLength(ResourceHandle sound) override { return sound ? 1.5f : 0.0f; }

    // The handle a name has (0 when never asked for).
    ResourceHandle Known(const std::string& kind, const std::string& name) const;
    std::string NameOf(ResourceHandle handle) const;

    std::map<std::string, bool> texturesWithAlpha; // by lower-case name
    std::map<ResourceHandle, int> textureLocks, soundLocks, soundReleases, converted;
    std::map<std::string, int> texturesLoaded;
    bool blendNeedsAlpha = false;
    bool addNeedsAlpha = false;

private:
    ResourceHandle Handle(const std::string& kind, const char* name);

    std::map<std::string, ResourceHandle> handles_; // "kind:lower-case name"
    std::map<ResourceHandle, std::string> names_;
};

class MissionTableTest : public TableTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Parses the text into the table as a required file.
    template <class Table> void Load(Table& table, const std::string& text) {
        auto stream = StreamOf(text);
        table.Parse(*stream, 1);
    }
    // The fatal text of parsing the text into a fresh table.
    template <class Table> std::string LoadError(const std::string& text) {
        Table table;
        auto stream = StreamOf(text);
        return FatalTextOf([&] { table.Parse(*stream, 1); });
    }
    // Parses the text as an override file: never reports.
    template <class Table> void LoadOverride(Table& table, const std::string& text) {
        auto stream = StreamOf(text);
        ExpectQuiet([&] { table.Parse(*stream, 0); });
    }

    FakeAssets assets;
    std::unique_ptr<GameTables> tables;
};

// A file of the game's own data folder; empty when it cannot be read.
std::string ReadDataFile(const char* name);

} // namespace tabletest
