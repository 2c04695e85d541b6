// Command groups passing commands on, placed effects and explosions.
#include <cmath>

#include "LogicTestSupport.h"
#include "game/characters/Char.h"
#include "game/level/InfoEntities.h"
#include "game/level/Timer.h"

using namespace logictest;

namespace {

using Log = std::vector<std::string>;

// The server's effect and game-event senders, keeping what they are given.
class SenderRecorder : public GameEntity {
public:
    // The name is copied into a string, so the record holds even after the sender's own text is
    // gone.
    struct Effect {
        std::string name;
        GVector position, direction;
    };
    void PostEffect(const char* name, const GVector& position, const GVector& direction, const char*) override {
        effects.push_back({name, position, direction});
    }
    // Only the low byte of the word is kept, as that is the event's number in these tests. A word
    // of 0x0102 would be stored as 2.
    void PostEvent(uint32_t word) override { events.push_back(static_cast<int32_t>(word & 0xFF)); }
    std::vector<Effect> effects;
    std::vector<int32_t> events;
};

// Loads the scene and puts one recorder in place of both of the server's senders, so each test can
// spawn entities, trigger them and then read what was sent from a single object.
class InfoEntitiesTest : public LogicWorld {
protected:
    void SetUp() override {
        LogicWorld::SetUp();
        ASSERT_TRUE(LoadScene());
        // The base class and the scene come first, and the recorder goes into both slots
        // afterwards, so effects and game events end up in the same object.
        server.standard[static_cast<int>(StandardEntity::kEffectSender)] = &senders;
        server.standard[static_cast<int>(StandardEntity::kGameEventSender)] = &senders;
        Frame();
    }
    void TearDown() override {
        // The recorder is a member of the fixture and not the server's to keep, so the slots let
        // go of it before the base class takes the world down.
        server.standard[static_cast<int>(StandardEntity::kEffectSender)] = nullptr;
        server.standard[static_cast<int>(StandardEntity::kGameEventSender)] = nullptr;
        LogicWorld::TearDown();
    }
    info_commandgroup* Group(const char* name, const char* targets) {
        return dynamic_cast<info_commandgroup*>(
            SpawnServer("info_commandgroup", {{"TargetName", name}, {"Target", targets}}));
    }
    // Spawns a character with the "figure" skin and returns null if no character comes of it. The
    // origin's height is only a starting point: callers that need the exact height read mPos after
    // the frames here have run.
    Char* Person(const char* body, const char* name, const char* origin, int16_t health, const char* position = "21") {
        Char* c = AsChar(SpawnServer(body, {{"TargetName", name}, {"Position", position}, {"Skin", "figure"},
                                            {"Origin", origin}}));
        // Standing on the floor.
        Frame(3);
        // Health is set after the frames, so the test starts from exactly this number whatever
        // spawning did to it.
        if (c) c->SetHealth(health);
        return c;
    }
    // Places an explosion through its text keys, as a level would. The position goes through %g,
    // which keeps six significant digits, so it can differ from the given floats by a tiny
    // rounding.
    info_explosion* Explosion(const GVector& at, const char* radius, const char* damage, const char* flags = "0") {
        char origin[96];
        std::snprintf(origin, sizeof origin, "%g %g %g", at.x, at.y, at.z);
        return dynamic_cast<info_explosion*>(SpawnServer(
            "info_explosion", {{"origin", origin}, {"radius", radius}, {"damage", damage}, {"spawnflags", flags}}));
    }

    SenderRecorder senders;
};

} // namespace

TEST_F(InfoEntitiesTest, AGroupPassesEveryCommandToEachNamedEntity) {
    for (const char* name : {"door1", "door2", "light3"})
        SpawnRecorder(name);
    // Comma, space and brackets all separate names: this list must split into door1, door2 and
    // light3.
    info_commandgroup* g = Group("doors", "door1,door2 (light3)");
    EXPECT_EQ(g->RunCommandText("open", nullptr), 1);
    EXPECT_EQ(TakeLog(), (Log{"door1:open", "door2:open", "light3:open"}));
    // Its own entity commands go on too.
    g->RunCommandText("set mTarget nobody", nullptr);
    g->RunCommandText("trigger", nullptr);
    // The set command went to the three targets and was not carried out on the group, so its own
    // list is unchanged and the trigger after it still finds them all.
    EXPECT_STREQ(g->mTarget.value.Text(), "door1,door2 (light3)");
    EXPECT_EQ(TakeLog(), (Log{"door1:set mTarget nobody", "door2:set mTarget nobody", "light3:set mTarget nobody",
                              "door1:trigger", "door2:trigger", "light3:trigger"}));
}

// The answer is 1 as soon as one target handled the command and 0 when none did. A target that
// refuses is still given it, and a name without an entity adds nothing.
TEST_F(InfoEntitiesTest, AGroupAnswersWhetherAnyTargetHandledTheCommand) {
    Recorder* refusing = SpawnRecorder("r1");
    refusing->handles = false;
    info_commandgroup* g = Group("g", "r1 nobody");
    EXPECT_EQ(g->RunCommandText("open", nullptr), 0);
    Recorder* second = SpawnRecorder("r1");
    EXPECT_EQ(g->RunCommandText("open", nullptr), 1) << "every entity of a name";
    EXPECT_EQ(second->texts.size(), 0u);
    // One entry is from the first call, when only the refusing recorder existed, and two are from
    // the second call, which reached both entities named r1.
    EXPECT_EQ(TakeLog(), (Log{"r1:open", "r1:open", "r1:open"}));
}

TEST_F(InfoEntitiesTest, GroupsThatNameThemselvesOrEachOtherStop) {
    SpawnRecorder("r1");
    SpawnRecorder("r2");
    // The group meets its own name first. That entry must be dropped without ending the walk, so
    // r1 still gets the command exactly once.
    info_commandgroup* self = Group("self", "self, r1");
    self->RunCommandText("open", nullptr);
    EXPECT_EQ(TakeLog(), Log{"r1:open"});
    info_commandgroup* ping = Group("ping", "pong r1");
    Group("pong", "ping r2");
    EXPECT_EQ(ping->RunCommandText("open", nullptr), 1);
    // The walk goes depth first: ping enters pong, pong's way back to ping is stopped, pong goes
    // on to r2, and only then does ping reach r1. That is why r2 comes before r1.
    EXPECT_EQ(TakeLog(), (Log{"r2:open", "r1:open"}));
    // Groups joined into a chain of timers' lists share the trigger's depth.
    SpawnServer("info_commandgroup", {{"TargetName", "loop"}, {"Target", "looper"}});
    // The trigger aims at the group and the group aims back at the trigger, so a loop runs through
    // two kinds of entity. Nothing is compared afterwards: the test passes if the frames come to
    // an end.
    SpawnServer("Info_Trigger", {{"TargetName", "looper"}, {"Target", "loop=Fire"}, {"State", "1"}});
    Frame(2);
    SUCCEED() << "a chain through a group and a trigger ends";
}

TEST_F(InfoEntitiesTest, GroupsThatBranchAndJoinReachAtMostTheTargetCap) {
    SpawnRecorder("end");
    // Each level names the next twice: unchecked, 2^14 commands would reach "end".
    for (int i = 0; i < 14; ++i) {
        // Builds g0 to g13, where g0 holds "g1 g1" and g13 holds "end end". Each group doubles the
        // commands, which makes 2 to the 14th, or 16384, at the bottom if nothing limits them.
        const std::string next = i == 13 ? "end" : "g" + std::to_string(i + 1);
        Group(("g" + std::to_string(i)).c_str(), (next + " " + next).c_str());
    }
    auto* first = dynamic_cast<info_commandgroup*>(FindServer("info_commandgroup", "g0"));
    ASSERT_NE(first, nullptr);
    first->RunCommandText("open", nullptr);
    const size_t reached = TakeLog().size();
    EXPECT_GT(reached, 0u);
    // The test fixes no exact cap, only that some commands arrive and that they stay under a
    // quarter of the 16384.
    EXPECT_LT(reached, 4096u);
    // The cap is for one command: the next one reaches as many again.
    first->RunCommandText("open", nullptr);
    EXPECT_EQ(TakeLog().size(), reached);
}

TEST_F(InfoEntitiesTest, AnExplosionHurtsByDistanceWhatItSees) {
    // The probe is there only to learn at what height a character comes to rest. The explosions
    // are then set at that height and the same z as the victims, so the distance lies along x
    // alone.
    Char* probe = Person("BG1", "probe", "64 40 64", 100);
    ASSERT_NE(probe, nullptr);
    const float y = probe->mPos.value.y;
    probe->Remove();
    Frame();
    struct Case {
        float x;
        const char* flags;
        int16_t health;
        const char* what;
    };
    // The blast is at x 40 with radius 200 and damage 100. At distance 100 the share left is 1 -
    // 100/200, so 50 damage leaves 50 health; at 150 it is a quarter, so 25 damage leaves 75. Flag
    // 1 drops this falloff and the full 100 leaves 0.
    for (const Case& c : {Case{100, "0", 50, "half at half the radius"}, Case{150, "0", 75, "a quarter at 150"},
                          Case{150, "1", 0, "flag 1: full damage anywhere"}, Case{0, "0", 0, "full at the centre"}}) {
        char origin[64];
        std::snprintf(origin, sizeof origin, "%g 40 64", 40.0 + c.x);
        Char* victim = Person("BG1", "victim", origin, 100);
        info_explosion* e = Explosion({40, y, 64}, "200", "100", c.flags);
        // Cleared just before the trigger, so the first event read below comes from this
        // explosion. Only the first is compared, because a victim that falls raises further ones.
        senders.events.clear();
        e->RunCommandText("trigger", nullptr);
        EXPECT_EQ(victim->GetHealth(), c.health) << c.what;
        EXPECT_EQ(senders.events.front(), 2) << c.what;
        // Victim and explosion both go, and a frame passes, before the next case, so each blast
        // finds a single victim.
        victim->Remove();
        e->Remove();
        Frame();
    }
}

TEST_F(InfoEntitiesTest, AWallSparesTheCharacterBehindIt) {
    Char* behind = Person("BG1", "behind", "350 48 40", 100);
    ASSERT_NE(behind, nullptr);
    // Flag 1 gives full damage at any distance, so the 150 units between them cannot explain an
    // unhurt character. Only the wall can.
    info_explosion* e = Explosion({200, behind->mPos.value.y, 40}, "200", "100", "1");
    e->Triggered();
    EXPECT_EQ(behind->GetHealth(), 100);
    EXPECT_TRUE(senders.events.empty());
}

TEST_F(InfoEntitiesTest, DamageDownsOrKillsButNeverKillsAnOfficer) {
    struct Case {
        const char* body;
        int16_t health;
        const char* damage;
        int16_t expect;
        // The events expected in order: 2 for the hit, then 4 if the victim is downed or 6 if
        // killed. An empty list means that the blast passed the victim over altogether.
        std::vector<int32_t> events;
        uint32_t cheats;
        const char* what;
    };
    // The rows show where being down begins: a character left at 20 raises no 4, while one at 15
    // already counts as down and takes no more damage. In the row with 20.9 the fraction is
    // dropped first, so 40 - 20 leaves 20.
    const Case cases[] = {
        {"BG1", 40, "30", 10, {2, 4}, 0, "a suspect downed"},
        {"BG1", 40, "45", 0, {2, 6}, 0, "a suspect killed"},
        {"VSK", 40, "45", 1, {2, 4}, 0, "an officer left at 1, downed"},
        {"BG1", 15, "45", 15, {}, 0, "already down"},
        {"BG1", 40, "20.9", 20, {2}, 0, "the whole part of the damage"},
        {"VSK", 40, "45", 40, {}, 1, "cheat 1 spares every officer"},
        {"VSK", 40, "45", 40, {}, 2048, "cheat 2048 spares an officer numbered 10 or more"},
        {"BG1", 40, "45", 0, {2, 6}, 1, "cheats spare only officers"},
    };
    for (const Case& c : cases) {
        state.prefs.CheatFlags = c.cheats;
        Char* victim = Person(c.body, "victim", "64 40 64", c.health);
        ASSERT_NE(victim, nullptr) << c.what;
        // The blast sits on the victim and has flag 1, so neither distance nor falloff changes the
        // damage in the table.
        info_explosion* e = Explosion(victim->mPos.value, "50", c.damage, "1");
        senders.events.clear();
        e->Triggered();
        EXPECT_EQ(victim->GetHealth(), c.expect) << c.what;
        EXPECT_EQ(senders.events, c.events) << c.what;
        victim->Remove();
        e->Remove();
        Frame();
    }
}

TEST_F(InfoEntitiesTest, AnExplosionOfRadiusZeroNeverDivides) {
    Char* victim = Person("BG1", "victim", "64 40 64", 100);
    // Without flag 1 the falloff applies, and here both distance and radius are 0. Dividing them
    // would give no usable number, so the full 30 must come off: 100 - 30 = 70.
    info_explosion* e = Explosion(victim->mPos.value, "0", "30");
    e->Triggered();
    EXPECT_EQ(victim->GetHealth(), 70) << "at the centre: the full damage";
}

TEST_F(InfoEntitiesTest, APlacedEffectStartsInItsDirection) {
    SpawnServer("Target", {{"TargetName", "spot"}, {"Origin", "10 0 0"}});
    struct Case {
        const char* target;
        GVector direction;
    };
    // Three numbers are an offset and are passed on at their own length, so "0 0 5" stays 5 long.
    // A name gives the unit direction to that entity: from 0 to 10 along x becomes 1. An unknown
    // name or an offset as short as 0.0001 gives a zero direction.
    for (const Case& c : {Case{"0 0 5", {0, 0, 5}}, Case{"spot", {1, 0, 0}}, Case{"", {0, 0, 0}},
                          Case{"nowhere", {0, 0, 0}}, Case{"0.0001 0 0", {0, 0, 0}}}) {
        auto* fx = dynamic_cast<info_effect*>(SpawnServer(
            "info_effect", {{"TargetName", "fx"}, {"origin", "0 0 0"}, {"effect", "sparks"}, {"target", c.target}}));
        ASSERT_NE(fx, nullptr);
        senders.effects.clear();
        fx->RunCommandText("trigger", nullptr);
        // The effect is sent even when no direction could be found.
        ASSERT_EQ(senders.effects.size(), 1u) << c.target;
        EXPECT_EQ(senders.effects[0].name, "sparks");
        const GVector& d = senders.effects[0].direction;
        EXPECT_NEAR(d.x, c.direction.x, 1e-5f) << c.target;
        EXPECT_NEAR(d.y, c.direction.y, 1e-5f) << c.target;
        EXPECT_NEAR(d.z, c.direction.z, 1e-5f) << c.target;
        fx->Remove();
        Frame();
    }
}

TEST_F(InfoEntitiesTest, ANamelessEffectThatStartsAtTheLevelStartFiresOnceAndIsGone) {
    SpawnServer("info_effect", {{"origin", "1 2 3"}, {"effect", "sparks"}, {"spawnflags", "1"}});
    // The count is read before any frame has run, so the effect fires while it spawns. The entity
    // itself is gone only after the next frame.
    EXPECT_EQ(senders.effects.size(), 1u);
    Frame();
    EXPECT_EQ(FindServer("info_effect"), nullptr);
    // A named one without the flag waits to be triggered.
    SpawnServer("info_effect", {{"TargetName", "fx"}, {"effect", "sparks"}});
    Frame();
    EXPECT_EQ(senders.effects.size(), 1u);
    EXPECT_NE(FindServer("info_effect", "fx"), nullptr);
}
