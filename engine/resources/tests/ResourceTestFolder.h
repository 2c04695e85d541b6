/*
 * Makes a uniquely named temporary directory, sets it as the game folder and keeps the former
 * folder for restoring. A derived fixture calls SetUp before its own preparations and may then
 * store a game in the engine record, which TearDown deletes. The helpers write below the root and
 * read streams back into strings for comparison.
 */
#pragma once
// A scratch folder that is the game folder for one test (relative names start
// there), with a fresh headless backend and engine record; all undone afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "engine/GStream.h"
#include "platform/files.h"
#include "platform/headless.h"

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset();
        ResetEngineGlobals();
        SafeStrCopy(gEngineGlobals->appName, "VeskTest", sizeof gEngineGlobals->appName);
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-resources-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so root_ can only be taken from the
        // pattern afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        previousFolder_ = plat::GameFolder();
        plat::SetGameFolder(root_);
    }
    void TearDown() override {
        // Must precede the reset, which would lose the pointer; deleting null is harmless.
        delete gEngineGlobals->game;
        ResetEngineGlobals();
        plat::SetGameFolder(previousFolder_);
        plat::headless::Reset();
        std::error_code ignored;
        // With the error code argument a failed removal does not throw out of TearDown.
        std::filesystem::remove_all(root_, ignored);
    }

    // Native path of a name inside the folder.
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const {
        // Missing parent folders are made, so a name such as data/a.dat needs no MakeDirectory
        // before it.
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    void MakeDirectory(const std::string& name) const { std::filesystem::create_directories(Path(name)); }
    const std::string& Root() const { return root_; }

    static std::string Contents(GStream* stream) {
        std::string text(stream->Size(), '\0');
        // Reads from the current position, so the stream must stand at its start.
        stream->Read(text.data(), stream->Size());
        return text;
    }

private:
    std::string root_;
    std::string previousFolder_;
};
