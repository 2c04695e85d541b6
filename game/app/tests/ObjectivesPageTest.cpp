// The objectives and status page: layout, fonts, unforeseen events, the
// elapsed time and each kind's title and status words.
#include <gtest/gtest.h>

#include <string>

#include "CareerTestSupport.h"
#include "game/app/ObjectiveText.h"
#include "game/app/ObjectivesPage.h"
#include "game/data/MODataTable.h"

using namespace careertest;

namespace {

// Moves on by one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Fills the summary from the front and leaves the remaining bytes as they were made. In the cases
// below byte 0 gives the state (0 open, 1 done, 2 failed) and the last of the eight equals the
// required count. The list must not be longer than the array, as nothing checks it.
ObjectiveSummary Status(std::initializer_list<uint8_t> bytes) {
    ObjectiveSummary summary;
    size_t i = 0;
    for (const uint8_t b : bytes)
        summary.bytes[i++] = b;
    return summary;
}

// Gives the page short made-up words in place of the game's texts, so the tests can tell from the
// output which string was used and in which place.
class ObjectivesPageTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        // Gives the character boss the display name "Big Boss", which the arrest of a named
        // suspect must show in its title.
        files->Put("characters.dat", "Characters\n{\nboss 1 1 1 1 1 BGboss default Big Boss\n}\n");
        files->Put("objectives.dat",
                   "Strings\n{\nplaceholder -\nObjectives OBJ\nStatus STAT\nComplete Done\nFailed Lost\n"
                   "InProgress Open\nNeutralized neut\nArrested arr\nEscaped esc\nDetained det\nDowned down\n"
                   "Rescued resc\nSaved saved\nDefused def\nSecured sec\nRequiredEventsOccurred req\n"
                   "PreventEventsOccurred prev\nArrestSuspects Arrest %d suspects\nArrestSuspect Arrest the suspect\n"
                   "ArrestNamedSuspect Arrest %s\nRescueHostages Rescue %d\nSaveCivilian Save one\n"
                   "DefuseBombs Defuse\nSecureEvidence Evidence\nPreventEvents Prevent\nRequireEvent Require\n"
                   "UnforseenEvents UNFORESEEN\nOfficersDown %d officers down\nUnknownSuspectsNeutralized %d dead\n"
                   "ElapsedTime Time\nBombDetonation BOOM\nWhatALlama llama\nCustomKey Custom %n %d\n}\n");
    }
    // The objective texts are kept outside the fixture. Releasing them here lets the next test
    // read its own objectives.dat, which one of them replaces with a shorter file.
    void TearDown() override {
        ReleaseObjectiveTexts();
        CareerTest::TearDown();
    }
    // The named flag tells an objective about one particular character, such as boss, from one
    // about a kind, such as Suspect.
    MissionObjective Make(int32_t type, const char* name, int32_t required, bool named = false) {
        MissionObjective objective;
        objective.characterName.Assign(name);
        objective.type = type;
        objective.requiredCount = required;
        objective.wholeTarget = named;
        return objective;
    }
    // Returns copies as standard strings, because the two engine strings end with this function.
    std::pair<std::string, std::string> Line(const MissionObjective& objective, const ObjectiveSummary& status,
                                             bool final = false) {
        Str title, text;
        FormatObjectiveLine(&status, &objective, &title, &text, final);
        return {title.Text(), text.Text()};
    }
};

} // namespace

// The headings stand at height 45 and the first objective at 60. Its status takes three pieces 12
// apart, at 60, 72 and 84, so the time follows at 96. 3725 seconds are 3600 + 120 + 5, shown as
// 01:02:05.
TEST_F(ObjectivesPageTest, PageLayoutFontsAndTime) {
    MODataTable table;
    table.Add(Make(kObjectiveArrest, "Suspect", 3));
    const ObjectiveSummary statuses[] = {Status({2, 0, 0, 1, 1, 0, 0, 3})};
    ObjectivesPageInput input;
    input.statuses = statuses;
    input.count = 1;
    input.objectives = &table;
    input.stats.elapsedSeconds = 3725;
    Str out;
    BuildObjectivesText(input, out);
    const std::string page = out.Text();
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // page begins.
    EXPECT_EQ(page.rfind("<FONT=Arial_15pt_WHITE_Vest><POS=10 45><TEXT=OBJ><POS=310 45><TEXT=STAT>", 0), 0u);
    EXPECT_NE(page.find("<POS=10 60><TEXT=Arrest 3 suspects>"), std::string::npos);
    EXPECT_NE(page.find("<FONT=Hel_11pt_RED_Briefing><POS=310 60><TEXT=Lost><POS=310 72><TEXT=   1 esc>"
                        "<POS=310 84><TEXT=   1 arr>"),
              std::string::npos);
    EXPECT_EQ(CountOf(page, "<FONT=Hel_11pt_RED_Briefing>"), 1u); // one tag for the three pieces
    EXPECT_EQ(page.find("UNFORESEEN"), std::string::npos);
    EXPECT_NE(page.find("<POS=10 96><TEXT=Time 01:02:05>"), std::string::npos);
}

// The counter lines under a status move the next objective down whole: its status stays on its title's row.
TEST_F(ObjectivesPageTest, TheNextObjectiveKeepsItsStatusOnItsRowAfterCounterLines) {
    MODataTable table;
    table.Add(Make(kObjectiveArrest, "Suspect", 3));
    table.Add(Make(kObjectiveSave, "Civilian", 1));
    // The first status fails with two counters and so takes three rows, 60 to 84. The second
    // objective must then start at 96 in both columns.
    const ObjectiveSummary statuses[] = {Status({2, 0, 0, 1, 1, 0, 0, 3}), Status({1, 0, 0, 1, 0, 0, 0, 1})};
    ObjectivesPageInput input;
    input.statuses = statuses;
    input.count = 2;
    input.objectives = &table;
    Str out;
    BuildObjectivesText(input, out);
    const std::string page = out.Text();
    EXPECT_NE(page.find("<POS=310 84><TEXT=   1 arr><FONT=Hel_11pt_Tan_inventory#><POS=10 96><TEXT=Save one>"
                        "<FONT=Hel_11pt_GREEN_Briefing><POS=310 96><TEXT=Done>"),
              std::string::npos)
        << page;
}

// Without objectives the page goes from the headings straight to the unforeseen events: their
// title at 72, the first event 16 lower at 88 and the next 12 lower at 100. Each event has its own
// font, while the title needs no new font tag after the heading.
TEST_F(ObjectivesPageTest, UnforeseenEventsAndTheBomb) {
    ObjectivesPageInput input;
    input.stats.counters[0] = 2; // officers down
    input.stats.counters[7] = 1; // suspects neutralized
    input.stats.suspectKilled = 1;
    Str out;
    BuildObjectivesText(input, out);
    std::string page = out.Text();
    EXPECT_NE(page.find("<POS=310 45><TEXT=STAT><POS=10 72><TEXT=UNFORESEEN>"), std::string::npos); // same font
    EXPECT_NE(page.find("<FONT=Hel_11pt_blue><POS=10 88><TEXT=2 officers down>"), std::string::npos);
    EXPECT_NE(page.find("<FONT=Hel_11pt_RED_Briefing><POS=10 100><TEXT=1 dead>"), std::string::npos);

    // The counters keep their values, yet the explosion must push the officers' line off the page.
    input.bombDetonated = true;
    // Writes into the same string again; the old page has to be replaced, or its lines would still
    // be found below.
    BuildObjectivesText(input, out);
    page = out.Text();
    EXPECT_NE(page.find("BOOM"), std::string::npos);
    EXPECT_EQ(page.find("officers down"), std::string::npos);
}

// The same input is built twice and differs only in the final flag: an objective that is still
// open reads Open in blue during the mission and Lost in red at its end.
TEST_F(ObjectivesPageTest, OpenObjectivesAreRedAndFailedOnTheFinalPage) {
    MODataTable table;
    table.Add(Make(kObjectiveDefuseBombs, "Officer", 2));
    const ObjectiveSummary statuses[] = {Status({0, 0, 0, 0, 0, 0, 0, 2})};
    ObjectivesPageInput input;
    input.statuses = statuses;
    input.count = 1;
    input.objectives = &table;
    Str out;
    BuildObjectivesText(input, out);
    EXPECT_NE(std::string(out.Text()).find("<FONT=Hel_11pt_blue><POS=310 60><TEXT=Open>"), std::string::npos);
    input.final = true;
    BuildObjectivesText(input, out);
    EXPECT_NE(std::string(out.Text()).find("<FONT=Hel_11pt_RED_Briefing><POS=310 60><TEXT=Lost>"), std::string::npos);
}

// Each row gives an objective, its status bytes and the expected words. An empty title means that
// the title is not compared.
TEST_F(ObjectivesPageTest, TitlesAndStatusesByKind) {
    struct Case {
        MissionObjective objective;
        ObjectiveSummary status;
        bool final;
        const char* title;
        const char* text;
    };
    // A single suspect gets a title without a number, three get "Arrest 3 suspects". A named
    // suspect who is merely detained is open during the mission but counts as escaped on the final
    // page. For neutralizing, bytes 1 and 2 are added, so 1 and 1 give "2 neut". Two of four
    // pieces of evidence read "2-4 sec". The types 0 and 9 give no status text.
    const Case cases[] = {
        {Make(kObjectiveArrest, "Suspect", 1), Status({1, 0, 0, 1, 0, 0, 0, 1}), false, "Arrest the suspect", "Done"},
        {Make(kObjectiveArrest, "Suspect", 3), Status({0, 1, 0, 0, 0, 0, 0, 3}), false, "Arrest 3 suspects", "Open"},
        {Make(kObjectiveArrest, "boss", 1, true), Status({0, 0, 0, 0, 0, 1, 0, 1}), false, "Arrest Big Boss",
         "Open (det)"},
        {Make(kObjectiveArrest, "boss", 1, true), Status({0, 0, 0, 0, 0, 1, 0, 1}), true, "Arrest Big Boss",
         "Lost (esc)"},
        {Make(kObjectiveArrest, "boss", 1, true), Status({0, 0, 1, 0, 0, 0, 0, 1}), false, "Arrest Big Boss",
         "Lost (neut)"},
        {Make(kObjectiveNeutralize, "Suspect", 2), Status({1, 1, 1, 0, 0, 0, 0, 2}), false, "", "Done (2 neut)"},
        {Make(kObjectiveNeutralize, "Suspect", 3), Status({1, 1, 0, 2, 0, 0, 0, 3}), false, "",
         "Done\n   2 arr\n   1 neut"},
        {Make(kObjectiveRescue, "Hostage", 2), Status({2, 0, 1, 1, 0, 0, 0, 2}), false, "Rescue 2",
         "Lost\n   1 neut\n   1 resc"},
        {Make(kObjectiveSave, "Civilian", 1), Status({0, 0, 0, 0, 0, 0, 1, 1}), false, "Save one", "Open\n   0 saved"},
        {Make(kObjectiveDefuseBombs, "Officer", 3), Status({0, 0, 0, 0, 0, 1, 0, 3}), false, "Defuse", "Open (1 def)"},
        {Make(kObjectiveSecureEvidence, "Officer", 4), Status({0, 0, 0, 0, 0, 2, 0, 4}), false, "Evidence",
         "Open (2-4 sec)"},
        {Make(kObjectivePreventEvents, "DumbOrder", 2), Status({0, 0, 0, 0, 0, 1, 0, 2}), true, "Prevent",
         "Lost (1 prev)"},
        {Make(kObjectivePreventEvents, "DumbOrder", 2), Status({1, 0, 0, 0, 0, 0, 0, 2}), false, "Prevent", "Done"},
        {Make(kObjectiveRequireEvents, "HitPlane", 1), Status({0, 0, 0, 0, 0, 0, 0, 1}), false, "Require", "Open"},
        {Make(0, "x", 1), Status({}), false, "", ""},
        {Make(9, "x", 1), Status({}), false, "", ""},
    };
    for (const Case& c : cases) {
        const auto [title, text] = Line(c.objective, c.status, c.final);
        // The strings set up above hold no title for neutralizing, so those rows check the status
        // alone.
        if (*c.title) {
            EXPECT_EQ(title, c.title) << c.text;
        }
        EXPECT_EQ(text, c.text) << c.title;
    }
}

// The text from the data file is "Custom %n %d". Only the %d is filled in, with the required count
// 2, and the %n stays as plain text. In an ordinary printf, %n would store a number through an
// argument that is not there.
TEST_F(ObjectivesPageTest, TextKeysGoThroughTheCheckedFormatAndTheCheatHidesEveryStatus) {
    MissionObjective objective = Make(kObjectiveArrest, "Suspect", 2);
    objective.textKey.Assign("CustomKey");
    const auto [title, text] = Line(objective, Status({0, 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(title, "Custom %n 2");
    // With this flag set, the status is replaced by the llama text whatever the objective's state.
    state.prefs.CheatFlags = 4096;
    EXPECT_EQ(Line(objective, Status({0, 0, 0, 0, 0, 0, 0, 2})).second, "llama");
    state.prefs.CheatFlags = 0;
}

// Runs a short mission through the career: the boss is evacuated, which fulfils the single arrest,
// and the page is then made from what the career has stored.
TEST_F(ObjectivesPageTest, TheCareersDebriefPageUsesTheStoredSummary) {
    // Replaces the file from SetUp, now with a section of objectives for the map lobby.
    files->Put("objectives.dat", "Strings\n{\nplaceholder -\nComplete Done\nElapsedTime Time\n}\n"
                                 "Objectives_lobby\n{\nboss Arrest 1\n}\n");
    world.Add("boss", 20, kCharTypeSuspect);
    // The clock is set before the mission begins, so the elapsed time is 65 - 5 = 60 seconds,
    // shown as 00:01:00, and not the clock's own value.
    world.time = 5;
    career.BeginMission();
    Event(kEventEvacuated, 0, 20);
    world.time = 65;
    career.ScoreMission();
    MissionSummaryHeader header;
    std::vector<ObjectiveSummary> summaries;
    // Must come after the scoring and before the page is formatted. The header and the list are
    // needed only for the call; the formatting takes neither of them.
    career.BuildMissionSummary(nullptr, header, summaries);
    const std::string page = career.FormatObjectivesText().Text();
    EXPECT_NE(page.find("<FONT=Hel_11pt_GREEN_Briefing><POS=310 60><TEXT=Done>"), std::string::npos) << page;
    EXPECT_NE(page.find("Time 00:01:00"), std::string::npos) << page;
}
