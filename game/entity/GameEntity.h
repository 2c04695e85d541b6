#pragma once
// Base of every entity: bound for life to its network record, with the
// virtual operations through which the games drive it and a small text
// command language over its named fields.
#include <cstdint>

#include "engine/GEngine.h"
#include "engine/Memory.h"
#include "engine/math/GVector.h"

class EntityClassInfo;
class EntityMessage;
class EntityParams;
class EntityRecord;
class GRenderable;
class NetVar;
struct TraceResult;

inline constexpr int kCommandTextSize = 600;
inline constexpr int kMaxCommandWords = 100;
inline constexpr int kSetValueSize = 1024;
inline constexpr int kFieldTextSize = 600;
inline constexpr int kMaxDumpClasses = 100;

class GameEntity : public TrackedObject {
public:
    // Binds to the current record (the one the spawner set).
    GameEntity();
    virtual ~GameEntity() = default;
    GameEntity(const GameEntity&) = delete;
    GameEntity& operator=(const GameEntity&) = delete;

    virtual EntityClassInfo* GetClassInfo() const { return nullptr; }
    virtual const char* GetClassName() const { return "GameEntity"; }
    virtual int32_t GetClassId() const { return 0; }
    virtual void ParseSpawnKeys(int32_t, int32_t, const EntityParams&) {}
    virtual void Init(int32_t, int32_t, const EntityParams&) {}
    virtual void PostSpawn() {}
    virtual void ClientPostSpawn() {}
    virtual void Update(float) {}
    virtual void StoreLastPosition() {}
    virtual void PostNetUpdate() {}
    // 65001: a command text; 65002: a delayed entity message (answers 1); others 0.
    virtual int32_t HandleMessage(uint32_t code, const void* data, uint32_t length);
    // One command of the text language, already split into words; 1 when the first word is a command.
    virtual int HandleCommand(const char* const* words, int count, const EntityMessage* reply);
    // Splits the text (cut to 599 characters) into at most 100 words and runs
    // HandleCommand; an unhandled text is answered through the reply with code -1.
    virtual int RunCommandText(const char* text, const EntityMessage* reply);
    virtual void Triggered() {}
    virtual void OnEntityMessage(const EntityMessage&) {}
    virtual void ClientStart() {}
    virtual void UpdateRenderObject(float) {}
    virtual int32_t ClientHandleMessage(uint32_t, const void*, uint32_t) { return 0; }
    // Appends at most room render objects; returns the number added.
    virtual int32_t GetRenderObjects(GRenderable**, int32_t) { return 0; }

    // ---- Level entity and sender operations ----
    // What the games and their services ask of the senders, the dialog player,
    // the rooms and the start points. A plain entity is none of them: it keeps
    // nothing, plays nothing and answers 0.
    // Sound sender: the sound (table index, at the point or everywhere) into the ring for the clients.
    virtual void PostSound(int32_t soundIndex, const GVector* position) { (void)soundIndex, (void)position; }
    // Effect sender: the effect into the ring for the clients.
    virtual void PostEffect(const char* effectName, const GVector& position, const GVector& direction,
                            const char* parameters) {
        (void)effectName, (void)position, (void)direction, (void)parameters;
    }
    // Game event sender: records the word (code, target role, actor role).
    virtual void PostEvent(uint32_t eventWord) { (void)eventWord; }
    // Game event sender: the next entry whose sequence changed since the last call, 0 when none.
    virtual uint32_t PollEvent() { return 0; }
    // Dialog player: queues a received line for a speaker; the game time its
    // first line is expected to end, 0 when nothing was queued.
    virtual float Enqueue(uint32_t dialogIndex, uint8_t interrupt, uint32_t speakerCode) {
        (void)dialogIndex, (void)interrupt, (void)speakerCode;
        return 0.0f;
    }
    // Dialog player: drops the queued lines of that speaker.
    virtual void CancelDialogFor(uint32_t speakerCode) { (void)speakerCode; }
    // Dialog player: a line for the character; the game time it ends, 0 when none plays.
    virtual float PlayCharacterDialog(GameEntity& character, const char* verb, const char* dialogCase,
                                      GameEntity* about, uint8_t interrupt, uint8_t audienceCode,
                                      uint8_t audienceFlag) {
        (void)character, (void)verb, (void)dialogCase, (void)about, (void)interrupt, (void)audienceCode,
            (void)audienceFlag;
        return 0.0f;
    }
    // Dialog player: the line noun.verb.case; the game time it ends, 0 when none plays.
    virtual float QueueDialogLine(const char* noun, const char* verb, const char* dialogCase, uint32_t speakerCode,
                                  GameEntity* about, uint8_t interrupt, uint8_t audienceCode, uint8_t audienceFlag,
                                  int32_t flag) {
        (void)noun, (void)verb, (void)dialogCase, (void)speakerCode, (void)about, (void)interrupt, (void)audienceCode,
            (void)audienceFlag, (void)flag;
        return 0.0f;
    }
    // The code a character's lines go under at the dialog player.
    virtual uint32_t GetSpeakerCode() const { return 0; }
    // Room: the scene cell it stands for (0 for every other entity), and its
    // mAtmosphere (1: explosive).
    virtual int32_t GetCellNumber() const { return 0; }
    virtual int32_t GetAtmosphere() const { return 0; }
    // Officer start: its origin, its position value (7 already subtracted from
    // a positive one) and entry port. Character start: its origin.
    virtual GVector GetStartOrigin() const { return {0, 0, 0}; }
    virtual int32_t GetStartPosition() const { return 0; }
    virtual int32_t GetStartEntryPort() const { return 0; }
    virtual void SetStartOrigin(const GVector& origin) { (void)origin; }
    // Character fields the game services read: mCharRole (the index game-event
    // words name; 255 for none), mCharType (1 officer, 2 civilian, 3 suspect,
    // 4 hostage) and mCharID (0 to 9 a player's roster slot, 10 or more others).
    virtual int32_t GetCharRole() const { return 255; }
    virtual int32_t GetCharType() const { return 0; }
    virtual int32_t GetCharID() const { return 10; }
    // ---- end of level entity and sender operations ----

    // The physical side of actors, driven by the traces and the movement sweep.
    // A plain entity has no body: it is never met by a trace, never collides
    // and never moves through the sweep.
    virtual GVector GetPos() const { return {0, 0, 0}; }
    virtual void SetPos(const GVector&) {}
    virtual GVector GetLastPos() const { return GetPos(); }
    virtual void SetLastPos(const GVector&) {}
    virtual GVector GetAngle() const { return {0, 0, 0}; }
    virtual GVector GetLastAngle() const { return GetAngle(); }
    virtual float GetMass() const { return 0.0f; }
    virtual float GetBoundRadius() const { return 0.0f; }
    // 2: drawn by its skin.
    virtual int32_t GetRenderMode() const { return 0; }
    virtual bool CollidesWithWorld() const { return false; }
    virtual bool CollidesWithActors() const { return false; }
    virtual float GetHeightOffGround() const { return 0.0f; }
    virtual float GetCharHeading() const { return 0.0f; }
    // Contact of the actor's cylinder with the world: 1 with a distance and point.
    virtual int TestWorldCylinder(float& distance, GVector& point) {
        distance = 1e8f;
        (void)point;
        return 0;
    }
    // 1 when the two actors' cylinders overlap.
    virtual int TouchActor(GameEntity&, float& distance, GVector&) {
        distance = 1e8f;
        return 0;
    }
    virtual void PushOut(float, const GVector&, const GVector&) {}
    virtual void PushOutTo(float, const GVector&, const GVector&) {}
    // Both actors apart by their push shares.
    virtual void SeparateFrom(GameEntity&, float, const GVector&) {}
    virtual void PushAwayFrom(GameEntity&) {}
    virtual void PushAwayFromTo(GameEntity&) {}
    // Placement relative to the current position, and absolute; both settle on the ground.
    virtual void MoveBy(const GVector& position) { SetPos(position); }
    virtual void MoveTo(const GVector& position) { SetPos(position); }
    // A cylinder round the point reaching the first height up and the second down.
    virtual int TouchCylinder(const GVector&, float, float, float, float& distance, GVector&) {
        distance = 1e8f;
        return 0;
    }
    virtual void GetPushOutPoint(GVector& out, const GVector& point, float, float, const GVector&) { out = point; }
    // A ground value under the point, or 1e8.
    virtual float GroundDistance(const GVector&, float) { return 1e8f; }
    // 1 with entry and exit values when the segment meets the sphere round the actor.
    virtual int SegmentTestBoundSphere(const GVector&, const GVector&, uint32_t, uintptr_t, float&, float&) {
        return 0;
    }
    // Replaces the result with a nearer hit on the actor, naming itself as the entity.
    virtual void RayTest(const GVector&, const GVector&, uint32_t, TraceResult&, uintptr_t) {}
    virtual void Touched(GameEntity&) {}
    virtual void TouchedWorld() {}

    // ---- Character operations the games call ----
    // What the server game, its links and the client game read and set of the
    // characters. Every character class overrides them; the answers here are
    // those of an entity that is no character (no slot, computer control,
    // nothing to evacuate, respawn or replay).
    virtual bool IsCharacter() const { return false; }
    // mCharName; the empty text for a nameless character.
    virtual const char* GetCharName() const { return ""; }
    // 0 to 9 for a player's character; -1 for none.
    virtual int32_t GetRosterSlot() const { return -1; }
    // mControllingID: the client whose control records and client-written
    // variables the entity takes; 10 (computer control) for none.
    virtual int32_t GetControllingID() const { return 10; }
    virtual void SetControllingID(int32_t) {}
    // mIsClientControlled.
    virtual bool IsClientControlled() const { return false; }
    virtual void SetClientControlled(bool) {}
    // mMass (read through GetMass).
    virtual void SetMass(float) {}
    virtual void SetAIMarksmanship(int32_t) {}
    // mHealth; above 15 counts as able.
    virtual int16_t GetHealth() const { return 0; }
    virtual void SetHealth(int16_t) {}
    // mVisible.
    virtual bool IsCharVisible() const { return false; }
    virtual void SetCharVisible(bool) {}
    // Out of the mission as evacuated.
    virtual void Evacuate() {}
    // Client side of a respawn: the position copies to mRespawnPos, mLastPos
    // to mRespawnPos plus 1.0 on each co-ordinate, face and control reset.
    virtual void ClientRespawn() {}
    // mRespawned: raised at every respawn.
    virtual uint16_t GetRespawnedCount() const { return 0; }
    virtual GVector GetRespawnPos() const { return GetPos(); }
    virtual void SetRespawnPos(const GVector&) {}
    virtual void SetCharPos(const GVector&) {}
    virtual void SetLastValidPos(const GVector&) {}
    // mCurCharRole: 0 the leader of element 0, 1 to 4 Red1..Blue2, 5 the leader of element 1; -1 for none.
    virtual int32_t GetCurCharRole() const { return -1; }
    // mAIFriendly.
    virtual bool IsAIFriendly() const { return false; }
    // mState: 3 and 4 mean down.
    virtual int32_t GetViewState() const { return 0; }
    // Char::SetNextItem with the character's primary item.
    virtual void SetNextItemToPrimary() {}
    // Replication mode of the control fields (3: client to server).
    virtual void SetControlFieldMode(uint8_t) {}
    virtual void SetKillMeNow(uint8_t) {}
    // mModem: the least interval between shot-trace messages in milliseconds.
    virtual void SetModem(int32_t) {}
    virtual GVector GetViewOffset() const { return {0, 0, 0}; }
    virtual void SetClientViewOffset(const GVector&) {}
    virtual void SetClientRequestID(int32_t) {}
    virtual void SetAimHeading(float) {}
    virtual void SetCharHeading(float) {}
    // The local player's own character (set by the client game).
    virtual bool IsLocalPlayerChar() const { return false; }
    virtual void SetLocalPlayerChar(bool) {}
    // Milliseconds between two shot-trace messages to a remote client; 0 or less: no limit.
    virtual int32_t GetShotTraceInterval() const { return 0; }
    // Message 89: the controlling client's 31-byte control record (three f32
    // position, three u32, u16, u8, two u16), length already checked.
    virtual void ApplyClientUpdate(const uint8_t*) {}
    // Whose values for the client-written variables the server takes: by
    // default only those of the client that controls the entity. After one
    // such variable took a client's value the entity may refuse it, putting
    // its last accepted value back itself.
    virtual bool AcceptsClientWrites(int32_t clientId) const { return GetControllingID() == clientId; }
    virtual void CheckClientWrite(int32_t clientId, NetVar& var) { (void)clientId, (void)var; }
    // A client-written variable that any client may write, as a request the
    // entity judges in CheckClientWrite (a character's take-over request).
    virtual bool IsClientRequestVariable(const NetVar& var) const {
        (void)var;
        return false;
    }
    // Whether the target of a use, pick-up or cuff that the entity's client
    // names lies within the reach its own view offers (distance from the view
    // to the target's nearest point). Only a character has a reach.
    virtual bool IsWithinUseReach(const GameEntity& target, float& distance) const {
        (void)target;
        distance = 0.0f;
        return true;
    }
    // Whether the use that the action bits ask for acts on the target where it stands, so that it must lie
    // within reach (a door's use, a pick-up, a cuff), unlike a gun's shot along the aim.
    virtual bool UseActsAtReach(const GameEntity& target, uint32_t actions) const {
        (void)target, (void)actions;
        return false;
    }
    // The target of the entity's uses as the server has it (magic 0: none).
    virtual void GetUseTarget(int16_t& slot, uint16_t& magic) const { slot = 0, magic = 0; }
    // Speaks the voice line of the string-table key through the face's speech queue.
    virtual void PlaySpeechLine(const char*) {}
    // ---- end of the character operations ----

    EntityRecord* Record() const { return record_; }
    bool IsServerSide() const;
    uint16_t GetSerial() const;
    // The empty text without a record.
    const char* GetName() const;
    void SetName(const char* text);
    bool IsKindOf(const char* className) const;
    bool IsKindOfId(int32_t classId) const;
    // Out of its game: deleted on the server, removed on a client.
    void Remove();
    // Fatal, naming the entity; ends the process.
    void Error(const char* format, ...) const VESK_PRINTF_LIKE(2, 3);
    // Reaches the log sink only while the log flag is set.
    void Log(const char* format, ...) const VESK_PRINTF_LIKE(2, 3);

    int32_t LogFlag() const { return logFlag_; }

private:
    void CommandSet(const char* const* words, int count);
    void CommandGet(const char* const* words, int count);
    void CommandDump();
    void CommandLog(const char* const* words, int count);

    EntityRecord* record_;
    int32_t logFlag_ = 0;
};

// Where entity log lines go; none by default (the log discards its text).
using EntityLogSink = void (*)(const GameEntity& entity, const char* line);
void SetEntityLogSink(EntityLogSink sink);

// Message 88 on a client: the characters' code sets up the replicated shot,
// plays its sounds and effects and traces it. The games call ReplayShotTrace;
// without an installed handler nothing happens.
using ShotReplayHandler = void (*)(const GVector& start, const GVector& end, uint16_t id, uint8_t flags,
                                   uint32_t count, const uint8_t* extra);
void SetShotReplayHandler(ShotReplayHandler handler);
void ReplayShotTrace(const GVector& start, const GVector& end, uint16_t id, uint8_t flags, uint32_t count,
                     const uint8_t* extra);
