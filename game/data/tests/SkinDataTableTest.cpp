/*
 * Loads skin lists from text and checks the finished records, which hold mesh names, names derived
 * from the key, and image rectangles turned from pixels into fractions. Most tests fill a local
 * table, while the lookup test goes through the global functions and skins.dat. Errors are
 * compared by their full message, so the wording and the line number are part of what is fixed
 * here.
 */
#include <gtest/gtest.h>

#include <string>

#include "MissionTableSupport.h"
#include "game/data/SkinDataTable.h"

using namespace tabletest;

namespace {

class SkinDataTableTest : public MissionTableTest {};

} // namespace

TEST_F(SkinDataTableTest, SkinLinesFillTheirRecords) {
    SkinDataTable table;
    ExpectQuiet([&] {
        Load(table, "Skins\n{\n"
                    "officer officer.gsm officer_lo.gsm badge 1 64 32 64 128 0 0 128 64 256 256\n"
                    "crate crate.gsm 0 0 0 10 10 10 10 10 10 10 10 256 0\n"
                    "plain plain.gsm\n"
                    "box box.gsm 0 0 0 10 10 10 10 10 10 10 10 0 64\n"
                    "}\n");
    });
    ASSERT_EQ(table.Count(), 4);
    const SkinData* officer = table.GetEntry(0);
    EXPECT_STREQ(officer->meshFile.Text(), "officer.gsm");
    EXPECT_STREQ(officer->lowMeshFile.Text(), "officer_lo.gsm");
    EXPECT_STREQ(officer->extraName.Text(), "badge");
    EXPECT_STREQ(officer->instanceName0.Text(), "officer*0");
    EXPECT_STREQ(officer->instanceName1.Text(), "officer*1");
    EXPECT_STREQ(officer->skeletonName.Text(), "officer*S");
    EXPECT_EQ(officer->gasImmune, 1);
    // The first four pixel numbers are left, top, width and height, while the record holds edges
    // as fractions of the 256 by 256 image: 64/256 is 0.25, 32/256 is 0.125, (64+64)/256 is 0.5
    // and (32+128)/256 is 0.625.
    EXPECT_FLOAT_EQ(officer->rect1[0], 0.25f);
    EXPECT_FLOAT_EQ(officer->rect1[1], 0.125f);
    EXPECT_FLOAT_EQ(officer->rect1[2], 0.5f);
    EXPECT_FLOAT_EQ(officer->rect1[3], 0.625f);
    EXPECT_FLOAT_EQ(officer->height1, 1.0f);
    EXPECT_FLOAT_EQ(officer->rect2[2], 0.5f);
    EXPECT_FLOAT_EQ(officer->rect2[3], 0.25f);
    EXPECT_FLOAT_EQ(officer->height2, 0.5f);

    const SkinData* crate = table.GetEntry(1);
    // A 0 in the place of the low-detail mesh reads as no name, not as a mesh called "0".
    EXPECT_STREQ(crate->lowMeshFile.Text(), "");
    EXPECT_STREQ(crate->instanceName1.Text(), "") << "no low-detail mesh, no instance name";
    EXPECT_EQ(crate->gasImmune, 0);
    for (float v : crate->rect1)
        EXPECT_EQ(v, 0.0f) << "an image height of 0 gives empty rectangles";
    EXPECT_EQ(crate->height2, 0.0f);

    const SkinData* plain = table.GetEntry(2);
    EXPECT_STREQ(plain->instanceName0.Text(), "plain*0");
    EXPECT_STREQ(plain->skeletonName.Text(), "plain*S");
    for (float v : table.GetEntry(3)->rect2)
        EXPECT_EQ(v, 0.0f) << "an image width of 0 cannot divide";
}

TEST_F(SkinDataTableTest, NamesHoldAtMost29Characters) {
    const std::string ok(29, 's'), tooLong(30, 's');
    SkinDataTable table;
    ExpectQuiet([&] { Load(table, "Skins\n{\n" + ok + " mesh.gsm\n}\n"); });
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(LoadError<SkinDataTable>("Skins\n{\n" + tooLong + " mesh.gsm\n}\n"),
              "Error reading skin data, line 3  name is too long");
    // A key alone is rejected because the mesh file is required; this error carries no reason, so
    // the message ends in its two blanks.
    EXPECT_EQ(LoadError<SkinDataTable>("Skins\n{\nalone\n}\n"), "Error reading skin data, line 3  ");
}

TEST_F(SkinDataTableTest, AMissingSkinIsFatalWithoutAFallback) {
    files->Put("skins.dat", "Skins\n{\nofficer officer.gsm\n}\n");
    ExpectQuiet([&] {
        int32_t index = -1;
        EXPECT_STREQ(GetSkinData("OFFICER", &index)->name.Text(), "officer");
        EXPECT_EQ(index, 0);
        // An index past the end falls back to the first skin, whereas an unknown name, checked
        // next, does not.
        EXPECT_STREQ(GetSkinDataByIndex(5)->name.Text(), "officer");
    });
    EXPECT_EQ(FatalTextOf([] { GetSkinData("ghost"); }), "SkinDataTable: entry ghost not found");
    SkinDataTable table;
    Load(table, "Skins\n{\nofficer officer.gsm\n}\n");
    EXPECT_EQ(table.GetSkinData("ghost"), nullptr) << "without a game object the error returns";
}
