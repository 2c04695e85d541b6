// Mission records: the start of a record, game events against objectives and
// the loose counters, the objectives' states and the result, statistics and
// the summary sent with the results.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "CareerTestSupport.h"
#include "game/app/ModManager.h"
#include "game/app/ObjectiveText.h"
#include "game/data/MODataTable.h"

using namespace careertest;

namespace {

// Sends game events to a mission record and checks the counts, objective states, results,
// statistics and byte forms that follow. StartStandard writes the objectives, fills the test world
// with five characters and begins the mission; Event then names a kind, the index of who acted and
// the index of who was affected. An event counts on the objective that covers its target, or on
// the record's loose counters when none does. A test that begins a second standard mission clears
// the world's characters first, because StartStandard adds them again.
class CareerRecordsTest : public CareerTest {
protected:
    // Officers on roles 0 and 1, the suspects "boss" (2 0) and "thug" (21), the hostage "clerk" (30).
    void StartStandard(const std::string& objectives) {
        // The objectives and characters must be in place before BeginMission, which builds the
        // record from both.
        PutObjectives(objectives);
        world.Add("Leader", 0, kCharTypeOfficer, 100, 0);
        world.Add("Red1", 1, kCharTypeOfficer, 100, 1);
        world.Add("boss", 20, kCharTypeSuspect);
        world.Add("thug", 21, kCharTypeSuspect);
        world.Add("clerk", 30, kCharTypeHostage);
        career.BeginMission();
    }
    // Null means either that there is no objective table or that it has no such entry, so a caller
    // must check before reading.
    MissionObjective* Objective(const char* name, int32_t type) {
        return career.Objectives() ? career.Objectives()->Find(name, type) : nullptr;
    }
    // As the tests below show, 0 is undecided, 1 a success and 2 a failure.
    uint32_t Result() { return career.GetMissionResult(career.CurrentRecord()); }
};

} // namespace

TEST_F(CareerRecordsTest, TheRecordStartsFromTheWorldsCharacters) {
    // Set before the start, because the record takes the world's time then and keeps it in elapsed
    // until the mission is scored.
    world.time = 12.5f;
    StartStandard("boss Arrest 1\n");
    const MissionRecord* record = career.CurrentRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name.Text(), career.GetMissionName());
    EXPECT_EQ(record->characters.size(), 5u);
    EXPECT_FLOAT_EQ(record->elapsed, 12.5f);
    // Names match in any letter case.
    const MissionCharacter* boss = record->FindCharacter("BOSS");
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->index, 20u);
    // Both lookups must reach the same entry, not two copies, or counts made through one would be
    // missed through the other.
    EXPECT_EQ(record->FindCharacterByIndex(30), record->FindCharacter("clerk"));
    ASSERT_NE(Objective("boss", kObjectiveArrest), nullptr);
    EXPECT_EQ(record->objectives.get(), career.Objectives());
}

TEST_F(CareerRecordsTest, KillsUndoEarlierDownsAndEvacuations) {
    // The boss has an entry of his own, while the thug, who is not named, falls under the one for
    // all suspects.
    StartStandard("boss Neutralize 1\nsuspect Neutralize 5\n");
    Event(kEventDownedThreat, 0, 20);
    EXPECT_EQ(Objective("boss", kObjectiveNeutralize)->downed, 1);
    // A person counts once, in the last state reached: the kill takes back the down counted before
    // it, on the objective and on the character.
    Event(kEventKilledThreat, 0, 20);
    const MissionObjective* boss = Objective("boss", kObjectiveNeutralize);
    EXPECT_EQ(boss->downed, 0);
    EXPECT_EQ(boss->killedAsThreat, 1);
    EXPECT_EQ(career.CurrentRecord()->FindCharacter("boss")->downed, 0);

    Event(kEventEvacuated, 0, 21);
    EXPECT_EQ(Objective("suspect", kObjectiveNeutralize)->evacuated, 1);
    // The same holds for a group entry: the evacuation of the thug is taken back when he is
    // killed.
    Event(kEventKilledNonThreat, 0, 21);
    const MissionObjective* group = Objective("suspect", kObjectiveNeutralize);
    EXPECT_EQ(group->evacuated, 0);
    EXPECT_EQ(group->killedAsNonThreat, 1);
}

TEST_F(CareerRecordsTest, EventsWithoutAnObjectiveUseTheLooseCounters) {
    // Without objectives each count goes to the record itself, sorted by what kind of character
    // the target is.
    StartStandard("");
    Event(kEventEvacuated, 0, 21);
    EXPECT_EQ(career.CurrentRecord()->suspectsEvacuated, 1);
    Event(kEventKilledThreat, 0, 21);
    EXPECT_EQ(career.CurrentRecord()->suspectsEvacuated, 0);
    EXPECT_EQ(career.CurrentRecord()->suspectsKilled, 1);
    Event(kEventKilledNonThreat, 0, 30);
    EXPECT_EQ(career.CurrentRecord()->hostagesKilled, 1);

    Event(kEventDownedNonThreat, 20, 1);
    EXPECT_EQ(career.CurrentRecord()->officersDowned, 1);
    // An evacuated officer is no longer counted as down, so one counter falls as the other rises.
    Event(kEventEvacuated, 0, 1);
    EXPECT_EQ(career.CurrentRecord()->officersDowned, 0);
    EXPECT_EQ(career.CurrentRecord()->officersEvacuated, 1);
    Event(kEventDefusedBomb, 1, 1);
    EXPECT_EQ(career.CurrentRecord()->bombsDefused, 1);

    // A target without an entry only joins the event list.
    Event(kEventKilledThreat, 0, 99);
    // Six events on known characters and this one make seven, while the suspects' count stays at
    // 1.
    EXPECT_EQ(career.CurrentRecord()->events.size(), 7u);
    EXPECT_EQ(career.CurrentRecord()->suspectsKilled, 1);
}

TEST_F(CareerRecordsTest, ShotsAndItemsCountOnTheirCharacters) {
    StartStandard("");
    // Two shots go from Red1 to the boss and one comes back; the different counts tell the
    // shooter's side from the target's.
    Event(kEventFiredShot, 1, 20);
    Event(kEventFiredShot, 1, 20);
    Event(kEventFiredShot, 20, 1);
    Event(kEventUsedFlashbang, 1, 1);
    Event(kEventSecuredEvidence, 1, 1);
    const MissionRecord& record = *career.CurrentRecord();
    EXPECT_EQ(record.FindCharacter("boss")->firedAt, 2);
    EXPECT_EQ(record.FindCharacter("Red1")->shotsAtSuspects, 2);
    EXPECT_EQ(record.FindCharacter("Red1")->firedAt, 1);
    EXPECT_EQ(record.FindCharacter("Red1")->flashbangs, 1);
    // An empty mission name asks for the current record. The shots were Red1's, yet they show
    // under number 68, so this statistic is not limited to that officer.
    EXPECT_EQ(career.GetMissionStat(0, 68, ""), 2);  // fired at the suspects
    EXPECT_EQ(career.GetMissionStat(15, 69, ""), 1); // Red1's flashbangs
    EXPECT_EQ(career.GetMissionStat(19, 69, ""), 1);
    EXPECT_EQ(career.CountMissionEvents("", kEventFiredShot, "boss"), 2);
    // Counts by target: one of the three shots was aimed at index 1, whereas counting by shooter
    // would give 2.
    EXPECT_EQ(career.CountMissionEventsFor("", kEventFiredShot, 1), 1);
    EXPECT_EQ(career.GetMissionStat(0, 68, "no such mission"), 0);
}

TEST_F(CareerRecordsTest, ObjectiveStates) {
    struct Case {
        const char* objectives;
        std::vector<std::array<uint32_t, 3>> events;
        const char* name;
        int32_t type;
        int32_t state;
    };
    // The last number in each case is the state: 0 open, 1 met, 2 failed. With two arrests
    // required, one suspect evacuated and one killed as a threat meet the objective, one evacuated
    // and one escaped fail it, and one evacuated alone leaves it open. Killing the boss when he is
    // no threat fails an arrest but meets a Neutralize.
    const Case cases[] = {
        {"suspect Arrest 2\n", {{kEventEvacuated, 0, 20}, {kEventKilledThreat, 0, 21}}, "suspect", kObjectiveArrest, 1},
        {"suspect Arrest 2\n", {{kEventEvacuated, 0, 20}, {kEventEscaped, 0, 21}}, "suspect", kObjectiveArrest, 2},
        {"suspect Arrest 2\n", {{kEventEvacuated, 0, 20}}, "suspect", kObjectiveArrest, 0},
        {"boss Arrest 1\n", {{kEventKilledNonThreat, 0, 20}}, "boss", kObjectiveArrest, 2},
        {"boss Arrest 1\n", {{kEventSecured, 0, 20}, {kEventEvacuated, 0, 20}}, "boss", kObjectiveArrest, 1},
        {"boss Neutralize 1\n", {{kEventKilledNonThreat, 0, 20}}, "boss", kObjectiveNeutralize, 1},
        {"boss Neutralize 1\n", {{kEventEscaped, 0, 20}}, "boss", kObjectiveNeutralize, 2},
        {"clerk Rescue 1\n", {{kEventKilledThreat, 0, 30}}, "clerk", kObjectiveRescue, 2},
        {"clerk Rescue 1\n", {{kEventEvacuated, 0, 30}}, "clerk", kObjectiveRescue, 1},
        {"Officer DefuseBombs 1\n", {{kEventDefusedBomb, 1, 1}}, "Officer", kObjectiveDefuseBombs, 1},
        {"DumbOrder PreventEvents 1\n", {{kEventDumbOrder, 0, 1}}, "DumbOrder", kObjectivePreventEvents, 2},
        {"HitPlane RequireEvents 2\n", {{kEventHitPlane, 0, 1}}, "HitPlane", kObjectiveRequireEvents, 0},
    };
    for (const Case& c : cases) {
        // StartStandard adds the same five characters each time, so the earlier ones have to go
        // first.
        world.characters.clear();
        StartStandard(c.objectives);
        for (const auto& e : c.events)
            Event(e[0], e[1], e[2]);
        const MissionObjective* objective = Objective(c.name, c.type);
        ASSERT_NE(objective, nullptr) << c.objectives;
        ObjectiveSummary summary;
        EXPECT_EQ(career.EvaluateObjective(career.CurrentRecord(), *objective, summary), c.state) << c.objectives;
        // The state is both returned and written into the summary, and the two must agree.
        EXPECT_EQ(summary.bytes[ObjectiveSummary::kState], c.state);
    }
    // The record of the last case is still current, with one of its two required events seen. That
    // case was open without the flag and is met with it, so HitPlane must stay last in the list.
    state.prefs.CheatFlags = 4096;
    ObjectiveSummary summary;
    EXPECT_EQ(
        career.EvaluateObjective(career.CurrentRecord(), *Objective("HitPlane", kObjectiveRequireEvents), summary), 1);
    // Put back so that the flag acts on this one evaluation alone.
    state.prefs.CheatFlags = 0;
}

TEST_F(CareerRecordsTest, MissionResults) {
    StartStandard("DumbOrder PreventEvents 1\n");
    EXPECT_EQ(Result(), 1u); // a lone unmet PreventEvents succeeds

    world.characters.clear();
    StartStandard("boss Arrest 1\n");
    EXPECT_EQ(Result(), 0u);
    Event(kEventEvacuated, 0, 20);
    EXPECT_EQ(Result(), 1u);
    // A success is not final while the mission runs: the same record goes from 1 to 2.
    Event(kEventKilledNonThreat, 1, 30); // an officer kills a hostage no objective covers
    EXPECT_EQ(Result(), 2u);
    // The call has to write all four flags, not just the one it raises, because the checks below
    // read each of them.
    bool allDown, civilian, hostage, suspect;
    EXPECT_TRUE(career.CheckMissionFailures(career.CurrentRecord(), allDown, civilian, hostage, suspect));
    EXPECT_TRUE(hostage);
    EXPECT_FALSE(allDown || civilian || suspect);
}

// "No civilian may be hurt": a PreventEvents objective named after the people it guards counts each of them
// hurt once, whoever fires; an officer or a suspect hurt is not theirs.
TEST_F(CareerRecordsTest, APreventEventsObjectiveOfCiviliansFailsWhenOneIsHurt) {
    struct Case {
        const char* about;
        const char* objectives;
        std::vector<std::array<uint32_t, 3>> events;
        int32_t secured, state;
        uint32_t result;
    };
    // The three numbers are the people counted as hurt, the objective's state and the mission's
    // result. State and result can differ: in the shot and killed case one of two is hurt, so the
    // objective stays open at 0, but killing a civilian fails the mission with 2.
    const Case cases[] = {
        {"the hostage shot by an officer", "civilian PreventEvents 1\n", {{kEventShotNonThreat, 0, 30}}, 1, 2, 2},
        {"the civilian downed by the suspect",
         "civilian PreventEvents 1\n",
         {{kEventDownedNonThreat, 20, 31}},
         1,
         2,
         2},
        {"a hostage guarded by name", "hostage PreventEvents 1\n", {{kEventShotNonThreat, 0, 30}}, 1, 2, 2},
        {"a civilian is not a hostage", "hostage PreventEvents 1\n", {{kEventShotNonThreat, 0, 31}}, 0, 0, 0},
        {"an officer shot", "civilian PreventEvents 1\n", {{kEventShotNonThreat, 20, 1}}, 0, 0, 0},
        {"a suspect who gave up, shot", "civilian PreventEvents 1\n", {{kEventShotNonThreat, 0, 20}}, 0, 0, 0},
        {"one person shot and killed is one hurt",
         "civilian PreventEvents 2\n",
         {{kEventShotNonThreat, 0, 31}, {kEventKilledNonThreat, 0, 31}},
         1,
         0,
         2}, // the kill itself fails the mission
        {"two people hurt",
         "civilian PreventEvents 2\n",
         {{kEventShotNonThreat, 0, 31}, {kEventShotNonThreat, 0, 30}},
         2,
         2,
         2},
    };
    for (const Case& c : cases) {
        world.characters.clear();
        // Added before StartStandard, which begins the mission and would otherwise leave the
        // porter out of the record.
        world.Add("porter", 31, kCharTypeCivilian);
        // The arrest stays open throughout, so the result is 0 until a hurt civilian or hostage
        // makes it a failure.
        StartStandard(std::string(c.objectives) + "boss Arrest 1\n");
        EXPECT_EQ(Result(), 0u) << c.about;
        for (const auto& e : c.events)
            Event(e[0], e[1], e[2]);
        // The first seven characters of the objective line tell which of the two group names to
        // look up.
        const char* name = std::strncmp(c.objectives, "hostage", 7) == 0 ? "hostage" : "civilian";
        const MissionObjective* objective = Objective(name, kObjectivePreventEvents);
        ASSERT_NE(objective, nullptr) << c.about;
        // For an objective guarding people, the secured field holds how many of them were hurt.
        EXPECT_EQ(objective->secured, c.secured) << c.about;
        ObjectiveSummary summary;
        EXPECT_EQ(career.EvaluateObjective(career.CurrentRecord(), *objective, summary), c.state) << c.about;
        EXPECT_EQ(Result(), c.result) << c.about;
    }
    // Nobody hurt, it is met once the rest is.
    world.characters.clear();
    StartStandard("civilian PreventEvents 1\nboss Arrest 1\n");
    // Shooting a suspect who is a threat leaves the guard objective alone, and evacuating him
    // completes the arrest, so both are then met.
    Event(kEventShotThreat, 0, 20);
    Event(kEventEvacuated, 0, 20);
    EXPECT_EQ(Result(), 1u);
}

TEST_F(CareerRecordsTest, TheLeaderKilledByASuspectDownsAllOutsideNetworkGames) {
    StartStandard("");
    // Red1 is still unhurt, so it is the leader's death alone that counts as the whole team being
    // down.
    Event(kEventKilledNonThreat, 20, 0);
    bool allDown, civilian, hostage, suspect;
    EXPECT_TRUE(career.CheckMissionFailures(career.CurrentRecord(), allDown, civilian, hostage, suspect));
    EXPECT_TRUE(allDown);
}

TEST_F(CareerRecordsTest, DeathmatchKeepsNothing) {
    // Must be set before the mission begins. A record is still made, but it takes no objectives or
    // events, and its result stays undecided.
    state.setup.gameType = kGameFreeForAll;
    StartStandard("boss Arrest 1\n");
    Event(kEventKilledThreat, 0, 20);
    EXPECT_TRUE(career.CurrentRecord()->events.empty());
    EXPECT_EQ(career.Objectives(), nullptr);
    EXPECT_EQ(Result(), 0u);
}

TEST_F(CareerRecordsTest, WithoutAServerGameNoEventIsKept) {
    // The record exists here too; the event is dropped because this side does not run the game.
    world.server = false;
    StartStandard("");
    Event(kEventKilledThreat, 0, 20);
    EXPECT_TRUE(career.CurrentRecord()->events.empty());
}

TEST_F(CareerRecordsTest, RandomScenarioMakesItsOwnObjectives) {
    state.setup.scenarioIndex = kScenarioRandom;
    StartStandard("boss Arrest 1\n");
    const MissionObjective* suspects = Objective("Suspect", kObjectiveNeutralize);
    ASSERT_NE(suspects, nullptr);
    // The counts come from the world's characters: the boss and the thug make two suspects, and
    // the clerk, a hostage, is the one civilian to save.
    EXPECT_EQ(suspects->requiredCount, 2);
    EXPECT_STREQ(suspects->textKey.Text(), "OrdertoChaos");
    const MissionObjective* civilians = Objective("Civilian", kObjectiveSave);
    ASSERT_NE(civilians, nullptr);
    EXPECT_EQ(civilians->requiredCount, 1);
}

TEST_F(CareerRecordsTest, ADropInMissionAddsItsObjectivesAndTexts) {
    // The first file holds objectives under the map's name together with common texts. The second
    // belongs to the drop-in mission and repeats the key ArrestBoss, to show which text is
    // preferred.
    files->Put("objectives.dat", "Objectives_lobby\n{\nboss Arrest 1\n}\n"
                                 "Strings\n{\nplaceholder x\nArrestBoss Arrest the boss\nKeepCalm Stay calm\n}\n");
    files->Put("MissionObjectives.dat", "Objectives\n{\nthug Arrest 1\n}\n"
                                        "Strings\n{\nplaceholder y\nArrestBoss Take the boss alive\n"
                                        "DropInOnly From the mission\n}\n");
    world.Add("boss", 20, kCharTypeSuspect);
    world.Add("thug", 21, kCharTypeSuspect);

    // A built-in mission reads neither.
    career.BeginMission();
    EXPECT_EQ(Objective("thug", kObjectiveArrest), nullptr);
    // Starts as true, so the false below must have been written by the lookup.
    bool found = true;
    LookupObjectiveText("DropInOnly", &found);
    EXPECT_FALSE(found);

    // The set-up keeps a plain pointer to this local object, so it must be cleared before the test
    // ends.
    DropInMission mission;
    state.setup.dropInMission = &mission;
    career.BeginMission();
    // The two files add up: the boss comes from the first and the thug from the second.
    EXPECT_NE(Objective("boss", kObjectiveArrest), nullptr);
    EXPECT_NE(Objective("thug", kObjectiveArrest), nullptr);
    EXPECT_STREQ(LookupObjectiveText("ArrestBoss", &found), "Take the boss alive"); // the mission's own wins
    EXPECT_TRUE(found);
    EXPECT_STREQ(LookupObjectiveText("KeepCalm", nullptr), "Stay calm");
    EXPECT_STREQ(LookupObjectiveText("DropInOnly", &found), "From the mission");
    EXPECT_TRUE(found);
    LookupObjectiveText("placeholder", &found);
    EXPECT_FALSE(found) << "the mission's placeholder is no text";

    // The next built-in mission forgets them.
    state.setup.dropInMission = nullptr;
    // Beginning a mission loads the texts again, and without a drop-in the common text for the key
    // comes back.
    career.BeginMission();
    EXPECT_STREQ(LookupObjectiveText("ArrestBoss", nullptr), "Arrest the boss");
    // The texts are reached through free functions, not through the career, so they are released
    // here to keep them from later tests.
    ReleaseObjectiveTexts();
}

TEST_F(CareerRecordsTest, ACustomScenarioSendsItsObjectivesAfterThePause) {
    ScenarioInfo scenario;
    ScenarioObjective objective;
    objective.target.Assign("boss");
    objective.kind.Assign("Arrest");
    objective.count = 1;
    scenario.objectives.push_back(objective);
    // The list holds copies, so the same object can be changed for the second entry; its count of
    // 1 carries over.
    objective.target.Assign("clerk");
    objective.kind.Assign("Rescue");
    scenario.objectives.push_back(objective);
    world.scenario = &scenario;
    state.setup.scenarioIndex = 0;
    state.setup.host = 1;
    StartStandard("");
    ASSERT_NE(Objective("clerk", kObjectiveRescue), nullptr);
    EXPECT_TRUE(world.sent.empty()); // the server start sends nothing

    // Loading again outside the server start is what sends: the pause comes first, then one
    // message for each of the two objectives.
    career.DeleteObjectives();
    career.LoadMissionObjectives();
    EXPECT_EQ(world.log, (std::vector<std::string>{"pause", "send", "send"}));
    // The packed form opens with the target's name, and c_str() stops the comparison at its
    // closing zero.
    EXPECT_EQ(std::string(world.sent[0].c_str()), "boss");

    // A second career plays the receiving side. It begins no mission and gets its objectives only
    // from the bytes sent.
    Career client;
    for (const std::string& bytes : world.sent) {
        uint8_t packed[kPackedObjectiveSize];
        std::memcpy(packed, bytes.data(), sizeof packed);
        PackedObjective wire;
        wire.Read(packed);
        MissionObjective received;
        wire.Unpack(received);
        client.AddObjectiveRecord(received);
    }
    ASSERT_NE(client.Objectives(), nullptr);
    EXPECT_EQ(client.Objectives()->Count(), 2);
}

TEST_F(CareerRecordsTest, TheSummaryByteForByte) {
    world.time = 100.0f;
    StartStandard("boss Arrest 1\nclerk Rescue 1\n");
    Event(kEventDownedThreat, 0, 20);
    Event(kEventEvacuated, 0, 20);
    Event(kEventKilledThreat, 1, 21); // no objective for thug: a loose suspect kill
    Event(kEventDownedNonThreat, 21, 1);
    Event(kEventDefusedBomb, 1, 1);
    // The header carries the length, not the clock: 3725 seconds is 0x0E8D, sent low byte first as
    // 8D 0E at the end of the expected bytes.
    world.time = 100.0f + 3725.0f;

    MissionSummaryHeader header;
    std::vector<ObjectiveSummary> summaries;
    // A null record stands for the current one.
    career.BuildMissionSummary(nullptr, header, summaries);
    uint8_t bytes[kMissionSummaryHeaderSize];
    header.Write(bytes);
    // The three ones are the loose counts: the thug killed, the officer down and the bomb. What
    // happened to the boss is missing here because his objective covers it.
    const uint8_t expected[kMissionSummaryHeaderSize] = {0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0x8D, 0x0E};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
    ASSERT_EQ(summaries.size(), 2u);
    const uint8_t boss[8] = {1, 0, 0, 1, 0, 0, 0, 1};
    const uint8_t clerk[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    // The table need not keep the order of the text, so the name of entry 0 decides which summary
    // is the boss's.
    const ObjectiveSummary& first =
        std::strcmp(career.Objectives()->GetEntry(0)->characterName.Text(), "boss") == 0 ? summaries[0] : summaries[1];
    const ObjectiveSummary& second = &first == &summaries[0] ? summaries[1] : summaries[0];
    EXPECT_EQ(std::memcmp(first.bytes, boss, 8), 0);
    EXPECT_EQ(std::memcmp(second.bytes, clerk, 8), 0);

    Career client;
    client.SetMissionSummary(header, summaries.data(), static_cast<int32_t>(summaries.size()));
    // The client has no record, so the result comes from the summary it was given: the boss is
    // dealt with but the clerk is not, which leaves it undecided.
    EXPECT_EQ(client.GetMissionResult(nullptr), 0u);
    EXPECT_EQ(client.Summaries().size(), 2u);
}

TEST_F(CareerRecordsTest, ResultsRowsAndTheCopyTheClientsReadWithoutARecord) {
    StartStandard("boss Arrest 1\n");
    Event(kEventFiredShot, 0, 20);
    Event(kEventUsedCSGas, 0, 0);
    Event(kEventEvacuated, 0, 20);
    MissionResults results;
    career.BuildMissionResults(results);
    EXPECT_STREQ(results.rows[0].name.Text(), "Leader");
    EXPECT_EQ(results.rows[0].gas, 1);
    // Rows go by slot and exist even when nobody fills them; the awards value marks such a row as
    // empty.
    EXPECT_EQ(results.rows[2].awards, kNoAwards); // no character on slot 2
    EXPECT_EQ(results.suspectsFiredAt, 1);
    EXPECT_EQ(results.suspects.evacuated, 1);
    EXPECT_EQ(results.success, 1);
    EXPECT_STREQ(results.missionName.Text(), career.GetMissionName());
    // Building the results also marks them as received on this side, which the network checks
    // below depend on.
    EXPECT_TRUE(career.ResultsReceived());

    // In a network game after the results came, outside the game screen, only the copy answers.
    state.setup.multiplayer = 1;
    // Together with the network game and the received results this hides the record, so the three
    // statistics below can only come from the copy.
    world.gameScreen = false;
    EXPECT_EQ(career.GetMissionRecord(""), nullptr);
    EXPECT_EQ(career.GetMissionStat(2, 68, ""), 1);
    EXPECT_EQ(career.GetMissionStat(16, 68, ""), 1);
    EXPECT_EQ(career.GetMissionStat(21, 68, ""), 1);
}
