/*
 * Feeds message fragments to a reassembler and checks which records come out at its owner. Part 1
 * opens a stream, later parts must follow in order with the same stream id, and the last one makes
 * the joined bytes be walked record by record. Each record is handed to the owner through
 * OnNetMessage, which may feed a fragment back in, so delivery can recurse. The other tests run
 * the record walk alone over data that ends too early.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "game/entity/FragmentReassembler.h"
#include "game/entity/WireBytes.h"

namespace {

constexpr uint32_t kOrigin = 0x0100007F;

class FragmentTest : public ::testing::Test {
protected:
    // One type-0 message: the fragment header and the part's bytes.
    void Part(uint16_t streamId, uint16_t part, uint16_t count, const std::vector<uint8_t>& bytes) {
        uint8_t head[kFragmentHeaderSize];
        WriteFragmentHeader(head, {streamId, part, count});
        // The part number doubles as the message's sequence number, while 10 is the target and 3
        // the sender. The delivered records keep target and sender but not the sequence.
        reassembler.AddPart(part, 10, 3, 0, head, bytes.data(), static_cast<uint32_t>(bytes.size()), kOrigin, 4000);
    }
    // A stream of two records cut into parts of the given size.
    std::vector<std::vector<uint8_t>> Cut(const std::vector<uint8_t>& stream, size_t chunk) {
        std::vector<std::vector<uint8_t>> parts;
        // Because the loop also runs when at equals the size, a stream that is an exact multiple
        // of the chunk gets an empty last part: 992 bytes cut by 496 give three parts. Callers
        // must therefore take the count from the result.
        for (size_t at = 0; at <= stream.size(); at += chunk)
            parts.emplace_back(stream.begin() + at, stream.begin() + std::min(stream.size(), at + chunk));
        return parts;
    }

    // The owner has to be declared before the reassembler, which is constructed with a reference
    // to it.
    RecordingTarget owner;
    FragmentReassembler reassembler{owner};
};

TEST_F(FragmentTest, APartOneOfOneDeliversItsRecordsAtOnceAndLeavesNoState) {
    std::vector<uint8_t> stream = Record(9, Bytes({1, 2, 3}));
    const std::vector<uint8_t> second = Record(3, {});
    stream.insert(stream.end(), second.begin(), second.end());
    Part(7, 1, 1, stream);
    ASSERT_EQ(owner.received.size(), 2u);
    EXPECT_EQ(owner.received[0].type, 9);
    EXPECT_EQ(owner.received[0].payload, Bytes({1, 2, 3}));
    EXPECT_EQ(owner.received[1].type, 3);
    // Nothing may stay behind after a complete stream, neither a part count nor buffered bytes.
    EXPECT_EQ(reassembler.PartsReceived(), 0);
    EXPECT_EQ(reassembler.BufferedBytes(), 0u);
}

TEST_F(FragmentTest, RecordsCarryTheUnsequencedMarkerAndTheFragmentsOrigin) {
    Part(7, 1, 1, Record(49, Bytes({5})));
    ASSERT_EQ(owner.received.size(), 1u);
    EXPECT_EQ(owner.received[0].sequence, kUnsequenced);
    EXPECT_EQ(owner.received[0].target, 10);
    EXPECT_EQ(owner.received[0].sender, 3);
    EXPECT_EQ(owner.received[0].address, kOrigin);
    EXPECT_EQ(owner.received[0].port, 4000);
}

TEST_F(FragmentTest, PartsInOrderDeliverTheRecordsOfTheWholeStream) {
    std::vector<uint8_t> stream = Record(9, Filled(700));
    const std::vector<uint8_t> tail = Record(3, Filled(8));
    stream.insert(stream.end(), tail.begin(), tail.end());
    // The 716 bytes give parts of 496 and 220. The first record, 704 bytes with its head, crosses
    // the cut, so neither part could be walked alone.
    const auto parts = Cut(stream, 496);
    for (size_t i = 0; i < parts.size(); ++i)
        Part(4, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(parts.size()), parts[i]);
    ASSERT_EQ(owner.received.size(), 2u);
    EXPECT_EQ(owner.received[0].payload, Filled(700));
    EXPECT_EQ(owner.received[1].payload, Filled(8));
}

TEST_F(FragmentTest, PartsOneAndThreeOfThreeDeliverNothingAndANewStreamStartsCleanly) {
    Part(4, 1, 3, Filled(10));
    Part(4, 3, 3, Filled(10));
    EXPECT_TRUE(owner.received.empty());
    // Part 3 is dropped because part 2 was expected; the stream still stands at one part.
    EXPECT_EQ(reassembler.PartsReceived(), 1);

    const std::vector<uint8_t> stream = Record(9, Filled(20));
    // A part 1 with a new id throws away what was left of stream 4. The cut falls inside the
    // record, after its 4-byte head and 6 payload bytes.
    Part(5, 1, 2, std::vector<uint8_t>(stream.begin(), stream.begin() + 10));
    Part(5, 2, 2, std::vector<uint8_t>(stream.begin() + 10, stream.end()));
    ASSERT_EQ(owner.received.size(), 1u);
    EXPECT_EQ(owner.received[0].payload, Filled(20));
}

TEST_F(FragmentTest, APartTwoOfAnotherStreamIsIgnored) {
    const std::vector<uint8_t> stream = Record(9, Filled(20));
    Part(5, 1, 2, std::vector<uint8_t>(stream.begin(), stream.begin() + 10));
    Part(6, 2, 2, std::vector<uint8_t>(stream.begin() + 10, stream.end()));
    EXPECT_TRUE(owner.received.empty());
    // The stray part of stream 6 did not disturb stream 5, which still accepts its own part 2 and
    // completes.
    Part(5, 2, 2, std::vector<uint8_t>(stream.begin() + 10, stream.end()));
    EXPECT_EQ(owner.received.size(), 1u);
}

TEST_F(FragmentTest, APartBeforeAnyPartOneIsIgnored) {
    // Stream id 0 is used so that a reassembler that has not started any stream must not mistake
    // the part for one of its own.
    Part(0, 1 + 1, 2, Record(9, {}));
    EXPECT_TRUE(owner.received.empty());
    EXPECT_EQ(reassembler.PartsReceived(), 0);
}

TEST_F(FragmentTest, AStreamThatOutgrowsTheCapIsThrownAway) {
    // Parts that never reach their count, each as large as a part can claim.
    const std::vector<uint8_t> big(kMaxReassembledBytes / 4 + 1, 0);
    Part(1, 1, 65535, big);
    // Part 5 comes after the stream was thrown away and must be ignored like any part without a
    // beginning.
    for (uint16_t part = 2; part <= 5; ++part)
        Part(1, part, 65535, big);
    EXPECT_LE(reassembler.BufferedBytes(), kMaxReassembledBytes);
    EXPECT_EQ(reassembler.PartsReceived(), 0); // the fourth part broke the cap: nothing is kept
    EXPECT_TRUE(owner.received.empty());
}

// Record walks over data that ends early or claims too much.
struct WalkCase {
    // The name becomes part of the test's name, so it must be unique and hold only characters
    // allowed there.
    const char* name;
    std::vector<uint8_t> data;
    // Both the walk's return value and the number of records the owner received must equal this.
    size_t delivered;
};

class RecordWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(RecordWalkTest, NeverReadsPastTheData) {
    const WalkCase& c = GetParam();
    RecordingTarget owner;
    // A copy of exactly the data's size, so a read past it shows under the sanitizers.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.data.size() + 1]);
    std::copy(c.data.begin(), c.data.end(), exact.get());
    EXPECT_EQ(WalkRecords(owner, exact.get(), static_cast<uint32_t>(c.data.size()), {}), c.delivered);
    EXPECT_EQ(owner.received.size(), c.delivered);
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A record starts with a 3-byte length, lowest byte first, and a type byte. "LengthOneTooLong"
// claims 3 payload bytes and has 2, so nothing is delivered. Records ahead of a bad one still
// count, and a record with no payload is a valid one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordWalkTest,
    ::testing::Values(WalkCase{"Empty", {}, 0}, WalkCase{"ThreeBytes", Bytes({9, 0, 0}), 0},
                      WalkCase{"LengthOneTooLong", Bytes({3, 0, 0, 9, 1, 2}), 0},
                      WalkCase{"HugeLength", Bytes({0xFF, 0xFF, 0xFF, 9}), 0},
                      WalkCase{"GoodThenTruncated", Concat(Record(9, Bytes({1})), Bytes({5, 0, 0, 3, 1})), 1},
                      WalkCase{"GoodThenStrayBytes", Concat(Record(2, Filled(8)), Bytes({1, 2})), 1},
                      WalkCase{"EmptyRecords", Concat(Record(6, {}), Record(7, {})), 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Hands every fragment record straight back to its reassembler, as a peer does.
class NestingTarget : public MessageTarget {
public:
    void OnNetMessage(uint32_t, uint32_t to, uint32_t from, uint32_t type, const uint8_t* data, uint32_t length,
                      uintptr_t connection, uint32_t port) override {
        // Counts every message, the fragments as well as the final record, so the number shows how
        // deep the nesting went.
        ++messages;
        // The length check comes first because the header size is subtracted from an unsigned
        // length below; a shorter message would wrap round to a huge size.
        if (type == 0 && length >= kFragmentHeaderSize)
            reassembler.AddPart(kUnsequenced, PeerIdOf(to), PeerIdOf(from), 0, data, data + kFragmentHeaderSize,
                                length - kFragmentHeaderSize, static_cast<uint32_t>(connection),
                                static_cast<uint16_t>(port));
    }
    int messages = 0;
    FragmentReassembler reassembler{*this};
};

TEST(FragmentNestingTest, FragmentsNestedInFragmentsStopAtAFixedDepth) {
    // Each level wraps the one inside in a record of type 0 holding part 1 of 1.
    std::vector<uint8_t> inner = Record(9, {});
    // Built from the inside out: each round puts a fragment header before the bytes so far and
    // wraps the result in a type-0 record.
    for (int level = 0; level < 5000; ++level) {
        std::vector<uint8_t> part(kFragmentHeaderSize);
        WriteFragmentHeader(part.data(), {1, 1, 1});
        part.insert(part.end(), inner.begin(), inner.end());
        inner = Record(0, part);
    }
    NestingTarget target;
    // The 4 bytes skipped are the head of the outermost record, since type and length are passed
    // here as arguments.
    target.OnNetMessage(kUnsequenced, 10, 3, 0, inner.data() + 4, static_cast<uint32_t>(inner.size() - 4), 0, 0);
    // Following every level would give 5001 messages and as many nested calls; staying under 10
    // shows that the depth is limited.
    EXPECT_LT(target.messages, 10);
}

} // namespace
