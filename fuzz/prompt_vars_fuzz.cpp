// Prompt variable names and values from outside, exchanged over the
// application started as the program starts it, with a stand-in set-up
// screen on top and a few players: the first byte picks the slot's form and
// the roster, the next four are the integer value, the rest is the name.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Runner.h"
#include "fuzz/FuzzPromptApp.h"
#include "game/data/ConsoleWindow.h"
#include "platform/headless.h"
#include "game/app/GameSetup.h"
#include "game/app/PromptStack.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/OpsSetupScreen.h"
#include "ui/prompts/PromptVars.h"
#include "ui/prompts/PulldownMenuControl.h"

namespace {

GameApp* gApp = nullptr;

// The set-up screen as far as the variables ask.
class FuzzOps : public EPrompt, public OpsSetupScreen {
public:
    FuzzOps() : EPrompt(nullptr, 0, nullptr, GameSize{64, 64}, 0, 0) {}
    const char* GetClassName() const override { return "OpsPrompt"; }
    int32_t SelectedPlayer() const override { return player; }
    int32_t SelectedTacticalAid() const override { return aid; }
    int32_t PrimaryGunScroll() const override { return scroll; }
    void SelectPlayer(int32_t index) override { player = index; }
    void SelectTacticalAid(int32_t value) override { aid = value; }
    void BootSlot(int32_t) override {}
    int32_t player = 0, aid = 0, scroll = -1;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gApp = StartFuzzPromptApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || size > 4096 || !gApp || !gApp->setup) return 0;
    GameSetup& setup = *gApp->setup;
    if (setup.GetPlayerListSize() == 0) {
        for (int32_t i = 0; i < 4; ++i) {
            auto* player = new PlayerInfo;
            player->name.Assign(i == 0 ? "Local" : "Player");
            player->slot = i * 2;
            player->local = i == 0 ? 1 : 0;
            player->computer = i >= 2 ? 1 : 0;
            setup.players.Add(player);
            setup.roster[i * 2] = i;
        }
        setup.playerCount = 4;
        setup.computerPlayerCount = 2;
    }
    const uint8_t pick = data[0];
    setup.gameType = pick >> 4 & 3;
    setup.host = pick >> 6 & 1;
    int32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<int32_t>(data[1 + i]) << (8 * i);
    const std::string name(reinterpret_cast<const char*>(data + 5), size - 5);
    auto* ops = new FuzzOps;
    ops->player = value % 6;
    ops->aid = value % 4;
    gApp->PushPrompt(ops);
    Str text(name.c_str());
    int32_t number = value;
    uint32_t sprite = 0;
    auto* menu = new PulldownMenuControl(plat::Point{0, 0});
    menu->name.Assign(name.c_str());
    if (pick & 8) ops->AddControl(menu);
    switch (pick & 3) {
    case 0: ExchangePromptVar(name.c_str(), PromptVarSlot::Text(&text)); break;
    case 1: ExchangePromptVar(name.c_str(), PromptVarSlot::Integer(&number)); break;
    case 2: ExchangePromptVar(name.c_str(), PromptVarSlot::Sprite(&sprite)); break;
    default: ExchangePromptVar(name.c_str(), PromptVarSlot::Choice(menu)); break;
    }
    if (!(pick & 8)) delete menu;
    HoldLoadedSprites(*gApp);
    gApp->PopAllPrompts();
    FrameTick(gApp);
    DrainMessages();
    return 0;
}
