/*
 * Checks the bytes that update records and entity updates are made of, and the reader that takes
 * them apart again. The writing half fills an UpdateStream or an EntityUpdateBuffer and compares
 * its contents with bytes written out by hand, so a change of layout shows up here. The reading
 * half gives hand-made payloads to an EntityUpdateReader, which takes the header first and then
 * alternates between NextEntry for an entry's head and Consume for the variables behind it.
 * Numbers are little-endian.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "game/entity/EntityUpdateReader.h"
#include "game/entity/UpdateStream.h"

namespace {

std::vector<uint8_t> Contents(const UpdateStream& stream) {
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

std::vector<uint8_t> Contents(const EntityUpdateBuffer& buffer) {
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
}

TEST(UpdateStreamTest, ARecordIsItsHeaderWordAndBothParts) {
    UpdateStream stream;
    const auto first = Bytes({1, 2});
    const auto second = Bytes({3});
    // The header word holds the length in its low 24 bits and the type in its top byte: three
    // bytes of type 9 give 3, 0, 0, 9. The length covers both parts but not the header itself.
    stream.AddRecord(9, first.data(), 2, second.data(), 1, 0);
    stream.AddRecord(3, nullptr, 0, nullptr, 0, 0);
    EXPECT_EQ(Contents(stream), Bytes({3, 0, 0, 9, 1, 2, 3, 0, 0, 0, 3}));
}

TEST(UpdateStreamTest, BytesAppendedLaterGrowTheLastRecordAndKeepItsType) {
    UpdateStream stream;
    stream.AddRecord(2, nullptr, 0, nullptr, 0, 0);
    stream.AddRecord(9, nullptr, 0, nullptr, 0, 0);
    const auto more = Filled(300);
    stream.AppendToRecord(more.data(), 300);
    stream.AppendToRecord(more.data(), 1);
    // Two four-byte headers plus the 301 appended bytes. The second header starts at offset 4, so
    // its length is at 4 to 6 and its type at 7.
    EXPECT_EQ(stream.Size(), 4u + 4 + 301);
    EXPECT_EQ(Contents(stream)[4], 0x2D); // 301 = 0x12D
    EXPECT_EQ(Contents(stream)[5], 0x01);
    EXPECT_EQ(Contents(stream)[7], 9);
}

TEST(UpdateStreamTest, OneRecordAddedForReliableDeliveryMakesTheStreamReliable) {
    UpdateStream stream;
    stream.AddRecord(49, nullptr, 0, nullptr, 0, 0);
    stream.AddRecord(49, nullptr, 0, nullptr, 0, 0);
    EXPECT_FALSE(stream.NeedsReliable());
    stream.AddRecord(9, nullptr, 0, nullptr, 0, 1);
    // A plain record added after the reliable one must not clear the flag.
    stream.AddRecord(49, nullptr, 0, nullptr, 0, 0);
    EXPECT_TRUE(stream.NeedsReliable());
}

TEST(EntityUpdateBufferTest, TheServerFormHasTwoU24FieldsAndTheClientFormThree) {
    // The 99 does not appear in the server form's bytes; the client form writes it as a third
    // field.
    const EntityUpdateBuffer server(0x123456, 0x000102, 99, false);
    EXPECT_EQ(Contents(server), Bytes({0x56, 0x34, 0x12, 0x02, 0x01, 0x00}));
    EXPECT_EQ(server.MessageType(), 49);
    const EntityUpdateBuffer client(5, 4, 3, true);
    EXPECT_EQ(Contents(client), Bytes({5, 0, 0, 4, 0, 0, 3, 0, 0}));
    EXPECT_EQ(client.MessageType(), 50);
}

class EntityUpdateReaderTest : public ::testing::Test {
protected:
    // Reads entries the way a receiver does, taking a fixed byte count of variables from each.
    std::vector<EntityEntryHead> Walk(const std::vector<uint8_t>& payload, bool clientForm, uint32_t perEntry) {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[payload.size() + 1]);
        std::copy(payload.begin(), payload.end(), exact.get());
        EntityUpdateReader reader(exact.get(), static_cast<uint32_t>(payload.size()), clientForm);
        std::vector<EntityEntryHead> heads;
        EntityEntryHead head;
        while (reader.NextEntry(head)) {
            heads.push_back(head);
            reader.Consume(perEntry);
        }
        // A count that wrapped below zero after too large a Consume would come out far above the
        // payload size.
        EXPECT_EQ(reader.Remaining() <= payload.size(), true);
        return heads;
    }
};

TEST_F(EntityUpdateReaderTest, ReadsTheHeaderOfEitherForm) {
    const auto payload = Bytes({1, 0, 0, 2, 0, 0, 3, 0, 0});
    EntityUpdateReader client(payload.data(), 9, true);
    ASSERT_TRUE(client.HasHeader());
    EXPECT_EQ(client.Header().sequence, 1u);
    EXPECT_EQ(client.Header().lastReceived, 2u);
    EXPECT_EQ(client.Header().receivedBefore, 3u);
    // Six of the same bytes are a whole header in the server form, which leaves nothing for an
    // entry.
    EntityUpdateReader server(payload.data(), 6, false);
    EXPECT_TRUE(server.HasHeader());
    EntityEntryHead head;
    EXPECT_FALSE(server.NextEntry(head));
}

TEST_F(EntityUpdateReaderTest, APayloadShorterThanItsHeaderReadsNothing) {
    const auto payload = Bytes({1, 0, 0, 2, 0, 0, 3, 0});
    EntityUpdateReader reader(payload.data(), 8, true);
    EXPECT_FALSE(reader.HasHeader());
    EntityEntryHead head;
    EXPECT_FALSE(reader.NextEntry(head));
}

TEST_F(EntityUpdateReaderTest, EntriesEndWhereTheirHeadNoLongerFits) {
    std::vector<uint8_t> payload = Bytes({1, 0, 0, 0, 0, 0});
    // A head is three words: list index 5, serial 0x0721 and class 0x03E8, which is 1000. The last
    // two bytes stand for the variables that Walk consumes.
    const auto entry = Bytes({5, 0, 0x21, 0x07, 0xE8, 0x03, 0xFF, 0xFF});
    payload.insert(payload.end(), entry.begin(), entry.end());
    payload.insert(payload.end(), {9, 0, 1, 0, 2}); // five bytes: no room for a head
    const auto heads = Walk(payload, false, 2);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].listIndex, 5);
    EXPECT_EQ(heads[0].serial, 0x0721);
    EXPECT_EQ(heads[0].classId, 1000);
}

TEST_F(EntityUpdateReaderTest, AReceiverThatClaimsMoreThanRemainsEndsAtThePayloadsEnd) {
    // Behind the six-byte header and the six-byte head one byte is left, while Walk claims 1000.
    std::vector<uint8_t> payload = Bytes({1, 0, 0, 0, 0, 0, 5, 0, 1, 0, 0, 0, 7});
    const auto heads = Walk(payload, false, 1000);
    EXPECT_EQ(heads.size(), 1u);
}

TEST_F(EntityUpdateReaderTest, ADeletionEntryIsJustTheEndMarkerAndAStopEndsTheWalk) {
    const auto payload = Bytes({1, 0, 0, 0, 0, 0, 5, 0, 1, 0, 0, 0, 0xFF, 0xFF, 6, 0, 1, 0, 0, 0, 0xFF, 0xFF});
    EntityUpdateReader reader(payload.data(), static_cast<uint32_t>(payload.size()), false);
    EntityEntryHead head;
    ASSERT_TRUE(reader.NextEntry(head));
    EXPECT_TRUE(reader.IsDeletionEntry());
    // A second whole entry is still unread here, so it is Stop that makes NextEntry fail, not a
    // lack of bytes.
    reader.Stop();
    EXPECT_FALSE(reader.NextEntry(head));
}

} // namespace
