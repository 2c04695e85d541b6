/*
 * Tests the networked value variables: their bytes on the wire, their text form, their change
 * tests and their saved form. A packed variable is a two-byte index followed by the value's bytes;
 * Unpack takes the value's bytes alone and returns how many it used, or 0 when it refuses them. A
 * variable keeps its value beside the last one sent. TestAndCommit compares the two and, on a
 * change, takes the value over as sent, while IsChanged only asks and has a tolerance of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/GMemStream.h"
#include "game/entity/NetVarBBox.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarString.h"
#include "game/entity/NetVarTransform.h"
#include "game/entity/NetVarVectors.h"

namespace {

// Pack returns the number of bytes written. A variable that sends nothing gives 0 and so an empty
// vector.
std::vector<uint8_t> Packed(NetVar& var) {
    uint8_t buffer[kMaxPackedVar];
    const uint32_t n = var.Pack(buffer, sizeof buffer);
    return std::vector<uint8_t>(buffer, buffer + n);
}

// The value bytes of the packed form (the index is 65535 for a loose variable).
std::vector<uint8_t> Value(NetVar& var) {
    // Needs a variable that packs at least its index, since two bytes are always dropped.
    auto bytes = Packed(var);
    EXPECT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    return std::vector<uint8_t>(bytes.begin() + 2, bytes.end());
}

std::string Text(NetVar& var) {
    char buffer[256];
    var.ToText(buffer, sizeof buffer);
    return buffer;
}

// The low byte comes first: D3 04 is 0x04D3, or 1235. The cast to a signed type turns FF FF into
// -1.
int16_t Wire16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int16_t>(b[at] | b[at + 1] << 8);
}

} // namespace

TEST(ValueVarsTest, Float16SendsThousandthsRoundedAwayFromZero) {
    struct Case {
        float value;
        int16_t wire;
    };
    // 1.2345 becomes 1234.5 thousandths and goes out as 1235; -0.0005 is -0.5 and goes to -1. 1e9
    // gives 1e12, outside the 32-bit range, and is sent as 0.
    for (const Case& c : {Case{1.2345f, 1235}, Case{-1.2345f, -1235}, Case{0.0004f, 0}, Case{-0.0005f, -1},
                          Case{32.767f, 32767}, Case{1e9f, 0}}) {
        NetVarFloat16 var;
        var.value = c.value;
        EXPECT_EQ(Wire16(Value(var), 0), c.wire) << c.value;
    }
    NetVarFloat16 var;
    const uint8_t wire[] = {0xD3, 0x04}; // 1235
    EXPECT_EQ(var.Unpack(wire, 2), 2u);
    EXPECT_FLOAT_EQ(var.value, 1.235f);
    EXPECT_EQ(var.Unpack(wire, 1), 0u);
}

TEST(ValueVarsTest, WireRoundingMatchesTheBranchingRuleAtItsEdges) {
    // The rule as first written: half away from zero, 0 outside the 32-bit range.
    const auto reference = [](float x) {
        const float rounded = x > 0.0f ? x + 0.5f : x - 0.5f;
        // Written as a negated "less than" so that a NaN, which fails every comparison, also gives
        // 0. The lower bound is refused too: -2147483648 gives 0 although a 32-bit integer could
        // hold it.
        if (!(std::fabs(rounded) < 2147483648.0f)) return uint16_t{0};
        // Keeps the low 16 bits, so values wrap: 65535.6 rounds to 65536 and is sent as 0.
        return static_cast<uint16_t>(static_cast<int32_t>(rounded));
    };
    const float inf = std::numeric_limits<float>::infinity();
    // In float arithmetic 0.49999997 + 0.5 rounds up to exactly 1, so the rule gives 1 where exact
    // rounding would give 0. RoundToWire16 has to agree even there, or the bytes sent would
    // change.
    for (float x : {0.0f, -0.0f, 0.5f, -0.5f, 0.49999997f, -0.49999997f, 1.5f, -2.5f, 32767.5f, -32768.5f, 65535.6f,
                    -65536.4f, 1e-45f, -1e-45f, 2147483520.0f, -2147483520.0f, 2147483648.0f, -2147483648.0f, 3e9f,
                    -3e9f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                    -std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(RoundToWire16(x), reference(x)) << x;
}

TEST(ValueVarsTest, ReducedVectorsRoundEachComponent) {
    NetVarVectorInt whole;
    whole.value = {2.5f, -2.5f, 0.49f};
    auto bytes = Value(whole);
    EXPECT_EQ(std::vector<int16_t>({Wire16(bytes, 0), Wire16(bytes, 2), Wire16(bytes, 4)}),
              std::vector<int16_t>({3, -3, 0}));
    NetVarVector16 hundredths;
    // Sent in hundredths: 1.234 becomes 123, -0.005 becomes -0.5 and then -1, and 327.67 gives
    // 32767, the largest signed 16-bit value.
    hundredths.value = {1.234f, -0.005f, 327.67f};
    bytes = Value(hundredths);
    EXPECT_EQ(std::vector<int16_t>({Wire16(bytes, 0), Wire16(bytes, 2), Wire16(bytes, 4)}),
              std::vector<int16_t>({123, -1, 32767}));
    EXPECT_EQ(hundredths.Unpack(bytes.data(), 6), 6u);
    // The thousandths are lost on the way: 1.234 comes back as 1.23.
    EXPECT_FLOAT_EQ(hundredths.value.x, 1.23f);
    EXPECT_EQ(hundredths.Unpack(bytes.data(), 5), 0u);
}

TEST(ValueVarsTest, AVectorChangeIsAStepOfATenthFromTheLastValueSent) {
    NetVarVector var;
    var.value.x = 0.06f;
    // 0.06 is under the step of a tenth, so nothing is committed and last stays at 0. That lets
    // the second step count in full, 0.12 from last; if last moved on every test, a slow drift
    // would never be sent.
    EXPECT_FALSE(var.TestAndCommit());
    EXPECT_TRUE(var.IsChanged()) << "the looser test sees it";
    var.value.x += 0.06f;
    EXPECT_TRUE(var.TestAndCommit());
    EXPECT_FLOAT_EQ(var.last.x, 0.12f);
    EXPECT_FALSE(var.TestAndCommit());
}

TEST(ValueVarsTest, WireFormsByteForByte) {
    NetVarU16 u16;
    u16.value = 40000;
    // 40000 is 0x9C40, sent low byte first. The text form reads the same 16 bits as signed, which
    // gives -25536.
    EXPECT_EQ(Value(u16), (std::vector<uint8_t>{0x40, 0x9C}));
    EXPECT_EQ(Text(u16), std::to_string(40000 - 65536));

    NetVarInt i32;
    i32.value = -2;
    EXPECT_EQ(Value(i32), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));

    NetVarFloat f;
    f.value = 1.0f;
    EXPECT_EQ(Value(f), (std::vector<uint8_t>{0, 0, 0x80, 0x3F}));

    NetVarS8 s8;
    s8.value = 0xFF;
    EXPECT_EQ(Value(s8), std::vector<uint8_t>{0xFF});
    EXPECT_EQ(Text(s8), "-1");

    NetVarString empty;
    // Two index bytes, a four-byte length and the terminator. The length counts the terminator, so
    // an empty string has length 1 and "Door" has 5.
    EXPECT_EQ(Packed(empty), (std::vector<uint8_t>{0xFF, 0xFF, 1, 0, 0, 0, 0}));
    NetVarString door;
    door.value.Assign("Door");
    EXPECT_EQ(Value(door), (std::vector<uint8_t>{5, 0, 0, 0, 'D', 'o', 'o', 'r', 0}));

    NetVarBBox box;
    // 2 bytes of index and six floats of 4 bytes make 26.
    EXPECT_EQ(Packed(box).size(), 26u);
    NetVarTransform transform;
    // A transform is never sent: it packs to nothing, not even an index.
    EXPECT_TRUE(Packed(transform).empty());
}

TEST(ValueVarsTest, AStringLengthIsCheckedAgainstWhatRemains) {
    NetVarString var;
    var.value.Assign("keep");
    const uint8_t tooLong[] = {10, 0, 0, 0, 'a', 'b'};
    EXPECT_EQ(var.Unpack(tooLong, sizeof tooLong), 0u);
    const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 'a'};
    // Adding the 4 length bytes to this length would wrap to 3 in 32 bits and pass a check on the
    // sum. The length has to be compared with the bytes that remain.
    EXPECT_EQ(var.Unpack(huge, sizeof huge), 0u);
    // Three bytes cannot even hold the length.
    EXPECT_EQ(var.Unpack(tooLong, 3), 0u);
    EXPECT_STREQ(var.value.Text(), "keep");

    const uint8_t zeroLength[] = {0, 0, 0, 0};
    // A length of 0 is accepted and uses its 4 bytes, but leaves the old text in place.
    EXPECT_EQ(var.Unpack(zeroLength, 4), 4u);
    EXPECT_STREQ(var.value.Text(), "keep");

    // No terminator inside the length: the text is still bounded by it.
    const uint8_t unterminated[] = {3, 0, 0, 0, 'x', 'y', 'z', 'q'};
    // 4 length bytes and 3 letters are used; the q belongs to whatever follows.
    EXPECT_EQ(var.Unpack(unterminated, sizeof unterminated), 7u);
    EXPECT_STREQ(var.value.Text(), "xyz");
    EXPECT_STREQ(var.last.Text(), "") << "a string keeps its last-sent copy";
}

TEST(ValueVarsTest, AStringTooLongForTheBufferIsSentCut) {
    NetVarString var;
    var.value.Assign(std::string(100, 'a').c_str());
    uint8_t buffer[20];
    // Of the 20 bytes, 2 go to the index and 4 to the length. The other 14 hold 13 letters and the
    // terminator, so a cut string still ends properly.
    EXPECT_EQ(var.Pack(buffer, sizeof buffer), 20u);
    EXPECT_EQ(buffer[2], 14);
    EXPECT_EQ(buffer[19], 0);
}

TEST(ValueVarsTest, StringsDifferingOnlyInCaseAreNoChange) {
    NetVarString var;
    var.value.Assign("Door");
    EXPECT_TRUE(var.TestAndCommit());
    var.value.Assign("door");
    // The comparison ignores case, so a change of case alone is not sent.
    EXPECT_FALSE(var.TestAndCommit());
    EXPECT_FALSE(var.IsChanged());
    NetVarString listed(kModeListed, 0);
    listed.value.Assign("x");
    EXPECT_FALSE(listed.TestAndCommit()) << "a listed string never counts as changed";
}

TEST(ValueVarsTest, TextFormsAcceptAndRefuse) {
    struct Case {
        NetVar* var;
        const char* text;
        int accepted;
        const char* shown;
    };
    NetVarU8 u8;
    NetVarU16 u16;
    NetVarInt i32;
    NetVarFloat f;
    NetVarVector v;
    NetVarBBox box;
    NetVarTransform transform;
    NetVarString s;
    // The rows run in order on shared variables, so a refused text shows what the row before left.
    // 300 is cut to 8 bits, 300 - 256 = 44, and 99999999999 to its low 32 bits, 1215752191. A
    // vector refused for a missing number has already taken the first two, whereas a box keeps all
    // its old values, here the inverted bounds it starts with.
    for (const Case& c : {
             Case{&u8, "300", 1, "44"},
             Case{&u8, "x", 0, "44"},
             Case{&u16, "-1", 1, "-1"},
             Case{&i32, " 12abc", 1, "12"},
             Case{&i32, "99999999999", 1, "1215752191"},
             Case{&f, "2.5", 1, "2.500000"},
             Case{&f, "", 0, "2.500000"},
             Case{&v, "1 2 3", 1, "1.000000 2.000000 3.000000"},
             Case{&v, "7 8", 0, "7.000000 8.000000 3.000000"},
             Case{&box, "1 2 3 4 5", 0,
                  "100000000.000000 100000000.000000 100000000.000000 -100000000.000000 "
                  "-100000000.000000 -100000000.000000"},
             Case{&box, "0 0 0 1 1 1", 1, "0.000000 0.000000 0.000000 1.000000 1.000000 1.000000"},
             Case{&transform, "1", 0, ""},
             Case{&s, "any text at all", 1, "any text at all"},
         }) {
        EXPECT_EQ(c.var->FromText(c.text), c.accepted) << c.text;
        EXPECT_EQ(Text(*c.var), c.shown) << c.text;
    }
}

TEST(ValueVarsTest, ChangeTestsHaveTheirTolerances) {
    NetVarFloat f;
    f.value = 0.009f;
    EXPECT_FALSE(f.TestAndCommit());
    // For a float IsChanged is the finer test: 0.009 is below the 0.01 that TestAndCommit asks
    // for, yet counts as a change here.
    EXPECT_TRUE(f.IsChanged());
    f.value = 0.011f;
    EXPECT_TRUE(f.TestAndCommit());

    NetVarBBox box;
    box.value.min.x += 0.0005f;
    EXPECT_FALSE(box.TestAndCommit());
    box.value.max.z = 0.0f;
    EXPECT_TRUE(box.TestAndCommit());

    NetVarU8 u8;
    u8.value = 1;
    // For a byte it is the other way round: IsChanged passes over a step of 1 that TestAndCommit
    // takes. The two tests cannot stand in for each other.
    EXPECT_FALSE(u8.IsChanged());
    EXPECT_TRUE(u8.TestAndCommit());
    EXPECT_FALSE(u8.TestAndCommit());
}

TEST(ValueVarsTest, AddClampedStopsAtTheLimitItMovesTowards) {
    NetVarVector v;
    v.value = {1, 1, 1};
    // The sign of each step picks its behaviour: 1 + 5 stops at 3, 1 - 5 stops at -2, and a step
    // of 0 leaves 1 alone although the limit is -100.
    v.AddClamped({5, -5, 0}, {3, -2, -100});
    EXPECT_EQ(v.value.x, 3.0f);
    EXPECT_EQ(v.value.y, -2.0f);
    EXPECT_EQ(v.value.z, 1.0f);
}

TEST(ValueVarsTest, SaveAndLoadRoundTrip) {
    uint8_t storage[256] = {};
    GMemStream stream;
    stream.OpenOnBuffer(storage, sizeof storage, false, GMemStream::kReadWrite);
    NetVarString s;
    s.value.Assign("hello");
    NetVarFloat16 f;
    f.value = 3.5f;
    f.last = 1.0f;
    NetVarBBox box;
    box.value.min.Set(1, 2, 3);
    EXPECT_TRUE(s.Save(stream));
    EXPECT_TRUE(f.Save(stream));
    EXPECT_TRUE(box.Save(stream));
    // Writing and reading share one position, so the stream goes back to its start. The loads then
    // have to follow the order of the saves.
    stream.Seek(0);
    NetVarString s2;
    NetVarFloat16 f2;
    NetVarBBox box2;
    EXPECT_TRUE(s2.Load(stream));
    EXPECT_TRUE(f2.Load(stream));
    EXPECT_TRUE(box2.Load(stream));
    EXPECT_STREQ(s2.value.Text(), "hello");
    EXPECT_EQ(f2.value, 3.5f);
    // The last-sent value of the float is saved too, so a loaded variable still knows what was
    // sent.
    EXPECT_EQ(f2.last, 1.0f);
    EXPECT_EQ(box2.value.min.z, 3.0f);

    // A stream that ends early reports it.
    GMemStream shortStream;
    uint8_t two[2] = {5, 0};
    shortStream.OpenOnBuffer(two, sizeof two, false, GMemStream::kRead);
    NetVarInt i;
    // An int needs four bytes and the stream has two; Load must report that and not succeed with
    // part of a value.
    EXPECT_FALSE(i.Load(shortStream));
}

TEST(ValueVarsTest, TransformRotationsSkipZeroAngles) {
    NetVarTransform t;
    t.Rotate({0, 0, 0});
    // Zero angles must leave the matrix exactly the identity, with no trace of rounding from a
    // rotation.
    EXPECT_TRUE(t.value.IsIdentity());
    t.Translate(1, 2, 3);
    GVector in[1] = {{0, 0, 0}}, out[1];
    t.TransformPoints(in, out, 1);
    // With no rotation in the way, the origin lands on the translation itself, (1, 2, 3).
    EXPECT_EQ(out[0].y, 2.0f);
}
