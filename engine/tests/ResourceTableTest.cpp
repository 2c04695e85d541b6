/*
 * Checks a table that keeps named resources in numbered slots and links the same slots into a
 * binary tree ordered by name, without regard to case. Adding takes a free slot and hangs it into
 * the tree; removing deletes the resource and relinks the tree while the others keep their slots.
 * The tests look at lookup results, at the links themselves and at a log in which the resources
 * note their deletion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ResourceTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/ResourceTable.h"

namespace {

class ResourceTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Globals and serial counter outlive a single test, so they are reset to keep a test
        // independent of those run before it.
        ResetEngineGlobals();
        GResource::ResetSerialCounter();
    }
    void TearDown() override { ResetEngineGlobals(); }

    int32_t Add(const char* name) {
        // The maker is called only when the name is not found. The new object then belongs to the
        // table, which deletes it on removal.
        return table.FindOrCreate(name, [this](const char* n) { return new TestResource(n, "sprite", &events); });
    }
    // Every name in the list is found in its own slot, and no other.
    void ExpectFindable(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            // -2 is neither a slot nor the -1 of a failed search, so a slot that was not written
            // would be noticed.
            int32_t slot = -2;
            GResource* found = table.FindByName(name.c_str(), &slot);
            ASSERT_NE(found, nullptr) << name;
            EXPECT_EQ(std::string(found->name), name);
            EXPECT_EQ(table.At(slot), found);
        }
    }

    int CountOf(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }

    // Declared before the table on purpose: members are destroyed in reverse order, so a resource
    // deleted along with the table can still write to the log.
    EventLog events;
    ResourceTable table{"sprite"};
};

} // namespace

TEST_F(ResourceTableTest, AnEmptyTableFindsNothingAndOffersNoFreeSlot) {
    int32_t slot = 5;
    EXPECT_EQ(table.FindByName("anything", &slot), nullptr);
    // The 5 is overwritten even though nothing was found; -1 says that no free slot can be reused.
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(table.Root(), kIndexNone);
}

TEST_F(ResourceTableTest, NamesAreFoundWithoutRegardToCase) {
    const int32_t slot = Add("Door_Wood");
    EXPECT_EQ(Add("DOOR_wood"), slot);
    int32_t found = -2;
    EXPECT_EQ(table.FindByName("door_WOOD", &found), table.At(slot));
    EXPECT_EQ(found, slot);
    EXPECT_EQ(table.SlotCount(), 1);
}

TEST_F(ResourceTableTest, ALongNameIsFoundByItsFirst31CharactersOnly) {
    const std::string longName(40, 'q');
    const int32_t slot = Add(longName.c_str());
    // The stored name was cut to 31 characters but the search compares all 40, so the two can't
    // match.
    EXPECT_EQ(table.FindByName(longName.c_str()), nullptr);
    EXPECT_EQ(table.FindByName(longName.substr(0, 31).c_str()), table.At(slot));
    // So every find-or-create of the long name makes another one.
    EXPECT_NE(Add(longName.c_str()), slot);
}

TEST_F(ResourceTableTest, RemovingARootWithTwoChildrenHangsTheGreaterSideUnderTheRightmostLesserNode) {
    //        m
    //     d     t
    //    a f   p z
    for (const char* name : {"m", "d", "t", "a", "f", "p", "z"})
        Add(name);
    int32_t m, d, f, t;
    table.FindByName("m", &m);
    table.FindByName("d", &d);
    table.FindByName("f", &f);
    table.FindByName("t", &t);
    ASSERT_EQ(table.Root(), m);
    // d moves up into the root's place, and t with its subtree goes under f, the greatest name on
    // d's side. Every name there is less than m and every name under t is greater, so the order
    // holds.
    table.RemoveByName(table.At(m));
    EXPECT_EQ(table.Root(), d);
    // The new root must lose its link to m, whose node is free now.
    EXPECT_TRUE(IsIndexNone(table.Nodes().At(d)->parent));
    EXPECT_EQ(table.Nodes().At(f)->greater, t);
    EXPECT_EQ(table.Nodes().At(t)->parent, f);
    EXPECT_TRUE(table.Nodes().At(m)->IsFree());
    EXPECT_EQ(table.FindByName("m"), nullptr);
    ExpectFindable({"a", "d", "f", "p", "t", "z"});
    EXPECT_EQ(CountOf("delete sprite m"), 1);
}

TEST_F(ResourceTableTest, EveryNameStaysFindableWhateverOrderTheyAreRemovedIn) {
    const std::vector<std::string> names = {"m", "d", "t", "a", "f", "p", "z", "e", "g", "c", "r", "b"};
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, // the root each time it has changed
        {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, // leaves and inner nodes mixed
        {1, 4, 2, 0, 9, 6, 3, 5, 7, 8, 10, 11},
    };
    for (const auto& order : orders) {
        table.Clear();
        for (const std::string& name : names)
            Add(name.c_str());
        std::vector<std::string> left = names;
        for (int index : order) {
            GResource* victim = table.FindByName(names[index].c_str());
            ASSERT_NE(victim, nullptr) << names[index];
            table.RemoveByName(victim);
            left.erase(std::find(left.begin(), left.end(), names[index]));
            EXPECT_EQ(table.FindByName(names[index].c_str()), nullptr) << names[index];
            // Looking up all remaining names after every removal shows a broken link at the step
            // that caused it, not at the end.
            ExpectFindable(left);
        }
        EXPECT_EQ(table.Root(), kIndexNone);
    }
}

TEST_F(ResourceTableTest, TheParentSlotIsTheLinkThatPointsAtTheNode) {
    for (const char* name : {"m", "d", "t"})
        Add(name);
    int32_t m, d, t;
    table.FindByName("m", &m);
    table.FindByName("d", &d);
    table.FindByName("t", &t);
    // The root has no parent node, so its link is the table's own root field, which holds m.
    EXPECT_EQ(*table.ParentSlotOf(m), m);
    // The address is compared, not the value: a removal can then write through this pointer
    // without knowing which side the node hung on. The cast is needed because Nodes() gives only a
    // const view.
    EXPECT_EQ(table.ParentSlotOf(d), &const_cast<IndexNode*>(table.Nodes().At(m))->lesserOrEqual);
    EXPECT_EQ(table.ParentSlotOf(t), &const_cast<IndexNode*>(table.Nodes().At(m))->greater);
}

TEST_F(ResourceTableTest, ANewResourceTakesTheLowestFreeSlot) {
    for (const char* name : {"a", "b", "c", "d"})
        Add(name);
    table.RemoveByName(table.FindByName("c"));
    table.RemoveByName(table.FindByName("b"));
    int32_t free = -2;
    EXPECT_EQ(table.FindByName("e", &free), nullptr);
    // A failed search also reports where the next resource would go. Slots 1 and 2 are free here,
    // so e and f fill them from below, and g, finding no gap, is appended at 4.
    EXPECT_EQ(free, 1);
    EXPECT_EQ(Add("e"), 1);
    EXPECT_EQ(Add("f"), 2);
    EXPECT_EQ(Add("g"), 4);
    ExpectFindable({"a", "d", "e", "f", "g"});
}

TEST_F(ResourceTableTest, RemovingNullOrANameNotInTheTableRemovesNothing) {
    Add("kept");
    // This object lives on the stack and was not added, so a removal that deleted it would be an
    // error.
    TestResource stranger("stranger");
    table.RemoveByName(nullptr);
    table.RemoveByName(&stranger);
    ExpectFindable({"kept"});
    EXPECT_EQ(CountOf("delete sprite kept"), 0);
}

TEST_F(ResourceTableTest, RemovingOneOfTwoResourcesOfOneNameRemovesThatOne) {
    auto* first = new TestResource("twin", "sprite", &events);
    auto* second = new TestResource("twin", "sprite", &events);
    // Append does not look for the name first, which is how two entries of one name come about.
    ASSERT_EQ(table.Append(first), 0);
    ASSERT_EQ(table.Append(second), 1);
    // Removal has to go by the pointer. Going by name alone would find the first twin and delete
    // the wrong one.
    table.RemoveByName(second);
    EXPECT_EQ(table.At(0), first);
    // The slot stays behind empty; later entries are not moved down, as that would change their
    // slot numbers.
    EXPECT_EQ(table.At(1), nullptr);
    EXPECT_EQ(table.FindByName("twin"), first);
}

TEST_F(ResourceTableTest, HandlesOfNoResourceGiveNull) {
    Add("a");
    Add("b");
    table.RemoveByName(table.FindByName("b"));
    const ResourceHandle a = table.HandleOf(0);
    EXPECT_EQ(table.AtHandle(a), table.At(0));
    // Only the slot counts; the serial half is not compared.
    EXPECT_EQ(table.AtHandle(MakeResourceHandle(999, 0)), table.At(0));
    // In order: the handle that means no resource, a slot that was emptied, the first slot past
    // the end, and the greatest slot number.
    for (ResourceHandle bad : {0u, MakeResourceHandle(1, 1), MakeResourceHandle(1, 2), MakeResourceHandle(1, 65535)})
        EXPECT_EQ(table.AtHandle(bad), nullptr) << std::hex << bad;
    EXPECT_EQ(table.HandleOf(1), 0u);
}

TEST_F(ResourceTableTest, ClearDeletesEveryResourceLockedOnesToo) {
    Add("a");
    // The lock is there to show that Clear ignores it, unlike an ordinary unload.
    table.At(Add("b"))->Lock();
    table.Clear();
    EXPECT_EQ(CountOf("delete sprite a"), 1);
    EXPECT_EQ(CountOf("delete sprite b"), 1);
    EXPECT_EQ(table.SlotCount(), 0);
    EXPECT_EQ(table.Root(), kIndexNone);
    // Clearing drops the slots as well, so numbering starts again at 0.
    EXPECT_EQ(Add("c"), 0);
    ExpectFindable({"c"});
}

TEST_F(ResourceTableTest, TheMemorySumAddsBothCountsOfEveryResource) {
    for (const char* name : {"a", "b", "c"}) {
        auto* r = static_cast<TestResource*>(table.At(Add(name)));
        r->Load();
        r->mainBytes = 100;
        r->secondBytes = 10;
    }
    table.RemoveByName(table.FindByName("b"));
    uint64_t second = 12345;
    // Slot 1 is empty by now and must be passed over: two resources of 100 and 10 bytes give 200
    // and 20.
    EXPECT_EQ(table.MemorySum(second), 200u);
    // The second sum replaces what the variable held; the 12345 is not added to.
    EXPECT_EQ(second, 20u);
}
