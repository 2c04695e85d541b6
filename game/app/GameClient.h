#pragma once
// The client end of a game link and the client-side world. Every machine that
// plays (the host too) has one: it keeps copies of the server's entities,
// made and updated from the server's state records and entity updates, sends
// the few client-written variables back, builds the player's HUD around the
// player's character, runs the client-side effects, and turns the server's
// notices (scores, chat, dialog, objectives, results, removal) into HUD
// lines, prompts and application events.
//
// Trust: the host-only notices (results 21, user notice 55, leave 58, server
// gone 60) are taken only from the host's address, or from this process when
// this machine hosts; 54 and 60 are also taken when made in this process. A
// fault in what the server sent never ends the process.
#include <cstdint>
#include <memory>

#include "engine/PtrArray.h"
#include "engine/math/GVector.h"
#include "game/app/ClientButtons.h"
#include "game/app/Preferences.h"
#include "game/entity/Effect.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/NetPeer.h"

class Effect;
class EntityParams;
class GRenderable;
class EntityUpdateList;
class PlayerInfo;

inline constexpr uint16_t kFirstClientSerial = 1825;

// What the client game asks of the mission start and its loading screen.
// The mission loader installs it while it exists; without one nothing is loaded
// and nobody is told.
class ClientMissionLink {
public:
    virtual ~ClientMissionLink() = default;
    // The mission's tables and scene for the client (load tables, client side, with AI progress).
    virtual void LoadMissionData(bool /*loadTables*/, bool /*clientSide*/, bool /*aiProgress*/) {}
    // The initial update is arriving for that client id; only when this machine has no server game.
    virtual void InitialUpdateArriving(int32_t /*clientId*/) {}
};

void SetClientMissionLink(ClientMissionLink* link);
// Never null.
ClientMissionLink& TheClientMissionLink();

class GameClient : public NetPeer, public EntityClientGame, public ClientButtons {
public:
    // Network statistics bar colours.
    static constexpr uint32_t kBarUpdateGap = 0xFF0000;
    static constexpr uint32_t kBarPing = 0x0000FF;
    static constexpr uint32_t kBarSendRate = 0x00FFFF;
    static constexpr uint32_t kBarReceiveRate = 0xC800C8;
    static constexpr int32_t kEffectGrowStep = 20;

    // Installs itself as the entity layer's client game and as the button states.
    GameClient();
    ~GameClient() override;
    GameClient(const GameClient&) = delete;
    GameClient& operator=(const GameClient&) = delete;

    // The player's client id with its first link as send transport, its second
    // as receive transport, its fourth as direct receive and its direct link.
    void Connect(PlayerInfo& player);
    using NetPeer::SendMessage;
    // To the server (10) from this client id.
    int SendMessage(int32_t type, const void* data, uint32_t length, const void* second, uint32_t secondLength,
                    int mode) override;
    void SendJoinRequest();    // 45
    void SendReady() override; // 7, also the answer to 3
    void RequestStats();       // 17

    // The mission loader starts the client's mission: tables and scene, no
    // entity state until the initial update, start points deleted.
    void StartMission();
    void StopReceiving() { receiving_ = false; }
    // The address (network order) the host-only notices must come from; 0: the setup record's host address.
    void SetHostAddress(uint32_t address) { hostAddress_ = address; }
    // Online the host speaks from its routing id, and over a direct link also from the address it was reached at.
    uint32_t DirectHostAddress() const { return directHostAddress_; }

    // A client-side entity from key=value parameters; null for an unknown class.
    EntityRecord* SpawnEntity(int32_t sceneEntity, int32_t lightIndex, const EntityParams& params);
    // The client's copy of a server entity at the head's slot and serial; null when no class has the id.
    EntityRecord* CreateEntityFromUpdate(uint16_t listIndex, uint16_t serial, uint16_t classId);

    // EntityClientGame.
    EntityList& MainList() override { return main_; }
    EntityList& ActorList() override { return actors_; }
    void QueueChangedEntity(EntityRecord& record) override;
    void RemoveEntity(EntityRecord& record) override;
    GameEntity* FindCellEntity(int32_t cellNumber) override;
    int32_t CellNumberOf(const GameEntity& cell) override;
    GameEntity* FindCharBySlot(int32_t rosterSlot) override;
    GameEntity* GetLocalPlayerChar() override { return Resolve(playerCharacter_); }
    GameEntity* GetStandardEntity(StandardEntity kind) override;
    // A dialog-line record played as if it had arrived.
    float HandleDialogRecord(const uint8_t* record, uint32_t length) override;

    // ClientButtons: 65 game buttons; a state also goes to the HUD root.
    int32_t GetButtonState(int32_t button) const override;
    void SetButtonState(int32_t button, int32_t state) override;

    void HideHud();
    void ShowHud();
    // Starts the effect table's entry of the index (its variant for the detail
    // level; entry 0 for an index outside the table). The pairs of the extra
    // text come before the entry's, so they override it; a direction whose
    // squared length is below 0.001 takes the parameters' "dir". A class that
    // makes no object starts nothing.
    void StartEffect(int32_t effectIndex, const GVector& position, const GVector& direction, const char* parameterText);
    // Each effect in list order once; those that end are deleted.
    void UpdateEffects(float elapsed);
    // The oldest effect of a lasting kind ends when that kind already has its most.
    void EndOldestLasting(int32_t kind);
    // The same by name: a name the table lacks starts its entry 0.
    void StartNamedEffect(const char* effectName, const GVector& position, const GVector& direction,
                          const char* parameterText);
    // The render objects of the client's entities, then of its effects, each
    // given the room that is left; the number written.
    int32_t CollectRenderObjects(GRenderable** out, int32_t room);
    // Rebuilds the HUD around the player's character; false when there is none.
    bool CreatePlayerUI();

    // Every frame.
    void Update() override;
    // The host-only and self-made checks, then the peer's window and dispatch.
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* data,
                      uint32_t length, uintptr_t connection, uint32_t port) override;

    // Chat and dialog recipient test (filter flag, group, sender's slot, team flag).
    bool IsChatForMe(int32_t filter, int32_t group, int32_t senderSlot, int32_t teamFlag) const;

    bool IsReceiving() const { return receiving_; }
    bool IsUpdateDue() const { return updateDue_; }
    int32_t ClientId() const { return PeerId(); }
    GameEntity* PlayerCharacter() const { return Resolve(playerCharacter_); }
    UIElement* HudRoot() const { return hudRoot_; }
    GameEntity* GameEventSenderEntity() const;
    GameEntity* SoundSenderEntity() const;
    uint16_t NextSerial() const { return nextSerial_; }
    uint32_t NextClientSequence() const { return nextClientSequence_; }
    uint32_t LastServerSequence() const { return lastServerSequence_; }
    uint32_t PreviousServerSequence() const { return previousServerSequence_; }
    uint32_t LastServerUpdateTime() const { return lastServerUpdateTime_; }
    EntityUpdateList& Pending() { return *pending_; }
    EntityList& ChangedList() { return changed_; }
    int32_t EffectCount() const { return effects_.Count(); }

protected:
    void OnUpdateHeader(const uint8_t* data, uint32_t length) override;
    void OnInitialUpdate(const uint8_t* data, uint32_t length) override;
    void OnEntityState(const uint8_t* head, const uint8_t* data, uint32_t length) override;
    void OnEntityUpdateB(const uint8_t* data, uint32_t length) override;
    void OnDirectLinkOffer(const uint8_t* data, uint32_t length) override;
    void OnMissionStats(const uint8_t* data, const uint8_t* results, uint32_t length) override;
    void OnMissionStatus(const uint8_t* header, const uint8_t* summaries, uint32_t count, int flag) override;
    void OnPromptMessage(const uint8_t* data, uint32_t length) override;
    float OnDialogLine(const uint8_t* data, uint32_t length) override;
    void OnChat(const uint8_t* header, const uint8_t* text, uint32_t length) override;
    void OnScoreChange(const uint8_t* data, uint32_t length) override;
    void OnUserNotice(const uint8_t* data, uint32_t length) override;
    void OnLeaveGame() override;
    void OnConnectionLost(const uint8_t* data, uint32_t length) override;
    void OnServerGone() override;
    void OnObjectiveRecord(std::unique_ptr<MissionObjective> objective) override;
    void OnShotTrace(const uint8_t* record, uint32_t count, const uint8_t* extra) override;
    // An application event: posted for a later frame, or handed over at once.
    virtual void RaiseAppEvent(uint32_t code, bool now);

private:
    bool IsLinkReliable() const;
    void TakeUpdateHeader(uint32_t sequence, uint32_t acknowledged);
    bool IsFromHost(uint32_t originAddress) const;
    // The record of the head, made anew when the slot holds another entity; null when none can be.
    EntityRecord* RecordForHead(uint16_t listIndex, uint16_t serial, uint16_t classId, bool& classMismatch);
    void SendOwnUpdate();
    void UpdateNetGraph();
    void UpkeepPlayerView();
    void AddToLists(EntityRecord& record);
    void RemoveAtSlot(int32_t slot);
    void FaceMostOpenDirection(GameEntity& character);
    void DeleteHudRoot();
    void DeleteStartEntities();

    // An entity remembered by handle, so that its removal cannot leave it dangling.
    struct Remembered {
        uint16_t slot = kNoListIndex;
        uint16_t serial = 0;
    };
    GameEntity* Resolve(const Remembered& remembered) const;
    static Remembered HandleOf(const EntityRecord& record);

    uint16_t nextSerial_ = kFirstClientSerial;
    EntityList main_{true};
    EntityList actors_{false};
    EntityList changed_{false};
    UIElement* hudRoot_ = nullptr;
    ObjectPtrArray<Effect> effects_{kEffectGrowStep};
    bool updatingEffects_ = false;
    uint8_t buttons_[kGameButtons] = {};
    Remembered playerCharacter_;
    Remembered gameEventSender_;
    Remembered soundSender_;
    uint32_t lastServerUpdateTime_ = 0;
    uint32_t lastServerSequence_ = 0;
    uint32_t previousServerSequence_ = 0;
    std::unique_ptr<EntityUpdateList> pending_;
    bool receiving_ = false;
    float lastUpdateGameTime_ = 0.0f;
    Remembered aiSender_;
    Remembered dialogPlayer_;
    uint16_t lastRespawnCount_ = 0;
    bool updateDue_ = false;
    uint32_t nextClientSequence_ = 1;
    // When the rate bars were refreshed last.
    uint32_t rateBarTime_ = 0;
    bool rateBarStarted_ = false;
    uint32_t hostAddress_ = 0;
    uint32_t directHostAddress_ = 0;
    // The player view could not be rebuilt this frame.
    bool viewFailed_ = false;
};
