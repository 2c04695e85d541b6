/*
 * Runs the player's side of a mission: it keeps the entities, effects and button states, builds
 * the player's view and exchanges updates with the server. Update drives it all: messages first,
 * then the player's view, then entities and effects, and last the changes sent back. An entity
 * record sits in the main list and, where it applies, in the lists of actors and of changed
 * entities, and removal has to clear all three. Special entities are remembered as slot and
 * serial, so a removed one is noticed. The client registers itself as the entity layer's client
 * game and as the button source while it lives.
 */
#include "game/app/GameClient.h"

#include <cmath>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/GKeyValue.h"
#include "game/app/Career.h"
#include "game/app/GameApp.h"
#include "game/app/GameServer.h"
#include "game/app/HudStandIn.h"
#include "game/app/MultiEffects.h"
#include "game/data/EffectDataTable.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/CubeCellMapService.h"
#include "game/entity/EntityParams.h"
#include "game/entity/GameEntity.h"
#include "game/entity/GameError.h"
#include "game/entity/HudService.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetVar.h"
#include "game/entity/PendingUpdates.h"
#include "game/entity/UpdateStream.h"
#include "game/entity/VarServices.h"
#include "platform/clock.h"

namespace {

// The effect every effect table may name first: it starts the others.
PluginRegistration<Effect, MultiEffects> gMultiEffectsPlugin(kPluginEffect, "MultiEffects", 1000);

// Stands in while no link is installed, so TheClientMissionLink can return a reference without a
// null case.
ClientMissionLink gNoMissionLink;
ClientMissionLink* gMissionLink = nullptr;

// The trace flags of the look for the most open direction.
constexpr uint32_t kOpenDirectionTraceFlags = 65692;
constexpr float kOpenDirectionStep = 0.7f;
constexpr float kFullTurn = 6.2831855f;
constexpr float kOpenDirectionReach = 1000.0f;
constexpr uint32_t kRateBarRefreshMs = 1000;
constexpr int32_t kActorClassId = 1000;

// Milliseconds, bytes per second: 16-bit bar values.
uint16_t BarOfMilliseconds(uint32_t ms) {
    // Full scale is 1000 ms: 250 gives 16383, and 1000 or more gives 65535. The product is made in
    // 64 bits because a large value would overflow 32.
    const uint64_t v = static_cast<uint64_t>(ms) * 65535u / 1000u;
    return static_cast<uint16_t>(v > 65535u ? 65535u : v);
}

uint16_t BarOfRate(uint32_t bytesPerSecond) {
    // Full scale is 8000 bytes per second, so 2000 gives 16383.
    const uint64_t v = static_cast<uint64_t>(bytesPerSecond) * 65535u / 8000u;
    return static_cast<uint16_t>(v > 65535u ? 65535u : v);
}

// Only pausing prompts raise this count, so the client keeps running under the others.
bool IsPromptOpen() {
    GameApp* app = TheGameApp();
    return app && app->openPromptCount != 0;
}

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
    // The HUD root goes first, while the client it belongs to is still whole.
    DeleteHudRoot();
    pending_.reset();
    effects_.Clear(true);
    // The records go before the client stops being the entity layer's client game:
    // their variables let go of render objects through it.
    changed_.ReleaseAll();
    actors_.ReleaseAll();
    main_.ReleaseAll();
    // Each registration is cleared only if it still points here, so a client that has registered
    // since keeps its place.
    if (TheClientButtons() == this) SetClientButtons(nullptr);
    if (TheClientGame() == this) SetEntityClientGame(nullptr);
}

int GameClient::SendMessage(int32_t type, const void* data, uint32_t length, const void* second, uint32_t secondLength,
                            int mode) {
    return NetPeer::SendMessage(kServerPeerId, PeerId(), type, data, length, second, secondLength, mode);
}

void GameClient::SendJoinRequest() {
    SendMessage(kMsgJoinRequest, nullptr, 0, nullptr, 0, kSendStream);
}

void GameClient::SendReady() {
    SendMessage(kMsgClientReady, nullptr, 0, nullptr, 0, kSendStream);
}

void GameClient::RequestStats() {
    // The request carries one zero byte as its body.
    const uint8_t ignored = 0;
    SendMessage(kMsgStatsRequest, &ignored, 1, nullptr, 0, kSendStream);
}

// Loads the mission and resets the client for it. Receiving is switched off, so Update handles
// messages but leaves the world alone until it is switched on again.
void GameClient::StartMission() {
    // The first argument is true only when no server game runs in this process.
    TheClientMissionLink().LoadMissionData(TheServerGame() == nullptr, true, false);
    receiving_ = false;
    main_.ClientPostSpawnAll();
    nextClientSequence_ = 1;
    DeleteStartEntities();
    if (GameApp* app = TheGameApp()) {
        // A build without a navigation layer has no maker: nothing is made and the setting stays.
        if (app->aiEnabled && !TheCubeCellMap()) {
            CubeCellMapService* map = MakeCubeCellMap();
            // Only a map that was made but failed to load turns the AI off.
            if (map && !map->Load(0)) app->aiEnabled = 0;
        }
        // With the old objectives gone, Update finds none and loads those of the new mission.
        if (app->career) app->career->DeleteObjectives();
    }
}

void GameClient::DeleteStartEntities() {
    // The loop goes on to the next slot after a removal, so main_ must not move later records
    // down. Remembered entities depend on the same rule, since they are found by slot.
    for (int32_t i = 0; i < main_.Count(); ++i) {
        EntityRecord* record = main_.At(i);
        if (!record || !record->entity) continue;
        if (record->entity->IsKindOf("vsk_start") || record->entity->IsKindOf("char_start")) RemoveEntity(*record);
    }
}

// Builds an entity from the scene's keys: create it by class name, give it a slot and serial,
// enter it in the lists, parse its keys and only then start it. Returns null for an unknown class
// or a full list, after releasing the record.
EntityRecord* GameClient::SpawnEntity(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params) {
    int found = 0;
    const char* className = params.GetString("classname", &found);
    if (!found) className = "(no classname)";
    auto* record = new EntityRecord;
    record->side = EntityRecord::kClientSide;
    auto* entity = [&] {
        // The new record has to be current while the entity is constructed. Nothing in this
        // function sets record->entity, yet AddToLists reads it.
        CurrentRecordScope scope(record);
        return static_cast<GameEntity*>(CreatePlugin(kPluginEntity, className, 0));
    }();
    if (!entity) {
        record->Release();
        EntityDebugPrint("Ignoring unknown entity type %s", className);
        return nullptr;
    }
    const int32_t slot = main_.Add(record);
    if (slot < 0) {
        record->Release();
        return nullptr;
    }
    record->serial = nextSerial_++;
    record->listIndex = static_cast<uint16_t>(slot);
    AddToLists(*record);
    {
        CurrentRecordScope scope(record);
        record->ParseSpawnKeys(sceneEntity, lightIndex, params);
    }
    record->ClientStart();
    return record;
}

// The counterpart of SpawnEntity for entities that arrive in an update: the slot and serial are
// given, not chosen here, and the class comes as a number. No keys are parsed and ClientStart is
// not called.
EntityRecord* GameClient::CreateEntityFromUpdate(uint16_t listIndex, uint16_t serial, uint16_t classId) {
    // The index comes from outside and is used as a slot below, so it is checked before anything
    // is allocated.
    if (listIndex >= EntityList::kSlots) return nullptr;
    auto* record = new EntityRecord;
    record->side = EntityRecord::kClientSide;
    GameEntity* entity = nullptr;
    {
        CurrentRecordScope scope(record);
        entity = static_cast<GameEntity*>(CreatePlugin(kPluginEntity, nullptr, classId));
    }
    if (!entity) {
        record->Release();
        return nullptr;
    }
    record->serial = serial;
    record->listIndex = listIndex;
    main_.SetAt(listIndex, record);
    AddToLists(*record);
    return record;
}

void GameClient::AddToLists(EntityRecord& record) {
    GameEntity* entity = record.entity;
    if (!entity) return;
    // Every character is an actor, whatever class record it was built with.
    if (entity->IsKindOfId(kActorClassId) || entity->IsCharacter()) actors_.Add(&record);
    // The latest entity of such a class replaces the one remembered before.
    if (entity->IsKindOf("GameEventSender")) gameEventSender_ = HandleOf(record);
    if (entity->IsKindOf("SoundSender")) soundSender_ = HandleOf(record);
}

void GameClient::QueueChangedEntity(EntityRecord& record) {
    // An entity that changes several times before the next update is queued once.
    if (changed_.IndexOf(&record) < 0) changed_.Add(&record);
}

void GameClient::RemoveEntity(EntityRecord& record) {
    // The side lists let go first, while main_ still holds the record.
    changed_.RemoveRecord(&record);
    actors_.RemoveRecord(&record);
    main_.RemoveAt(main_.IndexOf(&record));
}

void GameClient::RemoveAtSlot(int32_t slot) {
    if (EntityRecord* record = main_.At(slot)) RemoveEntity(*record);
}

GameEntity* GameClient::FindCellEntity(int32_t cellNumber) {
    // Zero stands for no cell, so it never matches an entity.
    if (cellNumber == 0) return nullptr;
    for (int32_t i = 0; i < main_.Count(); ++i) {
        EntityRecord* record = main_.At(i);
        if (record && record->entity && record->entity->IsKindOf("cell") &&
            record->entity->GetCellNumber() == cellNumber)
            return record->entity;
    }
    return nullptr;
}

int32_t GameClient::CellNumberOf(const GameEntity& cell) {
    return cell.GetCellNumber();
}

GameEntity* GameClient::FindCharBySlot(int32_t rosterSlot) {
    for (int32_t i = 0; i < actors_.Count(); ++i) {
        EntityRecord* record = actors_.At(i);
        GameEntity* entity = record ? record->entity : nullptr;
        if (entity && entity->IsCharacter() && entity->GetRosterSlot() == rosterSlot) return entity;
    }
    return nullptr;
}

int32_t GameClient::GetButtonState(int32_t button) const {
    return button >= 0 && button < kGameButtons ? buttons_[button] : 0;
}

void GameClient::SetButtonState(int32_t button, int32_t state) {
    if (button < 0 || button >= kGameButtons) return;
    // Stored in one byte, so a state has to lie in 0 to 255.
    buttons_[button] = static_cast<uint8_t>(state);
    // The HUD hears of buttons only while its root exists.
    if (hudRoot_) TheHudService().OnGameButton(button, state);
}

void GameClient::HideHud() {
    if (hudRoot_) hudRoot_->Hide();
}

void GameClient::ShowHud() {
    if (hudRoot_) hudRoot_->Show();
}

// Starts an effect from its table entry, with the caller's parameter text placed ahead of the
// entry's own parameters. An unknown index or a class that cannot be created does nothing.
void GameClient::StartEffect(int32_t effectIndex, const GVector& position, const GVector& direction,
                             const char* parameterText) {
    EffectData* data = GetEffectDataForDetail(effectIndex);
    if (!data) return;
    KeyValueList pairs;
    // Text that fails to parse is dropped as a whole, so no half-read pairs reach the effect.
    if (parameterText && !ParseKeyValueList(parameterText, pairs)) pairs.Clear(false);
    for (int32_t i = 0; i < data->parameters.Count(); ++i)
        if (const GKeyValue* pair = data->parameters.At(i)) pairs.Append(pair->Key(), pair->Value());
    const EntityParams params(&pairs);
    GVector dir = direction;
    // The limit applies to the squared length, so a direction shorter than about 0.03 counts as
    // none and the "dir" parameter is asked for instead.
    if (dir.x * dir.x + dir.y * dir.y + dir.z * dir.z < 0.001f) params.GetVector(dir, "dir");
    auto* effect = static_cast<Effect*>(CreatePlugin(kPluginEffect, nullptr, data->classId));
    if (!effect) return;
    effect->Start(&position, &dir, &params);
    // The new effect is not in the list yet, so it cannot be the one ended. At the limit one goes
    // before one is added, and the number of that kind stays the same.
    if (const int32_t kind = effect->LastingKind()) EndOldestLasting(kind);
    effects_.Add(effect);
}

void GameClient::EndOldestLasting(int32_t kind) {
    int32_t count = 0, oldest = -1;
    // Effects are appended, so the first match is the oldest; count++ == 0 holds for that one
    // only.
    for (int32_t i = 0; i < effects_.Count(); ++i)
        if (effects_.At(i) && effects_.At(i)->LastingKind() == kind && count++ == 0) oldest = i;
    if (count < Effect::kMaxLasting || oldest < 0) return;
    // The PtrArray calls below take out the pointer alone, so the effect is deleted by hand at the
    // end.
    Effect* ended = effects_.At(oldest);
    // Inside the frame update the slot is emptied, so the update's positions stay.
    if (updatingEffects_)
        effects_.PtrArray::SetAt(oldest, nullptr);
    else
        effects_.PtrArray::RemoveAt(oldest);
    delete ended;
}

void GameClient::StartNamedEffect(const char* effectName, const GVector& position, const GVector& direction,
                                  const char* parameterText) {
    int32_t index = 0;
    GetEffectData(effectName ? effectName : "", &index);
    StartEffect(index, position, direction, parameterText);
}

void GameClient::UpdateEffects(float elapsed) {
    // An effect may start others during its Update, which leads back to StartEffect and
    // EndOldestLasting; the flag tells them that this loop is running.
    updatingEffects_ = true;
    // The index advances only past an effect that goes on. A removal moves the next one into
    // position i, so stepping on would skip it. Slots emptied by EndOldestLasting are removed here
    // too, and deleting their null pointer does nothing.
    for (int32_t i = 0; i < effects_.Count();) {
        Effect* effect = effects_.At(i);
        if (effect && effect->Update(elapsed)) {
            ++i;
            continue;
        }
        effects_.PtrArray::RemoveAt(i);
        delete effect;
    }
    updatingEffects_ = false;
}

int32_t GameClient::CollectRenderObjects(GRenderable** out, int32_t room) {
    int32_t total = main_.CollectRenderObjects(out, room);
    for (int32_t i = 0; i < effects_.Count() && total < room; ++i) {
        // What an effect reports is held between 0 and the room left: with 98 of 100 places used,
        // a report of 5 counts as 2.
        int32_t added = effects_.At(i) ? effects_.At(i)->GetRenderObjects(out + total, room - total) : 0;
        if (added < 0) added = 0;
        if (added > room - total) added = room - total;
        total += added;
    }
    return total;
}

void GameClient::DeleteHudRoot() {
    if (!hudRoot_) return;
    UIElement* root = hudRoot_;
    // Cleared before the deletion, so calls that come back meanwhile find no HUD root.
    hudRoot_ = nullptr;
    if (GameApp* app = TheGameApp())
        app->DeleteLayer(root);
    else
        delete root;
}

// Finds the character this client plays, puts it at its respawn position, marks it as the local
// player's and gives it a new HUD root. Returns false and stops receiving when there is no such
// character.
bool GameClient::CreatePlayerUI() {
    DeleteHudRoot();
    GameApp* app = TheGameApp();
    if (app) app->PopAllPrompts();
    // In multiplayer and single-player mode the character is found by who controls it, otherwise
    // by a roster slot equal to the client's id.
    const bool byController = TheNetSetup().IsMultiplayer() || IsSinglePlayerMode();
    EntityRecord* chosen = nullptr;
    for (int32_t i = 0; i < actors_.Count() && !chosen; ++i) {
        EntityRecord* record = actors_.At(i);
        GameEntity* entity = record ? record->entity : nullptr;
        if (!entity || !entity->IsCharacter()) continue;
        if (byController ? entity->GetControllingID() == ClientId() : entity->GetRosterSlot() == ClientId())
            chosen = record;
    }
    if (chosen) playerCharacter_ = HandleOf(*chosen);
    GameEntity* character = PlayerCharacter();
    if (!character) {
        EntityDebugPrint("Client %d: No character to create the player UI for", ClientId());
        receiving_ = false;
        return false;
    }
    const GVector respawn = character->GetRespawnPos();
    character->SetPos(respawn);
    character->SetCharPos(respawn);
    character->SetLastValidPos(respawn);
    // One unit off on each axis, so the last position differs from the current one.
    character->SetLastPos({respawn.x + 1.0f, respawn.y + 1.0f, respawn.z + 1.0f});
    character->SetClientRequestID(ClientId());
    character->SetClientViewOffset(character->GetViewOffset());
    character->SetClientControlled(true);
    character->SetNextItemToPrimary();
    character->SetLocalPlayerChar(true);
    character->SetControlFieldMode(3);
    character->SetKillMeNow(0);
    character->SetModem(app ? app->modemValue : 0);
    if (gEngineGlobals && gEngineGlobals->game) gEngineGlobals->game->SetDebugLines(nullptr, 0, 0);
    // Done after the character has been placed, since the traces start from its position.
    if (IsDeathmatchGame()) FaceMostOpenDirection(*character);
    EntityDebugPrint("Client %d: Creating player UI using position of entity at index %d", ClientId(),
                     static_cast<int>(character->Record() ? character->Record()->listIndex : -1));
    hudRoot_ = TheHudService().CreateHudRoot(*character);
    if (!hudRoot_) hudRoot_ = new HudStandIn;
    hudRoot_->Show();
    if (app) app->AddLayer(hudRoot_);
    return true;
}

// Turns the character toward the longest free line of sight. It traces nine horizontal rays, at 0,
// 0.7 and so on to 5.6 radians; the next, 6.3, is past a full turn. Angle 0 looks along +z.
void GameClient::FaceMostOpenDirection(GameEntity& character) {
    const GVector from = character.GetPos();
    float bestAngle = 0.0f;
    // Below any squared distance, so the first ray is accepted even when it hits at once. On a tie
    // the earlier angle stays.
    float bestDistance = -1.0f;
    for (int32_t step = 0;; ++step) {
        const float angle = static_cast<float>(step) * kOpenDirectionStep;
        if (angle >= kFullTurn) break;
        SurfaceTrace hit;
        const GVector to{from.x + kOpenDirectionReach * std::sin(angle), from.y,
                         from.z + kOpenDirectionReach * std::cos(angle)};
        TheVarServices().TraceSurface(hit, from, to, &character, kOpenDirectionTraceFlags);
        if (hit.distanceSquared > bestDistance) {
            bestDistance = hit.distanceSquared;
            bestAngle = angle;
        }
    }
    character.SetAimHeading(bestAngle);
    character.SetCharHeading(bestAngle);
}

// Rebuilds the player's view when the HUD root or character is missing, when someone else controls
// the character, after a respawn, or when role 0 or 5 meets a HUD mode that is neither 0 nor 5.
void GameClient::UpkeepPlayerView() {
    GameEntity* character = PlayerCharacter();
    bool rebuild = !hudRoot_ || !character || character->GetControllingID() != ClientId();
    bool resetTeamMode = false;
    if (!rebuild) {
        const int32_t role = character->GetCurCharRole();
        const int32_t mode = TheHudService().GetMode();
        const bool roleView = (role == 0 || role == 5) && mode != 0 && mode != 5;
        const bool respawned = character->GetRespawnedCount() != lastRespawnCount_;
        if (roleView || respawned) {
            if (respawned) {
                lastRespawnCount_ = character->GetRespawnedCount();
                character->ClientRespawn();
            } else {
                // CreatePlayerUI moves the character to its respawn position. Without a respawn
                // that is set to where it stands now, so the rebuild does not move it.
                character->SetRespawnPos(character->GetPos());
            }
            // Read before the rebuild, which replaces the HUD root; the reset itself follows
            // afterwards. Modes 0 and 1 are left as they are.
            const int32_t teamMode = TheHudService().GetTeamModeElementMode();
            resetTeamMode = teamMode >= 2 || teamMode < 0;
            rebuild = true;
        }
    }
    if (!rebuild) return;
    if (!CreatePlayerUI()) {
        // Posted, not handled at once: ending the mission stops the game, which
        // deletes this client, and the client is still inside its own update.
        // Nothing more runs meanwhile, since receiving is off.
        RaiseAppEvent(kEventMissionOver, false);
        // Tells Update to leave this frame without touching entities or sending.
        viewFailed_ = true;
        return;
    }
    if (resetTeamMode) TheHudService().ResetTeamModeElement();
}

void GameClient::Update() {
    if (IsPromptOpen()) return;
    if (TheNetSetup().IsMultiplayer() && !IsLinkAlive()) {
        // A lost link is turned into a message in the client's own inbox, so it is handled by the
        // same dispatch as the rest.
        auto message = std::make_unique<NetMessage>();
        message->Set(kUnsequenced, kServerPeerId, PeerId(), kMsgConnectionLost, nullptr, 0);
        Inbox().Add(std::move(message));
    }
    Poll(Inbox());
    Inbox().Dispatch();
    // Tested after the dispatch, so messages are handled even while the world stands still.
    if (!receiving_) return;
    GameApp* app = TheGameApp();
    if (app && app->career && !app->career->Objectives()) app->career->LoadMissionObjectives();
    // With the server in the same process, the world waits until all its clients are ready.
    if (auto* server = dynamic_cast<GameServer*>(TheServerGame()); server && !server->AllClientsReady()) return;
    // Looked up again whenever the remembered entity is gone, but not while the AI is switched
    // off.
    if (!Resolve(aiSender_) && (!app || app->aiEnabled)) {
        int32_t cursor = 0;
        if (GameEntity* found = main_.FindByClassName("AISender", &cursor)) aiSender_ = HandleOf(*found->Record());
    }
    if (!Resolve(dialogPlayer_)) {
        int32_t cursor = 0;
        if (GameEntity* found = main_.FindByClassName("DialogPlayer", &cursor))
            dialogPlayer_ = HandleOf(*found->Record());
    }
    viewFailed_ = false;
    UpkeepPlayerView();
    if (viewFailed_) return;
    const float now = TheEntityApp().GameTime();
    // The last time is not moved on by frames that returned early, so the next full update covers
    // all game time since the previous one.
    const float elapsed = now - lastUpdateGameTime_;
    lastUpdateGameTime_ = now;
    main_.ClientUpdateAll(elapsed);
    UpdateEffects(elapsed);
    // Sent last, so that the changes made in this frame are included.
    if (updateDue_) SendOwnUpdate();
}

// Packs the changed entities into the pending list and sends what is pending to the server.
// Packing, buffer and writing use the same sequence number, which is why it is raised only after
// all three.
void GameClient::SendOwnUpdate() {
    updateDue_ = false;
    changed_.CheckAllChanged();
    changed_.PackForServer(nextClientSequence_, *pending_);
    EntityUpdateBuffer buffer(nextClientSequence_, lastServerSequence_, previousServerSequence_, true);
    pending_->WriteChanges(nextClientSequence_, buffer, main_);
    ++nextClientSequence_;
    SendEntityUpdate(kServerPeerId, PeerId(), buffer);
    changed_.ClearChangedLists();
    // Sent records leave the list; an entity gets into a later update by being queued again.
    for (int32_t i = 0; i < changed_.Count(); ++i)
        if (EntityRecord* record = changed_.At(i)) changed_.RemoveRecord(record);
    // On a reliable link nothing has to be sent twice, so the pending list is emptied. Otherwise
    // only its unreliable part is dropped and the rest stays for the next update.
    if (IsLinkReliable()) pending_->Clear();
    pending_->DropUnreliable();
    UpdateNetGraph();
}

void GameClient::UpdateNetGraph() {
    HudService& hud = TheHudService();
    if (!hud.HasNetStatsGraph()) return;
    hud.SetNetGraphBar(kBarPing, BarOfMilliseconds(Ping()));
    const uint32_t now = plat::timeGetTime();
    // The ping bar moves with every update, the rate bars at most once a second. The unsigned
    // difference holds when the clock wraps: from 4294967000 to 204 is 500 ms. The flag lets the
    // first call through.
    if (rateBarStarted_ && now - rateBarTime_ < kRateBarRefreshMs) return;
    rateBarStarted_ = true;
    rateBarTime_ = now;
    NetTransport* send = DirectTransport() ? DirectTransport() : SendTransport();
    hud.SetNetGraphBar(kBarSendRate, BarOfRate(send ? send->GetBytesPerSecond() : 0));
    hud.SetNetGraphBar(kBarReceiveRate, BarOfRate(ReceiveTransport() ? ReceiveTransport()->GetBytesPerSecond() : 0));
}

bool GameClient::IsLinkReliable() const {
    // The direct transport is preferred when there is one; with no transport at all the link
    // counts as unreliable.
    NetTransport* transport = DirectTransport() ? DirectTransport() : SendTransport();
    return transport && transport->IsReliable();
}

// Decides by the character's role whether a chat line is shown. Role 3, for example, receives
// groups 2, 4 and 5, and role 5 receives 7 and 11. An unknown group reaches only the sender.
bool GameClient::IsChatForMe(int32_t filter, int32_t group, int32_t senderSlot, int32_t teamFlag) const {
    GameEntity* character = PlayerCharacter();
    // Tested before the character, so a client without one still gets lines meant for everybody.
    if (filter == 0) return true;
    if (!character) return false;
    if (senderSlot == character->GetRosterSlot()) return true;
    const int32_t r = character->GetCurCharRole();
    switch (group) {
    case 1:
        // A set flag reaches characters that are friendly to the AI, a cleared one the others.
        return (teamFlag != 0) == character->IsAIFriendly();
    case 2:
        return r < 5;
    case 3:
        return r == 1 || r == 2;
    case 4:
        return r == 3 || r == 4;
    case 5:
        return r >= 1 && r <= 4;
    case 6:
        return r == 0;
    case 7:
        return r >= 5;
    case 8:
        return r == 6 || r == 7;
    case 9:
        return r == 8 || r == 9;
    case 10:
        return r > 5;
    case 11:
        return r == 5;
    default:
        return false;
    }
}

GameEntity* GameClient::GameEventSenderEntity() const {
    return Resolve(gameEventSender_);
}

// Returns the mission's entity of a given kind, or null. The sound and game event senders come
// from their handles alone; the other kinds are searched for by class name.
GameEntity* GameClient::GetStandardEntity(StandardEntity kind) {
    const char* className = nullptr;
    switch (kind) {
    case StandardEntity::kSoundSender:
        return SoundSenderEntity();
    case StandardEntity::kGameEventSender:
        return GameEventSenderEntity();
    case StandardEntity::kDialogPlayer:
        className = "DialogPlayer";
        break;
    case StandardEntity::kAISender:
        className = "AISender";
        break;
    case StandardEntity::kEffectSender:
        className = "EffectSender";
        break;
    case StandardEntity::kHitSolidSender:
        className = "HitSolidSender";
        break;
    }
    // Only these two kinds have a handle to keep the result in; effect and hit-solid senders are
    // searched for on every call.
    Remembered* remembered = kind == StandardEntity::kDialogPlayer ? &dialogPlayer_
                             : kind == StandardEntity::kAISender   ? &aiSender_
                                                                   : nullptr;
    if (remembered) {
        if (GameEntity* known = Resolve(*remembered)) return known;
    }
    int32_t cursor = 0;
    GameEntity* found = className ? main_.FindByClassName(className, &cursor) : nullptr;
    if (found && remembered && found->Record()) *remembered = HandleOf(*found->Record());
    return found;
}

float GameClient::HandleDialogRecord(const uint8_t* record, uint32_t length) {
    // A record shorter than a full dialog line is not passed on and counts as lasting 0.
    if (!record || length < kDialogLineSize) return 0.0f;
    return OnDialogLine(record, length);
}

GameEntity* GameClient::SoundSenderEntity() const {
    return Resolve(soundSender_);
}

// Gives the entity only if its slot still holds the same record. If slot 12 was remembered with
// serial 40 and now holds serial 41, the result is null. Serial 0 marks a handle that was never
// set.
GameEntity* GameClient::Resolve(const Remembered& remembered) const {
    EntityRecord* record = main_.At(remembered.slot);
    return record && remembered.serial != 0 && record->serial == remembered.serial ? record->entity : nullptr;
}

GameClient::Remembered GameClient::HandleOf(const EntityRecord& record) {
    return {record.listIndex, record.serial};
}
