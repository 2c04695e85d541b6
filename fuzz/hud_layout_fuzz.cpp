// HUD layout files and item files of arbitrary bytes: the first byte picks
// which file the rest becomes ("UIOfficerLead.dat" with its "Indicators" and
// "Buttons" sections, "Items.dat", or a mod's "moditems.dat"), then the whole
// HUD is built over it. Only the readers' own fatal texts may stop a build,
// and those are caught; nothing may crash, overrun or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/GMemStream.h"
#include "engine/NullGame.h"
#include "game/entity/GameEntity.h"
#include "game/entity/tests/MemoryFiles.h"
#include "platform/platform.h"
#include "ui/hud/HudButtonTable.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/ItemHudTable.h"
#include "ui/hud/UIIndicator.h"

namespace {

struct Fatal {};

// The fatal path ends the build by unwinding instead of ending the process.
class CatchingGame : public NullGame {
public:
    void ReportFatalError(const char*) override { throw Fatal{}; }
};

class FuzzHudGame : public NullHudGame {
public:
    void ForEachModItemsFile(void (*visit)(GMemStream&, void*), void* context) override {
        if (!mod.empty()) {
            std::unique_ptr<GMemStream> stream{files->Open("moditems.dat")};
            if (stream) visit(*stream, context);
        }
    }
    MemoryFiles* files = nullptr;
    std::string mod;
};

class Player : public GameEntity {
public:
    bool IsCharacter() const override { return true; }
    int32_t GetCurCharRole() const override { return 0; }
};

const char kLayout[] = "Indicators\n{\nProgress\tNONE\t0\t8\t0\t0\t0\t0\t0\tNONE\t0\tNONE\t0\n"
                       "CommandMenu\tNONE\t0\t6\t0\t0\t0\t0\t0\tNONE\t0\tNONE\t0\n}\nButtons\n{\n"
                       "gun1\tNONE\t10\t-10\t0\nammo1\tNONE\t95\t-10\t2\n}\n";
const char kItems[] = "Items\n{\n}\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    InstalledFiles installed;
    FuzzHudGame game;
    game.files = installed.files;
    auto& files = installed.files->files;
    files["UIOfficerLead.dat"] = kLayout;
    files["Items.dat"] = kItems;
    switch (data[0] % 3) {
    case 0: files["UIOfficerLead.dat"] = text; break;
    case 1: files["Items.dat"] = text; break;
    default:
        files["moditems.dat"] = text;
        game.mod = text;
        break;
    }
    auto* engine = new CatchingGame;
    gEngineGlobals->game = engine;
    SetHudGame(&game);
    Player player;
    try {
        HudRoot root(player);
        root.Show();
        root.Update();
        root.HandleGameButton(32, 1);
        root.Draw();
    } catch (const Fatal&) {
    }
    // The section readers on their own, each over the same bytes.
    for (int32_t kind = 0; kind < kIndicatorKindCount; ++kind) {
        try {
            HasIndicatorEntry(kind, "UIOfficerLead.dat");
        } catch (const Fatal&) {
        }
    }
    try {
        HudButtonTable buttons;
        buttons.Load("UIOfficerLead.dat", nullptr);
    } catch (const Fatal&) {
    }
    // The item reader as if the player carried every item the bytes name.
    auto carried = [](const char* name, const void*) { return static_cast<int32_t>(std::strlen(name) % 7) + 1; };
    for (bool mod : {false, true}) {
        try {
            ItemHudTable items;
            std::unique_ptr<GMemStream> stream{installed.files->Open(mod ? "moditems.dat" : "Items.dat")};
            if (!stream) continue;
            if (mod)
                items.ReadMod(*stream, carried, nullptr);
            else
                items.Read(*stream, "Items.dat", carried, nullptr);
            for (int16_t i = 0; i < 8; ++i)
                items.Find(i);
        } catch (const Fatal&) {
        }
    }
    SetHudGame(nullptr);
    gEngineGlobals->game = nullptr;
    delete engine;
    return 0;
}
