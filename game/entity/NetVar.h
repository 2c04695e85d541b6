#pragma once
// Base of every replicated variable: a typed member of an entity that knows
// its place in the entity's variable list, its replication mode, and which
// destinations still have to receive its current value.
#include <cstddef>
#include <cstdint>

#include "game/entity/EntityGames.h"

class EntityRecord;
class GStream;

// Type codes, as the variables report them and the field descriptors record them.
enum NetVarType : uint32_t {
    kVarU8 = 0,
    kVarU16 = 1,
    kVarInt = 2,
    kVarFloat = 3,
    kVarVector = 6,
    kVarSolid = 7,
    kVarTimer = 8,
    kVarSkin = 9,
    kVarAnimation = 10,
    kVarString = 11,
    kVarTransform = 12,
    kVarLight = 13,
    kVarSprite3D = 14,
    kVarLineList = 15,
    kVarHandle = 16,
    kVarMessage = 17,
    kVarDecal = 18,
    kVarSound = 19,
    kVarBBox = 20,
    kVarFloat16 = 21,
    kVarVector16 = 22,
    kVarVectorInt = 23,
    kVarS8 = 24,
};

// Replication modes.
enum NetVarMode : uint8_t {
    kModeLocal = 0,          // not listed, never sent
    kModeListed = 1,         // holds an index, never sent
    kModeServerToClient = 2, // packed by the server per client
    kModeClientToServer = 3, // packed by a client for the server
};

inline constexpr uint16_t kNoVarIndex = 65535;
inline constexpr uint16_t kAllDestinations = 0x0FFF;
inline constexpr int kDestinationCount = 12;
// Dirty bit of the server on a client.
inline constexpr int kServerDestination = 10;
// Largest packed form of one variable, its index included.
inline constexpr uint32_t kMaxPackedVar = 16384;

// The plain value types, which the packing passes test and pack without a
// virtual call; every other type is kVarOther and goes through its overrides.
enum NetVarKind : uint8_t {
    kVarOther = 0,
    kVarPlainU8,
    kVarPlainU16,
    kVarPlainInt,
    kVarPlainFloat,
    kVarPlainFloat16,
    kVarPlainVector,
    kVarPlainVector16,
    kVarPlainVectorInt,
};

class NetVar {
public:
    // The plain base of a bare embedded variable: no owner, flags 0.
    NetVar();
    // The typed base: index none, dirty for every destination, then registered.
    NetVar(uint8_t mode, uint8_t flag);
    virtual ~NetVar() = default;
    NetVar(const NetVar&) = delete;
    NetVar& operator=(const NetVar&) = delete;

    // Value and last-sent copy; true when the last field moved all its bytes.
    virtual bool Load(GStream& stream);
    virtual bool Save(GStream& stream);
    // The packed form (u16 index, then the value) into at most capacity bytes; its length.
    virtual uint32_t Pack(uint8_t* buffer, uint32_t capacity);
    // Reads the value from at most available bytes as value and last-sent copy;
    // the bytes consumed, 0 when fewer remain than the value needs.
    virtual uint32_t Unpack(const uint8_t* data, uint32_t available);
    // False for types that consume nothing on the wire, so that a 0 from Unpack is not a short block.
    virtual bool HasWireValue() const { return false; }
    virtual uint32_t GetTypeCode() const = 0;
    // Per-frame work of the types that need it.
    virtual void Update(float elapsed, bool serverSide);
    // 1 when the text was accepted.
    virtual int FromText(const char* text);
    // Always terminated (size 0 writes nothing); returns the length written.
    virtual int ToText(char* buffer, size_t size);
    virtual bool NeedsUpdate() const { return false; }
    virtual void Commit() {}
    virtual bool IsChanged() const { return false; }
    // True when the value counts as changed against the last-sent copy; then commits.
    virtual bool TestAndCommit() { return false; }

    // Joins the entity under construction (the current record).
    void Register(uint8_t mode, uint8_t flag);
    // After a change: queues the variable and its record once per frame.
    void MarkChanged() {
        if (owner_) QueueChange();
    }
    // A reported change makes every destination of the client mask dirty.
    void CheckChanged() {
        if (TestAndCommit()) MakeDirty();
    }
    void MakeDirty() { flags_ |= clientMask_ & kAllDestinations; }
    // Restricts the variable to the destinations of the mask and sends it to them again.
    void SetClientMask(uint16_t mask);
    // Sends the value again even when it compares equal.
    void ForceResend();

    // The u16 index and then the N value bytes that write puts at its pointer; 0 when they do not fit.
    template <uint32_t N, class Write> uint32_t PackWith(uint8_t* buffer, uint32_t capacity, Write write) const {
        if (capacity < N + 2) return 0;
        PackIndex(buffer, capacity);
        write(buffer + 2);
        return N + 2;
    }
    // The u16 index alone; the packed form of a type without a value.
    uint32_t PackIndex(uint8_t* buffer, uint32_t capacity) const {
        if (capacity < 2) return 0;
        buffer[0] = static_cast<uint8_t>(index_);
        buffer[1] = static_cast<uint8_t>(index_ >> 8);
        return 2;
    }

    EntityRecord* Owner() const { return owner_; }
    uint16_t Index() const { return index_; }
    uint16_t Flags() const { return flags_; }
    uint16_t DirtyBits() const { return flags_ & kAllDestinations; }
    uint8_t Mode() const { return static_cast<uint8_t>((flags_ >> kModeShift) & 3); }
    bool IsReliable() const { return (flags_ & kReliableBit) != 0; }
    bool IsQueued() const { return (flags_ & kQueuedBit) != 0; }
    uint16_t ClientMask() const { return clientMask_; }
    NetVarKind Kind() const { return static_cast<NetVarKind>(kind_); }
    // True while the per-frame Update of that side has nothing to do, so the
    // record's frame pass can step over the variable without the call.
    bool IsFrameIdle(bool serverSide) const { return (frameIdle_ & (serverSide ? kIdleOnServer : kIdleOnClient)) != 0; }
    // Counts the times a variable stopped being idle on some side: until it moves,
    // a record's frame pass needs to look only at the variables that were busy.
    static uint64_t FrameWakeCount() { return frameWakes_; }

    bool IsDirtyFor(int destination) const { return (flags_ >> destination) & 1; }
    // Dirty for the destination and of the mode, in one test.
    bool IsPendingFor(uint16_t destinationBit, uint8_t mode) const {
        return (flags_ & (destinationBit | kModeBits)) == (destinationBit | uint16_t{mode} << kModeShift);
    }
    void ClearDirty(int destination) { flags_ &= static_cast<uint16_t>(~(1u << destination)); }
    void ClearDirtyBits(uint16_t destinations) {
        flags_ &= static_cast<uint16_t>(~(destinations & kAllDestinations));
    }
    void ClearQueued() { flags_ &= static_cast<uint16_t>(~kQueuedBit); }
    // Notice for owning code: MarkChanged when the variable has an owner. Inline, with the queue's
    // own first test: a variable already queued this frame takes a second notice as nothing while
    // changes are tracked, and some take one at every placement.
    void NoticeChange() {
        if (!owner_ || (IsQueued() && TheEntityApp().IsChangeTrackingOn())) return;
        QueueChange();
    }

protected:
    static constexpr int kModeShift = 12;
    static constexpr uint16_t kModeBits = 3u << kModeShift;
    static constexpr uint16_t kReliableBit = 1u << 14;
    static constexpr uint16_t kQueuedBit = 1u << 15;

    // Set by the constructor of a plain type whose Pack and TestAndCommit the kind
    // stands for; a subclass that overrides either sets kVarOther again.
    void SetKind(NetVarKind kind) { kind_ = kind; }
    // Kept by a per-frame type whose Update is a no-op in some states: a side's
    // bit must be set exactly while Update for that side would do nothing.
    static constexpr uint8_t kIdleOnServer = 1;
    static constexpr uint8_t kIdleOnClient = 2;
    static constexpr uint8_t kIdleOnBoth = kIdleOnServer | kIdleOnClient;
    void SetFrameIdle(uint8_t sides) {
        if (frameIdle_ & ~sides) ++frameWakes_;
        frameIdle_ = sides;
    }

private:
    void QueueChange();

    EntityRecord* owner_ = nullptr;
    uint16_t index_ = kNoVarIndex;
    uint16_t flags_ = 0;
    uint16_t clientMask_ = kAllDestinations;
    uint8_t kind_ = kVarOther;
    uint8_t frameIdle_ = 0;
    static inline uint64_t frameWakes_ = 0;
};

// The record the entity under construction registers with; null outside entity creation.
EntityRecord* CurrentRecord();
void SetCurrentRecord(EntityRecord* record);

// Makes a record current for the span of a spawn and clears it afterwards.
class CurrentRecordScope {
public:
    explicit CurrentRecordScope(EntityRecord* record) { SetCurrentRecord(record); }
    ~CurrentRecordScope() { SetCurrentRecord(nullptr); }
    CurrentRecordScope(const CurrentRecordScope&) = delete;
    CurrentRecordScope& operator=(const CurrentRecordScope&) = delete;
};
