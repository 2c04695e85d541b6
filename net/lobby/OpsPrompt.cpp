#include "net/lobby/OpsPrompt.h"

#include "engine/DebugPrint.h"
#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionServices.h"
#include "platform/constants.h"
#include "ui/prompts/MessagePrompts.h"

int32_t OpsPrompt::OnKeyDown(uint32_t key, uint32_t) {
    if (key == plat::VK_ESCAPE) {
        Leave();
        return 1;
    }
    if (key == plat::VK_RETURN) {
        ToggleReady();
        return 1;
    }
    return 0;
}

void OpsPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code == kOpsLeave || code == kPromptOkayCode)
        Leave();
    else if (code == kOpsToggleReady)
        ToggleReady();
    else
        SessionPrompt::HandleNotify(code, argument1, argument2);
}

int32_t OpsPrompt::SelectedPlayer() const {
    if (selectedPlayer_ >= 0) return selectedPlayer_;
    const GameSetup& setup = TheSessionServices().Setup();
    const PlayerInfo* local = setup.GetLocalPlayer();
    for (int32_t i = 0; local && i < setup.GetPlayerListSize(); ++i)
        if (setup.PlayerAt(i) == local) return i;
    return -1;
}

void OpsPrompt::BootSlot(int32_t slot) {
    if (PlayerInfo* player = Setup().FindPlayerBySlot(slot)) BootPlayer(player);
}

void OpsPrompt::Leave() {
    if (leaving_ || starting_) return;
    leaving_ = true;
    LeaveSession();
    TheSessionServices().PostAppEvent(kEventPopPrompt);
}

void OpsPrompt::ToggleReady() {
    PlayerInfo* local = Setup().GetLocalPlayer();
    if (!local || leaving_ || starting_) return;
    uint8_t ready[8];
    PutU32(ready, static_cast<uint32_t>(local->clientId));
    PutU32(ready + 4, local->ready ? 0 : 1);
    local->ready = local->ready ? 0 : 1;
    DebugPrint("Ready %d", local->ready);
    if (IsHostSession())
        SessionPrompt::OnClientReady(ready);
    else
        SendToHost(local->clientId, kSessionClientReady, ready, sizeof ready);
}

void OpsPrompt::OnClientReady(const uint8_t* payload) {
    const int32_t clientId = static_cast<int32_t>(GetU32(payload));
    PlayerInfo* player = Setup().FindPlayerByClientId(clientId);
    if (!player) return;
    DebugPrint("ClientReady: client %d ready %u", clientId, GetU32(payload + 4));
    if (!player->local) player->ready = GetU32(payload + 4) != 0 ? 1 : 0;
    SessionPrompt::OnClientReady(payload);
}

void OpsPrompt::Update() {
    SessionPrompt::Update();
    if (IsHostSession() && IsVisible()) StartWhenAllReady();
}

void OpsPrompt::StartWhenAllReady() {
    if (leaving_ || starting_) return;
    GameSetup& setup = Setup();
    for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
        const PlayerInfo* player = setup.PlayerAt(i);
        if (!player->computer && !player->ready) return;
    }
    starting_ = true;
    BroadcastToClients(kSessionStartGame, nullptr, 0, nullptr, 0, true);
    auto record = std::make_unique<GameStartRecord>();
    record->lan = static_cast<int32_t>(lan_);
    record->transports[0] = std::move(firstLink_);
    record->transports[1] = std::move(secondLink_);
    SessionServices& services = TheSessionServices();
    services.PostAppEvent(kEventPopPrompt);
    services.PostAppRecord(kEventHostStart, std::move(record), sizeof(GameStartRecord));
}

void OpsPrompt::OnStartGame() {
    if (leaving_ || starting_) return;
    starting_ = true;
    if (PlayerInfo* local = Setup().GetLocalPlayer()) {
        local->SetTransportB(firstLink_.get());
        local->SetTransportA(hostLink_.get());
    }
    firstLink_.Reset();
    hostLink_.Reset();
    SessionServices& services = TheSessionServices();
    services.PostAppEvent(kEventPopPrompt);
    // Event 18 carries the LAN flag as its 4-byte block.
    auto lan = std::make_unique<GameStartRecord>();
    lan->lan = static_cast<int32_t>(lan_);
    services.PostAppRecord(kEventJoin, std::move(lan), sizeof(GameStartRecord));
}
