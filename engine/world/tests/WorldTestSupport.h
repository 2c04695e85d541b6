#pragma once
// A quiet game object for the fatal-error path, small buildings compiled by
// scenec, and loading them into a plain scene. Header only: the scene tests use it too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/NullGame.h"
#include "engine/GMemStream.h"
#include "engine/scene/SceneFileContents.h"
#include "engine/world/GDSolid.h"
#include "engine/world/GWSolid.h"
#include "platform/headless.h"
#include "platform/process.h"
#include "tools/scenec/SceneCompiler.h"

// Two rooms side by side with a doorway through the wall between them and a door in it.
//   west: x 0..256, east: x 272..528, both z 0..256 and y 0..128; doorway x 256..272, z 96..160, y 0..96.
inline const char* const kTwoRooms = R"(
room west
    box 0 0 0  256 128 256
    texture all plaster
end
room east
    box 272 0 0  528 128 256
    texture all panel
end
doorway gap west east
    box 256 0 96  272 96 160
    texture all frame
end
door slab
    box 262 0 96  266 96 160
    texture all oak
    key classname door
end
entity
    key classname worldspawn
end
)";

class WorldTestGame : public NullGame {
public:
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The building compiled; a failure to compile fails the test.
    static std::vector<uint8_t> Compile(const std::string& source);
    // Loads the bytes as "test.scn" into the scene; false when the load was refused.
    static bool Load(const std::vector<uint8_t>& bytes, SceneFileContents& scene);
    // A game object for the fatal path; the test owns it until a fatal error deletes it.
    WorldTestGame* MakeGame();
    // The text of the fatal error the call raises; "(none)" when it raises none.
    template <typename Call> std::string FatalText(Call call);

    WorldTestGame* game = nullptr;
};

std::string LastMessageBox();

inline void WorldTest::SetUp() {
    plat::headless::Reset();
    ResetEngineGlobals();
}

inline void WorldTest::TearDown() {
    delete gEngineGlobals->game;
    game = nullptr;
    ResetEngineGlobals();
    plat::headless::Reset();
}

inline std::vector<uint8_t> WorldTest::Compile(const std::string& source) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(scenec::CompileBuilding(source, "test.bld", bytes, error)) << error;
    return bytes;
}

inline bool WorldTest::Load(const std::vector<uint8_t>& bytes, SceneFileContents& scene) {
    GMemStream stream;
    void* block = TrackedNew(bytes.size() ? bytes.size() : 1);
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    stream.OpenOnBuffer(block, static_cast<uint32_t>(bytes.size()), true, GStream::kRead);
    return scene.Load(stream, "test.scn", "test");
}

inline WorldTestGame* WorldTest::MakeGame() {
    game = new WorldTestGame;
    gEngineGlobals->game = game;
    return game;
}

inline std::string LastMessageBox() {
    const auto boxes = plat::headless::MessageBoxes();
    return boxes.empty() ? std::string("(no box)") : boxes.back().text;
}

template <typename Call> std::string WorldTest::FatalText(Call call) {
    if (!game) MakeGame();
    try {
        call();
    } catch (const plat::ProcessExit&) {
        game = nullptr;
        return LastMessageBox();
    }
    return "(none)";
}
