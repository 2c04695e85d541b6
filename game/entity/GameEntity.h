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
