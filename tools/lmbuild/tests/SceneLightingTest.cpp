// The lightmap tool on small buildings compiled into a scratch folder beside their textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/scene/tests/SceneTestSupport.h"
#include "platform/headless.h"
#include "tools/lmbuild/SceneLighting.h"
#include "tools/scenec/SceneCompiler.h"
#include "tools/texgen/TextureSheet.h"

namespace {

// Each test gets a folder and engine globals of its own, so no lit scene, texture or game object
// carries over from one test to the next.
class SceneLighting : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset();
        ResetEngineGlobals();
        // The random suffix keeps two runs on one machine out of each other's folder, which
        // TearDown deletes whole.
        folder = std::filesystem::temp_directory_path() / ("vesk-lmbuild-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        // LightSceneFile wants a scene's textures in the scene's own folder, so these bitmaps are
        // written before a test compiles anything.
        for (const char* name : {"plaster", "panel", "frame", "oak", "default"}) {
            texgen::TextureSpec spec;
            spec.name = name;
            Write(spec.name + ".bmp", texgen::EncodeBmp(texgen::Texels(spec), spec.size, spec.size));
        }
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        ResetEngineGlobals();
        plat::headless::Reset();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be opened reads as an empty vector, not as a failure; the "no file" case
    // below relies on this to compare before with after.
    std::vector<uint8_t> Read(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string Compile(const std::string& source, const std::string& name = "test.scn") {
        std::vector<uint8_t> bytes;
        std::string error;
        // EXPECT does not stop the test, so after a compile error the bytes are still written and
        // the later checks fail as well.
        EXPECT_TRUE(scenec::CompileBuilding(source, "test.bld", bytes, error)) << error;
        Write(name, bytes);
        return (folder / name).string();
    }
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives entries in no set order; sorting makes the result comparable
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder;
};

TEST_F(SceneLighting, LightsTheFileInPlaceAndLeavesNoScratchFiles) {
    const std::string path = Compile(kLitTwoRooms);
    const std::vector<uint8_t> unlit = Read("test.scn");
    std::string message;
    // ASSERT, since the checks that follow mean nothing unless the file was lit.
    ASSERT_EQ(lmbuild::LightSceneFile(path, 1, message), lmbuild::LightResult::Lit) << message;
    EXPECT_NE(Read("test.scn"), unlit);
    EXPECT_GT(Read("test.scn").size(), unlit.size());
    // The whole folder is compared, so a scratch copy left behind shows up as an extra name.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"default.bmp", "frame.bmp", "oak.bmp", "panel.bmp", "plaster.bmp",
                                                   "test.scn"}));
    EXPECT_EQ(gEngineGlobals->game, nullptr);

    // The file now loads lit: a second run has nothing to do and writes nothing.
    const std::vector<uint8_t> lit = Read("test.scn");
    EXPECT_EQ(lmbuild::LightSceneFile(path, 1, message), lmbuild::LightResult::AlreadyLit) << message;
    EXPECT_EQ(Read("test.scn"), lit);
}

TEST_F(SceneLighting, RefusesWhatItCannotLightAndLeavesTheFileAlone) {
    struct Case {
        const char* what;
        const char* source; // null: no file is written
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"no lights", kTwoRooms, "test.scn", "test does not contain any lights"},
        {"no file", nullptr, "absent.scn", "cannot read "},
        {"not a scene", kTwoRooms, "test.bin", " is not a scene file (.scn)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The "not a scene" case compiles the same valid building under another extension, so it
        // is the file's name that gets it refused.
        const std::string path = c.source ? Compile(c.source, c.file) : (folder / c.file).string();
        const std::vector<uint8_t> before = Read(c.file);
        std::string message;
        EXPECT_EQ(lmbuild::LightSceneFile(path, 1, message), lmbuild::LightResult::Failed);
        // Only the fixed part of each message is looked for, as the tool may put a path or scene
        // name around it.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(Read(c.file), before);
        EXPECT_EQ(gEngineGlobals->game, nullptr);
    }
}

} // namespace
