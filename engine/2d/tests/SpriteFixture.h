#pragma once
// A display-initialised game whose files come from memory, and the fatal-error
// text a call raises. Shared by the sprite, bitmap and texture tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/display/tests/DisplayFixture.h"
#include "platform/process.h"

// Files by exact name, reported as lying in one directory.
class MemoryFiles : public FileManager {
public:
    explicit MemoryFiles(std::map<std::string, std::string>& files) : files_(files) {}
    GMemStream* Open(const char* name) override {
        auto it = files_.find(name);
        if (it == files_.end()) return nullptr;
        auto* stream = new GMemStream;
        const auto size = static_cast<uint32_t>(it->second.size());
        stream->OpenOnBuffer(nullptr, size, true, GStream::kReadWrite);
        stream->Write(it->second.data(), size);
        stream->Seek(0);
        return stream;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        const bool found = files_.count(name) > 0;
        std::snprintf(buffer, size, "%s", found ? ("data\\" + std::string(name)).c_str() : "");
        return found;
    }

private:
    std::map<std::string, std::string>& files_;
};

class SpriteTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        auto* list = new FileManagerList;
        list->Add(new MemoryFiles(files));
        gEngineGlobals->fileManager = list;
    }
    void TearDown() override {
        delete gEngineGlobals->game;
        gEngineGlobals->game = nullptr;
        delete gEngineGlobals->fileManager;
        gEngineGlobals->fileManager = nullptr;
        DisplayTest::TearDown();
    }
    // A windowed game with its display object and the missing-file fallback on;
    // with a size, also its surfaces and screen sprites (the size must be a display mode).
    RecordingGame* StartGame(int width = 0, int height = 0) {
        if (width) {
            gEngineGlobals->gameWidth = width;
            gEngineGlobals->gameHeight = height;
        }
        game = Start(false, width, height);
        game->textureOptionFlags = GEngine::kDefaultFileFallback;
        return game;
    }
    // The text of the fatal error the call raises; "(none)" when it raises none.
    template <typename Call> std::string FatalText(Call call) {
        plat::headless::ClearMessageBoxes();
        try {
            call();
        } catch (const plat::ProcessExit&) {
            game = nullptr;
            const auto boxes = plat::headless::MessageBoxes();
            return boxes.empty() ? std::string("(no box)") : boxes.back().text;
        }
        return "(none)";
    }

    std::map<std::string, std::string> files;
    RecordingGame* game = nullptr;
};
