#pragma once
// The event records of the senders' rings: a fixed block of payload bytes
// with its last-committed copy, sent whole whenever a byte differs. Each
// record carries a sequence byte; a client acts on a slot when that byte
// differs from the one it kept.
#include <cstdint>
#include <cstring>

#include "engine/math/GVector.h"
#include "game/entity/NetVar.h"
#include "game/entity/WireBytes.h"

inline constexpr uint32_t kVarEventRecord = 25;

template <uint32_t N> class EventRecordVar : public NetVar {
public:
    EventRecordVar() = default;

    bool Load(GStream&) override { return true; }
    bool Save(GStream&) override { return true; }
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override {
        if (capacity < 2 + N || PackIndex(buffer, capacity) != 2) return 0;
        std::memcpy(buffer + 2, value, N);
        return 2 + N;
    }
    uint32_t Unpack(const uint8_t* data, uint32_t available) override {
        if (!data || available < N) return 0;
        std::memcpy(value, data, N);
        std::memcpy(last, data, N);
        return N;
    }
    bool HasWireValue() const override { return true; }
    uint32_t GetTypeCode() const override { return kVarEventRecord; }
    // No text form.
    int FromText(const char*) override { return 0; }
    int ToText(char* buffer, size_t size) override {
        if (size) buffer[0] = '\0';
        return 0;
    }
    void Commit() override { std::memcpy(last, value, N); }
    bool IsChanged() const override { return std::memcmp(value, last, N) != 0; }
    bool TestAndCommit() override {
        if (!IsChanged()) return false;
        Commit();
        return true;
    }
    static constexpr uint32_t EventRecordSize() { return N; }

    uint8_t value[N] = {};
    uint8_t last[N] = {};

protected:
    // Every write marks the record changed first.
    void Put8(uint32_t at, uint8_t v) {
        NoticeChange();
        value[at] = v;
    }
    void Put16(uint32_t at, uint16_t v) {
        NoticeChange();
        PutU16(value + at, v);
    }
    void Put32(uint32_t at, uint32_t v) {
        NoticeChange();
        PutU32(value + at, v);
    }
    void PutVector(uint32_t at, const GVector& v) {
        NoticeChange();
        PutF32(value + at, v.x);
        PutF32(value + at + 4, v.y);
        PutF32(value + at + 8, v.z);
    }
    GVector VectorAt(uint32_t at) const { return {GetF32(value + at), GetF32(value + at + 4), GetF32(value + at + 8)}; }
};

// Sound table index + 1, the position in whole units, the sequence byte.
class SoundEventVar : public EventRecordVar<9> {
public:
    uint16_t SoundPlusOne() const { return GetU16(value); }
    int16_t Coordinate(int axis) const { return static_cast<int16_t>(GetU16(value + 2 + 2 * axis)); }
    uint8_t Sequence() const { return value[8]; }
    void SetSoundPlusOne(uint16_t v) { Put16(0, v); }
    void SetCoordinate(int axis, int16_t v) { Put16(2 + 2 * axis, static_cast<uint16_t>(v)); }
    void SetSequence(uint8_t v) { Put8(8, v); }
};

// Effect table index + 1, position and direction as floats, the sequence byte.
class EffectEventVar : public EventRecordVar<32> {
public:
    uint16_t EffectPlusOne() const { return GetU16(value); }
    GVector Position() const { return VectorAt(4); }
    GVector Direction() const { return VectorAt(16); }
    uint8_t Sequence() const { return value[28]; }
    void SetEffectPlusOne(uint16_t v) { Put16(0, v); }
    void SetPosition(const GVector& v) { PutVector(4, v); }
    void SetDirection(const GVector& v) { PutVector(16, v); }
    void SetSequence(uint8_t v) { Put8(28, v); }
};

// Hit flags: the low four bits are the surface material.
inline constexpr uint8_t kHitMaterialMask = 0x0F;
inline constexpr uint8_t kHitMaterialEffect = 0x10;
inline constexpr uint8_t kHitRicochets = 0x20;
inline constexpr uint8_t kHitBloodDecal = 0x40;
inline constexpr uint8_t kHitAlternate = 0x80;

// A bullet impact: the point, the trace direction, the effect direction in
// whole numbers, the shooter's handle, the flags and the sequence byte.
class HitEventVar : public EventRecordVar<36> {
public:
    GVector Point() const { return VectorAt(0); }
    GVector TraceDirection() const { return VectorAt(12); }
    GVector EffectDirection() const {
        return {static_cast<float>(static_cast<int16_t>(GetU16(value + 24))),
                static_cast<float>(static_cast<int16_t>(GetU16(value + 26))),
                static_cast<float>(static_cast<int16_t>(GetU16(value + 28)))};
    }
    uint16_t ShooterIndex() const { return GetU16(value + 30); }
    uint16_t ShooterMagic() const { return GetU16(value + 32); }
    uint8_t Flags() const { return value[34]; }
    uint8_t Sequence() const { return value[35]; }
    void SetPoint(const GVector& v) { PutVector(0, v); }
    void SetTraceDirection(const GVector& v) { PutVector(12, v); }
    void SetEffectDirection(int16_t x, int16_t y, int16_t z) {
        Put16(24, static_cast<uint16_t>(x));
        Put16(26, static_cast<uint16_t>(y));
        Put16(28, static_cast<uint16_t>(z));
    }
    void SetShooter(uint16_t index, uint16_t magic) {
        Put16(30, index);
        Put16(32, magic);
    }
    void SetFlags(uint8_t v) { Put8(34, v); }
    void SetSequence(uint8_t v) { Put8(35, v); }
};

// The event word, then the sequence byte.
class GameEventVar : public EventRecordVar<5> {
public:
    uint32_t Word() const { return GetU32(value); }
    uint8_t Sequence() const { return value[4]; }
    void SetWord(uint32_t v) { Put32(0, v); }
    void SetSequence(uint8_t v) { Put8(4, v); }
};
