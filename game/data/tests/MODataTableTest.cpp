/*
 * Checks how MODataTable reads mission objectives from a text section, drops or lowers those the
 * mission cannot meet, and stores them as fixed-size records in a stream. FakeMission answers the
 * table's questions about host, scenario, evidence, bombs and characters from public fields that a
 * test sets. Read puts the lines in a file, loads them with that context and returns the last
 * warning, so table and warning can be compared together. An objective is found by character name
 * and type, with the name matched in any case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "MissionTableSupport.h"
#include "engine/GMemStream.h"
#include "game/data/MODataTable.h"
#include "platform/headless.h"

using namespace tabletest;

namespace {

// An entry with present false is a character that the mission knows but that is not there.
struct MissionCharacter {
    bool present;
    MissionCharKind kind;
};

// Left as it is, this is the host of an ordinary mission with 2 pieces of evidence and 1 bomb;
// these two numbers cap the counts an objective may require.
class FakeMission : public ObjectiveContext {
public:
    bool IsHost() const override { return host; }
    bool IsRandomScenario() const override { return random; }
    int32_t EvidenceCount() const override { return evidence; }
    int32_t BombTriggerCount() const override { return bombs; }
    // The result says only that the name is known; presence comes back separately. For an unknown
    // name both outputs keep their old values.
    bool FindCharacter(const char* name, bool& present, MissionCharKind& kind) const override {
        auto it = characters.find(name);
        if (it == characters.end()) return false;
        present = it->second.present;
        kind = it->second.kind;
        return true;
    }
    int32_t CountPresent(MissionCharKind kind) const override {
        int32_t n = 0;
        // The bool adds 1 for a present character of the kind and 0 otherwise.
        for (const auto& [name, c] : characters)
            n += c.present && c.kind == kind;
        return n;
    }
    bool host = true, random = false;
    int32_t evidence = 2, bombs = 1;
    std::map<std::string, MissionCharacter> characters;
};

class MODataTableTest : public MissionTableTest {
protected:
    // The objectives of the section read from the text, with the last warning box shown (or "").
    std::string Read(MODataTable& table, const std::string& lines, const ObjectiveContext* context) {
        // The file says Mission1 and the call below asks for mission1, so each read also relies on
        // the section being found in any case.
        files->Put("objectives.dat", "Mission1\n{\n" + lines + "}\n");
        // Earlier boxes are dropped so that the returned text can only come from this read.
        plat::headless::ClearMessageBoxes();
        gEngineGlobals->game = new QuietGame;
        table.ReadObjectives("objectives.dat", "mission1", context);
        delete gEngineGlobals->game;
        // The pointer is reset so that nothing later uses the deleted game.
        gEngineGlobals->game = nullptr;
        const auto boxes = plat::headless::MessageBoxes();
        return boxes.empty() ? std::string() : boxes.back().text;
    }
    FakeMission mission;
};

} // namespace

// With host off, the objectives are not checked against the characters, so boss is kept although
// the mission lists nobody. Two lines are skipped: "Officer Arrest" has no count and Escort is not
// an objective type. The second boss line replaces the first, which leaves five entries from eight
// lines.
TEST_F(MODataTableTest, ObjectiveLinesAreReadAndBadOnesSkipped) {
    mission.host = false;
    MODataTable table;
    Read(table,
         "suspect Arrest 3 obj_arrest\n"
         "boss Neutralize 1\n"
         "Officer Arrest\n"
         "hostage Escort 1 nope\n"
         "RequireEvents RequireEvents 1 obj_req\n"
         "BOSS NEUTRALIZE 2 obj_boss\n"
         "evidence SecureEvidence 5\n"
         "bomb DefuseBombs 4\n",
         &mission);
    ASSERT_EQ(table.Count(), 5);
    const MissionObjective* group = table.Find("SUSPECT", kObjectiveArrest);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->requiredCount, 3);
    EXPECT_EQ(group->wholeTarget, 0);
    EXPECT_STREQ(group->textKey.Text(), "obj_arrest");
    const MissionObjective* boss = table.Find("boss", kObjectiveNeutralize);
    EXPECT_EQ(boss, table.GetEntry(1)) << "the later line at the earlier index";
    EXPECT_EQ(boss->requiredCount, 2);
    // The name of a single character sets wholeTarget; the group name suspect above does not.
    EXPECT_EQ(boss->wholeTarget, 1);
    EXPECT_EQ(table.Find("RequireEvents", kObjectiveRequireEvents)->wholeTarget, 0);
    EXPECT_EQ(table.Find("evidence", kObjectiveSecureEvidence)->requiredCount, 2) << "lowered to the evidence";
    EXPECT_EQ(table.Find("bomb", kObjectiveDefuseBombs)->requiredCount, 1) << "lowered to the bombs";
    EXPECT_EQ(table.Find("boss", kObjectiveArrest), nullptr) << "no default entry";
}

// The suspect and boss lines are dropped, which leaves two of the four. With host off, the
// character checks have no part in this.
TEST_F(MODataTableTest, TheRandomScenarioKeepsOnlyTheOfficerAndEventLines) {
    mission.random = true;
    mission.host = false;
    MODataTable table;
    Read(table, "suspect Arrest 1\nOfficer Rescue 1\nPreventEvents PreventEvents 1\nboss Arrest 1\n", &mission);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_NE(table.Find("PreventEvents", kObjectivePreventEvents), nullptr);
}

// Two suspects are present, boss and grunt; gone has the right kind but does not count. So "Arrest
// 3" is excluded with a warning and "Arrest 2" is kept. A named character must be present and of
// the kind the objective asks for: clerk, a hostage, can be rescued but not arrested. DefuseBombs
// is not tied to a character, so the unknown name anyone passes.
TEST_F(MODataTableTest, TheHostExcludesObjectivesTheMissionCannotMeet) {
    mission.characters = {{"boss", {true, MissionCharKind::Suspect}},
                          {"clerk", {true, MissionCharKind::Hostage}},
                          {"grunt", {true, MissionCharKind::Suspect}},
                          {"gone", {false, MissionCharKind::Suspect}}};
    struct Case {
        const char* line;
        bool kept;
        const char* warning;
    } cases[] = {
        {"suspect Arrest 3\n", false, "Arrest/Neutralize multiple suspects unattainable: present=2, required=3"},
        {"suspect Arrest 2\n", true, ""},
        {"hostage Rescue 2\n", false, "Rescue multiple hostages unattainable: present=1, required=2"},
        {"civilian Save 1\n", false, "Rescue multiple civilians unattainable: present=0, required=1"},
        {"clerk Arrest 1\n", false, "clerk: invalid character type for objective"},
        {"gone Arrest 1\n", false, "gone: invalid character type for objective"},
        {"nobody Rescue 1\n", false, "nobody: invalid character type for objective"},
        {"clerk Rescue 1\n", true, ""},
        {"boss Neutralize 1\n", true, ""},
        {"anyone DefuseBombs 1\n", true, ""},
    };
    for (const Case& c : cases) {
        MODataTable table;
        EXPECT_EQ(Read(table, c.line, &mission), c.warning) << c.line;
        EXPECT_EQ(table.Count(), c.kept ? 1 : 0) << c.line;
    }
    // A third present suspect makes the line that failed in the first case attainable.
    mission.characters["grunt2"] = {true, MissionCharKind::Suspect};
    MODataTable table;
    EXPECT_EQ(Read(table, "suspect Arrest 3\n", &mission), "");
    EXPECT_EQ(table.Count(), 1);
}

// The objective type fixes which group name is allowed: Arrest takes suspect, Rescue takes hostage
// and Save takes civilian. A mismatch is a fatal error, whereas a count that cannot be met gives
// only a warning.
TEST_F(MODataTableTest, AGroupObjectiveMustNameItsGroup) {
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"PreventEvents Arrest 1\n", "ARREST/NEUTRALIZE objective must use character name of 'suspect'"},
        {"civilian Rescue 1\n", "RESCUE objective must use character name of 'hostage'"},
        {"hostage Save 1\n", "SAVE objective must use character name of 'civilian'"},
    };
    for (const Case& c : cases) {
        files->Put("objectives.dat", std::string("Mission1\n{\n") + c.line + "}\n");
        MODataTable table;
        EXPECT_EQ(FatalTextOf([&] { table.ReadObjectives("objectives.dat", "Mission1", &mission); }), c.expected);
    }
    files->Put("objectives.dat", "Mission1\n{\nsuspect Arrest 1\n");
    MODataTable table;
    EXPECT_EQ(FatalTextOf([&] { table.ReadObjectives("objectives.dat", "Mission1", nullptr); }),
              "Error reading 'objectives.dat', line 3  ");
    EXPECT_EQ(table.Count(), 1) << "the lines before stay";
    // With the bracket on the header line the section is not found, which here is no error but
    // leaves the table empty.
    files->Put("objectives.dat", "Mission1 {\nsuspect Arrest 1\n}\n");
    MODataTable braced;
    ExpectQuiet([&] { braced.ReadObjectives("objectives.dat", "Mission1", nullptr); });
    EXPECT_EQ(braced.Count(), 0) << "the header is the whole line";
}

// The name takes bytes 0 to 99 and the text key 136 to 195, each with a closing zero, so 100 and
// 70 letters are cut to 99 and 59. Between them lie nine 4-byte integers, low byte first: -6 is
// stored as FA FF FF FF and 0x01020304 as 04 03 02 01. With a changed offset or byte order,
// records stored before would read back wrongly.
TEST_F(MODataTableTest, ARecordPacksIntoItsFixedLayout) {
    MissionObjective objective;
    objective.characterName.Assign(std::string(100, 'c').c_str());
    objective.type = kObjectiveRescue;
    objective.wholeTarget = 1;
    objective.secured = 2;
    objective.evacuated = 3;
    objective.escaped = 4;
    objective.downed = 5;
    objective.killedAsThreat = -6;
    objective.killedAsNonThreat = 7;
    objective.requiredCount = 0x01020304;
    objective.textKey.Assign(std::string(70, 'k').c_str());

    uint8_t bytes[kPackedObjectiveSize];
    PackedObjective(objective).Write(bytes);
    EXPECT_EQ(bytes[98], 'c');
    EXPECT_EQ(bytes[99], 0);
    const uint8_t type[] = {3, 0, 0, 0}, whole[] = {1, 0, 0, 0}, killed[] = {0xFA, 0xFF, 0xFF, 0xFF},
                  required[] = {4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(bytes + 100, type, 4), 0);
    EXPECT_EQ(std::memcmp(bytes + 104, whole, 4), 0);
    EXPECT_EQ(bytes[108], 2);
    EXPECT_EQ(bytes[112], 3);
    EXPECT_EQ(bytes[116], 4);
    EXPECT_EQ(bytes[120], 5);
    EXPECT_EQ(std::memcmp(bytes + 124, killed, 4), 0);
    EXPECT_EQ(bytes[128], 7);
    EXPECT_EQ(std::memcmp(bytes + 132, required, 4), 0);
    EXPECT_EQ(bytes[136 + 58], 'k');
    EXPECT_EQ(bytes[136 + 59], 0);

    PackedObjective read;
    read.Read(bytes);
    MissionObjective back;
    read.Unpack(back);
    EXPECT_EQ(std::string(back.characterName.Text()), std::string(99, 'c'));
    EXPECT_EQ(std::string(back.textKey.Text()), std::string(59, 'k'));
    EXPECT_EQ(back.type, kObjectiveRescue);
    EXPECT_EQ(back.wholeTarget, 1);
    EXPECT_EQ(back.killedAsThreat, -6);
    EXPECT_EQ(back.requiredCount, 0x01020304);

    // These two bytes make the integer 256, which is not zero as a whole, yet the flag must read
    // as 0.
    bytes[104] = 0;
    bytes[105] = 1;
    // This also overwrites the closing zero at byte 99, so unpacking has to end the name itself.
    std::memset(bytes, 'x', 100);
    read.Read(bytes);
    read.Unpack(back);
    EXPECT_EQ(back.wholeTarget, 0) << "only the low byte counts";
    EXPECT_EQ(std::string(back.characterName.Text()), std::string(99, 'x')) << "an unterminated name is cut";
}

TEST_F(MODataTableTest, ATableRoundTripsThroughAStream) {
    MODataTable table;
    MissionObjective a, b;
    a.characterName.Assign("suspect");
    a.type = kObjectiveArrest;
    a.requiredCount = 2;
    b.characterName.Assign("boss");
    b.type = kObjectiveNeutralize;
    b.downed = 1;
    b.textKey.Assign("obj_boss");
    table.Add(a);
    table.Add(b);

    // Room for the 4-byte count, two records and 8 spare bytes.
    uint8_t buffer[4 + 2 * kPackedObjectiveSize + 8] = {};
    GMemStream out;
    out.OpenOnBuffer(buffer, sizeof buffer, false, GStream::kReadWrite);
    EXPECT_EQ(table.Serialize(out), 1);
    EXPECT_EQ(buffer[0], 2);

    GMemStream in;
    // One byte short of two records: the stored count still says 2, but only the first can be
    // read. The call reports success all the same, so a caller has to look at Count to notice the
    // loss.
    in.OpenOnBuffer(buffer, 4 + 2 * kPackedObjectiveSize - 1, false, GStream::kRead);
    MODataTable copy;
    EXPECT_EQ(copy.Deserialize(in), 1);
    EXPECT_EQ(copy.Count(), 1) << "a record that reads short ends the loop";
    in.Seek(0);
    in.OpenOnBuffer(buffer, 4 + 2 * kPackedObjectiveSize, false, GStream::kRead);
    MODataTable whole;
    EXPECT_EQ(whole.Deserialize(in), 1);
    ASSERT_EQ(whole.Count(), 2);
    EXPECT_STREQ(whole.Find("boss", kObjectiveNeutralize)->textKey.Text(), "obj_boss");
    EXPECT_EQ(whole.Find("suspect", kObjectiveArrest)->requiredCount, 2);

    GMemStream empty;
    // Three bytes cannot hold the 4-byte count, and in that case reading does return 0.
    empty.OpenOnBuffer(buffer, 3, false, GStream::kRead);
    EXPECT_EQ(MODataTable().Deserialize(empty), 0);

    // Ten bytes take the count but not a record. Unlike a record that reads short, one that cannot
    // be written makes the call return 0.
    uint8_t small[10];
    GMemStream full;
    full.OpenOnBuffer(small, sizeof small, false, GStream::kReadWrite);
    EXPECT_EQ(table.Serialize(full), 0) << "a record that did not fit";
}

// Code 0 stands for none and is also what an unknown name gives, which is why the Escort line was
// skipped when objectives were read.
TEST_F(MODataTableTest, ObjectiveAndEventNames) {
    EXPECT_EQ(ParseObjectiveType("securEEvidence"), kObjectiveSecureEvidence);
    EXPECT_EQ(ParseObjectiveType("none"), 0);
    EXPECT_EQ(ParseObjectiveType("Escort"), 0);
    EXPECT_EQ(ParseGameEventType("custom7"), 28);
    EXPECT_EQ(ParseGameEventType("KilledThreat"), 5);
    EXPECT_EQ(ParseGameEventType("none"), 0);
    EXPECT_STREQ(GameEventTypeName(16), "SecuredEvidence");
    EXPECT_STREQ(GameEventTypeName(29), "none");
    // Starts at 1 because 0 is the none code. Each code must come back from its own name, which
    // would fail if two codes shared one.
    for (int32_t code = 1; code < kGameEventTypeCount; ++code)
        EXPECT_EQ(ParseGameEventType(GameEventTypeName(code)), code);
}
