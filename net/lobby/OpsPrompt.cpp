#include "net/lobby/OpsPrompt.h"

#include "engine/DebugPrint.h"
#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionServices.h"
#include "platform/constants.h"
#include "ui/prompts/MessagePrompts.h"

namespace {
OpsPrompt* gInstance = nullptr;
int32_t gHighlightedGun = -1;
} // namespace

int32_t OpsHighlightedGun() {
    return gHighlightedGun;
}

OpsPrompt* OpsPrompt::Instance() {
    return gInstance;
}

OpsPrompt* OpsPrompt::Create(const char* background, GameSize size, uint32_t fillColour) {
    if (!gInstance) {
        gInstance = new OpsPrompt(background, size, fillColour);
        gHighlightedGun = -1;
    }
    return gInstance;
}

OpsPrompt::OpsPrompt(const char* background, GameSize size, uint32_t fillColour)
    : SessionPrompt(background, size, fillColour) {
    if (!gInstance) gInstance = this;
}

OpsPrompt::~OpsPrompt() {
    if (gInstance == this) gInstance = nullptr;
    gHighlightedGun = -1;
}

int32_t OpsPrompt::PrimaryGunScroll() const {
    return gHighlightedGun;
}

int32_t OpsPrompt::Init(const char* name, const char* backgroundName, const plat::Rect& rect, uint32_t colour,
                        PromptBase* under) {
    return SessionPrompt::Init(name, backgroundName, rect, colour, under);
}

int32_t OpsPrompt::OnKeyDown(uint32_t key, uint32_t) {
    if (key == plat::VK_ESCAPE) {
        Back("");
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
        Back("");
    else if (code == kOpsToggleReady)
        ToggleReady();
    else
        SessionPrompt::HandleNotify(code, argument1, argument2);
}

void OpsPrompt::SelectPlayer(int32_t index) {
    shownPlayer_ = index;
}
void OpsPrompt::SelectTacticalAid(int32_t aid) {
    tacticalAid_ = aid;
}

void OpsPrompt::BootSlot(int32_t slot) {
    if (PlayerInfo* player = Setup().FindPlayerBySlot(slot)) BootPlayer(player);
}

void OpsPrompt::Back(const char*) {
    if (closing_) return;
    closing_ = true;
    LeaveSession();
    TheSessionServices().PostAppEvent(kEventPopPrompt);
}

void OpsPrompt::Acknowledge() {
    Back("");
}

void OpsPrompt::ToggleReady() {
    PlayerInfo* local = Setup().GetLocalPlayer();
    if (!local || closing_) return;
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
    if (IsHostSession() && IsVisible()) CheckTeamsAndStart();
}

void OpsPrompt::Draw() {
    if (IsVisible()) SessionPrompt::Draw();
}

void OpsPrompt::OnPushed() {}
int32_t OpsPrompt::AddControl(SpriteControl* control) {
    return SessionPrompt::AddControl(control);
}
void OpsPrompt::RunControlCommand(const char* text) {
    SessionPrompt::RunControlCommand(text);
}
void OpsPrompt::StartSession() {
    SessionPrompt::StartSession();
}
void OpsPrompt::OnPlayerDropped(PlayerInfo*) {}
void OpsPrompt::OnJoinCancel(uint32_t address) {
    SessionPrompt::OnJoinCancel(address);
}
void OpsPrompt::OnGameInfoUpdate(const uint8_t*, uint32_t, int32_t) {}
void OpsPrompt::SendGameInfoUpdate(bool) {}
void OpsPrompt::RefreshControls(SpriteControl*) {}
void OpsPrompt::RefreshReadyButton() {}
void OpsPrompt::SendChat(const char*, int32_t, bool) {}
void OpsPrompt::SelectPrimaryPage() {}
void OpsPrompt::SelectSecondaryPage() {}
void OpsPrompt::SelectTacAidsPage() {}
void OpsPrompt::IncAmmo1() {}
void OpsPrompt::DecAmmo1() {}
void OpsPrompt::IncAmmo2() {}
void OpsPrompt::DecAmmo2() {}
void OpsPrompt::ApplyToAll() {}
void OpsPrompt::ApplySkinToAll() {}
void OpsPrompt::UpdateGearControls(SpriteControl*, bool) {}
void OpsPrompt::CopyLoadoutToLedPlayers(bool) {}
void OpsPrompt::SyncElementCamouflage() {
    changed_ = 1;
}
void OpsPrompt::OnOptionChanged(bool) {}
void OpsPrompt::ComputeTagContext() {}
void OpsPrompt::ChangeAmmo(int32_t, int32_t) {}
bool OpsPrompt::MayEditShown() const {
    return false;
}
void OpsPrompt::KeepListeningTransport() {}

void OpsPrompt::CheckTeamsAndStart() {
    if (closing_) return;
    GameSetup& setup = Setup();
    for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
        const PlayerInfo* player = setup.PlayerAt(i);
        if (!player->computer && !player->ready) return;
    }
    StartOnHost();
}

void OpsPrompt::StartOnHost() {
    closing_ = true;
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
    if (closing_) return;
    closing_ = true;
    if (PlayerInfo* local = Setup().GetLocalPlayer()) {
        local->SetTransportB(firstLink_.get());
        local->SetTransportA(hostLink_.get());
    }
    firstLink_.Reset();
    hostLink_.Reset();
    SessionServices& services = TheSessionServices();
    services.PostAppEvent(kEventPopPrompt);
    auto lan = std::make_unique<GameStartRecord>();
    lan->lan = static_cast<int32_t>(lan_);
    services.PostAppRecord(kEventJoin, std::move(lan), sizeof(GameStartRecord));
}

int32_t OpsScenarioKind(int32_t scenarioIndex) {
    return scenarioIndex + 2 > 2 ? 2 : scenarioIndex + 2;
}
bool OpsTagDecides(const char*, const OpsTagContext&) {
    return false;
}
const char* OpsPageBackground(const char*, int32_t) {
    return nullptr;
}
const char* CheckOpsTeams(GameSetup&) {
    return nullptr;
}

void RunOpsScreenScript() {}
