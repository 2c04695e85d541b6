#pragma once
// Scenes loaded the way the game loads them: files in a folder of their own
// (also the current directory, where copies of lightmap sections go), a game
// object that records what the scene hands it, and buildings compiled by scenec.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/FileManager.h"
#include "engine/GKeyValue.h"
#include "engine/render/GTexture.h"
#include "engine/scene/GScene.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "platform/files.h"

// Files of one folder by bare name, answering Find with their path as the directory index does.
class FolderFiles : public FileManager {
public:
    explicit FolderFiles(std::string folder) : folder_(std::move(folder)) {}
    GMemStream* Open(const char* name) override {
        std::ifstream in(folder_ + "/" + name, std::ios::binary);
        if (!in) return nullptr;
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++opens;
        auto* stream = new GMemStream;
        void* block = TrackedNew(bytes.empty() ? 1 : bytes.size());
        std::copy(bytes.begin(), bytes.end(), static_cast<char*>(block));
        stream->OpenOnBuffer(block, static_cast<uint32_t>(bytes.size()), true, GStream::kRead);
        return stream;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        const std::string path = folder_ + "/" + name;
        if (!std::filesystem::exists(path)) return false;
        std::snprintf(buffer, size, "%s", path.c_str());
        return true;
    }
    int opens = 0;

private:
    std::string folder_;
};

// The textures the demo building names.
inline const char* const kDemoTextures[] = {"default",       "plaster_cream", "tiles_checker",  "ceiling_panels",
                                            "panel_walnut",  "carpet_blue",   "concrete_bare",  "concrete_floor",
                                            "frame_painted", "door_oak"};

// A checkerboard of its own shade for each named texture (64 by 64); false when one cannot be made.
inline bool MakeCheckerTextures(GEngine& game, const char* const* names, size_t count) {
    int shade = 0;
    for (size_t i = 0; i < count; ++i) {
        GTexture* t = game.GetTexture(game.FindOrCreateTexture(names[i], false));
        t->Create(64, 64, kOpaqueTexture);
        GTextureSurface* s = t->Level(0);
        uint16_t* p = s->Lock();
        if (!p) return false;
        const uint16_t light = static_cast<uint16_t>(0xFFFF - 0x0841 * (shade % 4));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                p[y * s->pitch / 2 + x] = ((x / 16 + y / 16) % 2) ? light : 0x8410;
        s->Unlock();
        ++shade;
    }
    return true;
}

// One SpawnSceneEntity call.
struct SpawnCall {
    uint32_t scene;
    std::string classname;
    int tag, light, server;
    bool operator==(const SpawnCall&) const = default;
};

class SceneTestGame : public WorldTestGame {
public:
    void SpawnSceneEntity(uint32_t scene, PtrArray* pairs, int tag, int light, int server) override {
        const GKeyValue* classname = pairs ? GKeyValue::Find(*pairs, "classname") : nullptr;
        spawns.push_back({scene, classname ? classname->Value() : "", tag, light, server});
    }
    std::vector<SpawnCall> spawns;
};

class SceneTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        previous = std::filesystem::current_path().string();
        folder = (std::filesystem::temp_directory_path() / ("vesk-scene-" + std::to_string(std::random_device{}())))
                     .string();
        std::filesystem::create_directories(folder);
        plat::SetCurrentDirectory(folder);
        files = new FolderFiles(folder);
        list = new FileManagerList;
        list->Add(files);
        gEngineGlobals->fileManager = list;
        engine = new SceneTestGame;
        game = engine;
        gEngineGlobals->game = engine;
        StubTextures(engine, {"default", "plaster", "panel", "frame", "oak"});
    }
    void TearDown() override {
        // The engine's tables go first: unloading deletes the scenes' copy files.
        WorldTest::TearDown();
        engine = nullptr;
        delete list;
        plat::SetCurrentDirectory(previous);
        std::filesystem::remove_all(folder);
    }

    // Compiles the building into the folder as <name>.scn.
    void WriteScene(const std::string& name, const std::string& source) { WriteBytes(name + ".scn", Compile(source)); }
    void WriteBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
        std::ofstream(folder + "/" + file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> ReadBytes(const std::string& file) const {
        std::ifstream in(folder + "/" + file, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Names of the files now in the folder, sorted.
    std::vector<std::string> FolderListing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    GScene* Scene(ResourceHandle h) { return engine->GetScene(h); }
    // Textures that count as loaded with no image: solids lock their textures as they load,
    // and these tests draw nothing.
    static void StubTextures(GEngine* on, std::initializer_list<const char*> names) {
        for (const char* n : names)
            on->GetTexture(on->FindOrCreateTexture(n, false))->loaded = 1;
    }

    std::string previous;
    std::string folder;
    FolderFiles* files = nullptr;
    FileManagerList* list = nullptr;
    SceneTestGame* engine = nullptr;
};

// The two rooms with a light in the west room and the door; light 0 is entity 1.
inline const std::string kLitTwoRooms = std::string(kTwoRooms) + R"(
entity
    key classname light
    key origin "128 100 128"
    key endrange "300"
end
)";
