// The scenario reader and list: sections and their lines, refused files,
// grouping by map, selection, weapons by target name and the start texts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CareerTestSupport.h"
#include "game/app/ScenarioList.h"
#include "game/data/Random.h"
#include "platform/files.h"
#include "platform/tests/TempDir.h"

using namespace careertest;

namespace {

// A good file's parts; each test replaces the one it is about.
struct Parts {
    // The map name matters to the tests: Only looks for its scenario under "lobby".
    std::string info = "Mission_Info\n{\nMapName\tlobby\nShortName\tRaid\n}\n";
    // Target, kind and count; the rest of the line, spaces included, is the text key.
    std::string objectives = "Objectives\n{\nboss Arrest 1 ArrestNamed suspect\n}\n";
    // After the start's name come its rooms, separated by tabs, and at least one is required.
    std::string starts = "VESK_Start\n{\nfront\tHall\tPorch\n}\nTerr_Start\n{\nback\tCellar\n}\n";
    // Name, target name, display name, state, two weapons each with its ammunition percentage,
    // health, nine switches, and the rooms at the end.
    std::string characters = "Characters\n{\nBGboss\tboss\t\"The "
                             "Boss\"\tNONE\trifle\t50\tpistol\t25\t90\t1\t1\t1\t1\t1\t1\t1\t1\t1\tOffice\n}\n";
    std::string scoring;
    // Scoring has to come last, since the reader takes nothing after that section.
    std::string Text() const { return info + objectives + starts + characters + scoring; }
};

// Keeps copies of the class name and texts of each spawn in the order of the calls, so the tests
// can compare them after the spawning code has returned.
struct SpawnRecorder : StartSpawner {
    void Spawn(const char* className, const std::vector<std::string>& texts) override {
        spawned.emplace_back(className, texts);
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> spawned;
};

class ScenarioListTest : public CareerTest {
protected:
    // The result is the reader's verdict on the file. The stream ends with this call, and the file
    // name without its extension becomes the scenario's name.
    bool Load(const std::string& text, const char* fileName = "raid.scn") {
        auto stream = tabletest::StreamOf(text);
        return list.LoadScenarioFile(*stream, fileName);
    }
    // Also leaves "lobby" as the selected map, which later calls by index in the same test depend
    // on. Null if no scenario was accepted.
    Scenario* Only() {
        list.SelectMap("lobby");
        return list.GetScenario(0);
    }
    ScenarioList list;
};

} // namespace

TEST_F(ScenarioListTest, AGoodFileReadsEverySection) {
    ASSERT_TRUE(Load(Parts().Text()));
    const Scenario* s = Only();
    ASSERT_NE(s, nullptr);
    // From the file name raid.scn, while the two checks after it take their text from ShortName.
    EXPECT_STREQ(s->name.Text(), "raid");
    EXPECT_STREQ(s->shortName.Text(), "Raid");
    EXPECT_STREQ(s->title.Text(), "Raid");
    ASSERT_EQ(s->objectives.size(), 1u);
    EXPECT_STREQ(s->objectives[0].kind.Text(), "Arrest");
    // The key is the whole rest of the line, not just its next word.
    EXPECT_STREQ(s->objectives[0].textKey.Text(), "ArrestNamed suspect");
    ASSERT_EQ(s->officerStarts.size(), 1u);
    EXPECT_EQ(s->officerStarts[0].rooms.size(), 2u);
    const ScenarioCharacter& boss = s->characters.at(0);
    EXPECT_STREQ(boss.displayName.Text(), "The Boss");
    EXPECT_EQ(boss.weapon, 1);
    // 0 is the pistol here, not the lack of a weapon.
    EXPECT_EQ(boss.weapon2, 0);
    EXPECT_EQ(boss.ammoPercent2, 25);
    EXPECT_EQ(boss.health, 90);
    EXPECT_EQ(boss.immuneToGas, 1);
    // Comes from the eighth switch after health. The other switches that feed the flags set a bit
    // when they are 0, and in this file they are all 1.
    EXPECT_EQ(boss.spawnFlags, 128u);
    EXPECT_EQ(boss.type, 3);
    EXPECT_EQ(boss.friendly, 0);
    // Slots that the file does not mention keep this marker, by which the spawning code passes
    // over them.
    EXPECT_EQ(s->startPositions[9].x, kUnsetStart);
}

TEST_F(ScenarioListTest, FileRules) {
    struct Case {
        const char* what;
        // A pointer to a member, so each case names the one section it replaces while the others
        // stay good. A refusal can then come only from the replaced section.
        std::string Parts::*part;
        std::string text;
        bool good;
    };
    // Headers may be missing and tabs may be doubled, but a ShortName without a value, a short
    // objective line, a missing objective or a line without a room refuses the whole file.
    const Case cases[] = {
        {"keys without a header", &Parts::info, "MapName\tlobby\nShortName\tRaid\n}\n", true},
        {"two tabs are one separator", &Parts::info, "\t\tMapName\t\tlobby\nShortName\t\tRaid\n}\n", true},
        {"ShortName without value", &Parts::info, "MapName\tlobby\nShortName\n}\n", false},
        {"ShortName with only tabs", &Parts::info, "MapName\tlobby\nShortName\t\t\n}\n", false},
        {"no ShortName", &Parts::info, "MapName\tlobby\n}\n", false},
        {"an objective of two fields", &Parts::objectives, "Objectives\n{\nboss Arrest\n}\n", false},
        {"no objective", &Parts::objectives, "", false},
        {"a start without a room", &Parts::starts, "VESK_Start\n{\nfront\n}\nTerr_Start\n{\nback\tCellar\n}\n", false},
        {"a character without a room", &Parts::characters, "Characters\n{\nBGboss\tboss\t\"B\"\tNONE\n}\n", false},
    };
    for (const Case& c : cases) {
        Parts parts;
        parts.*c.part = c.text;
        // A new list for each case, so no earlier scenario can affect the result.
        ScenarioList fresh;
        auto stream = tabletest::StreamOf(parts.Text());
        EXPECT_EQ(fresh.LoadScenarioFile(*stream, "x.scn"), c.good) << c.what;
    }
}

TEST_F(ScenarioListTest, DescriptionsJoinAndUnescape) {
    Parts parts;
    // The file holds a backslash and a letter, not real line breaks: \n becomes a line break and
    // \/ a slash. The lines of the long description are joined without their line ends, and the
    // leading space of the second is dropped, which gives "First part,then".
    parts.info = "MapName\tlobby\nShortName\tRaid\nLoadingText\tOne\\nTwo\\/Three\n[fulldesc]\nFirst part,\n"
                 " then\\nthe second\\/end\n[end]\n}\n";
    ASSERT_TRUE(Load(parts.Text()));
    EXPECT_STREQ(Only()->description.Text(), "First part,then\nthe second/end");
    EXPECT_STREQ(Only()->loadingText.Text(), "One\nTwo/Three");
}

TEST_F(ScenarioListTest, AnUnknownHeaderContinuesThePreviousSection) {
    Parts parts;
    parts.objectives = "Objectives\n{\nboss Arrest 1\n}\nWhatever\n{\nclerk Rescue 1\n}\n";
    ASSERT_TRUE(Load(parts.Text()));
    // "Whatever" neither ends the objectives nor refuses the file, so the clerk's line is read as
    // a second objective.
    ASSERT_EQ(Only()->objectives.size(), 2u);
    EXPECT_STREQ(Only()->objectives[1].target.Text(), "clerk");
}

TEST_F(ScenarioListTest, NothingAfterTheScoringSectionIsRead) {
    Parts parts;
    // The second Characters section holds a line without a room, which would refuse the file if it
    // were read. That the load succeeds shows that reading has stopped. NoValue is passed over
    // without harm.
    parts.scoring = "DM_Scoring\n{\nDeathmatchEnemyKill 5\nDeathmatchDeathPenalty\t-3\nNoValue\n}\n"
                    "Characters\n{\nwrong line without rooms\n}\n";
    ASSERT_TRUE(Load(parts.Text()));
    EXPECT_EQ(Only()->scoring[kScoreEnemyKill], 5);
    EXPECT_EQ(Only()->scoring[kScoreDeath], -3); // a key is matched as a prefix of the line
    // Not named in the file, so the standard value stays.
    EXPECT_EQ(Only()->scoring[kScoreCapture], 2);
    EXPECT_EQ(Only()->characters.size(), 1u);
    // Works on the map that Only selected above. From here the list gives out the scenario's
    // numbers, until ReadDeathmatchScoring brings the standard ones back.
    list.SelectScenarioByIndex(0);
    EXPECT_EQ(list.Scoring()[kScoreEnemyKill], 5);
    list.ReadDeathmatchScoring();
    EXPECT_EQ(list.Scoring()[kScoreEnemyKill], 1);
}

// The class name decides the side: tacman stays type 3 and hostile even when marked HOSTAGE. For
// civ the state matters, since TIED gives type 4 and none, in either case, type 2.
TEST_F(ScenarioListTest, CharacterFieldsDecideTypeSideAndFlags) {
    struct Case {
        const char* line;
        int32_t type, friendly;
        uint32_t flags;
    };
    // Nine switches follow the health, and the first is the immunity to gas. The eighth sets 128
    // when it is 1; the others set their bit when they are 0. The fourth and the ninth share bit
    // 2, as the fourth and fifth cases show. The last case turns on all bits but that one: 4 + 64
    // + 32 + 8 + 16 + 128 = 252.
    const Case cases[] = {
        {"tacman\tt\t\"T\"\tHOSTAGE\trifle\t1\tnone\t1\t100\t0\t1\t1\t1\t1\t1\t1\t0\t1\tRoom", 3, 0, 0},
        {"civ\tc\t\"C\"\tnone\trifle\t1\tnone\t1\t100\t0\t1\t1\t1\t1\t1\t1\t0\t1\tRoom", 2, 1, 0},
        {"civ\th\t\"H\"\tTIED\trifle\t1\tnone\t1\t100\t0\t1\t1\t1\t1\t1\t1\t0\t1\tRoom", 4, 1, 0},
        {"civ\tc\t\"C\"\tNONE\trifle\t1\tnone\t1\t100\t0\t1\t1\t0\t1\t1\t1\t0\t1\tRoom", 2, 1, 2},
        {"civ\tc\t\"C\"\tNONE\trifle\t1\tnone\t1\t100\t0\t1\t1\t1\t1\t1\t1\t0\t0\tRoom", 2, 1, 2},
        {"civ\tc\t\"C\"\tNONE\trifle\t1\tnone\t1\t100\t0\t0\t0\t1\t0\t0\t0\t1\t1\tRoom", 2, 1,
         4 | 64 | 32 | 8 | 16 | 128},
    };
    for (const Case& c : cases) {
        Parts parts;
        parts.characters = std::string("Characters\n{\n") + c.line + "\n}\n";
        ScenarioList fresh;
        auto stream = tabletest::StreamOf(parts.Text());
        ASSERT_TRUE(fresh.LoadScenarioFile(*stream, "x.scn")) << c.line;
        fresh.SelectMap("lobby");
        const ScenarioCharacter& character = fresh.GetScenario(0)->characters.at(0);
        EXPECT_EQ(character.type, c.type) << c.line;
        EXPECT_EQ(character.friendly, c.friendly) << c.line;
        EXPECT_EQ(character.spawnFlags, c.flags) << c.line;
    }
}

// Map names are grouped without regard to case, so "lobby" and "LOBBY" share one group and any
// spelling selects it, with the scenarios in the order they were loaded.
TEST_F(ScenarioListTest, OneMapInTwoCasesIsOneGroup) {
    ASSERT_TRUE(Load(Parts().Text(), "a.scn"));
    Parts upper;
    upper.info = "MapName\tLOBBY\nShortName\tSecond\n}\n";
    ASSERT_TRUE(Load(upper.Text(), "b.scn"));
    EXPECT_EQ(list.Groups().size(), 1u);
    for (const char* name : {"lobby", "Lobby", "LOBBY"}) {
        list.SelectMap(name);
        EXPECT_EQ(list.GetScenarioCount(), 2) << name;
    }
    // The list shows ShortName; the file name is used only by FindScenario below.
    EXPECT_STREQ(list.ScenarioName(1), "Second");
    EXPECT_EQ(list.ScenarioName(2), nullptr);
    list.SelectMap("other");
    EXPECT_EQ(list.GetScenarioCount(), 0);
    EXPECT_EQ(list.GetScenario(0), nullptr);
    int32_t position = -1;
    // Found while "other" is the selected map, so the search is not bound to the selection. The
    // name is the file's, matched without regard to case.
    ASSERT_NE(list.FindScenario("B", &position), nullptr);
    EXPECT_EQ(position, 1);
}

TEST_F(ScenarioListTest, WeaponsComeFromTheFirstCharacterOfTheName) {
    Parts parts;
    parts.characters = "Characters\n{\n"
                       "BGa\tTwin\t\"A\"\tNONE\trifle\t40\tpistol\t30\t100\t0\t1\t1\t1\t1\t1\t1\t0\t1\tRoom\n"
                       "BGb\ttwin\t\"B\"\tNONE\tshotgun\t90\trifle\t80\t100\t0\t1\t1\t1\t1\t1\t1\t0\t1\tRoom\n}\n";
    ASSERT_TRUE(Load(parts.Text()));
    // Values that no lookup gives, so a result left unwritten would be noticed.
    int32_t w = -1, a = -1, w2 = -1, a2 = -1;
    list.GetCharacterWeapons("twin", w, a, w2, a2);
    EXPECT_EQ(w, 0); // no current scenario yet
    list.SelectMap("lobby");
    list.SelectScenarioByIndex(0);
    // Matches "Twin" and "twin" alike, and the first in file order wins: rifle with 40 and pistol
    // with 30, not the shotgun with 90.
    list.GetCharacterWeapons("TWIN", w, a, w2, a2);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(a, 40);
    EXPECT_EQ(w2, 0);
    EXPECT_EQ(a2, 30);
    // An unknown name must overwrite the 1, 40 and 30 of the previous lookup with zeros.
    list.GetCharacterWeapons("nobody", w, a, w2, a2);
    EXPECT_EQ(w + a + w2 + a2, 0);
}

// The texts are compared whole and in order. Health 100 and immunity 0 are not set by this test,
// so they are the values a new character starts with.
TEST_F(ScenarioListTest, CharacterStartTextsInOrder) {
    files->Put("skins.dat", "Skins\n{\nBGboss boss.gsm\n}\n");
    ScenarioCharacter character;
    Scenario::SetCharacter(character, "BGboss", "boss", "The Boss", 3, false, 2, 50, 1, 25);
    character.origin = GVector{1.5f, -2, 3};
    character.angle = 90;
    character.spawnFlags = 130;
    SpawnRecorder spawner;
    SpawnCharacterStart(character, spawner);
    ASSERT_EQ(spawner.spawned.size(), 1u);
    EXPECT_EQ(spawner.spawned[0].first, "char_start");
    const std::vector<std::string> expected = {"TargetName=boss", "Origin=1.500000 -2.000000 3.000000",
                                               "Angle=90.000000", "Type=3",
                                               "Skin=BGboss",     "weapon=2",
                                               "AmmoPercent=50",  "weapon2=1",
                                               "AmmoPercent2=25", "Health=100",
                                               "ImmuneToCSGas=0", "spawnflags=130",
                                               "friendly=0"};
    EXPECT_EQ(spawner.spawned[0].second, expected);

    // A name of any length is passed whole.
    character.name.Assign(std::string(500, 'n').c_str());
    // "TargetName=" has 11 characters, and 500 more from the name make 511.
    EXPECT_EQ(CharacterStartTexts(character)[0].size(), 511u);
}

// Only slots 0, 3 and 7 have a position, so three starts appear, in slot order. Slot 7 carries the
// port 2 given to side 1 above, while slot 3 stays at port 0.
TEST_F(ScenarioListTest, OfficerStartsOnlyForSetSlots) {
    Scenario scenario;
    scenario.startPositions[0] = GVector{1, 2, 3};
    scenario.startPositions[3] = GVector{4, 5, 6};
    scenario.startAngles[3] = 45;
    scenario.startPositions[7] = GVector{7, 8, 9};
    career.SetEntryPort(1, 2);
    SpawnRecorder spawner;
    scenario.SpawnOfficerStarts(spawner, &state.setup, &career);
    ASSERT_EQ(spawner.spawned.size(), 3u);
    EXPECT_EQ(spawner.spawned[1].first, "vsk_start");
    // Position is a number of its own and not the slot: slot 3 gives 10.
    const std::vector<std::string> slot3 = {"Origin=4.000000 5.000000 6.000000", "Angle=45.000000", "EntryPort=0",
                                            "Position=10", "friendly=1"};
    EXPECT_EQ(spawner.spawned[1].second, slot3);
    EXPECT_EQ(spawner.spawned[0].second[3], "Position=0");
    EXPECT_EQ(spawner.spawned[2].second[2], "EntryPort=2");
}

TEST_F(ScenarioListTest, RoomsArePickedUniformly) {
    ScenarioStartEntry entry;
    // An entry without rooms gives an empty text, not null.
    EXPECT_STREQ(PickRoom(entry), "");
    for (const char* room : {"a", "b", "c"})
        entry.rooms.emplace_back(room);
    // A fixed seed makes the draws the same on each run. With even chances, 30 draws would miss
    // one of three rooms about once in 64,000 tries.
    GameSrand(3);
    std::set<std::string> seen;
    for (int i = 0; i < 30; ++i)
        seen.insert(PickRoom(entry));
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ScenarioListTest, TheFolderIsReadInCaseBlindOrder) {
    plat::test::TempDir folder;
    // Scan looks for the Scenarios folder under the current directory, so the test moves into its
    // own folder and has to come back.
    const std::string old = plat::GetCurrentDirectory();
    ASSERT_TRUE(plat::SetCurrentDirectory(folder.path()));
    Parts second;
    second.info = "MapName\tlobby\nShortName\tSecond\n}\n";
    folder.Write("Scenarios/b.scn", second.Text());
    folder.Write("Scenarios/A.scn", Parts().Text());
    // Refused by the reader, but still one of the three files that the progress counts.
    folder.Write("Scenarios/bad.scn", "nothing");
    std::vector<int> progress;
    // Scan takes a plain callback, so the lambda may capture nothing; a static pointer is the way
    // for it to reach the local vector. It is set anew on each run.
    static std::vector<int>* seen;
    seen = &progress;
    list.Scan([](int percent) { seen->push_back(percent); });
    // Restored before the checks, so a fatal one cannot leave later tests in a folder that is
    // about to be removed.
    plat::SetCurrentDirectory(old);
    list.SelectMap("lobby");
    ASSERT_EQ(list.GetScenarioCount(), 2);
    EXPECT_STREQ(list.ScenarioName(0), "Raid");
    EXPECT_STREQ(list.ScenarioName(1), "Second");
    // Whole percentages after each of three files, rounded down: 100 / 3 = 33, 200 / 3 = 66, 300 /
    // 3 = 100.
    EXPECT_EQ(progress, (std::vector<int>{33, 66, 100}));
}
