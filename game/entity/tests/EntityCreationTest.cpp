/*
 * Tests how entities are made from key=value strings or from templates, and how a target list
 * turns into commands for named entities. The creation fixture installs game tables and an
 * in-memory template file, so a template call goes through file loading, the parser and then the
 * spawn. The trigger tests spawn named actors and compare the commands each one logged. Two plugin
 * classes registered here count their calls, one to prove that PostSpawn runs and one to prove
 * that recursion ends.
 */
#include "EntityTestSupport.h"
#include "MemoryFiles.h"

#include "game/data/GameTables.h"
#include "game/entity/EntDataTable.h"
#include "game/entity/EntityCreation.h"

namespace {

class EntityCreationTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        SetGameTables(&tables);
        // Set before a template is asked for, because the table is loaded on first use and kept
        // afterwards.
        installed.files->files["EntTemplates.dat"] = "Entities\n"
                                                     "{\n"
                                                     "  flash   door  (TargetName = flashy , Locked=1, note=a b )\n"
                                                     "  bare    actor ()\n"
                                                     "}\n";
    }
    void TearDown() override {
        // The tables are a member of the fixture, so the global pointer must not outlive it.
        SetGameTables(nullptr);
        EntityTest::TearDown();
    }
    std::string Value(GameEntity* entity, const char* field) {
        char text[128];
        GetFieldText(entity->GetClassInfo(), *entity, field, text, sizeof text);
        return text;
    }

    InstalledFiles installed;
    GameTables tables;
};

// Counts PostSpawn calls.
class Spawned : public TestActor {
public:
    void PostSpawn() override { ++postSpawns; }
    int postSpawns = 0;
};
// Registers the class during static initialization, so "spawned" can be created by name once the
// tests run.
PluginRegistration<GameEntity, Spawned> gSpawnedPlugin(kPluginEntity, "spawned", 9100);

} // namespace

TEST_F(EntityCreationTest, CreateEntityTrimsTheKeyEndAndTheValueStart) {
    // The blanks before the equals sign and right after it go, and those at the value's end stay,
    // so the name is "front door" with two blanks behind it.
    const char* strings[] = {"TargetName  =  front door  ", "label=x=y"};
    GameEntity* entity = CreateEntity("door", strings, 2);
    ASSERT_NE(entity, nullptr);
    EXPECT_STREQ(entity->GetName(), "front door  ");
    EXPECT_EQ(static_cast<TestDoor*>(entity)->mLabel.value.Text(), std::string()) << "spawn keys are the class's";
}

TEST_F(EntityCreationTest, CreateEntityRunsPostSpawnAndAnswersNullForAnUnknownClass) {
    // Blanks before a key are skipped, an empty string is passed over although it has no equals
    // sign, and a key that the class does not know does no harm.
    auto* entity = static_cast<Spawned*>(CreateEntityArgs("spawned", {"  TargetName=s", "", "ignored=1"}));
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->postSpawns, 1);
    EXPECT_STREQ(entity->GetName(), "s");
    EXPECT_EQ(CreateEntityArgs("nosuchclass", {}), nullptr);
    SetEntityServerGame(nullptr);
    EXPECT_EQ(CreateEntityArgs("actor", {}), nullptr) << "creation needs the server game";
}

TEST_F(EntityCreationTest, AStringWithoutEqualsIsFatal) {
    const char* strings[] = {"TargetName=a", "oops"};
    // The fatal text names the function that was called, so the two creation paths can be told
    // apart.
    EXPECT_EQ(FatalTextOf([&] { CreateEntity("door", strings, 2); }), "Invalid parameter list passed to CreateEntity");
    EXPECT_EQ(FatalTextOf([&] { CreateTemplateEntity("bare", "EntTemplates.dat", {"oops"}); }),
              "Invalid parameter list passed to CreateTemplateEntity");
}

TEST_F(EntityCreationTest, TemplateKeysWinOverExtraKeys) {
    // The template is found without regard to case. Its TargetName beats the caller's "other", and
    // the blank before the comma in the file stays in the name.
    GameEntity* entity = CreateTemplateEntity("FLASH", "EntTemplates.dat", {"TargetName=other", " Opening = 2"});
    ASSERT_NE(entity, nullptr);
    EXPECT_STREQ(entity->GetClassName(), "door");
    EXPECT_STREQ(entity->GetName(), "flashy ");
    EXPECT_EQ(app.overrides, std::vector<std::string>{"modEntTemplates.dat"});
    // The table is already loaded, so this call asks for no override and the list stays at one
    // entry.
    CreateTemplateEntity("bare", "EntTemplates.dat");
    EXPECT_EQ(app.overrides.size(), 1u) << "the override is read with the first load only";
}

TEST_F(EntityCreationTest, AnUnknownTemplateIsFatal) {
    EXPECT_EQ(FatalTextOf([&] { CreateTemplateEntity("nothing", "EntTemplates.dat"); }),
              "EntDataTable: entry nothing not found");
}

class TriggerTargetsTest : public EntityTest {
protected:
    TestActor* Named(const char* name) {
        return static_cast<TestActor*>(server.Spawn("actor", {{"TargetName", name}}));
    }
};

TEST_F(TriggerTargetsTest, TargetListsSendTriggerOrTheirCommands) {
    // Names match without regard to case, so the target "a" reaches both this actor and the next.
    TestActor* a1 = Named("a");
    TestActor* a2 = Named("A");
    TestActor* b = Named("b");
    struct Case {
        std::string list;
        // Counts entities per list entry, not commands: two commands in parentheses for b still
        // make 1. In "a, b=open, b (set health 5, open)" the sum is 2 + 1 + 1 = 4.
        int reached;
        std::vector<std::string> toA, toB;
    };
    // Without parentheses a target takes one word as its command and the rest up to the comma is
    // dropped, so "a b c" sends just "b". Inside parentheses commas separate commands, blanks
    // within one are kept, and empty ones are skipped.
    for (const Case& c : {
             Case{"a", 2, {"trigger"}, {}},
             Case{"b=log on", 1, {}, {"log"}}, // a blank ends a command outside parentheses
             Case{"b open", 1, {}, {"open"}},
             Case{"b open log)", 1, {}, {"open"}}, // a later ")" does not stretch a command a blank ended
             Case{"b=(set health 5,,  log on  )", 1, {}, {"set health 5", "log on"}},
             Case{"a,b", 3, {"trigger"}, {"trigger"}},
             Case{"a, b=open, b (set health 5, open)", 4, {"trigger"}, {"open", "set health 5", "open"}},
             Case{"a b c", 2, {"b"}, {}},
             Case{" , ,,b", 1, {}, {"trigger"}},
             Case{"b(open)", 0, {}, {}}, // one name of seven characters
             Case{std::string(250, ' ') + "b", 1, {}, {"trigger"}},
             Case{std::string(255, ' ') + "b", 0, {}, {}}, // past the 255 characters that count
             Case{"nobody", 0, {}, {}},
             Case{"", 0, {}, {}},
         }) {
        // The logs would otherwise add up over the cases.
        a1->commands.clear();
        a2->commands.clear();
        b->commands.clear();
        EXPECT_EQ(SendTriggerToTargets(c.list.c_str()), c.reached) << c.list;
        EXPECT_EQ(a1->commands, c.toA) << c.list;
        EXPECT_EQ(a2->commands, c.toA) << c.list;
        EXPECT_EQ(b->commands, c.toB) << c.list;
    }
    // The commands are carried out as well as logged, so the health set by the lists above
    // remains.
    EXPECT_EQ(b->mHealth.value, 5);
}

// Triggers itself through its own target list.
class Echo : public TestActor {
public:
    // Counts before it sends, so the call at the deepest level is counted too.
    void Triggered() override {
        ++triggered;
        SendTriggerToTargets("echo");
    }
};
PluginRegistration<GameEntity, Echo> gEchoPlugin(kPluginEntity, "echo", 9101);

TEST_F(TriggerTargetsTest, TargetsThatTriggerEachOtherStopAt64) {
    auto* echo = static_cast<Echo*>(server.Spawn("echo", {{"TargetName", "echo"}}));
    SendTriggerToTargets("echo");
    // One entity triggers itself once per level, so its count equals the depth at which nesting is
    // cut off.
    EXPECT_EQ(echo->triggered, 64);
}

TEST_F(TriggerTargetsTest, AFanOfChainsStopsAt4096TargetsInAll) {
    std::vector<Echo*> echoes;
    // All ten share a name, so each trigger starts ten more. The depth limit alone would allow a
    // number of calls growing tenfold per level; the cap on the total is what ends this in
    // reasonable time.
    for (int i = 0; i < 10; ++i)
        echoes.push_back(static_cast<Echo*>(server.Spawn("echo", {{"TargetName", "echo"}})));
    for (int round = 0; round < 2; ++round) {
        // Clears the counts so that the second round shows its own total; a counter that was not
        // reset would give fewer than 4096.
        for (Echo* e : echoes)
            e->triggered = 0;
        SendTriggerToTargets("echo");
        int total = 0;
        for (Echo* e : echoes)
            total += e->triggered;
        EXPECT_EQ(total, 4096) << "round " << round << ": the count starts again with each outermost list";
    }
}
