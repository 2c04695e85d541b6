/*
 * Checks how a key and value pair is read from a stream, set from strings and found in a list.
 * Record builds the stored bytes and ReadFrom passes them through a read-only memory stream, so a
 * test can cut or alter them in between. Read gives 1 on success and 0 on failure, and a failed
 * read leaves the pair empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GKeyValue.h"
#include "engine/GMemStream.h"
#include "engine/PtrArray.h"

namespace {

// A stored pair: the two little-endian lengths, then the bytes as given.
std::string Record(const std::string& key, const std::string& value) {
    std::string bytes;
    for (size_t n : {key.size(), value.size()}) {
        // The low byte comes first: a length of 10 is stored as 10, 0. Lengths above 65535 do not
        // fit.
        bytes += static_cast<char>(n & 0xFF);
        bytes += static_cast<char>(n >> 8);
    }
    return bytes + key + value;
}

int ReadFrom(GKeyValue& pair, std::string bytes) {
    GMemStream stream;
    stream.OpenOnBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false, GStream::kRead);
    return pair.Read(stream);
}

} // namespace

TEST(KeyValueTest, ReadTakesBothStringsWithTheirStoredTerminators) {
    GKeyValue pair;
    // The explicit lengths keep the terminator, which building a string from the literal alone
    // would drop.
    ASSERT_EQ(ReadFrom(pair, Record(std::string("classname\0", 10), std::string("light_spot\0", 11))), 1);
    EXPECT_STREQ(pair.Key(), "classname");
    EXPECT_STREQ(pair.Value(), "light_spot");
}

TEST(KeyValueTest, StringsStoredWithoutATerminatorStillEnd) {
    GKeyValue pair;
    // Without an end set by the stored lengths, the strings would run on into these trailing
    // bytes.
    ASSERT_EQ(ReadFrom(pair, Record("origin", "") + "trailing bytes"), 1);
    EXPECT_STREQ(pair.Key(), "origin");
    EXPECT_STREQ(pair.Value(), "");
}

TEST(KeyValueTest, AShortReadFailsAndLeavesThePairEmpty) {
    // The record has 14 bytes: 4 for the lengths, 4 for the key and 6 for the value. A cut at 8
    // therefore ends exactly after the key.
    const std::string whole = Record(std::string("key\0", 4), std::string("value\0", 6));
    const struct {
        const char* what;
        size_t length;
    } cases[] = {
        {"no bytes", 0}, {"half the lengths", 2}, {"half the key", 6}, {"no value", 8}, {"half the value", 11},
    };
    for (const auto& c : cases) {
        GKeyValue pair;
        pair.Set("old", "pair");
        EXPECT_EQ(ReadFrom(pair, whole.substr(0, c.length)), 0) << c.what;
        EXPECT_FALSE(pair.IsSet()) << c.what;
        EXPECT_STREQ(pair.Key(), "") << c.what;
        EXPECT_STREQ(pair.Value(), "") << c.what;
    }
}

TEST(KeyValueTest, LengthsBeyondTheStreamAreRefusedBeforeAnyAllocation) {
    GKeyValue pair;
    const size_t before = GetAllocatedBytes();
    std::string bytes = Record("k", "v");
    // The key now claims 65535 bytes in a stream of 6.
    bytes[0] = static_cast<char>(0xFF);
    bytes[1] = static_cast<char>(0xFF);
    EXPECT_EQ(ReadFrom(pair, bytes), 0);
    EXPECT_EQ(GetAllocatedBytes(), before);
}

TEST(KeyValueTest, SetReplacesBothStringsWithCopies) {
    GKeyValue pair;
    std::string key = "target";
    pair.Set(key.c_str(), "door1");
    key[0] = 'X';
    EXPECT_STREQ(pair.Key(), "target");
    // The new key is the pair's own old value, so it must be copied before the old strings are
    // released.
    pair.Set(pair.Value(), nullptr);
    EXPECT_STREQ(pair.Key(), "door1");
    EXPECT_STREQ(pair.Value(), "");
}

TEST(KeyValueTest, FindTakesTheFirstPairOfTheKeyInAnyCase) {
    KeyValueList pairs;
    // Find has to step over a null entry.
    pairs.Add(nullptr);
    for (const char* kv : {"origin", "Target", "target"})
        pairs.Append(kv, kv);
    EXPECT_STREQ(GKeyValue::Find(pairs, "TARGET")->Value(), "Target");
    EXPECT_STREQ(GKeyValue::Find(pairs, "origin")->Value(), "origin");
    EXPECT_EQ(GKeyValue::Find(pairs, "angle"), nullptr);
}
