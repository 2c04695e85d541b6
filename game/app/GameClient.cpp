#include "game/app/GameClient.h"

#include "game/entity/Effect.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/PendingUpdates.h"

namespace {
ClientMissionLink gNoMissionLink;
ClientMissionLink* gMissionLink = nullptr;
} // namespace

void SetClientMissionLink(ClientMissionLink* link) {
    gMissionLink = link;
}

ClientMissionLink& TheClientMissionLink() {
    return gMissionLink ? *gMissionLink : gNoMissionLink;
}

GameClient::GameClient() : pending_(std::make_unique<EntityUpdateList>()) {
    effects_.SetOwnsElements(true);
    SetEntityClientGame(this);
    SetClientButtons(this);
}

GameClient::~GameClient() {
    if (TheClientButtons() == this) SetClientButtons(nullptr);
    if (TheClientGame() == this) SetEntityClientGame(nullptr);
}

int GameClient::SendMessage(int32_t type, const void* data, uint32_t length, const void* second,
                            uint32_t secondLength, int mode) {
    return NetPeer::SendMessage(kServerPeerId, PeerId(), type, data, length, second, secondLength, mode);
}

void GameClient::SendJoinRequest() {
    SendMessage(kMsgJoinRequest, nullptr, 0, nullptr, 0, kSendStream);
}

void GameClient::SendReady() {
    SendMessage(kMsgClientReady, nullptr, 0, nullptr, 0, kSendStream);
}

void GameClient::RequestStats() {
    const uint8_t ignored = 0;
    SendMessage(kMsgStatsRequest, &ignored, 1, nullptr, 0, kSendStream);
}

void GameClient::StartMission() {}

EntityRecord* GameClient::SpawnEntity(int32_t, int32_t, const EntityParams&) {
    return nullptr;
}

EntityRecord* GameClient::CreateEntityFromUpdate(uint16_t, uint16_t, uint16_t) {
    return nullptr;
}

void GameClient::QueueChangedEntity(EntityRecord& record) {
    changed_.Add(&record);
}

void GameClient::RemoveEntity(EntityRecord& record) {
    changed_.RemoveRecord(&record);
    actors_.RemoveRecord(&record);
    main_.RemoveAt(main_.IndexOf(&record));
}

GameEntity* GameClient::FindCellEntity(int32_t) {
    return nullptr;
}

int32_t GameClient::CellNumberOf(const GameEntity&) {
    return 0;
}

GameEntity* GameClient::FindCharBySlot(int32_t) {
    return nullptr;
}

int32_t GameClient::GetButtonState(int32_t button) const {
    return button >= 0 && button < kGameButtons ? buttons_[button] : 0;
}

void GameClient::SetButtonState(int32_t button, int32_t state) {
    if (button < 0 || button >= kGameButtons) return;
    buttons_[button] = static_cast<uint8_t>(state);
}

void GameClient::HideHud() {}
void GameClient::ShowHud() {}

void GameClient::StartEffect(const char*, const GVector&, const GVector&, const char*) {}

bool GameClient::CreatePlayerUI() {
    return false;
}

void GameClient::Update() {}

void GameClient::OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type,
                              const uint8_t* data, uint32_t length, uintptr_t connection, uint32_t port) {
    NetPeer::OnNetMessage(sequence, target, sender, type, data, length, connection, port);
}

bool GameClient::IsChatForMe(int32_t, int32_t, int32_t, int32_t) const {
    return false;
}

GameEntity* GameClient::GameEventSenderEntity() const {
    return Resolve(gameEventSender_);
}

GameEntity* GameClient::SoundSenderEntity() const {
    return Resolve(soundSender_);
}

GameEntity* GameClient::Resolve(const Remembered& remembered) const {
    EntityRecord* record = main_.At(remembered.slot);
    return record && record->serial == remembered.serial ? record->entity : nullptr;
}

GameClient::Remembered GameClient::HandleOf(const EntityRecord& record) {
    return {record.listIndex, record.serial};
}

void GameClient::OnUpdateHeader(const uint8_t*, uint32_t) {}
void GameClient::OnInitialUpdate(const uint8_t*, uint32_t) {}
void GameClient::OnEntityState(const uint8_t*, const uint8_t*, uint32_t) {}
void GameClient::OnEntityUpdateB(const uint8_t*, uint32_t) {}
void GameClient::OnDirectLinkOffer(const uint8_t*, uint32_t) {}
void GameClient::OnMissionStats(const uint8_t*, const uint8_t*, uint32_t) {}
void GameClient::OnMissionStatus(const uint8_t*, const uint8_t*, uint32_t, int) {}
void GameClient::OnPromptMessage(const uint8_t*, uint32_t) {}
float GameClient::OnDialogLine(const uint8_t*, uint32_t) {
    return 0.0f;
}
void GameClient::OnChat(const uint8_t*, const uint8_t*, uint32_t) {}
void GameClient::OnScoreChange(const uint8_t*, uint32_t) {}
void GameClient::OnUserNotice(const uint8_t*, uint32_t) {}
void GameClient::OnLeaveGame() {}
void GameClient::OnConnectionLost(const uint8_t*, uint32_t) {}
void GameClient::OnServerGone() {}
void GameClient::OnObjectiveRecord(std::unique_ptr<MissionObjective>) {}
void GameClient::OnShotTrace(const uint8_t*, uint32_t, const uint8_t*) {}
