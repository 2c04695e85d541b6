// Which layout file the player gets and what the layout, button and item
// readers make of good and bad files.
#include <gtest/gtest.h>

#include <cstring>

#include "HudTestSupport.h"
#include "engine/GEngine.h"
#include "game/characters/CharItem.h"
#include "ui/hud/HudButtonTable.h"
#include "ui/hud/HudLayout.h"
#include "ui/hud/ItemHudTable.h"
#include "ui/hud/UIIndicator.h"

namespace hudtest {
namespace {

// Checks how a player's slot leads to a layout file and how the text of such files turns into HUD
// elements. The first test calls ChooseHudLayout directly. The others mostly write files with Put
// and then call Build, which makes a fresh root from the files as they stand at that moment, so
// Put has to come first. Results are read back through the root by element id, or from an
// indicator or item table made directly over a file or stream. Files that must stop the program
// are checked by the message they end with.
TEST(HudLayoutChoice, FollowsTheGameTypeAndTheSquadSlot) {
    struct Case {
        // The side matters in the two role 12 rows: with the same type and role, side 0 gives team
        // 0 and side 1 gives team 3.
        int32_t type, role, side;
        const char* file;
        // The page goes with the file: in type 0 the lead gets 0 and the officers 1, in type 2
        // they get 3 and 4, and the deathmatch layout has 2 for the lead and the officers alike.
        int32_t page, team;
    } cases[] = {
        {0, 0, 0, "UIOfficerLead.dat", 0, kNoTeam}, {0, 5, 1, "UIOfficerLead.dat", 0, kNoTeam},
        {0, 1, 0, "UIOfficer.dat", 1, 0},          {0, 4, 0, "UIOfficer.dat", 1, 1},
        {0, 7, 1, "UIOfficer.dat", 1, 3},          {0, 9, 1, "UIOfficer.dat", 1, 4},
        {2, 0, 0, "UIDMLead.dat", 3, kNoTeam},     {2, 6, 1, "UIDMOfficer.dat", 4, 3},
        {2, 3, 0, "UIDMOfficer.dat", 4, 1},        {1, 0, 0, "UIDeathmatch.dat", 2, kNoTeam},
        {1, 7, 1, "UIDeathmatch.dat", 2, kNoTeam}, {3, 2, 0, "UIDeathmatch.dat", 2, kNoTeam},
        // A slot the game never gives takes its side's officer row.
        {0, 12, 0, "UIOfficer.dat", 1, 0},         {0, 12, 1, "UIOfficer.dat", 1, 3},
    };
    for (const Case& c : cases) {
        const HudLayoutChoice choice = ChooseHudLayout(c.type, c.role, c.side);
        EXPECT_STREQ(choice.fileName, c.file) << c.type << "/" << c.role;
        EXPECT_EQ(choice.customChatPage, c.page) << c.type << "/" << c.role;
        EXPECT_EQ(choice.team, c.team) << c.type << "/" << c.role;
        // Roles 0 to 9 are used as they come. The role 12 rows are replaced by an officer row, and
        // roleMapped reports that.
        EXPECT_EQ(choice.roleMapped, c.role > 9);
    }
}

class HudLayoutTest : public HudTest {};

TEST_F(HudLayoutTest, TheRootReadsTheFileOfThePlayersSlot) {
    // The role has to be set before Build, because the root picks its file while it is being
    // built. Role 7 leads to UIOfficer.dat and team 3, as in the table above.
    player->mCurCharRole.value = 7;
    // The names given to LayoutText are the lines it leaves out, so this is a full layout without
    // a compass.
    Put("UIOfficer.dat", LayoutText({"Compass"}));
    Build();
    EXPECT_STREQ(root->Layout().fileName, "UIOfficer.dat");
    EXPECT_EQ(root->Layout().team, 3);
    EXPECT_EQ(root->FindHudElement(18), nullptr) << "no compass line";
    // A second element from the same layout shows that the file was read, so the missing compass
    // comes from its missing line and not from an empty HUD.
    EXPECT_NE(root->FindHudElement(22), nullptr);
}

TEST_F(HudLayoutTest, WithoutACommandMenuLineThereIsNoMenuAndNoQueue) {
    // The first build uses the fixture's own files and proves that both elements normally exist.
    // Without it, the two null checks below would also pass with wrong ids.
    Build();
    EXPECT_NE(root->FindHudElement(8), nullptr);
    EXPECT_NE(root->FindHudElement(9), nullptr);
    Put("UIOfficerLead.dat", LayoutText({"CommandMenu"}));
    Build();
    EXPECT_EQ(root->FindHudElement(8), nullptr);
    EXPECT_EQ(root->FindHudElement(9), nullptr);
}

TEST_F(HudLayoutTest, BadFilesStopTheProgramWithTheirText) {
    // A Progress line is required. The "no buttons" text carries one so that reading gets as far
    // as the missing Buttons section instead of stopping at the missing entry.
    const std::string progress = IndicatorLine("Progress");
    struct Case {
        const char* what;
        const char* file;
        std::string text;
        std::string expected;
    } cases[] = {
        {"no buttons", "UIOfficerLead.dat", "Indicators\n{\n" + progress + "}\n", "Section 'Buttons' not found"},
        {"no items", "Items.dat", "Things\n{\n}\n", "Section 'Items' not found"},
        {"no indicators", "UIOfficerLead.dat", "Buttons\n{\n}\n", "Section 'Indicators' not found"},
        {"no progress line", "UIOfficerLead.dat", "Indicators\n{\n" + IndicatorLine("Mode") + "}\nButtons\n{\n}\n",
         "Error reading 'UIOfficerLead.dat', line 4  Entry 8 not found."},
        {"unknown button", "UIOfficerLead.dat", LayoutText({}, "gunz\tNONE\t0\t0\t0\n"), "Invalid Game Button"},
        {"button kind 3", "UIOfficerLead.dat", LayoutText({}, "gun1\tNONE\t0\t0\t3\n"), "Invalid Button Type"},
        {"short button line", "UIOfficerLead.dat", LayoutText({}, "gun1\tNONE\t0\t0\n"), "Too few fields"},
        {"11 sprites", "UIOfficerLead.dat",
         "Indicators\n{\n" + IndicatorLine("Progress", "p%d", 11, 8, 1) + "}\nButtons\n{\n}\n",
         "Error reading 'UIOfficerLead.dat', line 3  Invalid Sprite Count"},
        {"frames 0 with sprites", "UIOfficerLead.dat",
         "Indicators\n{\n" + IndicatorLine("Progress", "p%d", 1, 8, 0) + "}\nButtons\n{\n}\n",
         "Invalid Frame Count"},
        {"short progress line", "UIOfficerLead.dat", "Indicators\n{\nProgress\tNONE\t0\n}\nButtons\n{\n}\n",
         "Too few fields"},
        {"carried item without crosshair", "Items.dat", "Items\n{\nlightgun\t1\tNONE\tNONE\tNONE\n}\n",
         "Error reading 'Items.dat', line 3  No Crosshair"},
        {"carried item without use kind", "Items.dat",
         "Items\n{\nlightgun\t1\tNONE\tNONE\tNONE\tNONE\tNONE\tNONE\tNONE\tNONE\n}\n", "No Use Kind"},
        {"items end inside", "Items.dat", "Items\n{\nnosuch\t0\n", "Error reading 'Items.dat', line 3  "},
        {"indicators end inside", "UIOfficerLead.dat", "Indicators\n{\n" + IndicatorLine("Mode"),
         "Error reading 'UIOfficerLead.dat', line 3  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from good files, since the cases share two file names. The bad text
        // goes in last and replaces one of them, so a message can come from that file alone.
        Put("Items.dat", "Items\n{\n}\n");
        Put("UIOfficerLead.dat", LayoutText());
        Put(c.file, c.text);
        const std::string text = FatalBuildText();
        // A message ending in two spaces has no reason after the line number. Searching for it
        // would also accept a message with a reason added, so these cases compare the whole text.
        if (c.expected.back() == ' ')
            EXPECT_EQ(text, c.expected);
        else
            EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
}

TEST_F(HudLayoutTest, IndicatorLinesOfOtherKindsAreNeverChecked) {
    // An unknown kind counts as 0; the bad line of another kind does not stop the reader.
    Put("x.dat", "Indicators\n{\nBogus\tNONE\t99\n" + IndicatorLine("Mode", "NONE", 0, 9) + "}\n");
    // The Bogus line is what answers for kIndNone. Its sprite count of 99 would be refused in a
    // line that is really read, but looking for a kind does not check the other fields.
    EXPECT_TRUE(HasIndicatorEntry(kIndNone, "x.dat"));
    EXPECT_TRUE(HasIndicatorEntry(kIndMode, "x.dat"));
    EXPECT_FALSE(HasIndicatorEntry(kIndCompass, "x.dat"));
    // The indicator needs a root to belong to. The root reads its own layout file, while x.dat is
    // read by the indicator made below.
    Build();
    UIIndicator indicator(*root, 99, kIndMode, "x.dat", plat::Rect{0, 0, 150, 21}, 2, plat::Point{0, 0});
    EXPECT_EQ(indicator.Anchor(), kAnchorCentre) << "anchor 9 reads as 8";
    // With no sprites the frame measures 600 by 15, not the 150 by 21 of the rectangle passed in.
    EXPECT_EQ(indicator.FrameWidth(), 600);
    EXPECT_EQ(indicator.FrameHeight(), 15);
    EXPECT_FALSE(indicator.IsVisible());
    // The frame is centred on the screen's centre.
    EXPECT_EQ(indicator.X(), 320 - 300);
    // Half of the odd height 15 is rounded down to 7, which puts the frame's top at 233.
    EXPECT_EQ(indicator.Y(), 240 - 7);
}

TEST_F(HudLayoutTest, OnlyTheFirstLineOfAKindCountsAndItsSpritesFollowThePattern) {
    GEngine* engine = game.Engine();
    // The strips must exist before the indicator is made, because its frame size comes from them.
    engine->CreateSprite("strip1", 120, 20);
    engine->CreateSprite("strip2", 120, 20);
    engine->CreateSprite("strip3", 120, 20);
    // After the pattern come the sprite count 3, the anchor 2, the offset 5 and 6, and the frame
    // count 4. The second Mode line differs in pattern, count and anchor, so using it by mistake
    // would show in the checks.
    Put("x.dat", "Indicators\n{\nMode\tstrip%d\t3\t2\t5\t6\t4\t5\t1\tcap\t3\tNONE\t0\n" +
                     IndicatorLine("Mode", "other%d", 1, 7, 1) + "}\n");
    // The file holds the key "cap", and the indicator shows the text that the game's string table
    // has for it.
    game.strings["cap"] = "Caption";
    Build();
    UIIndicator indicator(*root, 99, kIndMode, "x.dat", plat::Rect{0, 0, 150, 21}, 2, plat::Point{0, 0});
    EXPECT_EQ(indicator.SpriteCount(), 3);
    char name[32];
    // The pattern counts from 1 while Sprite counts from 0, so index 2 is strip3.
    engine->GetSpriteName(indicator.Sprite(2), name, sizeof name);
    EXPECT_STREQ(name, "strip3");
    EXPECT_EQ(indicator.FrameWidth(), 30) << "120 pixels over 4 frames";
    EXPECT_EQ(indicator.FrameHeight(), 20);
    EXPECT_FLOAT_EQ(indicator.FrameTime(), 0.5f);
    EXPECT_EQ(indicator.Text(), "Caption");
    EXPECT_NE(indicator.TextSprite(), 0u);
    // Anchor 2: the frame's right edge and middle on the anchor point plus the offset.
    EXPECT_EQ(indicator.X(), 640 - 10 + 5 - 30);
    // The anchor point is 10 pixels in from the right edge at half height. X is 640 - 10 + 5 - 30
    // = 605, and Y is 240 + 6 less half the 20 pixel height, 236.
    EXPECT_EQ(indicator.Y(), 240 + 6 - 10);
}

TEST_F(HudLayoutTest, ItemLinesAreKeyedByTheCarriedItem) {
    const int32_t gun = player->Inventory().IndexOfItem("lightgun");
    // The gun must not have index 0, because the entry of index 0 is checked separately below as
    // the one left by an item the player lacks.
    ASSERT_GT(gun, 0);
    const std::string tail = "\tNONE\tNONE\tNONE\tNONE\tNONE\tNONE\tNONE\t";
    // The nosuchitem line ends after two fields and still does not stop the program, although a
    // carried item with so few fields would. The two lightgun lines differ in their count flag,
    // image and use kind, so the checks can tell which one was kept.
    Put("Items.dat", "Items\n{\n"
                     "lightgun\t0\tfirst" + tail + "0\n"
                     "lightgun\t1\tnone" + tail + "4\n"
                     "nosuchitem\t1\n"
                     "plaingun\t0\tplain" + tail + "3\n"
                     "}\n");
    Build();
    const ItemHudEntry* entry = root->Items().Find(static_cast<int16_t>(gun));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->showCount, 1) << "the later line wins";
    EXPECT_EQ(entry->image, 0u) << "\"none\" is no sprite";
    EXPECT_EQ(entry->chargedUse + entry->thrownUse + entry->keepCharge, 0) << "use kind 4 is none";
    const ItemHudEntry* empty = root->Items().Find(0);
    ASSERT_NE(empty, nullptr) << "an item the player lacks leaves the entry of index 0";
    EXPECT_EQ(empty->image, 0u);
    const ItemHudEntry* plain = root->Items().Find(static_cast<int16_t>(player->Inventory().IndexOfItem("plaingun")));
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->image, 0u);
    // Use kind 3 sets two flags at once, chargedUse and keepCharge.
    EXPECT_EQ(plain->chargedUse, 1);
    EXPECT_EQ(plain->keepCharge, 1);
}

TEST_F(HudLayoutTest, AModsItemLineReplacesTheBaseLine) {
    const int32_t gun = player->Inventory().IndexOfItem("lightgun");
    const std::string tail = "\tNONE\tNONE\tNONE\tNONE\tNONE\tNONE\tNONE\tNONE\t";
    ItemHudTable table;
    auto base = StreamOf("Items\n{\nlightgun\t0" + tail + "1\n}\n");
    // The section in front of Items is passed over, and the line that names no carried item
    // neither stops the reading nor costs the entry before it.
    auto mod = StreamOf("Other\n{\n}\nItems\n{\nlightgun\t1" + tail + "2\nbad line\n}\n");
    // The table knows nothing of characters and gets item indices through this function. The
    // context must be the Char pointer itself, since a cast back from void cannot check the type.
    auto indexOf = [](const char* name, const void* context) {
        return static_cast<const Char*>(context)->Inventory().IndexOfItem(name);
    };
    // The base file is read first, because a later line for the same item replaces the earlier
    // one.
    table.Read(*base, "Items.dat", indexOf, player);
    table.ReadMod(*mod, indexOf, player);
    const ItemHudEntry* entry = table.Find(static_cast<int16_t>(gun));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->showCount, 1);
    EXPECT_EQ(entry->thrownUse, 1);
    EXPECT_EQ(entry->chargedUse, 0);
}

} // namespace
} // namespace hudtest
