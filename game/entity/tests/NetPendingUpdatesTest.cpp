/*
 * Tests EntityUpdateList, which keeps variable changes and entity deletions until the update that
 * carried them is acknowledged. The fixture spawns an actor, and Change feeds packed values into
 * the list, where they become blocks stamped with a sequence number. WriteChanges writes the
 * blocks of one sequence and WriteAll writes them whatever their sequence; both also record a
 * deletion when they find the entity gone. Acknowledge drops what was seen and moves older blocks
 * to the next sequence, so the order of changes, writes and acknowledgements decides each result.
 * Entries are found by list index and serial together.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/PendingUpdates.h"
#include "game/entity/UpdateStream.h"
#include "game/entity/WireBytes.h"

namespace {

class PendingUpdatesTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        actor = static_cast<TestActor*>(server.Spawn("actor"));
        record = actor->Record();
    }
    // A packed variable as the entity layer hands it over: u16 index, then the value.
    void Change(uint32_t sequence, uint16_t index, std::vector<uint8_t> value) {
        // The index goes low byte first and counts towards the packed size, so block lengths and
        // capacities in these tests are the value's size plus 2.
        std::vector<uint8_t> packed = {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
        packed.insert(packed.end(), value.begin(), value.end());
        list.AddVariableUpdate(sequence, *record, index, packed.data(), static_cast<uint32_t>(packed.size()));
    }
    std::vector<uint32_t> Sequences() const {
        std::vector<uint32_t> out;
        const EntityUpdate* entry = list.Find(record->listIndex, record->serial);
        // Find gives null once the entry has left the list; the condition then ends the loop at
        // once and the result is empty.
        for (int32_t i = 0; entry && i < entry->BlockCount(); ++i)
            out.push_back(entry->BlockAt(i)->sequence);
        return out;
    }
    std::vector<uint8_t> Changes(uint32_t sequence) {
        // The buffer begins with 6 bytes that come before the entries. They are skipped here, so
        // an update into which no entry was written comes out empty.
        EntityUpdateBuffer buffer(sequence, 0, 0, false);
        list.WriteChanges(sequence, buffer, server.main);
        return std::vector<uint8_t>(buffer.Data() + 6, buffer.Data() + buffer.Size());
    }
    // Tests that need the list index or serial after this call copy them first, so that record is
    // not read once the entity is removed.
    void DeleteActor() { server.main.RemoveAt(record->listIndex); }

    uint16_t Reliable() const { return actor->mLabel.Index(); }
    uint16_t Unreliable() const { return actor->mHealth.Index(); }

    TestActor* actor = nullptr;
    EntityRecord* record = nullptr;
    EntityUpdateList list;
};

TEST_F(PendingUpdatesTest, TwoChangesOfOneVariableLeaveOneBlockWithTheLaterSequence) {
    Change(4, Unreliable(), {1, 0});
    Change(5, Unreliable(), {2, 0, 3});
    // The block now has 4 bytes, the index and a two-byte value, but keeps the capacity of 5 that
    // sequence 5 needed for its three-byte value.
    Change(6, Unreliable(), {4, 0});
    ASSERT_EQ(list.Count(), 1);
    const EntityUpdate* entry = list.At(0);
    ASSERT_EQ(entry->BlockCount(), 1);
    EXPECT_EQ(entry->BlockAt(0)->sequence, 6u);
    EXPECT_EQ(std::vector<uint8_t>(entry->BlockAt(0)->Bytes(), entry->BlockAt(0)->Bytes() + entry->BlockAt(0)->length),
              Bytes({static_cast<int>(Unreliable()), 0, 4, 0}));
    EXPECT_EQ(entry->BlockAt(0)->capacity, 5u); // the longer value's storage is kept
}

TEST_F(PendingUpdatesTest, AcknowledgingSevenWithNextNineResendsFiveDropsSevenAndKeepsEight) {
    Change(5, actor->mHealth.Index(), {1, 0});
    Change(7, actor->mPos.Index(), Filled(12));
    Change(8, Reliable(), {0});
    // Block 7 was seen and goes. Block 5 is older than the acknowledged update and still pending,
    // so it counts as lost and is stamped 9, the next update. Block 8 is newer and waits. The
    // restamped block keeps its place, hence 9 before 8.
    list.Acknowledge(7, 9);
    EXPECT_EQ(Sequences(), (std::vector<uint32_t>{9, 8}));
}

TEST_F(PendingUpdatesTest, AnEntryWhoseBlocksAreAllSeenGoes) {
    Change(7, Reliable(), {0});
    list.Acknowledge(7, 9);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(PendingUpdatesTest, ChangesOfTheUpdateFollowTheEntryHeadAndEndWithTheMarker) {
    Change(3, Unreliable(), {7, 0});
    Change(4, Reliable(), {0});
    const uint8_t index = static_cast<uint8_t>(Unreliable());
    // The entry is three 16-bit values (list index, serial and 1000, which is E8 03), then the
    // blocks of sequence 3 and the end marker FF FF. The reliable block of sequence 4 is left out
    // because it belongs to another update.
    EXPECT_EQ(Changes(3), Bytes({static_cast<int>(record->listIndex), 0, record->serial & 0xFF, record->serial >> 8,
                                 0xE8, 0x03, index, 0, 7, 0, 0xFF, 0xFF}));
}

TEST_F(PendingUpdatesTest, AnUpdateWithNoBlockOfItsSequenceWritesNoEntry) {
    Change(3, Unreliable(), {7, 0});
    EXPECT_TRUE(Changes(4).empty());
}

TEST_F(PendingUpdatesTest, AnEntityDeletedWithPendingBlocksGetsADeletionEntryThatStaysUntilAcknowledged) {
    Change(3, Reliable(), {0});
    const uint16_t slot = record->listIndex;
    const uint16_t serial = record->serial;
    DeleteActor();
    // Writing update 4 is what discovers that the entity is gone. The entry then has 0 as its
    // third 16-bit value and no blocks, and the pending block of sequence 3 is not written;
    // DeletedIn becomes 4.
    const auto entry = Changes(4);
    EXPECT_EQ(entry, Bytes({slot, 0, serial & 0xFF, serial >> 8, 0, 0, 0xFF, 0xFF}));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0)->DeletedIn(), 4u);

    list.DropUnreliable();
    // Sequence 3 is older than the deletion written in 4, so it proves nothing about it and the
    // entry stays. The acknowledgement of 5 below is late enough to remove it.
    list.Acknowledge(3, 5);
    EXPECT_EQ(list.Count(), 1);
    list.Acknowledge(5, 6);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(PendingUpdatesTest, ADeletionAnnouncedByTheEntityLayerWaitsForItsAcknowledgement) {
    // Null data with length 0 is how a deletion is announced, and the entry takes the given
    // sequence as its DeletedIn.
    list.AddVariableUpdate(6, *record, 0, nullptr, 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0)->DeletedIn(), 6u);
    list.Acknowledge(5, 7);
    EXPECT_EQ(list.Count(), 1);
    list.Acknowledge(6, 7);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(PendingUpdatesTest, DroppingUnreliableBlocksKeepsTheReliableOnes) {
    Change(3, Unreliable(), {7, 0});
    Change(3, Reliable(), {0});
    list.DropUnreliable();
    ASSERT_EQ(list.Count(), 1);
    ASSERT_EQ(list.At(0)->BlockCount(), 1);
    EXPECT_EQ(list.At(0)->BlockAt(0)->index, Reliable());

    Change(4, Unreliable(), {8, 0});
    // Clear has to take the reliable block of sequence 3 with it. Were it still there, the entry
    // would survive the DropUnreliable below and the count would be 1.
    list.Clear();
    Change(5, Unreliable(), {9, 0});
    list.DropUnreliable();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(PendingUpdatesTest, ABlockOfAnIndexOutsideTheListCountsAsUnreliable) {
    // Index 300 has no variable that could say whether it is reliable. The block is dropped with
    // the unreliable ones, and the emptied entry goes too.
    Change(3, 300, {1});
    list.DropUnreliable();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(PendingUpdatesTest, TheInitialUpdateHasEveryBlockInAReliableStateRecord) {
    Change(1, Unreliable(), {7, 0});
    Change(2, Reliable(), {0});
    UpdateStream stream;
    list.WriteAll(1, stream, server.main);
    EXPECT_TRUE(stream.NeedsReliable());
    const std::vector<uint8_t> bytes(stream.Data(), stream.Data() + stream.Size());
    const uint8_t u = static_cast<uint8_t>(Unreliable()), r = static_cast<uint8_t>(Reliable());
    // The first four bytes are one little-endian word, with length 17 in the low 24 bits and type
    // 9 in the top byte. The 17 bytes are an 8-byte head, 4 for the unreliable block, 3 for the
    // reliable one and 2 for the end marker. Blocks of sequences 1 and 2 both appear although
    // WriteAll was given 1.
    EXPECT_EQ(bytes, Bytes({17,
                            0,
                            0,
                            9,
                            record->listIndex,
                            0,
                            record->serial & 0xFF,
                            record->serial >> 8,
                            0xE8,
                            0xFD,
                            0xE8,
                            0x03,
                            u,
                            0,
                            7,
                            0,
                            r,
                            0,
                            0,
                            0xFF,
                            0xFF}));
}

TEST_F(PendingUpdatesTest, TheStateRecordOfAGoneEntityIsItsHeadWithClassZero) {
    Change(1, Unreliable(), {7, 0});
    DeleteActor();
    UpdateStream stream;
    list.WriteAll(1, stream, server.main);
    // 12 is the 4-byte record word plus the 8-byte head. For a gone entity neither blocks nor an
    // end marker follow, so the length in the word is 8.
    ASSERT_EQ(stream.Size(), 12u);
    EXPECT_EQ(GetU32(stream.Data()), 9u << 24 | 8);
    EXPECT_EQ(GetU16(stream.Data() + 10), 0);
    EXPECT_EQ(list.At(0)->DeletedIn(), 1u);
}

} // namespace

TEST_F(PendingUpdatesTest, EntriesKeepTheirOrderAndAreFoundByHandleAfterOthersLeave) {
    std::vector<EntityRecord*> records = {record};
    for (int i = 0; i < 3; ++i)
        records.push_back(server.Spawn("actor")->Record());
    // Each call changes the same variable of a different entity, so every record gets an entry of
    // its own with a single block.
    const auto change = [&](EntityRecord* r, uint32_t sequence) {
        const uint8_t packed[4] = {static_cast<uint8_t>(Unreliable()), 0, 1, 0};
        list.AddVariableUpdate(sequence, *r, Unreliable(), packed, sizeof packed);
    };
    change(records[0], 3);
    change(records[1], 4);
    change(records[2], 3);
    change(records[3], 4);
    list.Acknowledge(4, 5); // the entries of 4 go; those of 3 are sent again in 5
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(0)->Serial(), records[0]->serial);
    EXPECT_EQ(list.At(1)->Serial(), records[2]->serial);
    EXPECT_EQ(list.Find(records[1]->listIndex, records[1]->serial), nullptr);
    // This entity's earlier entry was removed by the acknowledgement, so the change creates a new
    // one at the end instead of taking back position 1.
    change(records[1], 5);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.At(2), list.Find(records[1]->listIndex, records[1]->serial)) << "a returning entity goes last";
    EXPECT_EQ(list.At(0), list.Find(records[0]->listIndex, records[0]->serial));
    list.Clear();
    EXPECT_EQ(list.Find(records[0]->listIndex, records[0]->serial), nullptr);
}

TEST(PendingUpdatesIndexTest, AReusedListIndexKeepsBothEntriesFindableWhicheverLeavesFirst) {
    // The old entity's deletion is still pending when a new one takes its slot.
    for (const bool newerLeavesFirst : {true, false}) {
        EntityUpdateList list;
        EntityList owner(true);
        EntityRecord& older = *new EntityRecord;
        EntityRecord& newer = *new EntityRecord;
        owner.Add(&older);
        owner.Add(&newer);
        // The indices are overwritten after Add so that both entries share 7 and differ by serial
        // alone. A lookup that compared just the index would return the wrong entry for one of
        // them.
        older.listIndex = newer.listIndex = 7; // only the pending list reads them
        older.serial = 40;
        newer.serial = 41;
        const uint8_t packed[4] = {1, 0, 5, 0};
        list.AddVariableUpdate(3, older, 0, nullptr, 0);
        list.AddVariableUpdate(4, newer, 1, packed, sizeof packed);
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Find(7, 40), list.At(0));
        EXPECT_EQ(list.Find(7, 41), list.At(1));
        if (newerLeavesFirst) {
            // A deletion counts as seen by any acknowledgement at or after its sequence, so 4
            // clears the deletion of 3. A block of 3 would instead have been moved to 5.
            list.Acknowledge(4, 5); // the block goes; the deletion of 3 was seen too
            EXPECT_EQ(list.Count(), 0);
            list.AddVariableUpdate(8, older, 0, nullptr, 0);
            list.AddVariableUpdate(6, newer, 1, packed, sizeof packed);
            // The second change of variable 1 replaces the block of 6, so the entry holds one
            // block, stamped 7, and acknowledging 7 empties it.
            list.AddVariableUpdate(7, newer, 1, packed, sizeof packed);
            list.Acknowledge(7, 9); // the newer entry's block goes, the deletion of 8 stays
            ASSERT_EQ(list.Count(), 1);
            EXPECT_EQ(list.Find(7, 40), list.At(0));
            EXPECT_EQ(list.Find(7, 41), nullptr);
        } else {
            list.Acknowledge(3, 5); // the deletion goes; the block of 4 waits for its own acknowledgement
            ASSERT_EQ(list.Count(), 1);
            EXPECT_EQ(list.Find(7, 40), nullptr);
            EXPECT_EQ(list.Find(7, 41), list.At(0));
            EXPECT_EQ(list.At(0)->BlockAt(0)->sequence, 4u);
        }
    }
}

TEST_F(PendingUpdatesTest, LongValuesKeepTheirBytesWhenBlocksMoveAndTheirStorageIsReused) {
    std::vector<uint8_t> longValue(40), other(30);
    // The two patterns share no byte: this one runs from 1 to 40, the other from 200 down to 171.
    // Bytes left over from a previous value would therefore show.
    for (size_t i = 0; i < longValue.size(); ++i)
        longValue[i] = static_cast<uint8_t>(i + 1);
    for (size_t i = 0; i < other.size(); ++i)
        other[i] = static_cast<uint8_t>(200 - i);
    Change(3, Unreliable(), longValue);
    Change(4, Reliable(), longValue);
    list.Acknowledge(3, 5); // the first block leaves, the second moves to the front
    ASSERT_EQ(list.At(0)->BlockCount(), 1);
    const VariableBlock* kept = list.At(0)->BlockAt(0);
    EXPECT_EQ(kept->index, Reliable());
    // The 2 skips the index at the front of the block's bytes, so just the value is compared.
    EXPECT_EQ(std::vector<uint8_t>(kept->Bytes() + 2, kept->Bytes() + kept->length), longValue);
    Change(6, Unreliable(), other); // takes the storage the first block left
    ASSERT_EQ(list.At(0)->BlockCount(), 2);
    const VariableBlock* reused = list.At(0)->BlockAt(1);
    EXPECT_EQ(std::vector<uint8_t>(reused->Bytes() + 2, reused->Bytes() + reused->length), other);
    Change(7, Unreliable(), {9, 0}); // shorter again: the same storage, the new bytes
    // The block pointer fetched before the last Change is used again here, so this also checks
    // that an existing block is rewritten in place and takes the shorter length.
    EXPECT_EQ(std::vector<uint8_t>(reused->Bytes() + 2, reused->Bytes() + reused->length), Bytes({9, 0}));
}

namespace {

std::vector<uint8_t> ValueOf(size_t length, int byte) {
    return std::vector<uint8_t>(length, static_cast<uint8_t>(byte));
}

} // namespace

TEST_F(PendingUpdatesTest, EachVariableKeepsOneBlockWithItsNewestBytesWhateverOrderTheChangesCome) {
    // Rising, falling and mixed orders; the second round comes in the reverse
    // order with other lengths, from none to longer than a block holds in itself.
    const std::vector<std::vector<uint16_t>> orders = {
        {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, {2, 6, 1, 5, 3, 4}, {1, 2, 6, 3, 4, 5}, {3}};
    for (const std::vector<uint16_t>& order : orders) {
        list.Clear();
        for (uint16_t index : order)
            Change(1, index, ValueOf(index * 3u % 19u, index));
        // The lengths move both ways between the rounds: variable 4 grows from 12 to 21 bytes and
        // variable 6 shrinks from 18 to 8. Adding 100 to the byte tells new values from old ones.
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            Change(2, *it, ValueOf((*it * 5u + 1u) % 23u, *it + 100));
        ASSERT_EQ(list.Count(), 1);
        const EntityUpdate* entry = list.At(0);
        ASSERT_EQ(entry->BlockCount(), static_cast<int32_t>(order.size()));
        for (size_t k = 0; k < order.size(); ++k) {
            const VariableBlock* block = entry->BlockAt(static_cast<int32_t>(k));
            SCOPED_TRACE("index " + std::to_string(order[k]));
            // In the order 2, 6, 1, 5, 3, 4 the second round begins with variable 4, yet block 0
            // must still be variable 2, since an update keeps the block's place.
            EXPECT_EQ(block->index, order[k]); // the order of the first changes
            EXPECT_EQ(block->sequence, 2u);
            EXPECT_EQ(std::vector<uint8_t>(block->Bytes() + 2, block->Bytes() + block->length),
                      ValueOf((order[k] * 5u + 1u) % 23u, order[k] + 100));
        }
    }
}

TEST_F(PendingUpdatesTest, ARunOfVariablesLeavesTheSameEntryAsTheVariablesOneByOne) {
    // Index 2 comes twice: the later bytes win, in the first one's place.
    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> changes = {
        {2, {1}}, {5, {2, 3, 4, 5}}, {1, {}}, {2, {9, 9}}, {7, ValueOf(40, 7)}};
    std::vector<uint8_t> bytes;
    std::vector<PackedVarSpan> spans;
    for (const auto& [index, value] : changes) {
        // The single changes go in first and serve as the expected result; the same values are
        // packed into one run alongside, for the call after Clear.
        Change(3, index, value);
        const size_t before = bytes.size();
        bytes.push_back(static_cast<uint8_t>(index));
        bytes.push_back(static_cast<uint8_t>(index >> 8));
        bytes.insert(bytes.end(), value.begin(), value.end());
        // A span's length includes the two index bytes. The empty value of variable 1 gives 2, and
        // the 40-byte value of variable 7 gives 42.
        spans.push_back({index, static_cast<uint16_t>(bytes.size() - before)});
    }
    const std::vector<uint8_t> oneByOne = Changes(3);
    list.Clear();
    list.AddVariableUpdates(3, *record, bytes.data(), static_cast<uint32_t>(bytes.size()), spans.data(),
                            static_cast<uint32_t>(spans.size()));
    EXPECT_EQ(Changes(3), oneByOne);
    // Five changes leave four blocks because variable 2 comes twice.
    EXPECT_EQ(Sequences(), (std::vector<uint32_t>{3, 3, 3, 3}));
    // The empty run carries sequence 4, so the check below also shows that it does not restamp the
    // blocks of 3.
    list.AddVariableUpdates(4, *record, bytes.data(), 0, spans.data(), 0);
    EXPECT_EQ(Sequences(), (std::vector<uint32_t>{3, 3, 3, 3})) << "an empty run adds nothing";
}
