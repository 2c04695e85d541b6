// The menu file reader: line formats, name checks, sections, fatal texts, limits and the
// drop-in missions' hooks.
#include <functional>

#include "MenuTestSupport.h"
#include "engine/GMemStream.h"
#include "game/app/ModManager.h"
#include "ui/menus/MissionMenuHooks.h"

namespace menu_test {
namespace {

// A file of one definition "D" holding the section with the line.
std::string OneSection(const std::string& section, const std::string& line) {
    return "title\n{\nD\n{\n" + section + "\n{\n" + line + "\n}\n}\n}\n";
}

class MenuReaderTest : public MenuTest {
protected:
    // Gives back the first entry of D, or null when there is no table or no such definition.
    // MenuFile drops the table of an earlier call, so a pointer from one call must not be used
    // after the next.
    MenuEntry* Only(const std::string& section, const std::string& line) {
        MenuFile(OneSection(section, line));
        ControlDataTable* t = Table();
        if (!t || !t->SelectMenu("D")) return nullptr;
        return t->GetEntry(0);
    }
};

TEST_F(MenuReaderTest, LinesOfEachSectionReadTheirFields) {
    struct Case {
        const char* section;
        const char* line;
        // An ASSERT inside a check returns from that lambda alone, so the loop still goes on to
        // the following cases.
        std::function<void(MenuEntry*)> check;
    };
    const Case cases[] = {
        {"Buttons", "B1 spr 3 10 20 Click hov tgt",
         [](MenuEntry* e) {
             auto* b = dynamic_cast<MenuButtonEntry*>(e);
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->frameCount, 3);
             EXPECT_EQ(b->x, 10);
             EXPECT_EQ(b->y, 20);
             EXPECT_STREQ(b->clickTarget.Text(), "tgt");
             EXPECT_STREQ(b->handlerCommand.Text(), "None"); // eight words
         }},
        {"Buttons", "B1 spr 3 10 20 Click hov tgt Cmd",
         [](MenuEntry* e) { EXPECT_STREQ(static_cast<MenuButtonEntry*>(e)->handlerCommand.Text(), "Cmd"); }},
        {"TextBoxes", "T1 Font12 10 20 110 220 5 6 Center Some Key Here",
         [](MenuEntry* e) {
             auto* t = dynamic_cast<TextBoxEntry*>(e);
             ASSERT_NE(t, nullptr);
             // The file gives the box as top, left, bottom, right: 10 20 110 220 becomes left 20,
             // top 10, right 220, bottom 110.
             EXPECT_EQ(t->box.left, 20);
             EXPECT_EQ(t->box.top, 10);
             EXPECT_EQ(t->box.right, 220);
             EXPECT_EQ(t->box.bottom, 110);
             EXPECT_EQ(t->x, 5);
             EXPECT_EQ(t->y, 6);
             EXPECT_EQ(t->alignment, 'C');
             // The key is the last field and takes the rest of the line, spaces included.
             EXPECT_STREQ(t->textKey.Text(), "Some Key Here");
         }},
        {"TransparentBoxes", "Box 300 1 2 10 20 30 40 0.5 extra words",
         [](MenuEntry* e) {
             auto* t = dynamic_cast<TransparentBoxEntry*>(e);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->colour, 44u | (1u << 8) | (2u << 16)); // 300 keeps its low 8 bits
             EXPECT_FLOAT_EQ(t->translucency, 0.5f);
             EXPECT_EQ(t->box.right, 40);
         }},
        {"TransparentBoxes", "Box 0 0 0 1 2 3 4 inf",
         [](MenuEntry* e) { EXPECT_EQ(static_cast<TransparentBoxEntry*>(e)->translucency, 0.0f); }},
        {"vOiCeOvErS", "V1 Van Voice true 1500",
         [](MenuEntry* e) {
             // The section's odd capitals still give a VoiceOverEntry, so keywords are matched
             // without regard to case.
             auto* v = dynamic_cast<VoiceOverEntry*>(e);
             ASSERT_NE(v, nullptr);
             EXPECT_EQ(v->stopOnNavigation, 1);
             EXPECT_EQ(v->delay, 1500);
         }},
        {"MenuTextEnteryBoxes", "E1 f1 f2 f3 1 2 3 4 5 6 L Player LastName 255 0 300 1 2 3 TRUE",
         [](MenuEntry* e) {
             auto* t = dynamic_cast<MenuTextEntryBoxEntry*>(e);
             ASSERT_NE(t, nullptr);
             // Here 300 is the third component: it loses 256, becomes 44 or 0x2C and lands in the
             // highest of the three bytes, above 0x00 and 0xFF.
             EXPECT_EQ(t->colour1, 0x2C00FFu);
             EXPECT_EQ(t->keyCapture, 1);
             EXPECT_STREQ(t->attribute.Text(), "LastName");
         }},
        {"VariableFrameSprites", "F1 strip 4 Current Medal1 7 8",
         [](MenuEntry* e) {
             auto* f = dynamic_cast<VariableFrameSpriteEntry*>(e);
             ASSERT_NE(f, nullptr);
             EXPECT_EQ(f->frameCount, 4);
             EXPECT_EQ(f->y, 8);
         }},
        // Missing numbers read as 0; numbers keep their leading digits.
        {"Sprites", "S1 spr 2x",
         [](MenuEntry* e) {
             auto* s = dynamic_cast<MenuSpriteEntry*>(e);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->frameCount, 2);
             EXPECT_EQ(s->x, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + ": " + c.line);
        MenuEntry* e = Only(c.section, c.line);
        ASSERT_NE(e, nullptr);
        c.check(e);
    }
}

TEST_F(MenuReaderTest, RefusedLinesEndTheLoadAtTheSectionsClosingBrace) {
    const std::string name29(29, 'n'), name30(30, 'n');
    // Twenty-nine characters are still accepted; the cases below use thirty, one too many, to
    // reach the refusals.
    EXPECT_NE(Only("Sprites", name29 + " spr 1 0 0"), nullptr);
    struct Case {
        const char* section;
        std::string line;
        const char* text;
    };
    const Case cases[] = {
        {"Sprites", name30 + " spr 1 0 0", "name is too long"},
        {"Buttons", "B " + name30 + " 3 0 0 Click None None", "Sprite name is too long"},
        {"Buttons", "B spr 3 0 0 " + name30 + " None None", "Sound name is too long"},
        {"MenuTextEnteryBoxes", "E f1 " + name30 + " f3 1 2 3 4 5 6 L P A 1 2 3 4 5 6 False", "name2 is too long"},
        {"Movies", "M", ""}, // an empty checked word refuses the line without a text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MenuFile(OneSection(c.section, c.line));
        // Lines: title, {, D, {, section, {, entry, } = line 8.
        EXPECT_EQ(Fatal([&] { Table(); }), std::string("Error reading menu data, line 8  ") + c.text);
    }
}

TEST_F(MenuReaderTest, FatalTextsOfTheFile) {
    MenuFile(OneSection("Sprites", "S1 a 1 0 0\nS1 b 1 0 0"));
    EXPECT_EQ(Fatal([&] { Table(); }), "File 'MenuData.dat': entry S1 already exists");
    files.erase("m3nu.dat");
    // MenuFile would write the file again, so the table is released by hand here; a table still
    // held by the registry could be returned without opening anything.
    registry.Release(ControlDataTable::kClassName, "m3nu.dat");
    EXPECT_EQ(Fatal([&] { Table(); }), "Error opening m3nu.dat");
    MenuFile("title\n{\nD\n{\n}\n");
    EXPECT_EQ(Fatal([&] { Table(); }), "Error reading menu data, line 5  ");
    // Eighteen named levels inside the outer brace, none of them closed. The depth is refused
    // before the missing braces can be noticed at the end of the text.
    std::string deep = "{\n";
    for (int i = 0; i < 18; ++i)
        deep += "Level" + std::to_string(i) + "\n{\n";
    MenuFile(deep);
    EXPECT_NE(Fatal([&] { Table(); }).find("nesting is too deep"), std::string::npos);
}

TEST_F(MenuReaderTest, SectionsAreFoundByTheirKeywordsAsPrefixes) {
    MenuFile("{\nD\n{\nMovies2\n{\nM1 film 1 2\n}\nButtonsPage\n{\nB1 spr 3 0 0 Click None None\n}\n"
             "Sprites\n{\nS1 a 1 0 0\n}\nSprites\n{\nS2 b 1 0 0\nS3 c 1 0 0\n}\nPage\n{\n}\n}\n}\n");
    // Movies2 is read as a Movies section and ButtonsPage as a Buttons section. The entries are
    // numbered in file order across sections: M1 0, B1 1, S1 2, S2 3, S3 4.
    ControlDataTable* t = Table();
    ASSERT_TRUE(t->SelectMenu("D"));
    EXPECT_EQ(t->First(kMenuMovies), 0);
    EXPECT_EQ(t->First(kMenuButtons), 1);
    // The second block keeps only its own range; S1 stays an entry outside every range.
    EXPECT_EQ(t->First(kMenuSprites), 3);
    // End is one past the last entry: the range from 3 to 5 holds S2 and S3.
    EXPECT_EQ(t->End(kMenuSprites), 5);
    EXPECT_EQ(t->FindEntry("S1"), 2);
    // A nested definition after sections still becomes a page, found by name.
    EXPECT_TRUE(t->SelectMenu("Page"));
    // The count is that of the empty Page, not of D with its entries.
    EXPECT_EQ(t->GetCount(), 0);
}

TEST_F(MenuReaderTest, LongLinesAndWordsAreCutNotOverrun) {
    const std::string longWord(5000, 'k');
    MenuFile(OneSection("TextBoxes", "T1 Font 1 2 3 4 5 6 L " + longWord));
    ControlDataTable* t = Table();
    ASSERT_TRUE(t->SelectMenu("D"));
    auto* e = static_cast<TextBoxEntry*>(t->GetEntry(0));
    EXPECT_EQ(e->textKey.Length(), 999u);
}

TEST_F(MenuReaderTest, SelectionDescendsIntoNestedDefinitions) {
    MenuFile("{\nA\n{\nPage\n{\nInner\n{\nSprites\n{\nS a 1 0 0\n}\n}\n}\n}\nB\n{\nPage\n{\n}\n}\n}\n");
    ControlDataTable* t = Table();
    ASSERT_TRUE(t->SelectMenu("Inner"));
    // The index names the top-level definition that holds the match, here A, while the entries
    // come from Inner.
    EXPECT_EQ(t->GetCurrentIndex(), 0);
    EXPECT_EQ(t->GetCount(), 1);
    // Two definitions with a page of one name: the first found wins.
    ASSERT_TRUE(t->SelectMenu("Page"));
    EXPECT_EQ(t->GetCurrentIndex(), 0);
    EXPECT_FALSE(t->SelectMenu("Nowhere"));
    EXPECT_EQ(t->GetCurrentIndex(), -1);
    EXPECT_EQ(t->GetCount(), 2); // without a current definition: the top-level ones
}

TEST_F(MenuReaderTest, DropInMissionsTakeTheFirstButtonsAndJoinTheMissionDefinition) {
    struct Hooks : MenuReadHooks {
        DropInMission mission;
        // Points at this object's own mission, so a copy of Hooks would still refer to the
        // original.
        DropInMission* list[1] = {&mission};
        void AddMissionButtons(const char* name, MenuDefinition& d) override { AddMissionDotsTo(list, 1, name, d); }
        void PatchMenuDefinition(const char* name, MenuDefinition& d) override {
            BuildMissionScreensIn(list, 1, name, d);
        }
    } hooks;
    hooks.mission.mapName.Assign("Harbour");
    hooks.mission.dotX = 40;
    hooks.mission.dotY = 50;
    // The hooks take part in the reading, so they must be in place before Table is called; set
    // later, they would leave this table without the mission.
    SetMenuReadHooks(&hooks);
    // These become nested definitions of Mission beside Mission_Main and supply the material for
    // the mission's own screens. The file itself has no info_Harbour or AdvantageMenu_Harbour,
    // which are selected at the end.
    const std::string templates =
        "InfoAa\n{\nSprites\n{\nInfo1_Pict p 1 3 4\n}\nTextBoxes\n{\nMissionInfo f 1 2 3 4 0 0 L key\n}\n"
        "ScrollTextBoxes\n{\nInfoText1 f 1 2 3 4 0 0 L key\n}\nButtons\n{\nRArrow a 3 0 0 Click None x None\n}\n}\n"
        "AdvantageMenuBm\n{\nButtons\n{\nLArrow a 3 0 0 Click None x None\ntL_Arrow a 3 0 0 Click None x None\n"
        "tR_Arrow a 3 0 0 Click None x None\nbL_Arrow a 3 0 0 Click None x None\nbR_Arrow a 3 0 0 Click None x "
        "None\n}\n"
        "TextBoxes\n{\nAdvantage f 1 2 3 4 0 0 L key\n}\nVariableTextBoxes\n{\nEntryPort f 1 2 3 4 0 0 L a b\n"
        "StealthMode f 1 2 3 4 0 0 L a b\n}\nSprites\n{\nportalmenu p 1 0 0\n}\n}\n"
        "Short_InfoA\n{\nTextBoxes\n{\nShortText1 f 1 2 3 4 0 0 L key\n}\n}\n";
    MenuFile("{\nMission\n{\nMission_Main\n{\nButtons\n{\nMissionA dots 3 1 1 Click None None demo\n}\n}\n" +
             templates + "}\n}\n");
    ControlDataTable* t = Table();
    // The table has been read, so the hooks are no longer needed; they are a local object and must
    // not stay registered past the end of this test.
    SetMenuReadHooks(nullptr);
    ASSERT_TRUE(t->SelectMenu("Mission_Main"));
    EXPECT_EQ(t->First(kMenuButtons), 0);
    // The mission's button goes in front: it is entry 0, and MissionA from the file has moved from
    // 0 to 1.
    auto* dot = static_cast<MenuButtonEntry*>(t->GetEntry(0));
    EXPECT_STREQ(dot->name.Text(), "Harbour");
    EXPECT_EQ(dot->x, 40);
    // The click target is info_ followed by the map name, the same name under which the screen is
    // selected below.
    EXPECT_STREQ(dot->clickTarget.Text(), "info_Harbour");
    EXPECT_EQ(hooks.mission.mapDotId, 0);
    EXPECT_STREQ(t->GetEntry(1)->name.Text(), "MissionA");
    EXPECT_TRUE(t->SelectMenu("info_Harbour"));
    EXPECT_TRUE(t->SelectMenu("AdvantageMenu_Harbour"));
    t->SelectMenu("Mission");
    EXPECT_GE(t->FindEntry("info_Harbour"), 0);
}

} // namespace
} // namespace menu_test
