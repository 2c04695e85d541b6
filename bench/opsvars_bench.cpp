// One frame of the mission set-up screen's bindings: the ten roster slots'
// names, ready lights and choice lists, the two gun lists over 40 guns, and
// the model and camouflage lists, with nothing changed since the last frame,
// beside the same frame when every choice text and control is rebuilt (what
// a screen that does not compare the texts would do every frame).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "bench/ContentFiles.h"
#include "engine/display/NullDisplayGame.h"
#include "game/app/GameSetup.h"
#include "game/app/Preferences.h"
#include "game/data/GameFont.h"
#include "game/data/GameTables.h"
#include "game/data/UIElementHost.h"
#include "platform/platform.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/OpsSetupScreen.h"
#include "ui/prompts/OptionScreens.h"
#include "ui/prompts/PromptGame.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/PromptVars.h"
#include "ui/prompts/PulldownMenuControl.h"

namespace {

// The build's content, with a gun table of 40 offered guns in place of the build's.
class ContentFiles : public bench::ContentFiles {
public:
    // Odd guns take the rifle line and even ones the pistol line, so gun0 is a pistol, gun1 a
    // rifle, and there are 20 of each.
    ContentFiles() {
        std::string guns = "Guns\n{\n";
        const char* pistol = " 1.0 0 0.20 1.5 pistol_shot pistol_shot muzzle_small 0 (para9,3,3) () pistol_dry 15 0 "
                             "1.0 (0,1.5,4) 40 0 1.0 1.0 1.0 0.6 1 0 1 Service pistol";
        const char* rifle = " 1.0 1 0.08 0.6 pistol_shot pistol_shot muzzle_small 0 (para9,4,30) () pistol_dry 30 1 "
                            "6 (0,1.5,9) 80 0 1.0 1.1 1.2 0.8 1 1 1 Submachine gun";
        for (int i = 0; i < 40; ++i)
            guns += "gun" + std::to_string(i) + (i % 2 ? rifle : pistol) + "\n";
        own_["guns.dat"] = guns + "}\n";
    }
    GMemStream* Open(const char* name) override {
        // The texts held here are looked up first, so guns.dat hides any file of that name in the
        // base class, and all other names go on to it.
        if (auto it = own_.find(name); it != own_.end()) return StreamOf(it->second);
        return bench::ContentFiles::Open(name);
    }

private:
    std::map<std::string, std::string> own_;
};

class BenchUIHost : public UIElementHost {
public:
    ResourceHandle GetScreenSprite() override { return screen; }
    // A font is made on the first request and handed out again afterwards. The map owns it, and
    // the returned pointer stays valid while further fonts are added.
    Font* GetFont(const char* name) override {
        auto& font = fonts[name];
        if (!font) font = std::make_unique<Font>(name);
        return font.get();
    }
    void SetMouseCapture(UIElement*) override {}
    void ReleaseMouseCapture() override {}
    UIElement* GetMouseCapture() override { return nullptr; }
    void HideConsole() override {}
    void PlayUISound(const char*) override {}
    ResourceHandle screen = 0;
    std::map<std::string, std::unique_ptr<Font>> fonts;
};

// The selections are constant, so nothing the bindings read through this screen changes between
// frames.
class BenchOps : public EPrompt, public OpsSetupScreen {
public:
    BenchOps() : EPrompt(nullptr, 0, nullptr, GameSize{800, 600}, 0, 0) {}
    const char* GetClassName() const override { return "OpsPrompt"; }
    int32_t SelectedPlayer() const override { return 0; }
    int32_t SelectedTacticalAid() const override { return 0; }
    int32_t PrimaryGunScroll() const override { return -1; }
    void SelectPlayer(int32_t) override {}
    void SelectTacticalAid(int32_t) override {}
    void BootSlot(int32_t) override {}
};

class BenchPromptHost : public PromptHost {
public:
    PromptBase* TopPrompt() override { return top; }
    int32_t AppScreen() override { return 1; }
    bool HasClientGame() override { return false; }
    void RunAppEvent(uint32_t) override {}
    void PostAppEvent(uint32_t) override {}
    // A pushed prompt is taken over and deleted at once, so the caller must not use the pointer
    // after this call.
    void PushPrompt(PromptBase* prompt) override { delete prompt; }
    void ExecuteCommand(const char*) override {}
    void SetStatusLabelText(const char*) override {}
    // The key itself is returned as the text, so no string table is needed.
    Str MenuString(const char* key) override { return Str(key); }
    PromptBase* top = nullptr;
};

struct Binding {
    PromptVarRef ref;
    PromptVarSlot slot;
    // This is set only for pulldown bindings. Frame tests it to find the ones whose choice text it
    // can clear.
    PulldownMenuControl* menu = nullptr;
};

struct Screen {
    Screen() {
        plat::Initialise(plat::Backend::Headless);
        // The game is held by pointer so that it can be constructed after the platform is
        // initialised; a plain member would be constructed before this body runs.
        game = std::make_unique<NullDisplayGame>();
        auto* files = new FileManagerList;
        files->Add(new ContentFiles);
        gEngineGlobals->fileManager = files;
        game->screenSprite = game->CreateSprite("(ScreenSprite)", 800, 600);
        ui.screen = game->screenSprite;
        // The four calls from here hand out pointers to this object's members. The screen must
        // therefore stay at its address, and the destructor takes the pointers back.
        SetUIElementHost(&ui);
        SetGameTables(&tables);
        SetPromptHost(&host);
        SetPromptGameObjects(&prefs, &setup, nullptr);
        InstallOptionScreens();
        setup.host = 1;
        for (int32_t slot = 0; slot < 10; ++slot) {
            auto* player = new PlayerInfo;
            player->name.Assign(("Officer " + std::to_string(slot)).c_str());
            player->slot = slot;
            player->local = slot == 0 ? 1 : 0;
            // Slots 0 and 5 give 0 and are not computer players. The other eight are, which must
            // agree with computerPlayerCount below.
            player->computer = slot % 5 ? 1 : 0;
            setup.players.Add(player);
            setup.roster[slot] = slot;
        }
        setup.playerCount = 10;
        setup.computerPlayerCount = 8;
        ops = new BenchOps;
        // The prompt is made the top one before any binding is resolved or exchanged.
        host.top = ops;
        static const char* const kEnds[] = {"SL", "R1", "R2", "B1", "B2", "TL", "O1", "O2", "G1", "G2"};
        for (int32_t slot = 0; slot < 10; ++slot) {
            // The row found by name is the first of ten consecutive rows, one for each slot. Slot
            // 3 uses the row three further on, so the order of the table matters here and for the
            // ready lights.
            AddText(PromptVarTable[FindPromptVarRow("gameinfo.leadername") + slot].name);
            AddInteger(PromptVarTable[FindPromptVarRow("opsprompt.slready") + slot].name);
            // All ten menus bind the same variable and differ only in the control name, such as
            // pick_SL for slot 0, so these names must be kept.
            AddMenu("opsprompt.playerpulldown", std::string("pick_") + kEnds[slot]);
        }
        for (const char* list : {"gameinfo.gun1list", "gameinfo.gun2list", "clientinfo.skinlist",
                                 "clientinfo.camolistforskin"})
            AddMenu(list, list);
        // One frame is run before timing to fill the texts and lists, so the first timed frame
        // already finds nothing changed.
        Frame(false);
    }
    // The host lets go of the prompt before it is deleted. The global pointers are then cleared in
    // the reverse order of their setting, before the members they refer to are destroyed.
    ~Screen() {
        host.top = nullptr;
        delete ops;
        SetPromptGameObjects(nullptr, nullptr, nullptr);
        SetPromptHost(nullptr);
        SetGameTables(nullptr);
        SetUIElementHost(nullptr);
    }
    void AddText(const char* name) {
        // Each value has its own allocation because the slot keeps its address. Growth of the
        // vector moves only the owning pointers, not the values.
        texts.push_back(std::make_unique<Str>());
        bindings.push_back({ResolvePromptVar(name), PromptVarSlot::Text(texts.back().get())});
    }
    void AddInteger(const char* name) {
        integers.push_back(std::make_unique<int32_t>(0));
        bindings.push_back({ResolvePromptVar(name), PromptVarSlot::Integer(integers.back().get())});
    }
    void AddMenu(const char* variable, const std::string& controlName) {
        // The name is stored for the life of the screen, so the pointer given to ResolvePromptVar
        // stays valid after this function returns.
        names.push_back(std::make_unique<std::string>(variable));
        auto* menu = new PulldownMenuControl(plat::Point{0, 0});
        menu->name.Assign(controlName.c_str());
        menu->rect = {0, 0, 200, 20};
        menu->visibleRows = 6;
        ops->AddControl(menu);
        bindings.push_back({ResolvePromptVar(names.back()->c_str()), PromptVarSlot::Choice(menu), menu});
    }
    void Frame(bool rebuildAll) {
        for (Binding& b : bindings) {
            // Emptying the stored choice text makes the comparison in the exchange find a
            // difference, so the list and its controls are built again. Text and integer bindings
            // do the same work in both modes.
            if (rebuildAll && b.menu) b.menu->choiceText.Assign(nullptr);
            ExchangeResolvedPromptVar(b.ref, b.slot);
        }
    }

    std::unique_ptr<NullDisplayGame> game;
    BenchUIHost ui;
    BenchPromptHost host;
    GameTables tables;
    Preferences prefs;
    GameSetup setup;
    BenchOps* ops = nullptr;
    std::vector<std::unique_ptr<std::string>> names;
    std::vector<std::unique_ptr<Str>> texts;
    std::vector<std::unique_ptr<int32_t>> integers;
    std::vector<Binding> bindings;
};

void BM_OpsVars_Ours(benchmark::State& state) {
    // Each call of the benchmark function builds and tears down a whole screen outside the timed
    // loop. The library may call it more than once, so the destructor has to leave the globals
    // ready for the next screen.
    Screen screen;
    for (auto _ : state) {
        screen.Frame(false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OpsVars_Ours)->Name("opsvars/ours");

void BM_OpsVars_RebuildAll(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        // The screen and bindings are the same as in the other benchmark, so the difference in
        // time is the cost of rebuilding the lists.
        screen.Frame(true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OpsVars_RebuildAll)->Name("opsvars/rebuild_all");

} // namespace

BENCHMARK_MAIN();
