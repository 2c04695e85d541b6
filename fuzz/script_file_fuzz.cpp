// A script entity running arbitrary lines in a started server game, against
// three entities that keep what they are sent and answer a reply record at
// once, later or never, or remove themselves. The input is the body of the
// file's "Script" section. 400 frames: nothing may crash, hang or overrun.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzServerHost.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GKeyValue.h"
#include "engine/GMemStream.h"
#include "engine/Memory.h"
#include "game/app/GameServer.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

using fuzzhost::Host;
using fuzzhost::State;

using App = fuzzhost::TimedApp;

// The script file, and nothing else.
class ScriptFile : public FileManager {
public:
    GMemStream* Open(const char* name) override {
        if (std::strcmp(name, "fz.dat") != 0) return nullptr;
        void* block = TrackedNew(text.size() + 1);
        std::memcpy(block, text.data(), text.size() + 1);
        auto* stream = new GMemStream;
        stream->OpenOnBuffer(block, static_cast<uint32_t>(text.size()), true, GStream::kRead);
        return stream;
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char* buffer, uint32_t size) override {
        if (buffer && size) buffer[0] = '\0';
        return std::strcmp(name, "fz.dat") == 0;
    }
    std::string text;
};

// Answers by the length of the command: even at once, a multiple of three
// after a second, otherwise never; "go" removes it.
class Commanded : public GameEntity {
public:
    int HandleCommand(const char* const* words, int count, const EntityMessage* reply) override {
        if (count > 0 && std::strcmp(words[0], "go") == 0) {
            Remove();
            return 1;
        }
        const size_t length = count > 0 ? std::strlen(words[0]) : 0;
        if (reply && length % 2 == 0) PostEntityMessage(*reply, 0, 0.0f);
        else if (reply && length % 3 == 0) PostEntityMessage(*reply, 0, 1.0f);
        return count > 0 && words[0][0] != 'x' ? 1 : GameEntity::HandleCommand(words, count, reply);
    }
};
PluginRegistration<GameEntity, Commanded> gCommanded(kPluginEntity, "fuzzcommanded", 9950);

State* gState = nullptr;
App gApp;

EntityRecord* Spawn(GameServer& server, const char* className, const char* name) {
    KeyValueList pairs;
    pairs.Append("classname", className);
    pairs.Append("TargetName", name);
    return server.SpawnEntity(0, 0, EntityParams(&pairs));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gState = fuzzhost::StartServerWorld(gApp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    GameSetup& setup = gState->setup;
    setup.Reset();
    gApp.time = 1.0f;
    auto* list = new FileManagerList;
    auto* file = new ScriptFile;
    // The section is always there and always closed: a file without them is a fatal data error.
    file->text = "Script\n{\n" + std::string(reinterpret_cast<const char*>(data), size) + "\n}\n";
    list->Add(file);
    FileManagerList* previous = gEngineGlobals->fileManager;
    gEngineGlobals->fileManager = list;
    {
        GameTables tables;
        SetGameTables(&tables);
        Host host(setup);
        {
            GameServer server(&host);
            for (const char* name : {"a", "b", "a"})
                Spawn(server, "fuzzcommanded", name);
            EntityRecord* script = Spawn(server, "script", "fz");
            server.Start();
            if (script && script->entity) script->entity->RunCommandText("start", nullptr);
            for (int frame = 0; frame < 400; ++frame) {
                plat::headless::AdvanceTime(40);
                gApp.time += 0.04f;
                server.Update();
            }
            server.Stop();
        }
        SetGameTables(nullptr);
    }
    gEngineGlobals->fileManager = previous;
    delete list;
    setup.Reset();
    return 0;
}
