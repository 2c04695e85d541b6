// The client game's effects: a start request becomes a running effect of the
// table's class with the merged parameters, effects live until they end, and
// MultiEffects starts the effects its numbered keys name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EntityTestSupport.h"
#include "MemoryFiles.h"
#include "engine/GKeyValue.h"
#include "game/app/GameClient.h"
#include "game/app/MultiEffects.h"
#include "game/characters/EffectsView.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityClass.h"
#include "game/entity/EntityParams.h"

namespace {

// One record per ProbeEffect::Start, copied by value because the arguments are only pointers
// there. The colour stays as text, so a test can compare it with the exact words of the table.
struct Started {
    std::string tag;
    GVector position;
    GVector direction;
    int32_t count;
    std::string color;
};
// The game makes and owns the effects, so a test holds no pointer to them; the probes report
// through these globals instead, in call order.
std::vector<Started> gStarts;
std::vector<std::string> gUpdates;
std::vector<int32_t> gRooms;
// Counts LastingProbe objects too, since their base destructor runs as well.
int gDestroyed = 0;

// Ends after "life" updates; reports every call.
class ProbeEffect : public Effect {
public:
    ~ProbeEffect() override { ++gDestroyed; }
    // Reads all three pointers without a check, so the game has to pass each of them.
    void Start(const GVector* position, const GVector* direction, const EntityParams* params) override {
        tag_ = params->GetString("tag");
        life_ = params->GetInt("life");
        gStarts.push_back({tag_, *position, *direction, params->GetInt("count"), params->GetString("color")});
    }
    int32_t Update(float) override {
        gUpdates.push_back(tag_);
        // The test comes before the decrement: life=2 answers 1, 1, 0 and ends on the third
        // update, while life=0 ends on the first.
        return life_-- > 0;
    }
    // Notes the room offered and adds nothing, so the total that CollectRenderObjects returns
    // comes from the entities alone.
    int32_t GetRenderObjects(GRenderable**, int32_t room) override {
        gRooms.push_back(room);
        return 0;
    }

private:
    std::string tag_;
    int32_t life_ = 0;
};
// The name given here is the class name that the rows of kTable put after the effect's own name.
PluginRegistration<Effect, ProbeEffect> gProbeEffect(kPluginEffect, "ProbeEffect", 9301);

// Never ends by itself: one of the lasting kinds, or none when "kind" is 0.
class LastingProbe : public ProbeEffect {
public:
    void Start(const GVector* position, const GVector* direction, const EntityParams* params) override {
        // The base call comes first so that this start is logged in gStarts like that of a plain
        // probe.
        ProbeEffect::Start(position, direction, params);
        kind_ = params->GetInt("kind");
    }
    // The base call is made for its entry in gUpdates; its answer is dropped, so running out of
    // life never ends this effect.
    int32_t Update(float dt) override {
        ProbeEffect::Update(dt);
        return 1;
    }
    // The game limits each kind separately by this answer, which is settled once Start has read
    // "kind".
    int32_t LastingKind() const override { return kind_; }

private:
    int32_t kind_ = 0;
};
PluginRegistration<Effect, LastingProbe> gLastingProbe(kPluginEffect, "LastingProbe", 9303);

// A client entity with as many render objects as it is given room for.
class RenderHog : public GameEntity {
public:
    RenderHog() { sClass.SetUp(*this); }
    ENTITY_CLASS_OPERATIONS(sClass)
    int32_t GetRenderObjects(GRenderable** out, int32_t room) override {
        // Null pointers will do, because the test only counts the objects and never draws them.
        for (int32_t i = 0; i < room; ++i)
            out[i] = nullptr;
        return room;
    }
    // The name here matches the "classname" value by which the render room test spawns the entity.
    static inline EntityClass<0> sClass{"renderhog", 9302, "GameEntity"};
};
PluginRegistration<GameEntity, RenderHog> gRenderHog(kPluginEntity, "renderhog", 9302);

// The order of the rows matters: the first one stands in for unknown names, and "default" is a
// MultiEffects without keys, so it starts no probe. "lonely" has a single key numbered 5, and
// "loop" names itself.
constexpr const char* kTable = "Effects\n{\n"
                               " default MultiEffects ()\n"
                               " burst ProbeEffect (tag=burst, count=50, color=1 0 0, dir=0 1 0)\n"
                               " spark ProbeEffect (tag=spark)\n"
                               " pair MultiEffects (0=burst, 1=spark, color=0 0 1)\n"
                               " lonely MultiEffects (5=burst)\n"
                               " loop MultiEffects (0=loop, color=1 1 1)\n"
                               " light LastingProbe (kind=2)\n"
                               " casing LastingProbe (kind=1)\n"
                               "}\n";

// Runs each test on a fresh client game that reads its effect table from memory.
class EffectFrameworkTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        gStarts.clear();
        gUpdates.clear();
        gRooms.clear();
        // Must be set back here, as the previous test's TearDown deletes that test's remaining
        // effects and so raises the count.
        gDestroyed = 0;
        UseTable(kTable);
    }
    // Takes things down in the reverse of the order UseTable builds them: the game goes while its
    // tables still exist, and the global table pointer is cleared before the tables are freed.
    void TearDown() override {
        game.reset();
        SetGameTables(nullptr);
        tables.reset();
        files.reset();
        EntityTest::TearDown();
    }
    // Can be called again inside a test to swap the table. The old objects are reset first because
    // assigning a new unique_ptr builds the new object before it deletes the old one, and two sets
    // would then overlap. The text has to be in place before GameTables is made, and the tables
    // set before the GameClient.
    void UseTable(const char* text) {
        game.reset();
        SetGameTables(nullptr);
        tables.reset();
        files.reset();
        files = std::make_unique<InstalledFiles>();
        files->files->files["effects.dat"] = text;
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        game = std::make_unique<GameClient>();
    }
    // The position has three different components, so a check of x against 5 or z against 7 also
    // shows that none were swapped.
    void Spawn(const char* name, GVector direction = {1, 0, 0}, const char* extra = nullptr) {
        game->StartNamedEffect(name, {5, 6, 7}, direction, extra);
    }

    std::unique_ptr<InstalledFiles> files;
    std::unique_ptr<GameTables> tables;
    std::unique_ptr<GameClient> game;
};

} // namespace

// A length of 0.01 squares to 0.0001 and falls below the limit, while 0.1 squares to 0.01 and
// stays. The kept direction is passed on unscaled: 0.1 arrives as 0.1, not as 1.
TEST_F(EffectFrameworkTest, AShortDirectionTakesTheDefinitionsDir) {
    struct Case {
        GVector direction;
        GVector expected;
    };
    // The test is on the squared length: below 0.001 the "dir" key stands in.
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 0}},
        {{0.01f, 0, 0}, {0, 1, 0}},
        {{0.1f, 0, 0}, {0.1f, 0, 0}},
        {{0, 0, -1}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        gStarts.clear();
        Spawn("burst", c.direction);
        ASSERT_EQ(gStarts.size(), 1u);
        EXPECT_FLOAT_EQ(gStarts[0].direction.x, c.expected.x) << c.direction.x;
        EXPECT_FLOAT_EQ(gStarts[0].direction.y, c.expected.y) << c.direction.x;
        EXPECT_FLOAT_EQ(gStarts[0].direction.z, c.expected.z) << c.direction.x;
        EXPECT_FLOAT_EQ(gStarts[0].position.z, 7.0f);
    }
}

// Merging goes key by key: "COUNT=5" replaces the count of 50 but leaves the colour of the
// definition in place.
TEST_F(EffectFrameworkTest, ExtraTextOverridesTheDefinitionAndKeepsItsOtherKeys) {
    Spawn("burst", {1, 0, 0}, "COUNT=5");
    ASSERT_EQ(gStarts.size(), 1u);
    EXPECT_EQ(gStarts[0].count, 5) << "the extra text is read in lower case, before the definition's 50";
    EXPECT_EQ(gStarts[0].color, "1 0 0");
    Spawn("burst", {1, 0, 0}, "count");
    ASSERT_EQ(gStarts.size(), 2u);
    EXPECT_EQ(gStarts[1].count, 50) << "a key without a value leaves the definition alone";
}

// "pair" starts key 0 before key 1 and hands both its own colour, position and direction. "spark"
// has no colour in the table, so its colour can only have come from "pair".
TEST_F(EffectFrameworkTest, MultiEffectsStartsItsNumberedEffectsWithTheOtherKeys) {
    Spawn("pair", {0, 0, 1});
    ASSERT_EQ(gStarts.size(), 2u);
    EXPECT_EQ(gStarts[0].tag, "burst");
    EXPECT_EQ(gStarts[1].tag, "spark");
    for (const Started& s : gStarts) {
        EXPECT_EQ(s.color, "0 0 1") << s.tag << ": passed on, and over the started effect's own colour";
        EXPECT_FLOAT_EQ(s.direction.z, 1.0f);
        EXPECT_FLOAT_EQ(s.position.x, 5.0f);
    }
    EXPECT_EQ(gStarts[0].count, 50) << "a key the multi effect does not pass stays the definition's";
}

TEST_F(EffectFrameworkTest, NamesThatStartNothing) {
    Spawn("lonely");
    EXPECT_TRUE(gStarts.empty()) << "key 5 lies beyond the number of keys";
    Spawn("no_such_effect");
    EXPECT_TRUE(gStarts.empty()) << "the table's harmless first entry";
    // A definition that names itself ends after a few levels instead of recursing away.
    Spawn("loop");
    // Nothing has been updated yet, so every nested MultiEffects is still listed. The 3 allows for
    // the ones that the three spawns above start directly: "lonely", the default entry and "loop".
    EXPECT_LE(game->EffectCount(), MultiEffects::kMaxNesting + 3);
    game->UpdateEffects(0.04f);
    EXPECT_EQ(game->EffectCount(), 0) << "multi effects end on their first update";
}

TEST_F(EffectFrameworkTest, AnUnknownNameStartsTheFirstEntry) {
    // Needs a table whose first entry is a probe; with kTable the fallback would start nothing
    // that shows in gStarts.
    UseTable("Effects\n{\n first ProbeEffect (tag=first)\n second ProbeEffect (tag=second)\n}\n");
    Spawn("no_such_effect");
    ASSERT_EQ(gStarts.size(), 1u);
    EXPECT_EQ(gStarts[0].tag, "first");
    game->StartEffect(99, {0, 0, 0}, {1, 0, 0}, nullptr);
    ASSERT_EQ(gStarts.size(), 2u);
    EXPECT_EQ(gStarts[1].tag, "first") << "an index outside the table";
}

// In the first pass b ends between a and c, and c must still get its update in that same pass. In
// the second pass a answers 1 for the last time and c ends, so two are destroyed and only a is
// left for the game to delete.
TEST_F(EffectFrameworkTest, AnEffectThatEndsDoesNotCostTheNextItsUpdate) {
    Spawn("burst", {1, 0, 0}, "tag=a, life=2");
    Spawn("burst", {1, 0, 0}, "tag=b, life=0");
    Spawn("burst", {1, 0, 0}, "tag=c, life=1");
    game->UpdateEffects(0.04f);
    EXPECT_EQ(gUpdates, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(game->EffectCount(), 2);
    EXPECT_EQ(gDestroyed, 1);
    game->UpdateEffects(0.04f);
    EXPECT_EQ(gUpdates, (std::vector<std::string>{"a", "b", "c", "a", "c"}));
    EXPECT_EQ(game->EffectCount(), 1);
    game.reset();
    EXPECT_EQ(gDestroyed, 3) << "the client game deletes the effects still listed";
}

TEST_F(EffectFrameworkTest, EffectsGetTheRenderRoomTheEntitiesLeft) {
    Spawn("burst", {1, 0, 0}, "life=5");
    GRenderable* out[1024];
    EXPECT_EQ(game->CollectRenderObjects(out, 1024), 0);
    ASSERT_EQ(gRooms.size(), 1u);
    EXPECT_EQ(gRooms[0], 1024);
    KeyValueList pairs;
    pairs.Append("classname", "renderhog");
    ASSERT_NE(game->SpawnEntity(0, 0, EntityParams(&pairs)), nullptr);
    gRooms.clear();
    // The entity fills all 1024 places before the effects are asked, so the effect is either
    // skipped or offered a room of 0.
    EXPECT_EQ(game->CollectRenderObjects(out, 1024), 1024);
    EXPECT_TRUE(gRooms.empty() || gRooms[0] == 0) << "no room left for the effect";
}

// 70 lights against a limit of 64 end the six oldest, light0 to light5. Since updates run in order
// of starting, light6 is then the first to report. The casings are of another kind and do not use
// up the lights' places.
TEST_F(EffectFrameworkTest, ALastingKindKeepsItsNewestSixtyFour) {
    for (int i = 0; i < 70; ++i)
        Spawn("light", {1, 0, 0}, ("tag=light" + std::to_string(i)).c_str());
    for (int i = 0; i < 3; ++i)
        Spawn("casing");
    Spawn("burst", {1, 0, 0}, "life=100");
    EXPECT_EQ(game->EffectCount(), Effect::kMaxLasting + 3 + 1) << "the other kinds are not counted";
    EXPECT_EQ(gDestroyed, 70 - Effect::kMaxLasting) << "the oldest lights ended";
    gUpdates.clear();
    game->UpdateEffects(0.04f);
    ASSERT_FALSE(gUpdates.empty());
    EXPECT_EQ(gUpdates.front(), "light6") << "the six oldest are gone";
    // Kinds that are not lasting are never cut.
    for (int i = 0; i < 80; ++i)
        Spawn("burst", {1, 0, 0}, "life=100");
    // 81 is the earlier burst, still alive after one update with life=100, plus the 80 new ones.
    EXPECT_EQ(game->EffectCount(), Effect::kMaxLasting + 3 + 81);
}
