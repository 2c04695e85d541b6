/*
 * Tests the records that describe entity classes: how constructing an entity registers them, how
 * they link to their bases, and how fields are found, read and written by name. Three chained
 * classes exist for the registration test, and each constructor hands its own fields to its static
 * class record. C++ runs base constructors first, which is what puts the base's record and
 * variables ahead of the derived ones. The other tests spawn actors and doors on the test server
 * and query the class info they return.
 */
#include "EntityTestSupport.h"

#include <cstring>

#include "game/entity/EntityClassInfo.h"

namespace {

// Built only by the chain test, so their records do not exist before it.
class ChainRoot : public GameEntity {
public:
    // The field is registered under its member name, here with mode 1. Modes 0 to 3 are spread
    // over the chain so that one leaf object shows how each is treated.
    ChainRoot() {
        sClass.SetUp(*this, [this](FieldFiller& f) { f.Add<&ChainRoot::mRoot>(*this, "mRoot", 1, 0); });
    }
    ENTITY_CLASS_OPERATIONS(sClass)
    NetVarInt mRoot;
    // The template argument matches the number of fields the constructor adds; adding a field
    // means raising it too.
    static inline EntityClass<1> sClass{"chainroot", 7001, "GameEntity"};
};

class ChainMiddle : public ChainRoot {
public:
    ChainMiddle() {
        // The final 1 is what the chain test later sees as IsReliable.
        sClass.SetUp(*this, [this](FieldFiller& f) { f.Add<&ChainMiddle::mMiddle>(*this, "mMiddle", 2, 1); });
    }
    ENTITY_CLASS_OPERATIONS(sClass)
    NetVarFloat16 mMiddle;
    static inline EntityClass<1> sClass{"chainmiddle", 7002, "chainroot"};
};

class ChainLeaf : public ChainMiddle {
public:
    ChainLeaf() {
        sClass.SetUp(*this, [this](FieldFiller& f) {
            // Added first but with mode 0, so it takes a place among the class's descriptors and
            // none in the record's variable list.
            f.Add<&ChainLeaf::mLocal>(*this, "mLocal", 0, 0);
            f.Add<&ChainLeaf::mLeaf>(*this, "mLeaf", 3, 0);
        });
    }
    ENTITY_CLASS_OPERATIONS(sClass)
    NetVarU8 mLocal;
    NetVarString mLeaf;
    static inline EntityClass<2> sClass{"chainleaf", 7003, "chainmiddle"};
};

class EntityClassTest : public EntityTest {};

} // namespace

TEST_F(EntityClassTest, FieldNamesDropTheLeadingMAndIgnoreCase) {
    auto* actor = server.Spawn("actor");
    ASSERT_NE(actor, nullptr);
    const EntityClassInfo* info = actor->GetClassInfo();
    struct Case {
        const char* name;
        bool found;
    };
    // Lookup wants the whole name: "Healt" fails as a mere prefix, and "mHealth" fails because the
    // stored name has lost its m.
    for (const Case& c : {Case{"Health", true}, Case{"health", true}, Case{"HEALTH", true}, Case{"mHealth", false},
                          Case{"Healt", false}, Case{"", false}}) {
        const FieldDescriptor* field = info->FindField(c.name);
        EXPECT_EQ(field != nullptr, c.found) << c.name;
        if (field) {
            EXPECT_EQ(field->VariableOf(*actor), &static_cast<TestActor*>(actor)->mHealth);
        }
    }
}

TEST_F(EntityClassTest, BaseFieldsAreFoundThroughADerivedClassButNotTheReverse) {
    auto* door = static_cast<TestDoor*>(server.Spawn("door"));
    auto* actor = server.Spawn("actor");
    const FieldDescriptor* health = door->GetClassInfo()->FindField("Health");
    ASSERT_NE(health, nullptr);
    // The descriptor came from the base's record, yet it leads to the variable inside this very
    // door.
    EXPECT_EQ(health->VariableOf(*door), &door->mHealth);
    EXPECT_NE(door->GetClassInfo()->FindField("Locked"), nullptr);
    EXPECT_EQ(actor->GetClassInfo()->FindField("Locked"), nullptr);
    EXPECT_EQ(door->GetClassInfo()->base, actor->GetClassInfo());
}

TEST_F(EntityClassTest, TheFirstInstanceOfADerivedClassRegistersItsWholeChainBaseFirst) {
    // Other classes may be registered already, so the test checks positions relative to this
    // count.
    const int32_t before = EntityClassCount();
    EntityRecord* record = NewServerRecord();
    {
        // The constructor finds its record through this scope and attaches itself there. That is
        // why the result of new is dropped and the entity is read back from the record below.
        CurrentRecordScope scope(record);
        record->entity = nullptr;
        new ChainLeaf;
    }
    ASSERT_EQ(EntityClassCount(), before + 3);
    const EntityClassInfo* root = EntityClassAt(before);
    const EntityClassInfo* middle = EntityClassAt(before + 1);
    const EntityClassInfo* leaf = EntityClassAt(before + 2);
    EXPECT_STREQ(root->name, "chainroot");
    EXPECT_STREQ(middle->name, "chainmiddle");
    EXPECT_STREQ(leaf->name, "chainleaf");
    EXPECT_EQ(root->base, nullptr) << "GameEntity keeps no record";
    EXPECT_EQ(middle->base, root);
    EXPECT_EQ(leaf->base, middle);
    EXPECT_EQ(leaf->classId, 7003);

    // Indices follow the chain; the mode-0 field gets none.
    auto* entity = static_cast<ChainLeaf*>(record->entity);
    // Root, middle and leaf take 0, 1 and 2 in order of construction, and mLocal leaves no gap.
    EXPECT_EQ(entity->mRoot.Index(), 0);
    EXPECT_EQ(entity->mMiddle.Index(), 1);
    EXPECT_EQ(entity->mLeaf.Index(), 2);
    EXPECT_EQ(entity->mLocal.Index(), kNoVarIndex);
    EXPECT_EQ(record->variables.Count(), 3);
    EXPECT_EQ(entity->mRoot.Owner(), nullptr) << "mode 1 is listed without an owner";
    EXPECT_EQ(entity->mMiddle.Owner(), record);
    EXPECT_TRUE(entity->mMiddle.IsReliable());
    EXPECT_EQ(entity->mLeaf.Mode(), kModeClientToServer);

    // Descriptors record the members' type codes; a second instance adds no record.
    EXPECT_EQ(middle->fields[0].typeCode, kVarFloat16);
    // Index 1 because mLocal fills descriptor 0, even though it has no variable index.
    EXPECT_EQ(leaf->fields[1].typeCode, kVarString);
    EntityRecord* second = NewServerRecord();
    {
        CurrentRecordScope scope(second);
        new ChainMiddle;
    }
    EXPECT_EQ(EntityClassCount(), before + 3);
    EXPECT_TRUE(second->entity->IsKindOf("CHAINROOT"));
    EXPECT_FALSE(second->entity->IsKindOf("chainleaf"));
}

TEST_F(EntityClassTest, AMissingBaseNameGivesANullBase) {
    FieldDescriptor none[1];
    // A count of 0 registers no field, so the lookup below has nothing to find.
    const EntityClassInfo* info = RegisterEntityClass("orphan", 7100, "nosuchclass", none, 0);
    EXPECT_EQ(info->base, nullptr);
    EXPECT_EQ(info->FindField("anything"), nullptr);
}

TEST_F(EntityClassTest, KindTestsWalkTheChainByNameAndId) {
    auto* door = server.Spawn("door");
    EXPECT_TRUE(door->IsKindOf("door"));
    // Passes through the base and without regard to case; a door is also an actor.
    EXPECT_TRUE(door->IsKindOf("ACTOR"));
    EXPECT_FALSE(door->IsKindOf("GameEntity")) << "the base keeps no record";
    EXPECT_TRUE(door->IsKindOfId(1000));
    EXPECT_FALSE(server.Spawn("actor")->IsKindOfId(1001));
}

TEST_F(EntityClassTest, FieldTextReadsAndWritesByName) {
    auto* actor = static_cast<TestActor*>(server.Spawn("actor"));
    const EntityClassInfo* info = actor->GetClassInfo();
    // The old text shows that a failed lookup empties the buffer instead of leaving it alone.
    char text[64] = "stale";
    EXPECT_EQ(GetFieldText(info, *actor, "health", text, sizeof text), 1);
    EXPECT_STREQ(text, "100");
    std::strcpy(text, "stale");
    EXPECT_EQ(GetFieldText(info, *actor, "nothing", text, sizeof text), 0);
    EXPECT_STREQ(text, "");

    // Starting from 7 shows that the call writes the flag in each outcome. The return value tells
    // whether the field exists, the flag whether the text was taken: "many" gives 1 and 0 and
    // leaves the health at 55, while an unknown field gives 0 and 0.
    int accepted = 7;
    EXPECT_EQ(SetFieldText(info, *actor, "Health", "55", accepted), 1);
    EXPECT_NE(accepted, 0);
    EXPECT_EQ(actor->mHealth.value, 55);
    accepted = 7;
    EXPECT_EQ(SetFieldText(info, *actor, "Health", "many", accepted), 1);
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(actor->mHealth.value, 55);
    accepted = 7;
    EXPECT_EQ(SetFieldText(info, *actor, "Wealth", "5", accepted), 0);
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(GetFieldText(nullptr, *actor, "Health", text, sizeof text), 0);
}
