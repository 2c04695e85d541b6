// Choosing the scenario, its objective lines, stepping the sides' entry
// points and the packed entry point lists of a network game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "game/app/ModManager.h"
#include "game/app/ObjectiveText.h"
#include "game/app/ScenarioInfo.h"

using namespace apptest;

namespace {

// Builds one objective. An empty key leaves the choice of text to kind, target and count; a given
// key overrides that choice.
ScenarioObjective Objective(const char* target, const char* kind, int32_t count, const char* key = "") {
    ScenarioObjective o;
    o.target.Assign(target);
    o.kind.Assign(kind);
    o.count = count;
    o.textKey.Assign(key);
    return o;
}

// Name and label differ on purpose, so a check shows which of the two was used: the host displays
// "label front", while the packed lists carry "front".
ScenarioStartEntry Start(const char* name) {
    ScenarioStartEntry e;
    e.name.Assign(name);
    e.label.Assign((std::string("label ") + name).c_str());
    return e;
}

// The scenario list of the current map and the career's entry ports.
class ScenarioLinks : public RecordingLinks {
public:
    // Past either end the answer is null, which is how the setup learns that a scenario does not
    // exist.
    const char* GetScenarioName(int32_t index) override {
        return index >= 0 && index < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(index)].c_str()
                                                                        : nullptr;
    }
    // Points into the vector, so the result holds only until scenarios is resized or replaced.
    const ScenarioInfo* GetScenario(int32_t index) override {
        return index >= 0 && index < static_cast<int32_t>(scenarios.size()) ? &scenarios[static_cast<size_t>(index)]
                                                                            : nullptr;
    }
    // Only recorded: selected stays at -1 until the setup really makes the call.
    void SelectScenario(int32_t index) override { selected = index; }
    const char* GetEntryPointName(int32_t side, int32_t index) override {
        // Null makes the setup fall back to the menu text built from mission name and port.
        if (!portTexts) return nullptr;
        return RecordingLinks::GetEntryPointName(side, index);
    }
    int32_t GetCareerEntryPort(int32_t side) override { return ports[side]; }
    void SetCareerEntryPort(int32_t side, int32_t index) override { ports[side] = index; }
    // Three ports that wrap both ways. Adding 3 keeps a step back from going negative: from port
    // 0, (0 - 1 + 3) % 3 = 2.
    void StepCareerEntryPort(int32_t side, int32_t step) override { ports[side] = (ports[side] + step + 3) % 3; }
    const char* GetCareerMissionName() override { return "depot"; }

    // names and scenarios run in parallel: the same index must mean the same scenario in both.
    std::vector<std::string> names;
    std::vector<ScenarioInfo> scenarios;
    int32_t selected = -1;
    int32_t ports[2] = {};
    bool portTexts = true;
};

// Supplies the text files and a list of three scenarios, of which only index 1, the raid, has
// content. Its two officer entries against one opposing entry let the tests tell the sides apart,
// and every test starts as host.
class ScenarioChoiceTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        SetSetupLinks(&scenarios);
        // Objective lines are looked up here by key. Texts with %d take the count, those with %s
        // the target's name.
        files->Put("objectives.dat", "Strings\n{\nplaceholder -\nArrestSuspects Arrest the %d suspects\n"
                                     "ArrestNamedSuspect Arrest %s\nRescueNamedHostage Free %s now\n"
                                     "SecureEvidence Secure %s\nobj_percent 100% of %s\n}\n");
        files->Put("strings.dat", "Strings\n{\nplaceholder held\nDefuseBomb Defuse it\nDefuseBombs Defuse them\n}\n");
        files->Put("menustrings.dat", "Strings\n{\nplaceholder held\ndepot2 Loading dock\n}\n");
        ScenarioInfo raid;
        raid.title.Assign("Raid");
        raid.description.Assign("Take the house.");
        ScenarioCharacter rick;
        // An objective's target is compared with name, but the line shows displayName.
        rick.name.Assign("Rick");
        rick.displayName.Assign("Rick the Knife");
        raid.characters.push_back(rick);
        raid.officerStarts = {Start("front"), Start("back")};
        raid.opposingStarts = {Start("cellar")};
        scenarios.names = {"first", "second", ""};
        scenarios.scenarios = {ScenarioInfo(), raid, ScenarioInfo()};
        setup.host = 1;
    }
    // The objective texts are released before the base fixture goes down, so the next test starts
    // without them.
    void TearDown() override {
        ReleaseObjectiveTexts();
        AppTest::TearDown();
    }
    // Always built against the raid, the one scenario with a character that a target can name.
    std::string Line(const ScenarioObjective& objective) {
        Str out;
        BuildObjectiveLine(scenarios.scenarios[1], objective, out);
        return out.Text();
    }
    GameSetup& setup = state.setup;
    ScenarioLinks scenarios;
};

} // namespace

TEST_F(ScenarioChoiceTest, ObjectiveLines) {
    // Longer than a target's name may become in a line: 127 characters of it remain after "Arrest
    // ".
    const std::string longName(600, 'n');
    // The target "Suspect" picks the counted text and other targets the named one, with the name
    // itself shown if no character has it. A key that is not found serves as the text. Only %s is
    // replaced in a keyed text: "100% of %s" keeps its percent sign, and "%s%n%x" keeps %n and %x,
    // so file text is not treated as a full format string.
    const struct {
        ScenarioObjective objective;
        std::string line;
    } cases[] = {
        {Objective("Suspect", "Arrest", 3), "Arrest the 3 suspects"},
        {Objective("Rick", "Arrest", 1), "Arrest Rick the Knife"},
        {Objective("Nobody", "Rescue", 1), "Free Nobody now"},
        {Objective("Suspect", "RequireEvents", 1), ""},
        {Objective("Suspect", "PreventEvents", 1, "no_such_key"), "no_such_key"},
        {Objective("x", "SecureEvidence", 1), "Secure %s"},
        {Objective("x", "DefuseBombs", 1), "Defuse it"},
        {Objective("x", "DefuseBombs", 2), "Defuse them"},
        {Objective("Rick", "Arrest", 1, "obj_percent"), "100% of Rick the Knife"},
        {Objective("Rick", "Arrest", 1, "%s%n%x"), "Rick the Knife%n%x"},
        {Objective(longName.c_str(), "Arrest", 1), "Arrest " + longName.substr(0, 127)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Line(c.objective), c.line) << c.objective.kind.Text() << " " << c.objective.textKey.Text();
}

TEST_F(ScenarioChoiceTest, TheHostChoosesACustomScenario) {
    // Set before SetScenario, which builds the objectives text at once.
    scenarios.scenarios[1].objectives = {Objective("Suspect", "Arrest", 3), Objective("Rick", "Arrest", 1)};
    // Old choices for the setup and the career; both must return to 0, because an index into the
    // former list means nothing in the new one.
    setup.entryPointIndex[0] = 1;
    scenarios.ports[0] = 2;
    setup.SetScenario(1);
    EXPECT_EQ(setup.scenarioIndex, 1);
    EXPECT_EQ(scenarios.selected, 1);
    EXPECT_STREQ(setup.scenarioName.Text(), "second");
    EXPECT_STREQ(setup.scenarioTitle.Text(), "Raid");
    // The description, an empty line, then one line for each objective, with no line break after
    // the last.
    EXPECT_STREQ(setup.objectivesText.Text(), "Take the house.\n\nArrest the 3 suspects\nArrest Rick the Knife");
    EXPECT_EQ(setup.GetEntryPointIndex(0), 0);
    EXPECT_EQ(scenarios.ports[0], 0);
    EXPECT_STREQ(setup.GetEntryPointName(0), "label front");
    EXPECT_STREQ(setup.GetEntryPointName(1), "label front") << "co-op: both sides use the officers' entries";
}

TEST_F(ScenarioChoiceTest, AScenarioPastTheListIsTheStandardOne) {
    setup.scenarioName.Assign("old");
    // The list has three scenarios, so 5 falls back to the standard one. The old name is cleared
    // and the links are not told of any selection.
    setup.SetScenario(5);
    EXPECT_EQ(setup.scenarioIndex, kScenarioStandard);
    EXPECT_STREQ(setup.scenarioName.Text(), "");
    EXPECT_EQ(scenarios.selected, -1);
}

// A client keeps the index and resets its entry points, but the title stays as received from the
// host and no scenario is selected in its own list.
TEST_F(ScenarioChoiceTest, AClientOnlyStoresTheChoice) {
    setup.host = 0;
    setup.scenarioTitle.Assign("from host");
    setup.entryPointIndex[1] = 2;
    setup.SetScenario(1);
    EXPECT_EQ(setup.scenarioIndex, 1);
    EXPECT_EQ(setup.GetEntryPointIndex(1), 0);
    EXPECT_STREQ(setup.scenarioTitle.Text(), "from host");
    EXPECT_EQ(scenarios.selected, -1);
}

// The entry points come from three sources in turn: the drop-in mission's list, the career's ports
// and the custom scenario's starts. Each is stepped past an end to show that it wraps at its own
// length.
TEST_F(ScenarioChoiceTest, EntryPointsStepAndWrapThroughTheirSource) {
    DropInMission mission;
    for (const char* name : {"north", "east", "south", "west"})
        mission.entryPoints.emplace_back(name);
    setup.dropInMission = &mission;
    // The last of four, so the next step must wrap to 0.
    setup.entryPointIndex[0] = 3;
    setup.NextEntryPoint(0);
    EXPECT_EQ(setup.GetEntryPointIndex(0), 0);
    EXPECT_STREQ(setup.GetEntryPointName(0), "north");
    EXPECT_EQ(scenarios.ports[0], 0);
    setup.PreviousEntryPoint(0);
    EXPECT_EQ(setup.GetEntryPointIndex(0), 3);
    EXPECT_STREQ(setup.GetEntryPointName(0), "west");
    // The setup wraps over its four entries itself and hands the career the finished index, so 3
    // arrives although the career's own stepping knows only 0 to 2.
    EXPECT_EQ(scenarios.ports[0], 3) << "the career is told";

    setup.dropInMission = nullptr; // a built-in map: the career steps its own ports
    scenarios.ports[1] = 0;
    setup.PreviousEntryPoint(1);
    EXPECT_EQ(setup.GetEntryPointIndex(1), 2);
    EXPECT_STREQ(setup.GetEntryPointName(1), "side1-entry2");
    scenarios.portTexts = false;
    // Mission "depot" and port 2 make the key "depot2", which menustrings.dat translates.
    setup.UpdateEntryPointName(1);
    EXPECT_STREQ(setup.GetEntryPointName(1), "Loading dock") << "the menu text of the mission and port";

    setup.SetScenario(1);
    // In this game type side 1 has entries of its own instead of sharing the officers'.
    setup.gameType = kGameTeamDeathmatch;
    setup.NextEntryPoint(0);
    EXPECT_STREQ(setup.GetEntryPointName(0), "label back");
    // With a single entry the step wraps back onto itself.
    setup.NextEntryPoint(1);
    EXPECT_STREQ(setup.GetEntryPointName(1), "label cellar") << "one opposing entry";
}

TEST_F(ScenarioChoiceTest, TheHostPacksTheStartEntriesForItsClients) {
    EXPECT_STREQ(setup.BuildScenarioNameLists().Text(), "") << "no custom scenario";
    setup.SetScenario(1);
    // Each name stands between characters 2 and 3, and character 1 divides the officers' list from
    // the opposing one. The literals are split because a hex escape takes in every hex digit after
    // it: "\x02" directly followed by the f of front would be read as \x02f.
    EXPECT_STREQ(setup.BuildScenarioNameLists().Text(), "\x02"
                                                        "front\x03\x02"
                                                        "back\x03\x01\x02"
                                                        "cellar\x03");
}

TEST_F(ScenarioChoiceTest, AClientUnpacksTheHostsLists) {
    setup.host = 0;
    setup.gameType = kGameTeamDeathmatch;
    setup.scenarioIndex = 0;
    // Both sides ask for the second entry. It exists in the first list and stays; the second list
    // has one name, so that index falls back to 0.
    setup.entryPointIndex[0] = 1;
    setup.entryPointIndex[1] = 1;
    setup.ParseScenarioNameLists("\x02"
                                 "front\x03\x02"
                                 "back\x03\x01\x02"
                                 "cellar\x03");
    ASSERT_EQ(setup.entryPointLists[0].Count(), 2);
    ASSERT_EQ(setup.entryPointLists[1].Count(), 1);
    EXPECT_EQ(setup.GetEntryPointIndex(0), 1);
    EXPECT_EQ(setup.GetEntryPointIndex(1), 0) << "past list B";
    // Only names travel, not labels, so a client shows "back" where the host shows "label back".
    EXPECT_STREQ(setup.GetEntryPointName(0), "back");
    EXPECT_STREQ(setup.GetEntryPointName(1), "cellar");
    // Packing the unpacked lists gives the host's text again, so nothing is lost on the way.
    EXPECT_STREQ(setup.BuildScenarioNameLists().Text(), "\x02"
                                                        "front\x03\x02"
                                                        "back\x03\x01\x02"
                                                        "cellar\x03");

    // Incomplete texts. A name counts only with both its opening and its closing character; a
    // stray closing character or an opening one at the end adds nothing.
    const struct {
        const char* text;
        int32_t a, b;
    } cases[] = {
        {"\x02"
         "one\x03\x02"
         "two\x03",
         2, 0}, // no character 1: list A only
        {"", 0, 0},
        {"\x02"
         "open\x01\x02"
         "x\x03",
         0, 1}, // an unclosed name is dropped
        {"junk\x03\x03\x02", 0, 0},
    };
    // All cases go through the same setup, so entries left over from the case before would show up
    // in the counts.
    for (const auto& c : cases) {
        setup.ParseScenarioNameLists(c.text);
        EXPECT_EQ(setup.entryPointLists[0].Count(), c.a) << c.text;
        EXPECT_EQ(setup.entryPointLists[1].Count(), c.b) << c.text;
    }
}
