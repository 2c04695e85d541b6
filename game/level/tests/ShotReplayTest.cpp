// Shots replayed on the client from the server's message, server and client in
// one process: the marks on both sides of a wall, the effects and sounds only
// with the effects bit, ricochets only at the end, liquid, paintball, and the
// wounds and blood of the characters hit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "ShotTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/sound/GSound.h"
#include "game/app/GameServices.h"
#include "game/characters/ShotReplay.h"
#include "game/entity/FrameStats.h"
#include "game/entity/GameEntity.h"
#include "game/entity/WireBytes.h"

namespace {

using shottest::kChestHeight;
using shottest::kLaneZ;

// SlabWorld hands a slab's number back as surfaceType and, shifted left by 12, as contents. A slab
// of 0 takes the concrete marks.
constexpr uint32_t kSteel = 11, kGlass = 6, kLiquid = 1, kBrick = 9;

// Each test either fires on the server and replays the message kept by RecordingServer, or calls
// the client's replay functions directly with chosen arguments. The results are read from the
// recorded effects and sounds, so a test that replays twice has to clear those records in between.
class ShotReplayTest : public shottest::ShotWorld {
protected:
    // The base comes first because Person needs the loaded scene. The shooter stands at x = -200,
    // behind the shots' start at x = 20, and carries 11 as both id and role, the number the direct
    // replay calls pass. The step gives the client its copy of him.
    void SetUp() override {
        ShotWorld::SetUp();
        SetEffectsView(&effects);
        game.blood = 1;
        shooter = Person("BG1", -200, 3, 11, "shooter");
        Step();
    }
    // The effects view points at a member of this fixture, so it is taken away before the fixture
    // goes.
    void TearDown() override {
        SetEffectsView(nullptr);
        ShotWorld::TearDown();
    }
    // The server's shot along +x, its message replayed on the client; with effects or without.
    void FireAndReplay(bool withEffects, float height = kChestHeight) {
        // Characters stand at y = 40, so the default chest height of 54 puts the shot at y = 94.
        ShotPath shot = ShotPath({20, 40 + height, kLaneZ}, {1, 0, 0}, 100.0f, static_cast<uint32_t>(ammoType), 2,
                                 ignore, 1, shooter, withEffects ? 1 : 0);
        ignore[0] = shooter;
        shot.Run();
        const std::vector<uint8_t>* message = LastShotMessage();
        // A failed ASSERT leaves only this helper. The calling test goes on to its own checks with
        // nothing replayed.
        ASSERT_NE(message, nullptr);
        Replay(*message);
    }
    // The message is a 15-byte header and then 8 bytes for each character hit: start and end as
    // six 16-bit numbers, the ammunition type at 12, and the role with the effects bit at 14. A
    // message of 31 bytes gives (31 - 15) / 8 = 2 records. Fewer than 15 bytes would wrap the
    // unsigned subtraction, so callers must pass a whole header.
    void Replay(const std::vector<uint8_t>& m) {
        // The cast to int16_t brings back negative coordinates: 0xFF38 reads as 65336 and becomes
        // -200.
        auto at = [&m](int i) { return static_cast<float>(static_cast<int16_t>(GetU16(m.data() + 2 * i))); };
        const uint32_t count = static_cast<uint32_t>((m.size() - 15) / 8);
        ReplayShotTrace({at(0), at(1), at(2)}, {at(3), at(4), at(5)}, GetU16(m.data() + 12), m[14], count,
                        count ? m.data() + 15 : nullptr);
    }
    std::vector<std::string> SoundNames() const {
        std::vector<std::string> names;
        for (const testworld::WorldServices::Sound& s : Sounds()) {
            // A sound the engine can't find is kept as "?", so the list stays as long as the list
            // of sounds played.
            const GSound* sound = gEngineGlobals->game->GetSound(s.sound);
            names.emplace_back(sound ? sound->name : "?");
        }
        return names;
    }
    int SoundsStartingWith(const char* prefix) const {
        int n = 0;
        // rfind with position 0 can match only at the start of the name, so "ric" doesn't count a
        // name that merely contains it.
        for (const std::string& name : SoundNames())
            if (name.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    // The decals spawned whose parameters name the sprite.
    std::vector<fxtest::RecordingEffects::Start> Decals(const std::string& sprite) const {
        std::vector<fxtest::RecordingEffects::Start> out;
        // The search has no closing delimiter, so the beginning of a sprite's name is enough:
        // "exit_" finds the exit marks of every material.
        for (const auto& s : effects.Named("decal"))
            if (s.extra.find("sprite=" + sprite) != std::string::npos) out.push_back(s);
        return out;
    }
    // Prepares the replay state without tracing a path, for tests that call the impact and
    // character functions themselves. Bit 0x80 turns the effects on and the low bits hold the
    // shooter's role, so 0x80 | 11 is 139. No hit records are passed.
    ShotReplay Record(bool withEffects) {
        ShotReplay replay;
        PlayShotEffects(replay, {0, 50, kLaneZ}, {400, 50, kLaneZ}, ammoType, withEffects ? 0x80 | 11 : 11, 0, nullptr);
        return replay;
    }

    fxtest::RecordingEffects effects;
    Char* shooter = nullptr;
};

TEST_F(ShotReplayTest, AWallGetsAnEntryAndAnExitMarkFoundByAShortBackTrace) {
    walls.slabs.push_back({100, 105, 0});
    FireAndReplay(false);
    const auto entry = Decals("hole_concrete");
    const auto exit = Decals("exit_concrete");
    ASSERT_EQ(entry.size(), 1u);
    ASSERT_EQ(exit.size(), 1u);
    EXPECT_NEAR(entry[0].position.x, 98.0f, 0.2f) << "two units before the near face";
    EXPECT_NEAR(exit[0].position.x, 107.0f, 0.2f) << "two units past the far face";
    EXPECT_LT(exit[0].direction.x, 0.0f) << "the exit mark faces back along the shot";
}

TEST_F(ShotReplayTest, WallsNearAndFarFromTheEndGetTheirMarksFromTheDistanceLeft) {
    // The replay traces on 2 past the end (x = 402 here); the distance left decides
    // the first back trace's length, how far it may double, and whether the path ends.
    struct Case {
        float minX, maxX;
        float exitMarkX; // 0: no exit mark
        const char* why;
    };
    // Worked through for the first case: the entry is at 100, so back traces start at 108 and 116,
    // both inside the slab, where RayCast reports startSolid. The one from 132 meets the far face
    // at 130, and the mark goes 2 further, at 132. In the fourth case only 402 - 397 = 5 is left,
    // so the trace starts at 402 and meets 401.
    const Case cases[] = {
        {100, 130, 132, "a thick wall far from the end: back traces of 8 and 16 start inside, 32 finds the exit"},
        {392, 395, 397, "10 left exactly: the back trace of 8 finds the exit"},
        {393, 396, 398, "9 left: the back trace of 8 finds the exit, and the path goes on"},
        {397, 401, 403, "5 left: the back trace of 5 finds the exit 1 before the end, and the path ends"},
        {399, 410, 0, "3 left inside the wall: no back trace starts clear"},
        {401.5f, 405, 0, "0.5 left: the path ends at the entry"},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so the marks of the previous one must go or the counts
        // below would add up.
        effects.spawned.clear();
        walls.slabs = {{c.minX, c.maxX, 0}};
        // No server shot is needed here. The role comes without 0x80, so marks are all that is
        // asked for.
        ReplayShotTrace({0, 50, kLaneZ}, {400, 50, kLaneZ}, static_cast<uint16_t>(ammoType), 11, 0, nullptr);
        const auto entry = Decals("hole_concrete");
        const auto exit = Decals("exit_concrete");
        ASSERT_EQ(entry.size(), 1u) << c.why;
        EXPECT_NEAR(entry[0].position.x, c.minX - 2, 0.01f) << c.why;
        // This has to be an ASSERT, because exit[0] is read next and the list may be empty.
        ASSERT_EQ(exit.size(), c.exitMarkX != 0 ? 1u : 0u) << c.why;
        if (c.exitMarkX != 0) EXPECT_NEAR(exit[0].position.x, c.exitMarkX, 0.01f) << c.why;
    }
}

TEST_F(ShotReplayTest, TheFrameStatisticsCountTheBackProbesAndTheReplaysTraces) {
    // Both slabs are 5 thick, so the replay's first back trace of 8 already starts clear of them.
    // A slab thicker than 8 would need a second one and raise the client's count of 5.
    walls.slabs = {{100, 105, 0}, {200, 205, 0}};
    // Restarted just before the shot, so that traces made during set-up don't count.
    RestartFrameStats();
    ShotPath shot({20, 40 + kChestHeight, kLaneZ}, {1, 0, 0}, 100.0f, static_cast<uint32_t>(ammoType), 2, ignore, 1,
                  shooter, 0);
    ignore[0] = shooter;
    shot.Run();
    EXPECT_EQ(TheFrameStats().counters[kStatTraceRay].total, 2u) << "a back probe at each wall; the flight counts none";
    EXPECT_EQ(TheFrameStats().counters[kStatClientTraceRay].total, 0u);
    const std::vector<uint8_t>* message = LastShotMessage();
    ASSERT_NE(message, nullptr);
    Replay(*message);
    EXPECT_EQ(TheFrameStats().counters[kStatClientTraceRay].total, 5u) << "to each wall and back, then to the end";
    EXPECT_EQ(TheFrameStats().counters[kStatTraceRay].total, 2u);
}

TEST_F(ShotReplayTest, WithoutTheEffectsBitOnlyMarksAppear) {
    walls.slabs.push_back({100, 105, kGlass});
    walls.slabs.push_back({200, 205, kSteel});
    walls.slabs.push_back({300, 305, 0});
    FireAndReplay(false);
    EXPECT_EQ(effects.byIndex.size(), 0u) << "no muzzle, surface or body effect";
    EXPECT_TRUE(effects.Named("bullet_glass").empty());
    EXPECT_TRUE(effects.Named("bullet_sparks").empty());
    EXPECT_EQ(SoundsStartingWith("bullet_") + SoundsStartingWith("ric"), 0);
    EXPECT_FALSE(effects.Named("decal").empty());

    // byIndex was found empty above, so only the named effects and the sounds need clearing before
    // the second shot.
    effects.spawned.clear();
    services.sounds.clear();
    FireAndReplay(true);
    EXPECT_GE(effects.byIndex.size(), 3u) << "the shot and a surface effect at each wall";
    EXPECT_EQ(effects.Named("bullet_glass").size(), 2u) << "entry and exit of the glass";
    EXPECT_EQ(effects.Named("bullet_sparks").size(), 2u) << "entry and exit of the steel";
    // Each wall sounds once, although its effect appears on both sides.
    EXPECT_EQ(SoundsStartingWith("bullet_glass"), 1);
    EXPECT_EQ(SoundsStartingWith("bullet_metal"), 1);
}

TEST_F(ShotReplayTest, ARicochetCanOnlyFollowTheLastSurface) {
    const ShotReplay replay = Record(true);
    // The replay has its effects on, so the silence here comes from the last argument alone, which
    // says whether this is the path's last surface.
    for (int i = 0; i < 60; ++i)
        SpawnImpactSplat(replay, {100, 50, kLaneZ}, {-1, 0, 0}, {1, 0, 0}, kBrick, true, false);
    EXPECT_EQ(SoundsStartingWith("ric"), 0);
    for (int i = 0; i < 60; ++i)
        SpawnImpactSplat(replay, {100, 50, kLaneZ}, {-1, 0, 0}, {1, 0, 0}, kBrick, true, true);
    // One in three of 60 calls is 20 on average. The bounds accept 6 to 39, wide enough that
    // chance should hardly ever fail the test.
    EXPECT_GT(SoundsStartingWith("ric"), 5) << "one in three at the end";
    EXPECT_LT(SoundsStartingWith("ric"), 40);
}

TEST_F(ShotReplayTest, LiquidGetsADecalThatRemovesItself) {
    const ShotReplay replay = Record(true);
    SpawnImpactSplat(replay, {100, 50, kLaneZ}, {-1, 0, 0}, {1, 0, 0}, kLiquid, true, false);
    const auto decals = effects.Named("decal");
    ASSERT_EQ(decals.size(), 1u);
    // The mat value is the surface number, here kLiquid.
    EXPECT_NE(decals[0].extra.find(",mat=1,auto_delete=1"), std::string::npos) << decals[0].extra;
    EXPECT_EQ(effects.Named("bullet_spray").size(), 1u);
}

TEST_F(ShotReplayTest, PaintballMarksOnlyTheEntryInTheShootersColour) {
    // Server and client share the process and this one set of mission queries, so the switch holds
    // for the shot and for its replay.
    game.paintball = true;
    walls.slabs.push_back({100, 105, 0});
    FireAndReplay(true);
    // The colour is part of both the sprite's and the effect's name, so it is asked of the
    // client's copy of the shooter.
    const std::string colour = GetCharacterColorName(ClientCopy(*shooter));
    EXPECT_EQ(Decals("splatshot_" + colour + "_").size(), 1u) << "the entry side only";
    EXPECT_EQ(effects.Named("bullet_splat_" + colour).size(), 1u);
    EXPECT_TRUE(Decals("exit_").empty());
    EXPECT_EQ(SoundsStartingWith("paintball"), 1);
}

TEST_F(ShotReplayTest, CharacterHitsShowExitWoundsAndSplatterOnlyWhenTheyMay) {
    struct Case {
        const char* body;
        uint8_t type;
        float x;
        bool exitShown;
        const char* why;
    };
    // The range can't be measured from the shooter. He stands 260 from a victim at x = 60, yet
    // that wound is shown; the shot's start at x = 20 is 40 away. For the victim at 400 it is 380
    // away.
    const Case cases[] = {
        {"BG1", 3, 60, true, "a close suspect"},
        {"BG1", 3, 400, false, "from beyond 60 units"},
        {"VSK", 1, 60, false, "an officer"},
        {"TAC", 3, 60, false, "a TAC character"},
    };
    uint8_t id = 30;
    for (const Case& c : cases) {
        effects.spawned.clear();
        // The slab begins 40 behind the victim, at 100 for x = 60. Every case thus has the same
        // surface behind the body, and a missing splatter is down to the character or the range.
        walls.slabs = {{c.x + 40, c.x + 400, 0}};
        Char* victim = Person(c.body, c.x, c.type, id++);
        ASSERT_NE(victim, nullptr) << c.why;
        Step();
        Char* copy = AsChar(ClientCopy(*victim));
        ASSERT_NE(copy, nullptr) << c.why;
        // Person placed and deformed the skin of the server's character only. The copy is an
        // object of its own and needs the same before it can be hit.
        copy->PlaceSkins();
        copy->mSkins[0].Deform();
        FireAndReplay(true);
        const auto wounds = effects.Named("decal");
        int onBody = 0;
        // Only decals on a character name a target, which keeps the wall's marks and the splatter
        // out of the count. Two are the entry and exit wounds, one is the entry alone.
        for (const auto& w : wounds)
            if (w.extra.find("target=") != std::string::npos) ++onBody;
        EXPECT_EQ(onBody, c.exitShown ? 2 : 1) << c.why;
        EXPECT_EQ(Decals("splatter_sm").size(), c.exitShown ? 1u : 0u) << c.why;
        // Out of the way of the next case: a body on the floor still stops a shot.
        victim->Remove();
        Step();
    }
}

TEST_F(ShotReplayTest, TheLongDeadAndTheAbsentShowNoBlood) {
    Char* victim = Person("BG1", 60, 3, 40);
    Step();
    Char* copy = AsChar(ClientCopy(*victim));
    ASSERT_NE(copy, nullptr);
    copy->PlaceSkins();
    copy->mSkins[0].Deform();
    // Set on the copy itself, as that is the character ShowCharacterHit is given. Health has to be
    // 0 as well, for the time of death to mean anything.
    copy->mHealth.value = 0;
    copy->mDeadTime.value = app.gameTime - 6.0f;
    const ShotReplay replay = Record(true);
    // The point is an offset from the character's origin, not a place in the world: the victim
    // stands at x = 60 and the point has x = 0.
    ShowCharacterHit(replay, *copy, true, {0, kChestHeight, 0});
    EXPECT_TRUE(effects.Named("decal").empty()) << "dead for over 5 s";
    copy->mDeadTime.value = app.gameTime - 4.0f;
    ShowCharacterHit(replay, *copy, true, {0, kChestHeight, 0});
    EXPECT_FALSE(effects.Named("decal").empty()) << "dead for less than 5 s";

    effects.spawned.clear();
    effects.byIndex.clear();
    // One record behind a header of zeros, so the path has no length and only the record could
    // show anything.
    std::vector<uint8_t> message(15 + 8, 0);
    message[14] = 0x80 | 11;
    message[15] = 99; // nobody on this client
    message[16] = 1;
    Replay(message);
    EXPECT_TRUE(effects.Named("decal").empty());
}

TEST_F(ShotReplayTest, BadHeadersAndRecordsAreSkipped) {
    // An ammunition type outside the table, a role nobody has, a record of nobody.
    std::vector<uint8_t> message(15 + 16, 0);
    PutU16(message.data() + 6, 300);
    PutU16(message.data() + 12, 0x7FFF);
    message[14] = 0xFF;
    message[15] = 200;
    // The second record, at 15 + 8, names the shooter, who does exist. Even he must show nothing
    // under a header with an unknown ammunition type.
    message[23] = 11;
    // The path runs from x = 0 to 300 and crosses this slab, so a header that was accepted would
    // leave marks.
    walls.slabs.push_back({100, 105, 0});
    Replay(message);
    EXPECT_TRUE(effects.spawned.empty());
    EXPECT_TRUE(effects.byIndex.empty());
}

} // namespace
