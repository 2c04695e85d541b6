// The world's events as the brains take them: who hears a noise and how
// loud, the gunshot that gives a side away, near misses, doors forced open,
// and the misconduct of a player who shoots his own officers.
#include <climits>

#include "EventsTestSupport.h"
#include "ai/core/AISender.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/NavWorld.h"
#include "game/app/MissionRecord.h"

namespace eventstest {
namespace {

// The tests place brains, call Allocate, hand the manager an event directly and read the outcome
// from the brains, the sides' dynamic flags or the entry teams. One world often serves a whole
// table of cases, so whatever a case leaves behind, such as a heard sound, a sighting or a queued
// entry, is wiped before the next.
class EventsTest : public EventsWorldTest {};

TEST_F(EventsTest, AShotWithoutItsGunOrAmmunitionRowIsAsLoudAsTheDefault) {
    // Each index is wrong on its own first, below zero and then far too large, and finally both
    // are at the integer limits. The lookup has to check both before it reads a row.
    const int32_t kinds[][2] = {{-1, 0}, {0, -1}, {99999, 0}, {0, 99999}, {INT_MIN, INT_MAX}};
    for (const auto& k : kinds) EXPECT_EQ(AI_Entity::ShotNoise(k[0], k[1]), 100) << k[0] << " " << k[1];
}

TEST_F(EventsTest, LoudGunfireGivesTheSideAway) {
    AIOfficer& first = PlaceOfficer(20, 36, 1);
    AIOfficer& second = PlaceOfficer(20, 50, 6);
    AICharacter& suspect = Place(3, 50, 36);
    Allocate();
    // The limit is 100, inclusive: the default noise of an unknown gun just reaches it, and 99
    // changes nothing. An officer's shot gives away his own side alone, while a suspect's noise
    // gives away both sides here because an officer of each hears it.
    struct Case {
        const char* name;
        AIOfficer* shooter;  // null: the suspect makes the noise
        int32_t strength;    // of the suspect's noise
        bool first, second; // the sides that went dynamic
    } cases[] = {
        {"an officer's shot of an unknown gun", &first, 0, true, false},
        {"the second side's officer", &second, 0, false, true},
        {"a suspect's noise of exactly 100, heard by both sides", nullptr, 100, true, true},
        {"a suspect's noise of 99", nullptr, 99, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->sideDynamic[0] = manager->sideDynamic[1] = 0;
        for (AICharacter* b : {static_cast<AICharacter*>(&first), static_cast<AICharacter*>(&second), &suspect})
            ForgetSound(*b);
        if (c.shooter) {
            suspect.character->mHealth.value = 80;
            manager->OnShotFired(c.shooter->character, suspect.character, -1, -1, int16_t{100});
            EXPECT_EQ(Heard(suspect), 100) << "the suspect hears the default noise";
        } else {
            manager->PropagateNoise(suspect.position, &suspect, kBrainSuspect, static_cast<int16_t>(c.strength), 0, 1);
            EXPECT_EQ(Heard(first), c.strength);
        }
        EXPECT_EQ(manager->sideDynamic[0] != 0, c.first);
        EXPECT_EQ(manager->sideDynamic[1] != 0, c.second);
        ASSERT_NE(manager->status, nullptr);
        // The status entity carries its own copy of each side's mode, so both the manager's flag
        // and that copy are checked.
        EXPECT_EQ(manager->status->GetAIDynamicMode(0) != 0, c.first) << "the clients are told";
        EXPECT_EQ(manager->status->GetAIDynamicMode(1) != 0, c.second);
        // The status keeps its modes from one row to the next. Without this the second row would
        // still find the first side dynamic there.
        manager->status->InitDynamicModes();
    }
}

TEST_F(EventsTest, NoiseHalvesAcrossUnconnectedCellsAndAgainOutOfSight) {
    gAITuning.UnitsPerSoundDecay = 0; // no fading: a zero from the tuning must not divide
    // All rows start from 200. The store is not connected to the lobby, which halves it to 100,
    // and being out of view halves it again to 50. The office counts as connected through its
    // door, so only the missing view costs it half.
    struct Case {
        const char* name;
        float sourceX; // world x of the source; -1: a sound with no source, in the store
        bool seen;
        int16_t level;
    } cases[] = {
        {"same room, in view", 60, true, 200},
        {"same room, out of view", 60, false, 100},
        {"the office through the door, out of view", 140, false, 100},
        {"the store, out of view", 220, false, 50},
        {"the store, in view", 220, true, 100},
        {"no source in the store", -1, false, 50},
    };
    AIOfficer& listener = PlaceOfficer(20, 36);
    AICharacter& source = Place(3, 60, 36);
    Allocate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveTo(source, c.sourceX < 0 ? 220.0f : c.sourceX, 36);
        // Both sight records are emptied and allocated afresh, or a sighting noted in one row
        // would make the next one count as in view.
        listener.vision.Free();
        source.vision.Free();
        Allocate();
        // The sighting is the source's of the listener, stamped with the source's own update time
        // so that it counts as current.
        if (c.seen) source.vision.Note(&listener, source.vision.updateTime);
        AI_Entity::NoiseRecord noise;
        noise.point = source.position;
        // Without a source there is nobody who could be in view, so the sound is treated as
        // unseen.
        EXPECT_EQ(manager->HearingLevel(noise, c.sourceX < 0 ? nullptr : &source, &listener, 200), c.level);
    }
}

TEST_F(EventsTest, NoiseFadesWithDistanceAndAQuietRoomCountsAsNothing) {
    gAITuning.UnitsPerSoundDecay = 10;
    AIOfficer& listener = PlaceOfficer(15, 15);
    Allocate();
    AI_Entity::NoiseRecord noise;
    // 24 and 18 are the sides of a right triangle with a long side of 30 (576 + 324 = 900). At one
    // level lost per 10 units that takes 3 from the halved 100.
    noise.point = MakeGridPoint(listener.position.x + 24, listener.position.y, listener.position.z + 18);
    EXPECT_EQ(manager->HearingLevel(noise, nullptr, &listener, 200), 97) << "halved unseen, 30 units: 3 less";
    EXPECT_EQ(noise.point.distSq, 900u) << "the record keeps the listener's distance";
    // The grid distance: a rise within 36 units does not count, one beyond counts ten times over.
    noise.point.y = listener.position.y + 30;
    manager->HearingLevel(noise, nullptr, &listener, 200);
    EXPECT_EQ(noise.point.distSq, 900u) << "30 units up: as on the level";
    // The 40 units exceed the 36 allowed, so their square, 1600, is added ten times: 900 + 16000 =
    // 16900.
    noise.point.y = listener.position.y + 40;
    manager->HearingLevel(noise, nullptr, &listener, 200);
    EXPECT_EQ(noise.point.distSq, 900u + 10u * 1600u);
    // Back on the listener's level, so that the checks of the room's floor below start from the
    // known 97.
    noise.point.y = listener.position.y;
    // With no listener the level is 0.
    EXPECT_EQ(manager->HearingLevel(noise, nullptr, nullptr, 200), 0);

    // The lobby's cell entity sets a noise floor.
    auto* room = static_cast<FakeRoom*>(map.GetCubeCell(listener.cell).Primary());
    ASSERT_NE(room, nullptr);
    // The level here is 97. A floor silences only what lies below it, so 97 still passes and 98
    // does not.
    room->entity = SpawnServer("cell", {{"TargetName", "quiet"}, {"noiselevel", "97"}});
    EXPECT_EQ(manager->HearingLevel(noise, nullptr, &listener, 200), 97) << "a floor equal to the level is heard";
    room->entity = SpawnServer("cell", {{"TargetName", "quieter"}, {"noiselevel", "98"}});
    EXPECT_EQ(manager->HearingLevel(noise, nullptr, &listener, 200), 0);
    // The room lets go of the spawned entity before the test ends.
    room->entity = nullptr;
}

TEST_F(EventsTest, WhoListensDependsOnWhoMadeTheNoise) {
    // With fading off, distance plays no part and the table depends only on who made the noise.
    gAITuning.UnitsPerSoundDecay = 0;
    AIOfficer& officer = PlaceOfficer(20, 36);
    AICharacter& suspect = Place(3, 50, 36);
    AICharacter& friendlySuspect = Place(3, 60, 20);
    friendlySuspect.character->mAIFriendly.value = 1;
    AICharacter& civilian = Place(2, 70, 36);
    civilian.character->mAIFriendly.value = 1;
    Allocate();
    // Kind and camp decide together. The plain suspect is heard by the friendly one although both
    // are suspects, because they belong to different camps. In none of the rows does the source
    // hear itself.
    const struct Case {
        const char* name;
        AICharacter* source;
        int8_t kind;
        int officer, suspect, friendlySuspect, civilian; // strengths heard, 0 nothing
    } cases[] = {
        {"a civilian: officers hear it", &civilian, kBrainCivilian, 40, 0, 0, 0},
        {"a suspect: officers, and friendly suspects from the other camp", &suspect, kBrainSuspect, 40, 0, 40, 0},
        {"an officer: suspects and civilians", &officer, kBrainOfficer, 0, 40, 40, 40},
        {"no brain kind: nobody", nullptr, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (AICharacter* b : {static_cast<AICharacter*>(&officer), &suspect, &friendlySuspect, &civilian})
            ForgetSound(*b);
        // The row without a source borrows the officer's position. Its point is therefore valid,
        // and only the missing kind can explain the silence.
        const GridPoint at = c.source ? c.source->position : officer.position;
        manager->PropagateNoise(at, c.source, c.kind, 40, c.kind == kBrainOfficer, 0);
        EXPECT_EQ(Heard(officer), c.officer);
        EXPECT_EQ(Heard(suspect), c.suspect);
        EXPECT_EQ(Heard(friendlySuspect), c.friendlySuspect);
        EXPECT_EQ(Heard(civilian), c.civilian);
    }
    // A downed listener and a point nowhere hear nothing.
    ForgetSound(suspect);
    suspect.character->mState.value = kCharDowned;
    manager->PropagateNoise(officer.position, &officer, kBrainOfficer, 40, 1, 0);
    EXPECT_EQ(Heard(suspect), 0);
    // Back on his feet, so that the next silence can only come from the empty point.
    suspect.character->mState.value = kCharStanding;
    manager->PropagateNoise(GridPoint{}, nullptr, kBrainOfficer, 40, 0, 0);
    EXPECT_EQ(Heard(suspect), 0);
}

TEST_F(EventsTest, ANearMissOneStepOffTheShotCountsOnlyWithTheMatchingFlag) {
    // The player fires along +x; the impact is far off. A suspect 30 units
    // ahead, off the line by dz per unit of dx.
    AIOfficer& player = PlaceOfficer(10, 36);
    player.character->mIsClientControlled.value = 1;
    AICharacter& suspect = Place(3, 60, 36);
    Allocate();
    // A dz of 0.55 puts the suspect about 29 degrees off the shot and 1.8 about 61 degrees, either
    // side of 45. The two directions are not mirror images: anticlockwise he reacts past the
    // middle of the band, clockwise before it.
    struct Case {
        const char* name;
        float dz;
        bool reacts;
    } cases[] = {
        {"on the line", 0.0f, true},
        {"one step anticlockwise, by the shot's axis", 0.55f, false},
        {"one step anticlockwise, past the middle of its band", 1.8f, true},
        {"one step clockwise, by the shot's axis", -0.55f, true},
        {"one step clockwise, past the middle of its band", -1.8f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting side leaves room for the offset: 64 - 54 = 10 and 8 + 54 = 62. Starting at
        // 8 with a dz of -1.8 would put the suspect at -46.
        const float z = c.dz < 0 ? 64.0f : 8.0f;
        MoveTo(player, 10, z);
        MoveTo(suspect, 40, z + 30.0f * c.dz);
        player.vision.Note(&suspect, 1.0f); // known, not necessarily in view
        // The same suspect is used for every row, so stress and alert from the last shot must go
        // before the next.
        suspect.stress.Set(0);
        suspect.stressTime = 0.0f;
        suspect.alerted = 0;
        // The impact is 210 units beyond the suspect along x, so closeness to it cannot be what
        // alerts him; only the line of the shot can.
        manager->OnShotImpact(player.character, GVector{250.0f, 36.0f, z}, -1, -1);
        EXPECT_EQ(suspect.alerted != 0, c.reacts);
        EXPECT_EQ(suspect.stress.Get() > 0, c.reacts);
    }
    // Off the line but at the impact it reacts anyway; an unknown one on the line does not.
    MoveTo(player, 10, 36);
    MoveTo(suspect, 60, 10);
    // Freeing and allocating the sight record makes the player forget the suspect he noted in the
    // loop.
    player.vision.Free();
    Allocate();
    suspect.alerted = 0;
    // The bullet lands 2 units from the suspect, who is well off the line and unknown to the
    // player, so only the impact can alert him.
    manager->OnShotImpact(player.character, GVector{60.0f, 36.0f, 12.0f}, -1, -1);
    EXPECT_EQ(suspect.alerted, 1);
    MoveTo(suspect, 40, 36);
    suspect.alerted = 0;
    manager->OnShotImpact(player.character, GVector{250.0f, 36.0f, 36.0f}, -1, -1);
    EXPECT_EQ(suspect.alerted, 0);
}

TEST_F(EventsTest, ASuspectsShotDisturbsTheSuspectsWhoKnowOfficers) {
    AIOfficer& officer = PlaceOfficer(20, 36);
    AICharacter& shooter = Place(3, 60, 36);
    AICharacter& knowing = Place(3, 70, 20);
    AICharacter& unaware = Place(3, 80, 50);
    Allocate();
    knowing.vision.Note(&officer, 1.0f);
    // Brain kinds are numbered from 1 and the counts from 0, hence the minus one. The test sets
    // the count by hand beside the note, so that this suspect both has the officer on record and
    // counts him as known.
    knowing.vision.knownCount[kBrainOfficer - 1] = 1;
    manager->OnShotImpact(shooter.character, GVector{90.0f, 36.0f, 60.0f}, -1, -1);
    EXPECT_EQ(knowing.disturbed, 1);
    EXPECT_EQ(unaware.disturbed, 0);
    // Indices of -1 name no gun, so the officer hears the default loudness.
    EXPECT_EQ(Heard(officer), 100);
}

TEST_F(EventsTest, ADoorForcedOpenIsNoiseAndSendsTheWaitingTeamIn) {
    gAITuning.UnitsPerSoundDecay = 0;
    // The suspect is in the office behind the door and both officers are in the lobby. Role 0
    // leads the first side; role 3 belongs to it without leading.
    AICharacter& suspect = Place(3, 140, 36);
    AIOfficer& leader = PlaceOfficer(60, 36, 0);
    AIOfficer& member = PlaceOfficer(70, 36, 3);
    Allocate();
    door& d = Door();
    EntryTeam& red = *entryTeams[kTeamRed];

    // Blown with nobody waiting: only the noise.
    manager->OnDoorBlown(d);
    EXPECT_EQ(Heard(suspect), gAITuning.BlowOpenDoor);
    // A charge is heard as noise but not as gunfire, unlike the shot that opens the same door
    // further down.
    EXPECT_FALSE(suspect.gunfireHeard);
    EXPECT_EQ(manager->sideDynamic[0], 0);
    for (EntryTeam* t : entryTeams) {
        EXPECT_TRUE(t->entries.empty());
    }

    // A team in position at this door with its room set goes in with a bang.
    red.action = kActInPosition;
    // The team is found by the door in targetEntity, and targetCell is the room that goes into its
    // entry. With 0xFFFF there it is skipped, as the last step shows.
    red.targetEntity.SetFromEntity(&d);
    red.targetCell = 1;
    // The noise of the charge is forgotten, so that the next value can only come from the door
    // being shot open.
    ForgetSound(suspect);
    manager->OnDoorBreached(d, member.character, 0);
    EXPECT_TRUE(red.entries.empty()) << "a member who is no leader starts nobody";
    // The side goes dynamic whoever shot the door, even though no team was sent in.
    EXPECT_EQ(manager->sideDynamic[0], 1);
    EXPECT_EQ(Heard(suspect), gAITuning.ShootOpenDoor);
    EXPECT_TRUE(suspect.gunfireHeard) << "shot open";
    manager->OnDoorBreached(d, leader.character, 0);
    ASSERT_EQ(red.entries.size(), 1u);
    EXPECT_EQ(red.entries[0].cell, 1);
    EXPECT_EQ(red.entries[0].bang, 1);
    // A leader of the first side never starts the second side's teams.
    red.entries.clear();
    // Red is taken out of the running, so that the following calls concern Orange alone.
    red.action = kActNone;
    EntryTeam& orange = *entryTeams[kTeamOrange];
    orange.action = kActMoveToPosition;
    orange.targetEntity.SetFromEntity(&d);
    orange.targetCell = 1;
    manager->OnDoorBreached(d, leader.character, 0);
    EXPECT_TRUE(orange.entries.empty());
    // A charge comes without a person, so there is no leader whose side could limit which teams
    // go.
    manager->OnDoorBlown(d);
    EXPECT_EQ(orange.entries.size(), 1u) << "a charge starts any team";
    // A team without its room is passed over.
    orange.entries.clear();
    orange.targetCell = 0xFFFF;
    manager->OnDoorBlown(d);
    EXPECT_TRUE(orange.entries.empty());
}

TEST_F(EventsTest, BlastsAndGasSendTheTeamAboutToEnterThatRoom) {
    AICharacter& suspect = Place(3, 140, 36);
    Allocate();
    const GVector inOffice{140.0f, 36.0f, 36.0f};
    // The suspect is there only to supply the office's cell number, which must be the one the
    // blast's position leads to.
    const uint16_t office = suspect.cell;
    // A blast sends in six of these eight actions and gas four: gas leaves out the teams that are
    // taking or holding their position at the door. A team that is merely moving or covering exits
    // answers neither.
    struct Case {
        int32_t action;
        bool blast, gas;
    } cases[] = {
        {kActOpen, true, true},        {kActOpeningToClear, true, true}, {kActBanging, true, true},
        {kActInPosition, true, false}, {kActMoveToPosition, true, false}, {kActMovingToBang, true, true},
        {kActMove, false, false},      {kActCoverExits, false, false},
    };
    EntryTeam& blue = *entryTeams[kTeamBlue];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        blue.action = c.action;
        blue.targetCell = office;
        blue.entries.clear();
        manager->OnExplosion(nullptr, 0, inOffice);
        ASSERT_EQ(blue.entries.size(), c.blast ? 1u : 0u);
        // Unlike an entry through a forced door, which is queued with bang 1, this one carries 0.
        if (c.blast) {
            EXPECT_EQ(blue.entries[0].bang, 0);
        }
        blue.entries.clear();
        manager->OnGasBurst(inOffice);
        EXPECT_EQ(blue.entries.size(), c.gas ? 1u : 0u);
    }
    // Another room's team stays; so does every team for a blast nowhere.
    blue.action = kActOpen;
    // Any cell other than the office will do; the team must not start for a blast in a room it is
    // not about to enter.
    blue.targetCell = static_cast<uint16_t>(office + 1);
    blue.entries.clear();
    manager->OnExplosion(nullptr, 0, inOffice);
    // The team is given the right room again, so that only the position outside the map can keep
    // it from starting.
    blue.targetCell = office;
    manager->OnExplosion(nullptr, 0, GVector{1e8f, 1e8f, 1e8f});
    EXPECT_TRUE(blue.entries.empty());
}

TEST_F(EventsTest, AnExplosionStunsOnlyTheCharactersWithBrains) {
    AICharacter& civilian = Place(2, 140, 36);
    // He is spawned as a character but never placed as a brain, and he has the same flash level as
    // the civilian. Any difference between them therefore comes from the brain.
    Char* stranger = Spawn("BG1", 3, 150, 36, "stranger");
    Allocate();
    civilian.character->mFlashbangLevel.value = 10.0f;
    stranger->mFlashbangLevel.value = 10.0f;
    // The list also holds a null, which has to be passed over.
    GameEntity* hit[] = {civilian.character, stranger, nullptr};
    manager->OnExplosion(hit, 3, GVector{140.0f, 36.0f, 36.0f});
    // A level of 10 on the character arrives as 100 in his brain, and the single BANG line shows
    // that neither of the other two entries led to one.
    EXPECT_EQ(civilian.flash.Get(), 100);
    EXPECT_EQ(dialog.Count("BANG"), 1);
}

TEST_F(EventsTest, RestraintAndSearchReachTheirCharacter) {
    AICharacter& civilian = Place(2, 140, 36);
    Allocate();
    manager->OnRestrained(*civilian.character);
    EXPECT_EQ(dialog.Count("RESTRAIN"), 1);
    // Nobody hides here: a search finds nothing and changes nothing.
    manager->RevealHiderAt(GVector{140.0f, 36.0f, 36.0f});
    // This point is far outside the map, so there is no room to search.
    manager->RevealHiderAt(GVector{1e8f, 0.0f, 0.0f});
    EXPECT_EQ(civilian.Condition(), kCharStanding);
}

// The player (officer 0, of role 3) shoots his own AI officer; a third officer answers on the radio.
class FriendlyFireTest : public EventsWorldTest {
protected:
    void SetUp() override {
        EventsWorldTest::SetUp();
        state.setup.gameType = 0;
        player = &PlaceOfficer(20, 36, 3);
        player->character->mIsClientControlled.value = 1;
        victim = &PlaceOfficer(40, 36, 1);
        witness = &PlaceOfficer(50, 36, 2);
        Allocate();
    }
    // One counted hit a second after the last, leaving the victim at that health.
    void Hit(int health = 100) {
        // The clock moves first because a second hit at the same instant is not counted. The
        // health set next is what the victim has left after the shot.
        manager->now += 1.0f;
        victim->character->mHealth.value = static_cast<uint16_t>(health);
        manager->OnShotFired(player->character, victim->character, -1, -1, int16_t{100});
    }
    AIOfficer* player = nullptr;
    AIOfficer* victim = nullptr;
    AIOfficer* witness = nullptr;
};

TEST_F(FriendlyFireTest, ThePlayerBecomesTheRogueOfficerByHisLeadership) {
    // Each counted hit also takes 5 from the leadership: 50 has sunk to 30 at the fourth hit and
    // 100 to 70 at the sixth. The higher the start, the more hits are borne.
    struct Case {
        uint8_t leadership;
        int rogueAt;
    } cases[] = {{50, 4}, {100, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.leadership));
        // Count, rogue officer and leadership all carry over between the rows, so each one starts
        // from scratch.
        manager->misconduct[0] = 0;
        manager->rogueOfficer = nullptr;
        player->character->mAILeadership.value = c.leadership;
        for (int hit = 1; hit <= c.rogueAt; ++hit) {
            Hit();
            EXPECT_EQ(manager->misconduct[0], hit);
            // Checked after each hit, so that turning rogue too early fails as well as turning too
            // late.
            EXPECT_EQ(manager->rogueOfficer == player, hit == c.rogueAt) << "hit " << hit;
        }
        EXPECT_EQ(player->character->mAILeadership.value, c.leadership - 5 * c.rogueAt);
    }
}

TEST_F(FriendlyFireTest, EveryCountedHitIsADumbOrderAndTheRadioAnswersAtMostEveryTwoSeconds) {
    player->character->mAILeadership.value = 100;
    Hit();
    // The same instant counts once.
    manager->OnShotFired(player->character, victim->character, -1, -1, int16_t{100});
    EXPECT_EQ(manager->misconduct[0], 1);
    ASSERT_EQ(events.words.size(), 1u);
    // The word packs the event in bits 0 to 7, the target's role in 8 to 15 and the actor's role
    // in 16 to 23; here the roles are 1 and 3.
    EXPECT_EQ(events.words[0] & 0xFF, static_cast<uint32_t>(kEventDumbOrder));
    EXPECT_EQ((events.words[0] >> 16) & 0xFF, 3u) << "the player is the actor";
    EXPECT_EQ((events.words[0] >> 8) & 0xFF, 1u) << "his victim the target";
    EXPECT_EQ(dialog.Count("SHOT_OFFICER"), 1);
    // The leading 2 is the role of the witness: neither the shooter nor his victim gives this
    // answer.
    EXPECT_EQ(dialog.lines.back(), "2 SHOT_OFFICER RESPECT");
    Hit(); // a second later: counted, not said
    EXPECT_EQ(events.words.size(), 2u);
    EXPECT_EQ(dialog.Count("SHOT_OFFICER"), 1);
    // With the second that Hit adds, this hit comes 3.5 seconds after the last answer, beyond the
    // two-second pause.
    manager->now += 1.5f;
    Hit();
    EXPECT_EQ(dialog.Count("SHOT_OFFICER"), 2);
    // Four shots were reported, but the one repeated at the same instant adds no line.
    EXPECT_EQ(dialog.Count("SHOT"), 3) << "the victim's own radio line for each hit";
}

TEST_F(FriendlyFireTest, AVictimLeftAlmostDownCountsTwoMore) {
    player->character->mAILeadership.value = 100;
    // 15 is low enough for the extra two, so this hit counts 1 + 2 = 3. At 16 the next one counts
    // a single point and makes 4.
    Hit(15);
    EXPECT_EQ(manager->misconduct[0], 3);
    Hit(16);
    EXPECT_EQ(manager->misconduct[0], 4);
    // From 49 a hit worth three would reach 52, so the limit of 50 has to cut it short.
    manager->misconduct[0] = 49;
    Hit(10);
    EXPECT_EQ(manager->misconduct[0], 50) << "capped";
}

TEST_F(FriendlyFireTest, OnlyAPlayersHitsOnHisOwnSideCount) {
    player->character->mIsClientControlled.value = 0;
    Hit();
    EXPECT_EQ(manager->misconduct[0], 0) << "an AI officer's stray shot";
    // The player is a real client again, so that the victim's camp is the only thing left to rule
    // out the hit.
    player->character->mIsClientControlled.value = 1;
    victim->character->mAIFriendly.value = 0;
    Hit();
    EXPECT_EQ(manager->misconduct[0], 0) << "the other camp";
    EXPECT_TRUE(events.words.empty());
}

TEST_F(FriendlyFireTest, AHitOfficerNotesTheShooterAndAHardHitKnocksHimDown) {
    Hit(90);
    EXPECT_EQ(victim->shooterKnown, 1);
    EXPECT_EQ(victim->shooter, player);
    EXPECT_FLOAT_EQ(victim->shooterTime, manager->now);
    // Experience shortens the time: a value of 50 would take half a second off the 1.5 and leave
    // one.
    EXPECT_FLOAT_EQ(victim->character->mWoundedTime.value, manager->now + 1.5f - victim->experience.Get() * 0.01f);
    Hit(40);
    // A hit that leaves 40 also puts off the victim's next thought by 0.3 seconds.
    EXPECT_FLOAT_EQ(victim->nextThinkTime, manager->now + 0.3f);
}

} // namespace
} // namespace eventstest
