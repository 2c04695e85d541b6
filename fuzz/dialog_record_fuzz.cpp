// Dialog-line records as peers send them, into a client's dialog player:
// the input is cut into 12-byte records (index, speaker code, the filter,
// interrupt and audience bytes); each is queued as a heard line and the
// player runs a frame. A "dialog" command line may follow a record whose
// first byte is '!'. Nothing may crash, overrun, hang or grow the list past
// its cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/WireBytes.h"
#include "game/entity/tests/MemoryFiles.h"
#include "game/level/DialogPlayer.h"
#include "platform/platform.h"

namespace {

class App : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return true; }
    float GameTime() override { return time; }
    void ConsoleText(const char*) override {}
    bool AreCheatsOn() override { return false; }
    bool IsHostOwnClient(int32_t) override { return false; }
    int32_t FindSceneCell(const GVector&) override { return 0; }
    void ApplyModOverride(DataTable&, const char*) override {}
    float time = 1.0f;
};

// A client without characters: lines for a character wait, the player's own voices speak.
class Client : public EntityClientGame {
public:
    EntityList& MainList() override { return main; }
    EntityList& ActorList() override { return actors; }
    void QueueChangedEntity(EntityRecord&) override {}
    void RemoveEntity(EntityRecord&) override {}
    GameEntity* FindCellEntity(int32_t) override { return nullptr; }
    int32_t CellNumberOf(const GameEntity&) override { return 0; }
    GameEntity* FindCharBySlot(int32_t) override { return nullptr; }
    GameEntity* GetLocalPlayerChar() override { return nullptr; }
    EntityList main{true};
    EntityList actors{false};
};

const char kDialog[] = "KMT Message Editor\n\n\n"
                       "officer  Officer voices\n"
                       "  report\n"
                       "   0 clear         [A] Room is clear.\n"
                       "   A1001.wav Clear!\n"
                       "   1 LT            [N] The lieutenant.\n"
                       "   A1002.wav Go ahead.\n"
                       "   2 RANDOM_1      [S] One.\n"
                       "   A1003.wav One.\n";

App gApp;
Client gClient;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    static InstalledFiles files;
    files.files->files["Dialog.dat"] = kDialog;
    files.files->files["config.dat"] = "Strings\n{\n placeholder 0\n}\n";
    SetGameTables(new GameTables);
    SetEntityApp(&gApp);
    SetEntityClientGame(&gClient);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    auto* record = new EntityRecord;
    record->side = EntityRecord::kClientSide;
    {
        CurrentRecordScope scope(record);
        if (!CreatePlugin(kPluginEntity, "DialogPlayer", 0)) {
            record->Release();
            return 0;
        }
    }
    auto* player = static_cast<DialogPlayer*>(record->entity);
    gApp.time = 1.0f;
    for (size_t at = 0; at + 12 <= size; at += 12) {
        const uint8_t* r = data + at;
        if (r[0] == '!') {
            const std::string line(reinterpret_cast<const char*>(r + 1), 11);
            player->RunCommandText(("dialog " + line).c_str(), nullptr);
        }
        player->Enqueue(GetU32(r), r[9], GetU32(r + 4));
        if (r[10] & 1) player->CancelDialogFor(GetU32(r + 4));
        gApp.time += static_cast<float>(r[11]) * 0.01f;
        player->UpdateRenderObject(0.04f);
        if (player->EntryCount() > kMaxDialogEntries) std::abort();
    }
    record->Release();
    return 0;
}
