/*
 * Gives navigation tests a fixture that installs a game, a file manager and a debug sink in the
 * engine's globals, then takes them down again after each test. Tests fill the in-memory files and
 * the fake world, run the code, and read back message boxes, debug lines or files written to the
 * scratch folder. Tests share those globals, so SetUp and TearDown must stay paired.
 */
#pragma once
// A headless game object whose fatal errors are catchable, a scratch working
// folder, files served from memory, and rooms with floors in the fake world.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FakeNavWorld.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/NullGame.h"
#include "game/entity/GameError.h"
#include "platform/headless.h"
#include "platform/constants.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/window.h"

// Contents and paths are separate maps: Open looks only in files, while Find answers for a name in
// either.
class NavMemoryFiles : public FileManager {
public:
    GMemStream* Open(const char* name) override {
        auto it = files.find(name);
        if (it == files.end()) return nullptr;
        auto* stream = new GMemStream;
        const auto size = static_cast<uint32_t>(it->second.size());
        stream->OpenOnBuffer(nullptr, size, true, GStream::kReadWrite);
        stream->Write(it->second.data(), size);
        // Writing leaves the position at the end, so without this a reader would start past the
        // data.
        stream->Seek(0);
        return stream;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        auto it = paths.find(name);
        // A name known only to files leaves an empty string in the buffer, yet Find still returns
        // true.
        std::snprintf(buffer, size, "%s", it == paths.end() ? "" : it->second.c_str());
        return it != paths.end() || files.count(name) > 0;
    }
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> paths;
};

class NavMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before the directory changes below, as TearDown needs it to go back.
        home = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() /
                 ("navmap_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run with the same seed and test name would have used this same folder.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        plat::SetCurrentDirectory(folder.string());
        gEngineGlobals->game = new NullGame;
        plat::headless::ClearMessageBoxes();
        ResetAITuning();
        ResetPointTowardCache();
        ResetResolveDestinationReport();
        world.mapName = "test";
        // The pointer is kept so tests can add contents after the list is installed.
        files = new NavMemoryFiles;
        auto* list = new FileManagerList;
        list->Add(files);
        gEngineGlobals->fileManager = list;
        SetEntityDebugSink(&CaptureDebug);
        DebugLines().clear();
    }
    void TearDown() override {
        SetEntityDebugSink(nullptr);
        plat::headless::SetIdleSource(nullptr);
        plat::headless::SetMessageBoxHandler(nullptr);
        // The map member is destroyed after TearDown, so the global must not go on pointing at it.
        gCubeCellMap = nullptr;
        delete gEngineGlobals->fileManager;
        gEngineGlobals->fileManager = nullptr;
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
        // Leaves the scratch folder first, since some platforms refuse to remove the current
        // directory.
        plat::SetCurrentDirectory(home.string());
        std::filesystem::remove_all(folder);
    }

    // Runs a call that must end in a fatal error; its text.
    std::string FatalTextOf(const std::function<void()>& call) {
        // Old boxes go first, so the last one found after the exit belongs to this call.
        plat::headless::ClearMessageBoxes();
        try {
            call();
        } catch (const plat::ProcessExit&) {
            // Puts a game in place so the test can carry on after the exit and TearDown has one to
            // delete.
            gEngineGlobals->game = new NullGame;
            auto boxes = plat::headless::MessageBoxes();
            return boxes.empty() ? std::string("(no box)") : boxes.back().text;
        }
        ADD_FAILURE() << "no fatal error";
        return {};
    }

    // A room over a floor (surface 0) whose top is the room's bottom; world units.
    FakeRoom& FloorRoom(const std::string& name, float x0, float z0, float x1, float z1, float y = 0.0f,
                        float height = 100.0f) {
        // The slab reaches 40 past the room on each side in x and z. With y = 0 its top is 0.2,
        // the height GridToWorld gives for grid height 0. A room from (0, 0) to (100, 50) gets a
        // floor from {-40, -10, -40} to {140, 0.2, 90}.
        world.AddBox({x0 - 40, y - 10, z0 - 40}, {x1 + 40, y + 0.2f, z1 + 40}, 0);
        return world.AddRoom(name, {x0, y, z0}, {x1, y + height, z1});
    }

    // A file that can't be opened reads as empty, just like one with no bytes. Relative names
    // resolve in the scratch folder.
    std::string ReadFile(const std::string& name) {
        std::string out;
        if (FILE* f = std::fopen(name.c_str(), "rb")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
            std::fclose(f);
        }
        return out;
    }

    std::vector<std::string> Warnings() {
        std::vector<std::string> out;
        for (auto& b : plat::headless::MessageBoxes()) out.push_back(b.text);
        return out;
    }

    // Static because the sink is a plain function with no fixture to reach. The lines outlive each
    // test, which is why SetUp clears them.
    static std::vector<std::string>& DebugLines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void CaptureDebug(const char* line) { DebugLines().emplace_back(line); }

    std::filesystem::path home, folder;
    FakeNavWorld world;
    CubeCellMap map;
    NavMemoryFiles* files = nullptr;
};
