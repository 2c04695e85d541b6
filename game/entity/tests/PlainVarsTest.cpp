// The packing passes test and pack the plain value types without a virtual
// call. These cases hold that direct path to each type's own overrides: the
// same bytes, the same change verdict and the same last-sent copy.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarVectors.h"
#include "game/entity/PlainVars.h"

namespace {

std::vector<uint8_t> Bytes(const uint8_t* data, uint32_t n) {
    return std::vector<uint8_t>(data, data + n);
}

struct Case {
    const char* name;
    // Makes a variable with a value and a last-sent copy.
    std::function<std::unique_ptr<NetVar>()> make;
};

template <class Var, class Value> Case Plain(const char* name, Value value, Value last) {
    return {name, [=] {
                auto var = std::make_unique<Var>();
                var->value = value;
                var->last = last;
                return std::unique_ptr<NetVar>(std::move(var));
            }};
}

const GVector kNear{1.05f, 2.0f, 3.0f};
const GVector kFar{1.2f, 2.0f, -3.0f};
const GVector kPlace{1.234f, -56.78f, 300.5f};

const Case kCases[] = {
    Plain<NetVarU8>("u8 moved", uint8_t{200}, uint8_t{7}),
    Plain<NetVarU8>("u8 kept", uint8_t{7}, uint8_t{7}),
    Plain<NetVarS8>("s8 moved", uint8_t{0xF0}, uint8_t{1}),
    Plain<NetVarU16>("u16 moved", uint16_t{0xBEEF}, uint16_t{1}),
    Plain<NetVarU16>("u16 kept", uint16_t{9}, uint16_t{9}),
    Plain<NetVarInt>("int moved", int32_t{-123456}, int32_t{5}),
    Plain<NetVarInt>("int kept", int32_t{5}, int32_t{5}),
    Plain<NetVarFloat>("float moved", 2.5f, 2.0f),
    Plain<NetVarFloat>("float below its step", 2.005f, 2.0f),
    Plain<NetVarFloat16>("float16 moved", -1.2345f, 0.0f),
    Plain<NetVarFloat16>("float16 below its step", 0.004f, 0.0f),
    Plain<NetVarVector>("vector moved", kFar, GVector{1, 2, 3}),
    Plain<NetVarVector>("vector below its step", kNear, GVector{1, 2, 3}),
    Plain<NetVarVector16>("vector16 moved", kPlace, GVector{}),
    Plain<NetVarVector16>("vector16 below its step", kNear, GVector{1, 2, 3}),
    Plain<NetVarVectorInt>("vector int moved", kPlace, GVector{}),
    // Not a plain type: its own overrides.
    {"string",
     [] {
         auto var = std::make_unique<NetVarString>();
         var->FromText("closet");
         return std::unique_ptr<NetVar>(std::move(var));
     }},
};

} // namespace

TEST(PlainVarsTest, DirectPathPacksAndTestsAsTheOverrides) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto direct = c.make();
        auto virtualPath = c.make();
        uint8_t a[kMaxPackedVar], b[kMaxPackedVar];
        const uint32_t length = PackVar(*direct, a, sizeof a);
        EXPECT_EQ(Bytes(a, length), Bytes(b, virtualPath->Pack(b, sizeof b)));
        // The packing pass gives a plain type only this much room.
        if (direct->Kind() != kVarOther) {
            EXPECT_LE(length, kMaxPlainPacked);
        }
        EXPECT_EQ(TestAndCommitVar(*direct), virtualPath->TestAndCommit());
        // The last-sent copies agree: a second test reports the same again.
        EXPECT_EQ(TestAndCommitVar(*direct), virtualPath->TestAndCommit());
        // Short room refuses alike.
        EXPECT_EQ(PackVar(*direct, a, 3), virtualPath->Pack(b, 3));
    }
}
