// The menu variables: texts, frames, sprites and movies by subject and attribute.
#include <set>

#include "MenuTestSupport.h"
#include "engine/GEngine.h"

namespace menu_test {
namespace {

// The fixture's fake career and string table are filled in by a test first, then read back through
// v, the one shared menu variables object. Writes to v.currentOfficer and to services.career take
// effect on the next lookup, so the order of statements inside a test matters.
class MenuVariablesTest : public MenuTest {
protected:
    MenuVariables& v = TheMenuVariables();
    // Copies the text into a std::string, so a result held by a temporary outlives the call and
    // EXPECT_EQ compares characters instead of pointers.
    std::string Text(const char* subject, const char* attribute) {
        return v.GetMenuVariableText(subject, attribute).Text();
    }
};

// The subject picks an officer and the attribute a field. The values set here show which officer
// answers: the name given to 71 comes back for Blue1, the medals given to 68 for Leader, and the
// personality given to 12 for Player.
TEST_F(MenuVariablesTest, TextsBySubjectAndAttribute) {
    FakeCareer& c = services.career;
    c.O(71).first = "Bea";
    // One count feeds three attributes: Medal4, Medal5 and Medal6 all read medals[3] and expect
    // "2". Medal1 reads medals[0], where zero gives the word "None" and not "0".
    c.O(68).medals[3] = 2;
    c.O(68).medals[0] = 0;
    c.O(12).personality = 2;
    c.primary[68] = 2;
    // Counts are keyed by officer and item. Item 15 backs the "3 mags" row, which joins the number
    // and the "8Mag" text; item 11 backs the bare "4" expected near the end.
    c.counts[{68, 11}] = 4;
    c.counts[{68, 15}] = 3;
    c.stealth = true;
    services.strings = {
        {"Benelli", "Shotgun"}, {"8Mag", "mags"}, {"StealthOn", "Quiet"}, {"Text", "Bio: "}, {"Ofcr", "Ofc."}};
    v.currentOfficer = 71;
    c.primary[71] = 2;
    struct Case {
        const char* subject;
        const char* attribute;
        std::string expected;
    };
    // An unknown attribute on a known officer gives a fixed message, while an unbound key, an
    // unknown button or a subject without an officer gives an empty text. FullName keeps its
    // trailing space because officer 71 gets no last name here.
    const Case cases[] = {
        {"Current", "FirstName", "Bea"},
        {"Blue1", "FullName", "Ofc. Bea "},
        {"Leader", "Medal4", "2"},
        {"Leader", "Medal5", "2"},
        {"Leader", "Medal6", "2"},
        {"Leader", "Medal1", "None"},
        {"Red1", "Gibberish", "Houston. We have a problem."},
        {"Leader", "Primary", "Shotgun"}, // follows the current officer, not the subject
        {"Leader", "1911_PLCount", "3 mags"},
        {"Leader", "StealthMode", "Quiet"},
        {"Player", "Biography", "Bio: Personality2"},
        {"CommandName", "fire", "Fire"},
        {"KeyName", "fire", "Left Mouse"},
        {"KeyName", "reload", ""}, // no key bound
        {"KeyName", "nosuchbutton", ""},
        {"Suspects", "FirstName", ""}, // no officer
        {"Leader", "LeadershipTotal", "77"},
        {"Leader", "TotalSuspectsArrested", "102"},
    };
    for (const Case& k : cases) {
        // All rows share one EXPECT line, so the trace is what names the failing subject and
        // attribute.
        SCOPED_TRACE(std::string(k.subject) + " " + k.attribute);
        EXPECT_EQ(Text(k.subject, k.attribute), k.expected);
    }
    v.currentOfficer = 68;
    EXPECT_EQ(Text("Current", "Primary_PLCount"), "4"); // a Benelli's count alone
    v.currentOfficer = 12;                              // no loadout: nothing
    EXPECT_EQ(Text("Current", "Primary"), "");
}

TEST_F(MenuVariablesTest, FramesBySubjectAndAttribute) {
    FakeCareer& c = services.career;
    struct Case {
        int32_t medalCount;
        int32_t frame;
    };
    // The frame follows the medal count but stops at 2, so a count of 3 still gives frame 2.
    for (const Case k : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}}) {
        c.O(68).medals[0] = k.medalCount;
        EXPECT_EQ(v.GetVariableFrame("Leader", "Medal1"), k.frame) << k.medalCount;
    }
    // One award gives frame 7 here but frame 1 for Medal1, so the frame depends on the medal as
    // well as the count. Medal6 must match because it reads the same count.
    c.O(68).medals[3] = 1;
    EXPECT_EQ(v.GetVariableFrame("Leader", "Medal6"), v.GetVariableFrame("Leader", "Medal4"));
    EXPECT_EQ(v.GetVariableFrame("Leader", "Medal4"), 7);
    // The expected frames fit each 16-bit half plus one: the low half is 2 and gives 3, while the
    // high half, 0xFFFF, is -1 when read as signed and gives 0.
    c.stats[20] = 0xFFFF0002;
    EXPECT_EQ(v.GetVariableFrame("Leader", "MedalEarned1"), 3);
    EXPECT_EQ(v.GetVariableFrame("Leader", "MedalEarned2"), 0);
    EXPECT_EQ(v.GetVariableFrame("Leader", "Alive"), 1);
    c.events[4] = 1;
    EXPECT_EQ(v.GetVariableFrame("Leader", "Alive"), 0);
    // An unknown subject or attribute gives frame 0, the same as a medal with no awards, so a
    // caller can't tell the two apart.
    EXPECT_EQ(v.GetVariableFrame("Nobody", "Medal1"), 0);
    EXPECT_EQ(v.GetVariableFrame("Leader", "Gibberish"), 0);
}

TEST_F(MenuVariablesTest, TheMainMovieNeverRepeatsNorStartsWithTheFirst) {
    std::string last = v.GetVariableMovie("Main", "Movie").Text();
    // Only the opening draw is held to this; the loop below accepts the name later on.
    EXPECT_NE(last, "MM_ui_anim01.avi");
    std::set<std::string> seen{last};
    for (int i = 0; i < 50; ++i) {
        const std::string next = v.GetVariableMovie("Main", "Movie").Text();
        EXPECT_NE(next, last);
        seen.insert(next);
        last = next;
    }
    // Fifty draws leave ample room for all the movies to turn up. The exact size also fails if a
    // fourth name appears.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_STREQ(v.GetVariableMovie("Van", "x").Text(), "PreMovie.avi");
    EXPECT_STREQ(v.GetVariableMovie("Other", "x").Text(), "None");
}

TEST_F(MenuVariablesTest, SelectionsWrap) {
    // Stepping back from the starting item lands on the last one, and stepping forward again
    // returns to the first, so the test relies on the selection starting at the first item.
    v.PrevTacticalItem();
    EXPECT_STREQ(v.GetTacticalItemName(), "Optiwand");
    v.NextTacticalItem();
    EXPECT_STREQ(v.GetTacticalItemName(), "Toolkit");
    v.PrevGearItem();
    EXPECT_STREQ(v.GetGearItemName(), "Belacalava");
    // Personalities run from 0 to 4 and wrap both ways; the new value is written straight to
    // officer 12 in the career.
    services.career.O(12).personality = 4;
    NextPlayerPersonality();
    EXPECT_EQ(services.career.O(12).personality, 0);
    PrevPlayerPersonality();
    EXPECT_EQ(services.career.O(12).personality, 4);
}

TEST_F(MenuVariablesTest, SpritesBySubjectAndAttribute) {
    Sprite("Face20", 4, 4);
    Sprite("Star", 4, 4);
    Sprite("Botttab_Red", 4, 4);
    Sprite("Toptab_Red2_hilite", 4, 4);
    const ResourceHandle face = game->FindOrCreateSprite("Face20", false);
    EXPECT_EQ(v.GetVariableSprite("Current", "MugShot"), face);
    // The career's own portrait, where it has one.
    const ResourceHandle star = game->FindOrCreateSprite("Star", false);
    services.career.portraits[v.currentOfficer] = star;
    EXPECT_EQ(v.GetVariableSprite("Current", "MugShot"), star);
    // With the career's portraits gone the lookup falls back to Face20, which the unknown
    // attribute below also expects. An unknown subject gets 0 instead.
    services.career.portraits.clear();
    EXPECT_EQ(v.GetVariableSprite("Nobody", "MugShot"), 0u);
    EXPECT_EQ(v.GetVariableSprite("Leader", "Gibberish"), face);
    EXPECT_EQ(v.GetVariableSprite("Current", "Rank"), game->FindOrCreateSprite("Star", false));
    v.currentOfficer = 70;
    EXPECT_EQ(v.GetVariableSprite("Current", "Rank"), 0u);
    EXPECT_EQ(v.GetTabHighlightSprite(70, 70), game->FindOrCreateSprite("Toptab_Red2_hilite", false));
    // The first argument may be a position: 80 maps to officer 69, who is not the selected 70 and
    // so gets the plain tab. Position 81 has no role and gets no sprite.
    services.career.positionRoles[80] = 69;
    EXPECT_EQ(v.GetTabHighlightSprite(80, 70), game->FindOrCreateSprite("Botttab_Red", false));
    EXPECT_EQ(v.GetTabHighlightSprite(81, 70), 0u);
}

TEST_F(MenuVariablesTest, TheTwoReportsHaveTheirExactTexts) {
    services.strings = {{"Suspects", "S"},    {"Hostages", "H"},   {"Civilians", "C"},    {"Officers", "O"},
                        {"lSHOTSFIRED", "a"}, {"lDETAINED", "b"},  {"lARRESTED", "c"},    {"lINJURED", "d"},
                        {"lFATALITY", "e"},   {"lSAVED", "f"},     {"lRESCUED", "g"},     {"lSECURED", "h"},
                        {"lDOWNED", "i"},     {"PERCENT", "%"},    {"CL_Survival", "Sv"}, {"CL_Force", "Fo"},
                        {"CL_Respect", "Re"}, {"CL_Rescue", "Rs"}, {"CL_Success", "Su"},  {"CL_Cumulative", "Cu"}};
    // Only the first statistic is set, so the 5 must land on the first line of the first section;
    // the zero counts are still printed.
    services.career.stats[0] = 5;
    const std::string I = "     ";
    EXPECT_EQ(Text("demo", "MissionReport"), "S\n" + I + "a\t5\n" + I + "b\t0\n" + I + "c\t0\n" + I + "d\t0\n" + I +
                                                 "e\t0\n\n" + "H\n" + I + "f\t0\n" + I + "g\t0\n" + I + "d\t0\n" + I +
                                                 "e\t0\n\n" + "C\n" + I + "h\t0\n" + I + "f\t0\n" + I + "d\t0\n" + I +
                                                 "e\t0\n\n" + "O\n" + I + "i\t0\n" + I + "g\t0\n");
    // Unlike the mission report, this one puts two tabs before the number and no newline after the
    // last line.
    EXPECT_EQ(Text("Leader", "FullLeaderShip"), "Sv\t\t11%\nFo\t\t12%\nRe\t\t13%\nRs\t\t14%\nSu\t\t15%\nCu\t\t16%");
}

// The career page names its map; the debriefs say "Mission" for the one just played, whose
// statistics the career keeps under the empty name once the results have come.
TEST_F(MenuVariablesTest, TheMissionReportAsksForTheNamedMissionOrTheOneJustPlayed) {
    const struct {
        const char* subject;
        // The match ignores case but takes the whole word: "mission" becomes the empty name, while
        // "MissionA" stays a map name.
        const char* asked;
    } cases[] = {{"demo", "demo"}, {"Mission", ""}, {"mission", ""}, {"MissionA", "MissionA"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        // The marker shows that the report really asked: a field left empty from before would pass
        // the two rows that expect an empty name.
        services.career.statMission = "unset";
        Text(c.subject, "MissionReport");
        EXPECT_EQ(services.career.statMission, c.asked);
    }
}

} // namespace
} // namespace menu_test
