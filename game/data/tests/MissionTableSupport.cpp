/*
 * Provides what the mission table tests run on: fake engine resources, effect classes under known
 * names and ids, and a fixture that installs both the fakes and a fresh set of game tables. Tables
 * ask the fakes for resources by name and get small numbers back, and the tests then compare those
 * numbers or read the recorded counts. The fixture sets global pointers, so its set-up and
 * tear-down must mirror each other.
 */
#include "MissionTableSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/data/PluginRegistry.h"

namespace tabletest {

namespace {

// Stand-ins for the game's effect classes, under their names and ids.
struct TestEffect : TrackedObject {
    virtual ~TestEffect() = default;
};
// These objects register themselves during static initialisation. All make the same empty
// TestEffect, since only the name and id matter here; both must be unique within a type, because
// the registry drops a duplicate.
PluginRegistration<TestEffect, TestEffect> gMulti(kPluginEffect, "MultiEffects", 1000);
PluginRegistration<TestEffect, TestEffect> gSparks(kPluginEffect, "Sparks", 1005);
PluginRegistration<TestEffect, TestEffect> gSmoke(kPluginEffect, "SmokeEffect", 1008);
PluginRegistration<TestEffect, TestEffect> gSprite(kPluginEffect, "SpriteExp", 1001);
PluginRegistration<TestEffect, TestEffect> gShell(kPluginEffect, "ShellCasing", 1011);
PluginRegistration<TestEffect, TestEffect> gLight(kPluginEffect, "LightEffect", 1002);
PluginRegistration<TestEffect, TestEffect> gFlash(kPluginEffect, "LightFlash", 1003);
PluginRegistration<TestEffect, TestEffect> gFlicker(kPluginEffect, "LightFlicker", 1004);
PluginRegistration<TestEffect, TestEffect> gSound(kPluginEffect, "SoundEffect", 1006);
PluginRegistration<TestEffect, TestEffect> gDecal(kPluginEffect, "DecalEffect", 1007);
PluginRegistration<TestEffect, TestEffect> gThrowSkin(kPluginEffect, "ThrowSkinEffect", 1010);
PluginRegistration<TestEffect, TestEffect> gMagazine(kPluginEffect, "MagazineEffect", 1015);
PluginRegistration<TestEffect, TestEffect> gLaser(kPluginEffect, "LaserEffect", 3000);
PluginRegistration<TestEffect, TestEffect> gTracer(kPluginEffect, "TracerEffect", 3001);
// Rain and the launcher's missile.
PluginRegistration<TestEffect, TestEffect> gRain(kPluginEffect, "RainEffect", 1070);
PluginRegistration<TestEffect, TestEffect> gMissile(kPluginEffect, "MissileEffect", 2000);

// Changes only A to Z, so the result does not depend on the locale.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// Gives the same handle for the same kind and name in any case. A null or empty name gives 0,
// which stands for no resource.
ResourceHandle FakeAssets::Handle(const std::string& kind, const char* name) {
    if (!name || !name[0]) return 0;
    const std::string key = kind + ":" + Lower(name);
    auto it = handles_.find(key);
    if (it != handles_.end()) return it->second;
    // Entries are never removed, so size + 1 is unused: the first name gets 1, the next 2. The
    // count runs across all kinds, so a handle alone identifies its resource.
    const ResourceHandle handle = static_cast<ResourceHandle>(handles_.size() + 1);
    handles_[key] = handle;
    names_[handle] = name;
    return handle;
}

// Only requests that ask for loading are counted; a plain lookup still creates the handle.
ResourceHandle FakeAssets::FindTexture(const char* name, bool load) {
    const ResourceHandle handle = Handle("texture", name);
    if (load && handle) ++texturesLoaded[Lower(name)];
    return handle;
}

// The pointer stays valid as long as this object: map nodes do not move, and a name is written
// once, when its handle is made.
const char* FakeAssets::TextureName(ResourceHandle texture) {
    auto it = names_.find(texture);
    return it == names_.end() ? "" : it->second.c_str();
}

// A converted texture has alpha from then on, whatever the test set in texturesWithAlpha, as it
// would after a real conversion.
bool FakeAssets::TextureHasAlpha(ResourceHandle texture) {
    if (converted.count(texture)) return true;
    auto it = texturesWithAlpha.find(Lower(NameOf(texture)));
    return it != texturesWithAlpha.end() && it->second;
}

void FakeAssets::ConvertTextureToAlpha(ResourceHandle texture, bool) {
    ++converted[texture];
}

// Looks up without creating, so asking from a test does not add a handle the tables never
// requested.
ResourceHandle FakeAssets::Known(const std::string& kind, const std::string& name) const {
    auto it = handles_.find(kind + ":" + Lower(name));
    return it == handles_.end() ? 0 : it->second;
}

std::string FakeAssets::NameOf(ResourceHandle handle) const {
    auto it = names_.find(handle);
    return it == names_.end() ? std::string() : it->second;
}

// The base set-up runs first because 'files' belongs to it. The assets are installed before the
// tables are created, so a table finds them from its first use.
void MissionTableTest::SetUp() {
    TableTest::SetUp();
    // Tests that look texts up put their own before the first use.
    files->Put("strings.dat", "Strings\n{\nplaceholder held\n}\n");
    SetTableAssets(&assets);
    tables = std::make_unique<GameTables>();
    SetGameTables(tables.get());
}

// The global pointer is cleared before the tables are destroyed, so it never points at a dead
// object. The assets stay installed until after that, so anything a table releases in its
// destructor still reaches them.
void MissionTableTest::TearDown() {
    SetGameTables(nullptr);
    tables.reset();
    SetTableAssets(nullptr);
    TableTest::TearDown();
}

std::string ReadDataFile(const char* name) {
    // The fixtures folder may not exist; the tests folder beside it does.
    const std::filesystem::path tests = std::filesystem::path(VESK_TEST_FIXTURES).parent_path();
    // Goes up three folders from the tests, so game/data/tests leads to the 'data' folder beside
    // 'game'. Binary mode keeps the line endings as they are in the file.
    std::ifstream in(tests / ".." / ".." / ".." / "data" / name, std::ios::binary);
    std::ostringstream text;
    // A file that could not be opened yields no characters, so the result is an empty string and
    // not an error.
    text << in.rdbuf();
    return text.str();
}

} // namespace tabletest
