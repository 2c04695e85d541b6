/*
 * Tests the slot list that holds entity records: which slot an add takes, who owns the references,
 * and how a whole list is updated or drawn. Freed slots become null and are filled again lowest
 * first, so the count is the highest extent reached and not the number of records held. An owning
 * list takes over the caller's reference and releases it on removal, while a referring list leaves
 * the reference count alone. Many tests therefore pair the owning fixture list with a second list
 * built with false, so the records stay alive while the second is changed.
 */
#include "EntityTestSupport.h"

namespace {

// An entity that adds a fixed number of render objects, respecting its room.
class Renderer : public GameEntity {
public:
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override {
        // Writes at most room entries, which keeps the caller's array in bounds.
        int32_t n = room < 5 ? room : 5;
        for (int32_t i = 0; i < n; ++i)
            out[i] = nullptr;
        return n;
    }
};

class EntityListTest : public EntityTest {
protected:
    // A record with a plain entity, one reference.
    EntityRecord* MakeRecord(GameEntity* (*make)() = [] { return static_cast<GameEntity*>(new Renderer); }) {
        auto* record = new EntityRecord;
        CurrentRecordScope scope(record);
        make();
        return record;
    }
    // True makes the list own its records.
    EntityList list{true};
};

} // namespace

TEST_F(EntityListTest, AddReusesTheLowestFreeSlot) {
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list.Add(MakeRecord()), i);
    list.RemoveAt(3);
    list.RemoveAt(7);
    // Slots 3 and 7 are free, so 3 is taken, then 7, and only then is the list extended to slot
    // 10.
    EXPECT_EQ(list.Add(MakeRecord()), 3);
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list.Add(MakeRecord()), 7);
    EXPECT_EQ(list.Add(MakeRecord()), 10);
}

TEST_F(EntityListTest, EveryWayOfFreeingASlotMakesItTheNextOneAdded) {
    EntityList refs(false);
    EntityRecord* records[6];
    for (EntityRecord*& r : records) {
        r = MakeRecord();
        list.Add(r);
        refs.Add(r);
    }
    refs.ClearAt(4);
    EXPECT_EQ(refs.Add(records[4]), 4);
    refs.RemoveRecord(records[2]);
    // Slots 2 and 1 are now free in that order, yet the next add gets 1: the lowest wins, not the
    // latest freed.
    refs.SetAt(1, nullptr);
    EXPECT_EQ(refs.Add(records[1]), 1);
    EXPECT_EQ(refs.Add(records[2]), 2);
    // The same record may stand in a list twice; with 0 to 5 filled it goes to 6.
    EXPECT_EQ(refs.Add(records[2]), 6);
    refs.SetAt(9, records[0]); // slots 7 and 8 become free
    EXPECT_EQ(refs.Add(records[3]), 7);
    EXPECT_EQ(records[0]->references, 1) << "a list that owns nothing releases nothing";
}

// A list whose records all left keeps its count but is empty, whichever way
// they left; the traces skip the actor pass of such a list.
TEST_F(EntityListTest, EmptyCountsTheRecordsHeldWhateverTheCount) {
    EntityList refs(false);
    EntityRecord* a = MakeRecord();
    EntityRecord* b = MakeRecord();
    list.Add(a);
    list.Add(b);
    EXPECT_TRUE(refs.Empty());
    refs.Add(a);
    // The list now reaches slot 5 but holds two records, a in 0 and b in 5. The repeated set and
    // the frees of empty slots below must not change that number, or Empty would go wrong later.
    refs.SetAt(5, b);
    refs.SetAt(5, b); // the same record again
    refs.SetAt(3, nullptr);
    refs.ClearAt(2); // a free slot freed again
    EXPECT_FALSE(refs.Empty());
    refs.ClearAt(0);
    EXPECT_FALSE(refs.Empty());
    // b goes and a comes, so one record is held; removing a then makes the list empty while the
    // count stays 6.
    refs.SetAt(5, a); // replacing keeps one
    refs.RemoveRecord(a);
    EXPECT_TRUE(refs.Empty());
    EXPECT_EQ(refs.Count(), 6);
    refs.SetAt(1, b);
    refs.SetAt(1, nullptr);
    EXPECT_TRUE(refs.Empty());

    list.RemoveAt(0);
    EXPECT_FALSE(list.Empty());
    list.ReleaseAll();
    EXPECT_TRUE(list.Empty());
}

TEST_F(EntityListTest, The4097thEntityIsAFatalError) {
    // Records without entities are enough to fill the slots.
    for (int i = 0; i < EntityList::kSlots; ++i)
        list.Add(new EntityRecord);
    EntityRecord* extra = new EntityRecord;
    EXPECT_EQ(FatalTextOf([&] { list.Add(extra); }), "Entity list is full");
    // The failed add did not take the reference, so the test has to give it up itself.
    extra->Release();
}

TEST_F(EntityListTest, SetAtGrowsTheCountAndRefusesSlotsBeyondTheList) {
    for (int i = 0; i < 10; ++i)
        list.Add(MakeRecord());
    EntityRecord* record = MakeRecord();
    // The list holds ten records, so the count jumps to 21 and slots 10 to 19 read as null.
    EXPECT_TRUE(list.SetAt(20, record));
    EXPECT_EQ(list.Count(), 21);
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(list.At(i), nullptr);
    EXPECT_EQ(list.At(20), record);

    EntityRecord* outside = MakeRecord();
    // Covers the slot just below the range, the first one past it and one far beyond. A refused
    // record stays with the caller, which is why outside is released at the end.
    for (int32_t slot : {-1, EntityList::kSlots, 65535}) {
        EXPECT_FALSE(list.SetAt(slot, outside)) << slot;
        EXPECT_EQ(list.At(slot), nullptr);
    }
    EXPECT_EQ(list.Count(), 21);
    outside->Release();
}

TEST_F(EntityListTest, AnOwningListReleasesWhatItReplacesOrRemoves) {
    EntityRecord* kept = MakeRecord();
    // The extra reference keeps the record readable after the list has dropped its own, so 2 falls
    // to 1.
    kept->AddRef();
    list.SetAt(0, kept);
    list.SetAt(0, MakeRecord());
    EXPECT_EQ(kept->references, 1) << "the list let go of its reference";
    kept->Release();

    EntityRecord* shared = MakeRecord();
    shared->AddRef();
    const int32_t slot = list.Add(shared);
    EntityList refs(false);
    refs.Add(shared);
    // The answer is the slot the record was in, here 0; since 0 is a valid slot, absence is
    // reported by the count instead.
    EXPECT_EQ(refs.RemoveRecord(shared), 0);
    EXPECT_EQ(refs.RemoveRecord(shared), refs.Count()) << "absent: the count";
    EXPECT_EQ(shared->references, 2) << "a referring list never releases";
    list.RemoveAt(slot);
    EXPECT_EQ(shared->references, 1);
    EXPECT_EQ(list.IndexOf(shared), -1);
    shared->Release();
}

TEST_F(EntityListTest, ReleaseAllEmptiesTheSlotsSoNothingIsReleasedTwice) {
    EntityRecord* record = MakeRecord();
    record->AddRef();
    list.Add(record);
    list.ReleaseAll();
    EXPECT_EQ(record->references, 1);
    // The slot is cleared along with the release, so a later release of the list cannot touch the
    // record again.
    EXPECT_EQ(list.At(0), nullptr);
    record->Release();
}

TEST_F(EntityListTest, FindByClassNameContinuesFromItsCursor) {
    auto* a = server.Spawn("actor");
    server.Spawn("door");
    auto* b = server.Spawn("ACTOR");
    int32_t cursor = 0;
    EXPECT_EQ(server.main.FindByClassName("Actor", &cursor), a);
    // The cursor holds the next slot to look at: a match in 0 leaves 1, and the next search passes
    // the door in 1 and finds the actor in 2. With a null cursor the search starts at slot 0.
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(server.main.FindByClassName("Actor", &cursor), b);
    EXPECT_EQ(server.main.FindByClassName("Actor", &cursor), nullptr);
    EXPECT_EQ(server.main.FindByClassName("door", nullptr), server.main.At(1)->entity);
}

TEST_F(EntityListTest, RenderObjectsNeverExceedTheRoom) {
    GRenderable* out[8];
    for (int i = 0; i < 3; ++i)
        list.Add(MakeRecord());
    // Each of the three entities offers 5 objects. The list passes on the remaining room, so they
    // add 5, 3 and 0 and the total stops at 8.
    EXPECT_EQ(list.CollectRenderObjects(out, 8), 8);
    EXPECT_EQ(list.CollectRenderObjects(out, 0), 0);
}

TEST_F(EntityListTest, UpdateAllRunsTheCollisionPassBetweenUpdateAndStore) {
    struct Journal : GameEntity {
        void Update(float) override { Log().push_back("update"); }
        void StoreLastPosition() override { Log().push_back("store"); }
        // A local class cannot have a static data member, so the shared log lives inside a static
        // function.
        static std::vector<std::string>& Log() {
            static std::vector<std::string> log;
            return log;
        }
    };
    struct Physics : EntityPhysics {
        void ServerCollisionPass(EntityList&) override { Journal::Log().push_back("collide"); }
        bool TouchActor(GameEntity&, GameEntity&) override { return false; }
        bool Trace(const GVector&, const GVector&, uint32_t, GameEntity*, GameEntity*&) override { return false; }
    } physics;
    SetEntityPhysics(&physics);
    // The log is static and outlives a run of the test, so it is emptied first.
    Journal::Log().clear();
    list.Add(MakeRecord([] { return static_cast<GameEntity*>(new Journal); }));
    list.Add(MakeRecord([] { return static_cast<GameEntity*>(new Journal); }));
    list.UpdateAll(0.1f);
    // The collision pass runs once, after both entities have moved, and the positions are stored
    // after it so that they include what it changed.
    EXPECT_EQ(Journal::Log(), (std::vector<std::string>{"update", "update", "collide", "store", "store"}));
}
