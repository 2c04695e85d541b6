/*
 * Tests how changed variables of an entity record become updates for each client, and how a
 * received block of variables is applied. MarkChanged queues a variable on its record and the
 * record on the game; CheckChanged then turns queued changes into dirty bits, PackForClient hands
 * a sink what is dirty for one slot, and ClearChangedLists empties the queues. That order matters,
 * since packing relies on what the earlier steps left. The unpacking tests feed blocks of index
 * and value to Unpack, where the source of a block decides whether an unknown index is fatal or
 * drops the link.
 */
#include "EntityTestSupport.h"

#include "game/entity/WireBytes.h"

namespace {

class PackingTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        actor = static_cast<TestActor*>(server.Spawn("actor"));
        record = actor->Record();
    }
    // What the server does after its entities updated: check, pack the given clients, clear.
    void Frame(std::initializer_list<int> clients) {
        // One check serves all the slots packed below it. The lists are cleared after the last
        // slot, since each PackForClient needs the same changed list.
        record->CheckChanged();
        for (int slot : clients)
            record->PackForClient(1, slot, sink);
        server.main.ClearChangedLists();
        server.changed.clear();
    }
    size_t UpdatesOf(uint16_t index) const {
        size_t n = 0;
        for (const auto& u : sink.updates)
            n += u.index == index;
        return n;
    }

    TestActor* actor = nullptr;
    EntityRecord* record = nullptr;
    RecordingSink sink;
};

constexpr std::initializer_list<int> kAllClients = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

} // namespace

TEST_F(PackingTest, PackingForOneClientLeavesTheOtherClientsDirty) {
    actor->mHealth.value = 5;
    actor->mHealth.MarkChanged();
    Frame({3});
    ASSERT_EQ(sink.updates.size(), 1u);
    // An update is the variable's index and then its value, both little-endian: index 0, health 5.
    EXPECT_EQ(sink.updates[0].bytes, (std::vector<uint8_t>{0, 0, 5, 0}));
    EXPECT_EQ(sink.updates[0].record, record);
    // Packing for slot 3 clears bit 3 alone, so 0x0FF7 is left. The variable still leaves the
    // queue; its dirty bits remember the slots that have not had the value.
    EXPECT_EQ(actor->mHealth.DirtyBits(), 0x0FFF & ~(1 << 3));
    EXPECT_FALSE(actor->mHealth.IsQueued());
}

TEST_F(PackingTest, AFreshVariableOnceQueuedIsPackedForEveryClientWhateverItsChangeTest) {
    actor->mLabel.MarkChanged(); // "" against "": no change by the test
    Frame(kAllClients);
    EXPECT_EQ(UpdatesOf(3), 12u);
    EXPECT_EQ(actor->mLabel.DirtyBits(), 0);
    EXPECT_TRUE(actor->mLabel.IsReliable());
}

TEST_F(PackingTest, ASmallChangeSetsNoDirtyBitAndStepsAddUpFromTheLastValueSent) {
    // This frame sends the fresh position once, so the steps below are judged by the change test
    // alone.
    actor->mPos.MarkChanged();
    Frame(kAllClients);
    sink.updates.clear();

    actor->mPos.value.x += 0.06f;
    actor->mPos.MarkChanged();
    Frame(kAllClients);
    EXPECT_TRUE(sink.updates.empty());
    // The unsent step leaves last at 0, so the next one is measured from there: 0.12 in all is
    // enough to send, where 0.06 was not.
    EXPECT_EQ(actor->mPos.last.x, 0.0f);

    actor->mPos.value.x += 0.06f;
    actor->mPos.MarkChanged();
    Frame(kAllClients);
    EXPECT_EQ(sink.updates.size(), 12u);
}

TEST_F(PackingTest, AVariableIsQueuedOncePerFrameAndPackedWithItsValueAtPackingTime) {
    for (uint16_t v : {1, 2, 3}) {
        actor->mHealth.value = v;
        actor->mHealth.MarkChanged();
    }
    // Three notices leave one entry on each list, and the value is read at packing, so the low
    // byte in bytes[2] is 3 and not 1.
    EXPECT_EQ(record->changed.Count(), 1);
    EXPECT_EQ(server.changed, std::vector<EntityRecord*>{record});
    Frame({0});
    ASSERT_EQ(sink.updates.size(), 1u);
    EXPECT_EQ(sink.updates[0].bytes[2], 3);
}

TEST_F(PackingTest, ModesOnTheWrongSideAndTrackingOffQueueNothing) {
    app.changeTracking = false;
    actor->mHealth.value = 9;
    actor->mHealth.MarkChanged();
    EXPECT_EQ(record->changed.Count(), 0);
    EXPECT_EQ(actor->mHealth.last, 9) << "with tracking off a notice only commits";
    app.changeTracking = true;

    // A client-to-server variable on a server record.
    EntityRecord* other = NewServerRecord();
    CurrentRecordScope scope(other);
    NetVarU8 upward(kModeClientToServer, 0);
    upward.MarkChanged();
    EXPECT_EQ(other->changed.Count(), 0);
    // A server-to-client variable on a client record.
    other->side = EntityRecord::kClientSide;
    NetVarU8 downward(kModeServerToClient, 0);
    downward.MarkChanged();
    EXPECT_EQ(other->changed.Count(), 0);
    // The two variables are locals of this test, so the record's list lets go of them before they
    // are destroyed.
    other->variables.Reset(false);
}

TEST_F(PackingTest, AClientPacksItsOwnVariablesForTheServer) {
    SetEntityClientGame(&client);
    EntityRecord* own = client.CreateFromUpdate(0, 1900, "actor");
    CurrentRecordScope scope(own);
    NetVarInt control(kModeClientToServer, 0);
    control.value = -2;
    control.MarkChanged();
    EXPECT_EQ(client.changed, std::vector<EntityRecord*>{own});
    own->CheckChanged();
    own->PackForServer(7, sink);
    ASSERT_EQ(sink.updates.size(), 1u);
    EXPECT_EQ(sink.updates[0].sequence, 7u);
    EXPECT_EQ(sink.updates[0].bytes, (std::vector<uint8_t>{4, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(control.IsDirtyFor(kServerDestination));
    // The local variable was also queued as changed, so both lists are reset before it goes out of
    // scope.
    own->variables.Reset(false);
    own->changed.Reset(false);
}

TEST_F(PackingTest, AClientMaskOfOneClientKeepsTheOthersClean) {
    actor->mHealth.MarkChanged();
    Frame(kAllClients);
    actor->mHealth.SetClientMask(1 << 3);
    EXPECT_EQ(actor->mHealth.DirtyBits(), 1 << 3);
    actor->mHealth.value = 1;
    Frame(kAllClients);
    sink.updates.clear();
    actor->mHealth.value = 2;
    actor->mHealth.MarkChanged();
    Frame(kAllClients);
    EXPECT_EQ(sink.updates.size(), 1u);
}

TEST_F(PackingTest, AVariableMadeOutsideAnEntityIsNeverSent) {
    NetVarU16 loose(kModeServerToClient, 0);
    EXPECT_EQ(loose.Index(), kNoVarIndex);
    EXPECT_EQ(loose.Owner(), nullptr);
    EXPECT_EQ(loose.Mode(), kModeServerToClient);
}

TEST_F(PackingTest, ADeletedRecordSendsOnlyItsDeletion) {
    actor->mHealth.MarkChanged();
    actor->Remove();
    record->CheckChanged();
    record->PackForClient(2, 0, sink);
    // The health was queued before the removal, but the one update is the deletion and no value
    // goes with it.
    ASSERT_EQ(sink.updates.size(), 1u);
    EXPECT_TRUE(sink.updates[0].deletion);
    server.main.ClearChangedLists();
    EXPECT_EQ(record->changed.Count(), 1) << "a deleted record keeps its list";
    // The record leaves its slot here and not in Remove, which gives its deletion time to be
    // packed.
    server.EndTick();
    EXPECT_EQ(server.main.At(0), nullptr);
}

namespace {

// A sink that records the runs it is handed (when it takes them) and their
// variables, as the flat list of updates the default would have made.
class RunSink : public RecordingSink {
public:
    // takesRuns_ belongs to the base sink and decides whether plain variables come in runs or one
    // at a time.
    explicit RunSink(bool takesRuns = true) { takesRuns_ = takesRuns; }
    void AddVariableUpdates(uint32_t sequence, EntityRecord& record, const uint8_t* bytes, uint32_t length,
                            const PackedVarSpan* vars, uint32_t count) override {
        uint32_t total = 0;
        for (uint32_t i = 0; i < count; ++i)
            total += vars[i].length;
        EXPECT_EQ(total, length);
        runs.push_back(count);
        // The base splits the run into single updates, so they can be compared with those of a
        // sink that takes no runs.
        RecordingSink::AddVariableUpdates(sequence, record, bytes, length, vars, count);
    }
    std::vector<uint32_t> runs;
};

} // namespace

TEST_F(PackingTest, PlainVariablesGoOverInRunsThatKeepTheChangedOrderAroundOtherTypes) {
    Frame(kAllClients);
    sink.updates.clear();
    // The label has no plain form: it is handed over alone, in its place.
    actor->mCollideActors.value = 1;
    actor->mCollideActors.MarkChanged();
    actor->mLabel.FromText("x");
    actor->mLabel.MarkChanged();
    actor->mHealth.value = 7;
    actor->mHealth.MarkChanged();
    actor->mPos.value = {1, 2, 3};
    actor->mPos.MarkChanged();
    record->CheckChanged();
    RunSink runs, each(false);
    record->PackForClient(4, 0, runs);
    record->PackForClient(4, 1, each);
    server.main.ClearChangedLists();
    server.changed.clear();

    // mCollideActors is a run of one, cut off by the label; health and position follow as a run of
    // two. The label does not count here because it goes over outside the runs.
    EXPECT_EQ(runs.runs, (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(each.runs.empty()) << "a sink that does not take runs gets each variable alone";
    ASSERT_EQ(runs.updates.size(), 4u);
    ASSERT_EQ(each.updates.size(), 4u);
    const std::vector<uint16_t> order = {actor->mCollideActors.Index(), actor->mLabel.Index(),
                                         actor->mHealth.Index(), actor->mPos.Index()};
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs.updates[i].index, order[i]);
        EXPECT_EQ(runs.updates[i].record, record);
        EXPECT_EQ(runs.updates[i].sequence, 4u);
        EXPECT_EQ(runs.updates[i].bytes, each.updates[i].bytes);
        EXPECT_EQ(each.updates[i].index, order[i]);
        EXPECT_EQ(GetU16(runs.updates[i].bytes.data()), order[i]);
    }
}

TEST_F(PackingTest, AVariableOfAnotherRecordInTheListStartsARunOfItsOwn) {
    Frame(kAllClients);
    EntityRecord* other = server.Spawn("actor")->Record();
    auto* second = static_cast<TestActor*>(other->entity);
    // The other record's health is put on this list by hand. Its owner differs from that of the
    // next variable, so one run cannot hold both, and each update must name the variable's own
    // record.
    record->changed.Add(&second->mHealth);
    actor->mHealth.value = 3;
    actor->mHealth.MarkChanged();
    record->CheckChanged();
    RunSink runs;
    record->PackForClient(1, 0, runs);
    EXPECT_EQ(runs.runs, (std::vector<uint32_t>{1, 1}));
    ASSERT_EQ(runs.updates.size(), 2u);
    EXPECT_EQ(runs.updates[0].record, other);
    EXPECT_EQ(runs.updates[1].record, record);
    // The list still points at a variable of another record, so it is emptied before tear-down.
    record->changed.Reset(false);
}

class UnpackTest : public PackingTest {
protected:
    std::vector<uint8_t> Block(std::initializer_list<uint16_t> words) {
        std::vector<uint8_t> bytes;
        for (uint16_t w : words) {
            bytes.push_back(static_cast<uint8_t>(w));
            bytes.push_back(static_cast<uint8_t>(w >> 8));
        }
        return bytes;
    }
    // Without a link the block counts as data of this process, so an unknown index is fatal.
    UnpackResult Apply(const std::vector<uint8_t>& bytes, ReceiveLink* from = nullptr) {
        return record->variables.Unpack(bytes.data(), static_cast<uint32_t>(bytes.size()), from);
    }
};

TEST_F(UnpackTest, ABlockEndsAtItsMarkerOrItsEnd) {
    EXPECT_EQ(Apply(Block({65535})).bytesRead, 2u);
    // The count includes the marker: three words, six bytes. The 0, 5 behind it is not read, so
    // the health stays at 77.
    EXPECT_EQ(Apply(Block({0, 77, 65535, 0, 5})).bytesRead, 6u);
    EXPECT_EQ(actor->mHealth.value, 77);
    EXPECT_EQ(Apply(Block({0, 78})).bytesRead, 4u);
    EXPECT_EQ(actor->mHealth.value, 78);
    EXPECT_EQ(actor->mHealth.last, 78) << "a received value is not sent back";
    EXPECT_EQ(Apply({}).bytesRead, 0u);
}

TEST_F(UnpackTest, AValueThatDoesNotFitIsNotAppliedAndEndsTheBlock) {
    auto bytes = Block({0, 5, 1});
    bytes.push_back(0x10); // index 1 (the position) with 1 of its 12 bytes
    const UnpackResult result = Apply(bytes);
    EXPECT_EQ(actor->mHealth.value, 5);
    EXPECT_EQ(actor->mPos.value.x, 0.0f);
    // The cut-off value still counts as read: four bytes for the health, two for the index and one
    // of the position, seven in all. A short block is no index fault, so outOfSync stays false.
    EXPECT_EQ(result.bytesRead, bytes.size());
    EXPECT_FALSE(result.outOfSync);
    bytes = Block({0});
    bytes.push_back(9); // the health with 1 of its 2 bytes
    EXPECT_EQ(Apply(bytes).bytesRead, 3u);
}

TEST_F(UnpackTest, AnIndexOutsideTheListIsFatalForDataOfThisProcess) {
    // The count itself is the first index past the end, and 65534 is the last one before the end
    // marker.
    const uint16_t size = static_cast<uint16_t>(record->variables.Count());
    for (uint16_t index : {size, uint16_t{32768}, uint16_t{65534}}) {
        EXPECT_EQ(FatalTextOf([&] {
                      Apply(Block({index, 1, 65535}));
                  }),
                  "Client/server variable types out of sync.")
            << index;
    }
    TestLink local(false);
    EXPECT_EQ(FatalTextOf([&] { Apply(Block({size}), &local); }), "Client/server variable types out of sync.");
}

TEST_F(UnpackTest, AnIndexOutsideTheListFromAnotherMachineDropsThatLink) {
    TestLink remote(true);
    // The health takes four bytes and the index 200 two more, and reading stops there at six. The
    // 0, 9 at the end is not applied.
    const UnpackResult result = Apply(Block({0, 3, 200, 4, 0, 9}), &remote);
    EXPECT_TRUE(result.outOfSync);
    EXPECT_EQ(result.bytesRead, 6u);
    EXPECT_EQ(actor->mHealth.value, 3) << "what came before the fault was applied";
    EXPECT_EQ(remote.drops, std::vector<std::string>{"Client/server variable types out of sync."});
    EXPECT_EQ(app.console, std::vector<std::string>{"Client/server variable types out of sync."});
    EXPECT_NE(gEngineGlobals->game, nullptr) << "the process goes on";
}

TEST_F(UnpackTest, AClientRecordBrokenByABadBlockDoesNotStart) {
    SetEntityClientGame(&client);
    EntityRecord* copy = client.CreateFromUpdate(0, 1900, "actor");
    TestLink remote(true);
    // 999 is outside the actor's list, so the remote link is dropped and the client start does not
    // happen.
    auto bytes = Block({999, 65535});
    copy->ClientHandleMessage(kMsgVariableBlock, bytes.data(), static_cast<uint32_t>(bytes.size()), &remote);
    EXPECT_EQ(static_cast<TestActor*>(copy->entity)->clientStarts, 0);
    EXPECT_EQ(remote.drops.size(), 1u);
}
