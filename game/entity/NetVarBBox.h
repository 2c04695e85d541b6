#pragma once
// A bounding-box variable; a change is a step of 0.001 or more in any of its six numbers.
#include <cstdint>

#include "engine/math/GBounds.h"
#include "game/entity/NetVar.h"

struct SegmentHit {
    GVector point;
};

class NetVarBBox : public NetVar {
public:
    explicit NetVarBBox(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) {}

    bool Load(GStream& stream) override;
    bool Save(GStream& stream) override;
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    bool HasWireValue() const override { return true; }
    uint32_t GetTypeCode() const override { return kVarBBox; }
    // Six numbers, all required.
    int FromText(const char* text) override;
    int ToText(char* buffer, size_t size) override;
    void Commit() override { last = value; }
    bool TestAndCommit() override;

    // The segment against the box; the entry point goes to the hit record.
    bool RayTest(const GVector& start, const GVector& end, SegmentHit& hit) const;

    GBounds value = GBounds::Empty();
    GBounds last = GBounds::Empty();
};
