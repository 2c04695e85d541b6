#pragma once
// A text variable: sent as a u32 length (terminator included) and the bytes.
// A change is a difference that is more than letter case.
#include <cstdint>

#include "game/data/Str.h"
#include "game/entity/NetVar.h"

class NetVarString : public NetVar {
public:
    explicit NetVarString(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) {}

    bool Load(GStream& stream) override;
    bool Save(GStream& stream) override;
    // A text too long for the buffer is sent cut, still terminated.
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    // Takes the text up to its first zero within the L bytes; L 0 leaves the value.
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    bool HasWireValue() const override { return true; }
    uint32_t GetTypeCode() const override { return kVarString; }
    int FromText(const char* text) override;
    int ToText(char* buffer, size_t size) override;
    void Commit() override { last = value; }
    bool IsChanged() const override;
    bool TestAndCommit() override;

    // Longest text a Load takes from a stream.
    static constexpr uint32_t kMaxLoadLength = 65536;

    Str value;
    Str last;
};
