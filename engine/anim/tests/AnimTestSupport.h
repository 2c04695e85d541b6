#pragma once
// A game object that keeps its prints, files served from memory, and a fixture with fresh
// engine services on the headless backend. Mesh and animation files come from figgen's writers.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/NullGame.h"
#include "engine/GMemStream.h"
#include "engine/MessageDispatcher.h"
#include "platform/headless.h"
#include "platform/process.h"
#include "tools/figgen/FigureFiles.h"

class AnimGame : public NullGame {
public:
    void Print(const char* format, ...) override {
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        printed.emplace_back(text);
    }
    void HandleMessage(uint32_t code, uintptr_t, uintptr_t) override { messages.push_back(code); }

    std::vector<std::string> printed;
    std::vector<uint32_t> messages;
};

// Files by name, without regard to case.
class MemoryFiles : public FileManager {
public:
    void Put(const std::string& name, std::vector<uint8_t> bytes) { files_[Key(name)] = std::move(bytes); }
    GMemStream* Open(const char* name) override {
        auto it = files_.find(Key(name));
        if (it == files_.end()) return nullptr;
        auto* stream = new GMemStream;
        const uint32_t size = static_cast<uint32_t>(it->second.size());
        void* block = TrackedNew(size ? size : 1);
        if (size) std::memcpy(block, it->second.data(), size);
        stream->OpenOnBuffer(block, size, true, GStream::kRead);
        return stream;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        if (!files_.count(Key(name))) return false;
        std::snprintf(buffer, size, "mem/%s", name);
        return true;
    }

private:
    static std::string Key(const char* name) {
        std::string k = name ? name : "";
        for (char& c : k)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return k;
    }
    static std::string Key(const std::string& name) { return Key(name.c_str()); }
    std::map<std::string, std::vector<uint8_t>> files_;
};

class AnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset();
        plat::headless::FreezeClock(0);
        ResetEngineGlobals();
        GResource::ResetSerialCounter();
        gEngineGlobals->dispatcher = new MessageDispatcher;
        auto* list = new FileManagerList;
        files = new MemoryFiles;
        list->Add(files);
        gEngineGlobals->fileManager = list;
        game = new AnimGame;
        gEngineGlobals->game = game;
    }
    void TearDown() override {
        delete gEngineGlobals->game;
        delete gEngineGlobals->fileManager;
        delete gEngineGlobals->dispatcher;
        ResetEngineGlobals();
        plat::headless::Reset();
    }

    // The text of the fatal error the call raises; a failure when it raises none.
    template <typename Call> std::string FatalText(Call call) {
        plat::headless::ClearMessageBoxes();
        try {
            call();
        } catch (const plat::ProcessExit& exit) {
            EXPECT_EQ(exit.code, 1);
            game = nullptr;
            auto boxes = plat::headless::MessageBoxes();
            return boxes.empty() ? std::string("(no box)") : boxes.back().text;
        }
        ADD_FAILURE() << "no fatal error";
        return "";
    }
    // A fresh game object after a fatal error ended the last one.
    void NewGame() {
        delete gEngineGlobals->game;
        game = new AnimGame;
        gEngineGlobals->game = game;
        plat::headless::ClearMessageBoxes();
    }
    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : plat::headless::MessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    MemoryFiles* files = nullptr; // owned by the file manager list
    AnimGame* game = nullptr;
};

// A skeleton of a root, a child on it, and a grandchild: tracks 0 and 1.
inline figgen::SkeletonDesc ChainSkeleton(int bones = 3) {
    figgen::SkeletonDesc s;
    s.tracks = {{"chain", 0}, {"mover", 1}};
    for (int i = 0; i < bones; ++i)
        s.bones.push_back({"Bone" + std::to_string(i),
                           static_cast<uint16_t>(i == 0 ? 0xFFFF : i - 1),
                           {i == 0 ? 0.0f : 1.0f, 0.0f, 0.0f},
                           {}});
    return s;
}

// An animation of the chain skeleton: key k has its root at (10k, 0, 0), track 1 at (k, 0, 0)
// and bone 1 turned k * 10 degrees about y.
inline figgen::AnimDesc ChainClip(int keys, int bones = 3) {
    figgen::AnimDesc a;
    a.skeleton = ChainSkeleton(bones);
    a.trackTags = {5, 6};
    for (int k = 0; k < keys; ++k) {
        figgen::KeyDesc key;
        key.root = {10.0f * static_cast<float>(k), 0.0f, 0.0f};
        key.translations = {{0, 0, 0}, {static_cast<float>(k), 0, 0}};
        key.rotations.assign(static_cast<size_t>(bones), figgen::Quat{});
        const float half = 0.0872665f * static_cast<float>(k);
        key.rotations[1] = {0.0f, std::sin(half), 0.0f, std::cos(half)};
        a.keys.push_back(key);
    }
    return a;
}

// A stand-in texture: only its name matters to the mesh.
class StubTexture : public GResource {
public:
    explicit StubTexture(const char* name) : GResource(name) {}
    const char* TypeName() const override { return "texture"; }
};
// The texture lookup the render layer would install: find or create in the texture table.
inline GResource* StubTextureLookup(const char* name) {
    GEngine* game = gEngineGlobals->game;
    const ResourceHandle h =
        game->FindOrCreateResource(game->textures, name, false, [](const char* n) { return new StubTexture(n); });
    return game->GetResource(game->textures, h);
}

// One triangle on bone 1 of a two-bone chain, with a blended fourth position halfway between
// two corners, one material "paint" and a grip "Hand".
inline figgen::MeshDesc TriangleMesh() {
    figgen::MeshDesc m;
    m.skeleton = ChainSkeleton(2);
    m.boneRanges = {{1, 0, 3, 0}};
    m.positions = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    m.blends = {{{0, 1.0f}, {1, 1.0f}}};
    m.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    m.corners = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}};
    m.faces = {{0, 1, 2}};
    m.groups = {{0, 0, 1, 0}};
    m.normalLists = {{0}};
    m.materials = {figgen::MaterialDesc{"paint", {}, 1, {1, 1, 1}, 0}};
    figgen::GripDesc hand;
    hand.name = "Hand";
    hand.bone = 1;
    m.grips = {hand};
    return m;
}
