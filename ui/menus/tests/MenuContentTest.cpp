// The shipped menu file read by the real reader: the screens the flow needs, every
// section kind, and every picture, font, sound, movie and text it names present in the
// build's content.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "MenuTestSupport.h"
#include "engine/EngineUtils.h"
#include "engine/GMemStream.h"
#include "game/app/ModManager.h"
#include "game/data/StringDataTable.h"
#include "ui/menus/MissionMenuHooks.h"

namespace menu_test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file byte for byte; binary mode keeps line ends as they are, so size() is the
// true length handed to the stream. A file that can't be opened gives an empty string rather than
// an error, so a caller that needs the file must check for that.
std::string Content(const std::string& name) {
    std::ifstream in(fs::path(VESK_DATA_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// On a case-sensitive file system the name must match in case too, so a picture spelled
// differently in the menu file counts as missing there.
bool Exists(const std::string& name) {
    return fs::exists(fs::path(VESK_DATA_DIR) / name);
}

// Reads the shipped menu file and its strings afresh for each test. Most tests query the parsed
// table directly; the raw text is kept as a member because the drop-in mission test feeds it
// through the menu reader a second time, with hooks set.
class MenuContentTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        text = Content("m3nu.dat");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // query a table that was never read.
        ASSERT_FALSE(text.empty());
        GMemStream stream;
        stream.OpenOnBuffer(text.data(), static_cast<uint32_t>(text.size()), false, GStream::kRead);
        table.Read(stream, 1);
        // Declared before the stream, so the buffer is still alive when the stream on it is
        // destroyed.
        std::string strings = Content("menustrings.dat");
        GMemStream s;
        s.OpenOnBuffer(strings.data(), static_cast<uint32_t>(strings.size()), false, GStream::kRead);
        menuStrings.Parse(s, 1);
    }
    // Every entry of every definition, nested ones included.
    void Walk(MenuDefinition& d, const std::function<void(MenuDefinition&, int32_t kind, MenuEntry&)>& visit) {
        // Entries are reached kind by kind: First gives the start of a kind's run, negative when
        // there is none, and End is one past its last entry.
        for (int32_t k = 0; k < kMenuKindCount; ++k)
            for (int32_t i = d.First(static_cast<MenuKind>(k)); i >= 0 && i < d.End(static_cast<MenuKind>(k)); ++i)
                if (MenuEntry* e = d.At(i)) {
                    visit(d, k, *e);
                    // Parents are visited before their contents. The recursion passes the nested
                    // definition on, so visit gets the definition that directly holds the entry,
                    // not the top screen.
                    if (e->IsDefinition()) Walk(static_cast<MenuDefinition&>(*e), visit);
                }
    }
    // The index starts at 0 and must come back above it, so a lookup that leaves it alone reads as
    // missing.
    bool HasString(const char* key) {
        int32_t index = 0;
        menuStrings.Lookup(key, &index);
        return index > 0;
    }

    std::string text;
    ControlDataTable table;
    StringDataTable menuStrings;
};

// The order checked is that MainMenu comes first; the other screens are looked up by name and may
// stand anywhere.
TEST_F(MenuContentTest, TheFlowsScreensArePresentInOrder) {
    // Must hold before Definition(0) is dereferenced, hence a fatal check rather than an EXPECT.
    ASSERT_GE(table.DefinitionCount(), 4);
    EXPECT_STREQ(table.Definition(0)->name.Text(), "MainMenu");
    for (const char* screen : {"Mission", "Element", "Weapon", "CareerLost", "CareerWon", "Debrief", "CareerDebrief",
                               "CareerDead", "CareerLoseDebrief"})
        EXPECT_GE(table.FindDefinition(screen), 0) << screen;
    // Pages are found through SelectMenu and screens through FindDefinition, so a name has to be
    // in the list that fits its level.
    for (const char* page :
         {"Main_Main", "Mission_Main", "Short_InfoA", "InfoAa", "AdvantageMenuBm", "ElementMain", "BioText", "WeaponMain", "M4", "MP5",
          "Benelli", "MP5S", "1911", "Toolkit", "Optiwand", "Shoes", "Belacalava"})
        EXPECT_TRUE(table.SelectMenu(page)) << page;
}

// The names the application and the screen handlers open or answer with: each must be a screen or
// a page of the shipped file, or the screen silently stays where it was.
TEST_F(MenuContentTest, EveryScreenAndPageTheCodeOpensIsInTheFile) {
    // The checks in these loops are not fatal, so one run reports each missing name instead of
    // stopping at the first.
    for (const char* screen : {"Mission", "CareerLost", "CareerWon", "Debrief", "CareerDebrief", "CareerDead",
                               "CareerLoseDebrief", "CareerMission", "PlayerInfo", "PlayerInfoCustomCareer",
                               "PreBrief", "CareerWeapon", "Van", "CareerElement", "Education"})
        EXPECT_GE(table.FindDefinition(screen), 0) << screen;
    for (const char* page : {"PIMain", "PIMainCustomCareer", "SquadMain", "SquadMainCustomCareer", "ConfirmMain",
                             "ConfirmMainCustomCareer", "CareerMission_Main", "CareerInfoNone", "VanMain",
                             "PreBriefMain", "CrimeMenuMissionA", "CareerWeaponMain", "CareerElementMain", "PlayerBioText",
                             "CareerBioText", "EducationMain", "DPlatoonHistoryText"})
        EXPECT_TRUE(table.SelectMenu(page)) << page;
}

// Walks the entire table once and does two jobs: it gathers the kinds met, and checks by entry
// type that what the entry names exists. Entries that match none of the casts still count towards
// the kinds.
TEST_F(MenuContentTest, EveryKindIsUsedAndEveryNamedFileExists) {
    std::set<int32_t> kinds;
    // The menu file names pictures without their extension. Fonts go through this check as well,
    // since a font is stored as a .bmp too.
    auto picture = [](const Str& name) { return Exists(std::string(name.Text()) + ".bmp"); };
    for (int32_t i = 0; i < table.DefinitionCount(); ++i) {
        MenuDefinition& top = *table.Definition(i);
        // None, in any case, stands for no background and must not be looked up as a file.
        if (!StrEqualNoCase(top.Background(), "None")) {
            // Backgrounds belong to no section, so they are counted under -1, which no real kind
            // uses because kinds start at 0.
            kinds.insert(-1);
            EXPECT_TRUE(picture(Str(top.Background()))) << top.Background();
        }
        Walk(top, [&](MenuDefinition& d, int32_t kind, MenuEntry& e) {
            kinds.insert(kind);
            SCOPED_TRACE(std::string(d.name.Text()) + "/" + e.name.Text());
            if (auto* b = dynamic_cast<MenuButtonEntry*>(&e)) {
                EXPECT_TRUE(picture(b->sprite));
                if (!StrEqualNoCase(b->clickSound.Text(), "None")) {
                    EXPECT_TRUE(Exists(std::string(b->clickSound.Text()) + ".cmp"));
                }
            } else if (auto* s = dynamic_cast<MenuSpriteEntry*>(&e)) {
                EXPECT_TRUE(picture(s->sprite));
            } else if (auto* f = dynamic_cast<VariableFrameSpriteEntry*>(&e)) {
                EXPECT_TRUE(picture(f->sprite));
            } else if (auto* t = dynamic_cast<TextBoxEntry*>(&e)) {
                EXPECT_TRUE(picture(t->font));
                // A plain text box names a key of the string table, so a missing key is caught
                // here; the variable kind below gets its text at run time and has just its font
                // checked.
                EXPECT_TRUE(HasString(t->textKey.Text())) << t->textKey.Text();
            } else if (auto* v = dynamic_cast<VariableTextBoxEntry*>(&e)) {
                EXPECT_TRUE(picture(v->font));
            } else if (auto* m = dynamic_cast<MovieEntry*>(&e)) {
                // Movie names carry their extension in the menu file, unlike pictures and click
                // sounds.
                EXPECT_TRUE(Exists(m->movie.Text()));
            } else if (auto* x = dynamic_cast<MenuTextEntryBoxEntry*>(&e)) {
                EXPECT_TRUE(picture(x->font1) && picture(x->font2) && picture(x->font3));
            }
        });
    }
    // The extra one is the -1 of the backgrounds. A new kind that the shipped file doesn't use
    // makes this fail.
    EXPECT_EQ(kinds.size(), static_cast<size_t>(kMenuKindCount) + 1) << "a section kind is unused";
    // These names are listed by hand, not gathered from the entries, so a picture added in code
    // must be added here to be checked.
    for (const char* name : {"Face20", "Star", "vesk_van_DAY", "vesk_van_NIGHT", "Scroll_arrow_up", "Scroll_arrow_down",
                             "Mission_dots", "Top_gray_hilite", "Botttab_Blue_hilite"})
        EXPECT_TRUE(Exists(std::string(name) + ".bmp")) << name;
    for (const char* file :
         {"Rollover.cmp", "Click.cmp", "Heat_Cue.cmp", "MM_ui_anim01.avi", "MM_ui_anim02.avi", "MM_ui_anim03.avi"})
        EXPECT_TRUE(Exists(file)) << file;
}

TEST_F(MenuContentTest, TheTextsTheVariablesLookUpArePresent) {
    // The keys are listed exactly as they are looked up, odd spellings such as 12guage included;
    // respelling one here would ask for a different key.
    for (const char* key :
         {"QuitCareer",    "Ofcr",        "Text",      "Personality0", "Personality4", "LastPersonality",
          "WhiteBlueEyes", "Hispanic",    "AR-15",     "MP-5",         "Benelli",      "MP-5SD",
          "LastWeapon",    "223cal",      "9mmHP",     "12guage",      "LessLethal",   "9mmFMJ",
          "BREACHING",     "8Mag",        "30Mag",     "5Mag",         "StealthOn",    "StealthOff",
          "Suspects",      "Hostages",    "Civilians", "Officers",     "lSHOTSFIRED",  "lDETAINED",
          "lARRESTED",     "lINJURED",    "lFATALITY", "lSAVED",       "lRESCUED",     "lSECURED",
          "lDOWNED",       "CL_Survival", "CL_Force",  "CL_Respect",   "CL_Rescue",    "CL_Success",
          "CL_Cumulative", "PERCENT"})
        EXPECT_TRUE(HasString(key)) << key;
}

} // namespace
} // namespace menu_test

namespace menu_test {
namespace {

// A drop-in mission over the shipped file: its pages are made from the built-in mission's.
TEST_F(MenuContentTest, ADropInMissionGetsItsPagesFromTheBuiltInMissionsPages) {
    // Passes both reading hooks on to the mission builders with a list of one. The list points at
    // this object's own mission, so a copy of the struct would still point into the original.
    struct Hooks : MenuReadHooks {
        DropInMission mission;
        DropInMission* list[1] = {&mission};
        void AddMissionButtons(const char* name, MenuDefinition& d) override { AddMissionDotsTo(list, 1, name, d); }
        void PatchMenuDefinition(const char* name, MenuDefinition& d) override {
            BuildMissionScreensIn(list, 1, name, d);
        }
    } hooks;
    // The map name becomes the suffix of the three generated pages and the name of the mission's
    // button, which the checks below rely on.
    hooks.mission.mapName.Assign("Harbour");
    hooks.mission.estabPicture.Assign("Face20");
    hooks.mission.fullDesc.Assign("The harbour office.");
    hooks.mission.shortDesc.Assign("Short.");
    hooks.mission.presentKeys = 0x33F0;
    hooks.mission.entryPoints = {Str("Front"), Str("Back")};
    // The hooks have to be in place before the file is read, because they add to the definitions
    // during reading.
    SetMenuReadHooks(&hooks);
    MenuFile(text);
    ControlDataTable* t = Table();
    // Cleared before the first fatal check: hooks is a local, and an early return would otherwise
    // leave a pointer to a dead object behind for later tests.
    SetMenuReadHooks(nullptr);
    ASSERT_NE(t, nullptr);
    for (const char* page : {"info_Harbour", "AdvantageMenu_Harbour", "short_Harbour"})
        EXPECT_TRUE(t->SelectMenu(page)) << page;
    // The info page's arrow leads to its own advantage page, and back.
    ASSERT_TRUE(t->SelectMenu("info_Harbour"));
    // FindEntry searches the page selected last, so each search has to follow its own SelectMenu.
    const int32_t arrow = t->FindEntry("RArrow");
    ASSERT_GE(arrow, 0);
    EXPECT_STREQ(static_cast<MenuButtonEntry*>(t->GetEntry(arrow))->clickTarget.Text(), "AdvantageMenu_Harbour");
    ASSERT_TRUE(t->SelectMenu("AdvantageMenu_Harbour"));
    const int32_t back = t->FindEntry("LArrow");
    ASSERT_GE(back, 0);
    EXPECT_STREQ(static_cast<MenuButtonEntry*>(t->GetEntry(back))->clickTarget.Text(), "info_Harbour");
    // Two entry points give the entry port arrows too.
    EXPECT_GE(t->FindEntry("tL_Arrow"), 0);
    EXPECT_GE(t->FindEntry("tR_Arrow"), 0);
    ASSERT_TRUE(t->SelectMenu("Mission_Main"));
    // The drop-in mission's button is put in front of the built-in ones, so it is the first entry
    // of the Buttons section.
    EXPECT_STREQ(t->GetEntry(t->First(kMenuButtons))->name.Text(), "Harbour");
}

} // namespace
} // namespace menu_test
